/* doproc.cc: this program's per-procedure hook. It prints the procedure's
 * simple list as a listing and hands it back unchanged; a pass writer
 * replaces this one file with a hook of their own. */
#include "simple/simple.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
