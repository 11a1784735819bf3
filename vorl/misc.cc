/* misc.cc: assertion reporters, the diagnostics' process-wide state and the
 * small utilities of misc.h. The error and warning reporters and the clue
 * stack live in this unit too (see below). */
#include "vorl/misc.h"

#include <cstdlib>
#include <cstring>

const char *__vorl_assert_file = nullptr;
int __vorl_assert_line = 0;
const char *__vorl_assert_module = nullptr;
jmp_buf *_vorl_longjmp_env = nullptr;
char *_vorl_program_name = nullptr;
char *_vorl_prog_base_name = nullptr;
boolean ignore_warnings = FALSE;
boolean warn_only_once = FALSE;
boolean show_error_context = FALSE;
boolean in_context_search = FALSE;
proc_sym *last_diagnostic_proc = nullptr;

/* Steps shared by both assertion forms up to the position line. */
static void assert_preamble(const char *file, int line, const char *module)
{
    fflush(stdout);
    if (_vorl_longjmp_env != nullptr)
        longjmp(*_vorl_longjmp_env, 1);
    if (in_context_search)
        fprintf(stderr, "\n[assertion failure in context search: ]\n");
    if (_vorl_program_name != nullptr)
        fprintf(stderr, "\n**** Program: %s", _vorl_program_name);
    fprintf(stderr, "\n**** Assertion failure in file \"%s\" at line %d", file, line);
    if (module != nullptr)
        fprintf(stderr, "  (module %s)", module);
}

[[noreturn]] static void assert_finish()
{
    fflush(stderr);
    show_context();
    abort();
}

void __vorl_assert(const char *expr, const char *file, int line, const char *module)
{
    assert_preamble(file, line, module);
    fprintf(stderr, "\n**** False expression: %s\n", expr);
    assert_finish();
}

void __vorl_assert_msg(const char *fmt, ...)
{
    assert_preamble(__vorl_assert_file, __vorl_assert_line, __vorl_assert_module);
    fprintf(stderr, "\n**** ");
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fprintf(stderr, "\n");
    assert_finish();
}

int vorl_round_to_int(int len)
{
    return (int)((unsigned)(len + 3) >> 2);
}

boolean is_power_of_2(int a)
{
    return (a & (a - 1)) == 0;
}

char *const_string(const char *s)
{
    if (s == nullptr)
        return nullptr;
    char *copy = new char[strlen(s) + 1];
    strcpy(copy, s);
    return copy;
}

void vorl_indent(FILE *f, int n)
{
    for (int i = 0; i < n; i++)
        fputs("  ", f);
}

/* PROVISIONAL until the diagnostics land: no clue lines yet. */
void show_context() {}
