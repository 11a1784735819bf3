/* misc.cc: the reporters of errors, warnings and assertion failures, the
 * clue stack, the diagnostics' process-wide state and the small utilities
 * of misc.h. Finding an object's source position and describing a clue need
 * the IR classes; they live in diag_position.cc so that this unit relies on
 * the lists alone. */
#include "vorl/misc.h"

#include <cstdlib>
#include <cstring>

#include "vorl/dlist.h"

DECLARE_DLIST_CLASS(clue_data_list, clue_data *);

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
const char **warnings_seen = nullptr;
uint32_t warning_record_length = 0;
clue_data_list *clue_stack = nullptr;

/* Constant-initialised, so that units may register from their static
 * initialisers in any order. */
static void (*jump_forgetters[16])() = {};
static int num_jump_forgetters = 0;
static void (*jump_freers[4])() = {};
static int num_jump_freers = 0;

void on_vorl_jump(void (*forget)())
{
    vorl_assert(num_jump_forgetters < 16);
    jump_forgetters[num_jump_forgetters++] = forget;
}

void on_vorl_jump_free(void (*free_abandoned)())
{
    vorl_assert(num_jump_freers < 4);
    jump_freers[num_jump_freers++] = free_abandoned;
}

/* The jump leaves the frames between here and setjmp behind. Should a
 * destructor run by a freeing function report an error in turn, that
 * error jumps from here again: the freeing functions let go of each
 * object before destroying it, so the second jump goes on with the rest. */
void vorl_error_jump()
{
    for (int i = 0; i < num_jump_forgetters; i++)
        jump_forgetters[i]();
    for (int i = 0; i < num_jump_freers; i++)
        jump_freers[i]();
    longjmp(*_vorl_longjmp_env, 1);
}

/* Steps shared by both assertion forms up to the position line. */
static void assert_preamble(const char *file, int line, const char *module)
{
    fflush(stdout);
    if (_vorl_longjmp_env != nullptr)
        vorl_error_jump();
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

/* Digits from the end of a buffer, the sign, then blanks to the width. */
static void print_digits(FILE *f, unsigned long magnitude, boolean negative,
                         int width)
{
    char buf[32];
    char *end = buf + sizeof(buf);
    char *p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    for (int len = static_cast<int>(end - p); len < width; len++)
        fputc(' ', f);
    fwrite(p, 1, static_cast<size_t>(end - p), f);
}

void print_decimal(FILE *f, long v, int width)
{
    /* The magnitude of LONG_MIN does not fit a long; it does fit unsigned. */
    unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v)
                                    : static_cast<unsigned long>(v);
    print_digits(f, magnitude, v < 0, width);
}

void print_decimal_unsigned(FILE *f, unsigned long v, int width)
{
    print_digits(f, v, FALSE, width);
}

/* The report shared by errors and warnings: position, the word, the
 * message, then the clue lines. `kind` is "Error" or "Warning"; only errors
 * may jump to _vorl_longjmp_env. */
static void report_line(vorl_object *obj, const char *kind, boolean may_jump,
                        const char *context_mark, const char *fmt, va_list ap)
{
    char *file = nullptr;
    unsigned line = 0;
    find_file_and_line(obj, &file, &line);
    proc_sym *proc = find_enclosing_proc(obj);
    fflush(stdout);
    if (may_jump && _vorl_longjmp_env != nullptr)
        vorl_error_jump();

    if (in_context_search)
        fputs(context_mark, stderr);
    if (proc != nullptr && proc != last_diagnostic_proc) {
        last_diagnostic_proc = proc;
        announce_proc(proc);
    }
    if (file != nullptr) {
        fprintf(stderr, "%s:", file);
        if (line != 0)
            fprintf(stderr, "%u:", line);
        fputs(kind, stderr);
        if (_vorl_prog_base_name != nullptr)
            fprintf(stderr, "(%s)", _vorl_prog_base_name);
    } else {
        fprintf(stderr, "%s:%s",
                _vorl_prog_base_name != nullptr ? _vorl_prog_base_name : "vorl", kind);
    }
    fputs(": ", stderr);
    vfprintf(stderr, fmt, ap);
    fputs("\n", stderr);
    fflush(stderr);
    show_context();
}

void verror_line(int return_code, vorl_object *the_object, const char *fmt, va_list ap)
{
    report_line(the_object, "Error", TRUE, "\n[error in context search: ]\n", fmt, ap);
    if (return_code < 0)
        abort();
    if (return_code > 0)
        exit(return_code);
}

void error_line(int return_code, vorl_object *the_object, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    verror_line(return_code, the_object, fmt, ap);
    va_end(ap);
}

/* Under -warn-only-once: TRUE when fmt was reported before; otherwise
 * records it. */
static boolean warning_seen_before(const char *fmt)
{
    if (warnings_seen == nullptr) {
        warning_record_length = 20;
        warnings_seen = new const char *[warning_record_length];
        warnings_seen[0] = nullptr;
    }
    uint32_t n = 0;
    for (; warnings_seen[n] != nullptr; n++) {
        if (warnings_seen[n] == fmt)
            return TRUE;
    }
    if (n + 1 == warning_record_length) {
        const char **bigger = new const char *[2 * warning_record_length];
        memcpy(bigger, warnings_seen, warning_record_length * sizeof(*bigger));
        delete[] warnings_seen;
        warnings_seen = bigger;
        warning_record_length *= 2;
    }
    warnings_seen[n] = fmt;
    warnings_seen[n + 1] = nullptr;
    return FALSE;
}

void vwarning_line(vorl_object *the_object, const char *fmt, va_list ap)
{
    if (ignore_warnings)
        return;
    if (warn_only_once && warning_seen_before(fmt))
        return;
    report_line(the_object, "Warning", FALSE, "\n[warning in context search: ]\n", fmt, ap);
}

void warning_line(vorl_object *the_object, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vwarning_line(the_object, fmt, ap);
    va_end(ap);
}

void init_error_handler()
{
    vorl_assert(clue_stack == NULL);
    clue_stack = new clue_data_list;
}

/* Releases the (empty) stack at shut-down so that a later init_vorl can
 * create it again. */
void free_error_handler()
{
    delete clue_stack;
    clue_stack = nullptr;
}

boolean clue_stack_empty()
{
    return clue_stack == nullptr || clue_stack->is_empty();
}

static void push_new_clue(clue_data *clue)
{
    vorl_assert_message(clue_stack != nullptr,
                        ("push_clue - no clue stack: init_vorl has not been called"));
    clue_stack->push(clue);
}

void push_clue(vorl_object *obj)
{
    clue_data *clue = new clue_data;
    clue->is_annote = FALSE;
    clue->u.the_object = obj;
    push_new_clue(clue);
}

void push_clue(annote *an)
{
    clue_data *clue = new clue_data;
    clue->is_annote = TRUE;
    clue->u.the_annote = an;
    push_new_clue(clue);
}

/* Takes the front clue off and checks it against what the caller pushed;
 * `report_on` is the object errors are tied to. */
static void pop_matching_clue(boolean is_annote, void *what, vorl_object *report_on)
{
    if (clue_stack_empty())
        error_line(1, report_on, "pop_clue() called with empty clue stack");
    clue_data *clue = clue_stack->pop();
    boolean matches = clue->is_annote == is_annote &&
                      (is_annote ? (void *)clue->u.the_annote
                                 : (void *)clue->u.the_object) == what;
    delete clue;
    if (!matches)
        error_line(1, report_on, "popped clue does not match stack");
}

void pop_clue(vorl_object *obj)
{
    pop_matching_clue(FALSE, obj, obj);
}

void pop_clue(annote *an)
{
    pop_matching_clue(TRUE, an, nullptr);
}

void show_context()
{
    if (in_context_search || !show_error_context || clue_stack == nullptr)
        return;
    in_context_search = TRUE;
    clue_data_list_iter iter(clue_stack);
    while (!iter.is_empty()) {
        clue_data *clue = iter.step();
        fputs("[while processing ", stderr);
        describe_clue(stderr, clue);
        fputs("]\n", stderr);
    }
    fflush(stderr);
    in_context_search = FALSE;
}
