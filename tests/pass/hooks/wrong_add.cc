// A wrong pass, for the harness: every integer addition becomes a
// subtraction. The list stays sound, so only running the program shows
// the fault.
#include "simple/simple.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *)
{
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        if (s->opcode == ADD_OP && (s->type->base == SIGNED_TYPE || s->type->base == UNSIGNED_TYPE))
            s->opcode = SUB_OP;
    return inlist;
}
