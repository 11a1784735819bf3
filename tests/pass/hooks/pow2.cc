// A first pass: strength reduction. A multiplication of an integer by a
// constant power of two becomes a left shift by the exponent:
//
//	ldc  (s.32)	t1 = 8              ldc  (s.32)	t1 = 3
//	mul  (s.32)	t2 = r1, t1   ==>   lsl  (s.32)	t2 = r1, t1
//
// Temporaries are defined once and used once, so the ldc that defines the
// multiplier feeds this multiplication alone and may be changed in place.
#include <map>

#include "simple/simple.h"

static int exponent_of(int v)
{
    if (v <= 0 || (v & (v - 1)) != 0)
        return -1;
    int e = 0;
    while ((1 << e) != v)
        e++;
    return e;
}

static bool is_integer(simple_type *t)
{
    return t->base == SIGNED_TYPE || t->base == UNSIGNED_TYPE;
}

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    std::map<simple_reg *, simple_instr *> int_constants;  // temp -> its ldc
    int reduced = 0;
    for (simple_instr *s = inlist; s != nullptr; s = s->next) {
        if (s->opcode == LABEL_OP) {
            int_constants.clear();
        } else if (s->opcode == LDC_OP && s->u.ldc.dst->kind == TEMP_REG &&
                   s->u.ldc.value.format == IMMED_INT) {
            int_constants[s->u.ldc.dst] = s;
        } else if (s->opcode == MUL_OP && is_integer(s->type)) {
            // Multiplication commutes: put the constant second.
            if (int_constants.count(s->u.base.src1)) {
                simple_reg *c = s->u.base.src1;
                s->u.base.src1 = s->u.base.src2;
                s->u.base.src2 = c;
            }
            auto it = int_constants.find(s->u.base.src2);
            if (it == int_constants.end())
                continue;
            int e = exponent_of(it->second->u.ldc.value.u.ival);
            if (e < 0)
                continue;
            it->second->u.ldc.value.u.ival = e;
            s->opcode = LSL_OP;
            reduced++;
        }
    }
    printf("\nProcedure %s: %d reduced\n", proc_name, reduced);
    for (simple_instr *s = inlist; s != nullptr; s = s->next)
        fprint_instr(stdout, s);
    return inlist;
}
