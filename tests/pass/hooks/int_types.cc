// A pass that needs integer types of its own: before the last instruction
// of each procedure it loads 65535 into a new 16-bit unsigned register,
// widens it into a new 64-bit signed one and stores nothing else, so the
// program's results stay the same. The types come from get_int_type; the
// second request for a width gets the same record.
#include "simple/simple.h"

static simple_instr *append(simple_instr *after, simple_instr *s)
{
    s->prev = after;
    s->next = after->next;
    if (after->next != nullptr)
        after->next->prev = s;
    after->next = s;
    return s;
}

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    simple_type *u16 = get_int_type(16, 0);
    simple_type *s64 = get_int_type(64, 1);
    if (get_int_type(16, 0) != u16 || get_int_type(32, 1) != simple_type_signed)
        simple_error("get_int_type made a second record for one type");
    simple_instr head = {};
    head.next = inlist;
    if (inlist != nullptr)
        inlist->prev = &head;
    simple_instr *at = &head;
    while (at->next != nullptr && at->next->next != nullptr)
        at = at->next;
    simple_reg *narrow = new_register(u16, PSEUDO_REG);
    simple_reg *wide = new_register(s64, PSEUDO_REG);
    simple_instr *ldc = new_instr(LDC_OP, u16);
    ldc->u.ldc.dst = narrow;
    ldc->u.ldc.value.format = IMMED_INT;
    ldc->u.ldc.value.u.ival = 65535;
    simple_instr *cvt = new_instr(CVT_OP, s64);
    cvt->u.base.dst = wide;
    cvt->u.base.src1 = narrow;
    append(append(at, ldc), cvt);
    inlist = head.next;
    inlist->prev = nullptr;
    printf("\nProcedure %s:\n", proc_name);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
