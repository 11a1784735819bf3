// A pass that makes an instruction other than a copy write a variable
// directly: every copy from one pseudo register to another becomes a load
// of the constant 0 into the destination ("cpy r2 = r1" becomes
// "ldc r2 = 0"). The next lowering splits it into "ldc t = 0; cpy r2 = t"
// and needs a number for t that no other register of the procedure has.
#include "simple/simple.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    for (simple_instr *s = inlist; s != nullptr; s = s->next) {
        if (s->opcode != CPY_OP || s->u.base.dst == nullptr || s->u.base.dst->kind != PSEUDO_REG ||
            s->u.base.src1 == nullptr || s->u.base.src1->kind != PSEUDO_REG)
            continue;
        simple_reg *dst = s->u.base.dst;
        s->opcode = LDC_OP;
        s->u.ldc.dst = dst;
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = 0;
    }
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
