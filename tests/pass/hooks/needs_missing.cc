// A module that vorl-opt must refuse: it needs a function that neither the
// driver nor any library provides, so it cannot be loaded.
#include "simple/simple.h"

extern "C" void vorl_function_nobody_defines(void);

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *)
{
    vorl_function_nobody_defines();
    return inlist;
}
