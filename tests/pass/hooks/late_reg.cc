// A pass that adds one pseudo register and sets it just before the
// procedure's last instruction: "ldc rN = 42". The register becomes a new
// local variable whose number the next pass reads back, and which that
// pass's list uses only after every other register has been entered.
#include "simple/simple.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    simple_instr *last = inlist;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    simple_instr *ldc = new_instr(LDC_OP, simple_type_signed);
    ldc->u.ldc.dst = new_register(simple_type_signed, PSEUDO_REG);
    ldc->u.ldc.value.format = IMMED_INT;
    ldc->u.ldc.value.u.ival = 42;
    if (last == nullptr) {
        ldc->prev = ldc->next = nullptr;
        inlist = ldc;
    } else {
        ldc->prev = last->prev;
        ldc->next = last;
        if (last->prev != nullptr)
            last->prev->next = ldc;
        else
            inlist = ldc;
        last->prev = ldc;
    }
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
