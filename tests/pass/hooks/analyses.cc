// A pass that checks every procedure it is given with simple_check and
// prints its faults, or "PROC: ok". The lit tests and the corpus test run
// it over what vorl-cc writes: the lowering must give the checker nothing
// to say.
#include "simple/check.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    if (simple_check_print(stdout, inlist, proc_name) == 0)
        printf("%s: ok\n", proc_name);
    return inlist;
}
