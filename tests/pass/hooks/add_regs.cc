// A pass that adds code: at the top of every procedure it loads a constant
// into a new pseudo register and jumps over a new label to a second new
// label. The register must become a local variable of the written program
// (keeping its number), and the labels new labels of the procedure.
#include "simple/simple.h"

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
    simple_sym *skip = new_label();
    simple_sym *target = new_label();

    simple_instr *ldc = new_instr(LDC_OP, simple_type_signed);
    ldc->u.ldc.dst = r;
    ldc->u.ldc.value.format = IMMED_INT;
    ldc->u.ldc.value.u.ival = 42;

    simple_instr *jmp = new_instr(JMP_OP, simple_type_void);
    jmp->u.bj.target = target;
    simple_instr *lab1 = new_instr(LABEL_OP, simple_type_void);
    lab1->u.label.lab = skip;
    simple_instr *lab2 = new_instr(LABEL_OP, simple_type_void);
    lab2->u.label.lab = target;

    simple_instr *chain[] = {ldc, jmp, lab1, lab2};
    for (int k = 0; k < 4; k++) {
        chain[k]->prev = k > 0 ? chain[k - 1] : nullptr;
        chain[k]->next = k < 3 ? chain[k + 1] : inlist;
    }
    if (inlist != nullptr)
        inlist->prev = lab2;

    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = ldc; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return ldc;
}
