/* simple.cc: the simple form's process-wide state and diagnostics.
 *
 * The four annotation names, the seven global simple types, and the two
 * reporters through which every simple-form error and warning goes. They
 * live in the simple library (not the driver) so that any program linking
 * the simple form has them.
 */
#include "simple/simple.h"
#include "simple/simple_internal.h"

#include <cstdlib>

#include "vorl/aman.h"
#include "vorl/stringtable.h"

char *k_simple_reg = nullptr;
char *k_simple_machine_reg = nullptr;
char *k_simple_sym = nullptr;
char *k_simple_type = nullptr;

simple_type *simple_type_void = nullptr;
simple_type *simple_type_char = nullptr;
simple_type *simple_type_signed = nullptr;
simple_type *simple_type_unsigned = nullptr;
simple_type *simple_type_float = nullptr;
simple_type *simple_type_double = nullptr;
simple_type *simple_type_address = nullptr;

void init_simple_annotes()
{
    k_simple_reg = lexicon->enter("simple_reg")->sp;
    register_annote(new annote_def(k_simple_reg, TRUE));
    k_simple_machine_reg = lexicon->enter("simple_machine_reg")->sp;
    k_simple_sym = lexicon->enter("simple_sym")->sp;
    k_simple_type = lexicon->enter("simple_type")->sp;
}

extern "C" void _simple_error(const char *msg, const char *file, int line)
{
    fflush(stdout);
    /* The library's error hook covers the simple form's errors too. */
    if (_vorl_longjmp_env != nullptr)
        vorl_error_jump();
    fprintf(stderr, "Error: %s (%s:%d)\n", msg, file, line);
    exit(-1);
}

extern "C" void _simple_warning(const char *msg, const char *file, int line)
{
    fprintf(stderr, "Warning: %s (%s:%d)\n", msg, file, line);
}
