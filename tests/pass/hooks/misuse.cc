// A pass that breaks the rules of the simple form on purpose, one way per
// run, chosen by the VORL_HOOK_CASE environment variable; the raising must
// refuse each with its own error. The procedure handled is the first one.
#include <cstdlib>
#include <cstring>

#include "simple/simple.h"

// Threads the first n entries of v together in array order and returns the head. The links live in
// the instructions, so a caller's local array may go out of scope afterwards. n must be at least
// 1, because v[0] is read whatever n is.
static simple_instr *link(simple_instr **v, int n)
{
    for (int k = 0; k < n; k++) {
        v[k]->prev = k > 0 ? v[k - 1] : nullptr;
        v[k]->next = k + 1 < n ? v[k + 1] : nullptr;
    }
    return v[0];
}

// The instruction is signed whatever the type of dst. Most cases start from this sound form and
// then spoil a single field.
static simple_instr *ldc(simple_reg *dst, int value)
{
    simple_instr *s = new_instr(LDC_OP, simple_type_signed);
    s->u.ldc.dst = dst;
    s->u.ldc.value.format = IMMED_INT;
    s->u.ldc.value.u.ival = value;
    return s;
}

// Pass a null b for an operation with one source, as the "redefined" case does for NEG_OP.
static simple_instr *binop(simple_op op, simple_reg *d, simple_reg *a, simple_reg *b)
{
    simple_instr *s = new_instr(op, simple_type_signed);
    s->u.base.dst = d;
    s->u.base.src1 = a;
    s->u.base.src2 = b;
    return s;
}

static simple_instr *label(simple_sym *l)
{
    simple_instr *s = new_instr(LABEL_OP, simple_type_void);
    s->u.label.lab = l;
    return s;
}

// Each recognised case builds a short list that replaces the procedure's own. An unset variable or
// an unknown case name hands inlist back untouched.
extern "C" simple_instr *do_procedure(simple_instr *inlist, char *)
{
    const char *c = getenv("VORL_HOOK_CASE");
    if (c == nullptr)
        return inlist;
    simple_reg *t1 = new_register(simple_type_signed, TEMP_REG);
    simple_reg *t2 = new_register(simple_type_signed, TEMP_REG);
    simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
    // t1 is set in one block and read in the next, so the temporary's value would have to live
    // across the label.
    if (strcmp(c, "before-label") == 0) {
        simple_instr *v[] = {ldc(t1, 1), label(new_label()), binop(ADD_OP, r, t1, t1)};
        return link(v, 3);
    }
    // One definition of t1 feeds both sources of the add, which makes two uses of a temporary.
    if (strcmp(c, "twice") == 0) {
        simple_instr *v[] = {ldc(t1, 1), binop(ADD_OP, r, t1, t1)};
        return link(v, 2);
    }
    // t1 is set again after the neg has consumed it, with no label between the two definitions, so
    // both fall in the same block.
    if (strcmp(c, "redefined") == 0) {
        simple_instr *v[] = {ldc(t1, 1), binop(NEG_OP, t2, t1, nullptr), ldc(t1, 2)};
        return link(v, 3);
    }
    if (strcmp(c, "invalid-register") == 0) {
        simple_reg *bad = new simple_reg{PSEUDO_REG, 999, nullptr};
        simple_instr *v[] = {ldc(bad, 1)};
        return link(v, 1);
    }
    // The register itself comes from new_register; only the type of the variable behind it is
    // cleared.
    if (strcmp(c, "missing-type") == 0) {
        r->var->type = nullptr;
        simple_instr *v[] = {ldc(r, 1)};
        return link(v, 1);
    }
    // The symbol has the kind of a label but does not come from new_label, and no LABEL_OP in the
    // list places it.
    if (strcmp(c, "not-a-label") == 0) {
        simple_sym *fake = new simple_sym{LABEL_SYM, (char *)"nowhere", simple_type_void, nullptr};
        simple_instr *j = new_instr(JMP_OP, simple_type_void);
        j->u.bj.target = fake;
        simple_instr *v[] = {j};
        return link(v, 1);
    }
    if (strcmp(c, "bad-immed") == 0) {
        simple_instr *s = ldc(r, 1);
        s->u.ldc.value.format = (immed_type)3;  // no such format, yet a value the type can hold
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    if (strcmp(c, "null-type") == 0) {
        simple_instr *s = ldc(r, 1);
        s->type = nullptr;
        simple_instr *v[] = {ldc(t1, 2), s};
        return link(v, 2);
    }
    if (strcmp(c, "foreign-type") == 0) {
        // a copy of the library's record, pointing at the same VORL type
        simple_type *own = new simple_type(*simple_type_signed);
        // Every field equals the library record's, so only the address of the type tells them
        // apart. r keeps the library's own type.
        simple_instr *s = ldc(r, 1);
        s->type = own;
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    if (strcmp(c, "made-up-type") == 0) {
        // a record of the hook's own, standing for no VORL type
        simple_type *own = new simple_type{SIGNED_TYPE, 16, nullptr};
        // Register and instruction agree on the made-up type here, whereas in "foreign-type" only
        // the instruction carries the odd record.
        simple_reg *x = new_register(own, PSEUDO_REG);
        simple_instr *s = ldc(x, 1);
        s->type = own;
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    if (strcmp(c, "foreign-register") == 0) {
        simple_reg *copy = new simple_reg(*r);  // same number, not the map's record
        simple_instr *v[] = {ldc(copy, 1)};
        return link(v, 1);
    }
    if (strcmp(c, "foreign-symbol") == 0) {
        simple_sym *own = new simple_sym{VAR_SYM, (char *)"x", simple_type_signed, nullptr};
        simple_instr *s = ldc(r, 0);
        s->u.ldc.value.format = IMMED_SYMBOL;
        s->u.ldc.value.u.s.symbol = own;
        s->u.ldc.value.u.s.offset = 0;
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    if (strcmp(c, "missing-source") == 0) {
        simple_instr *v[] = {ldc(t1, 1), binop(ADD_OP, r, t1, nullptr)};
        return link(v, 2);
    }
    // The branch's target is placed right after it, which leaves the unassigned src as the only
    // thing wrong.
    if (strcmp(c, "no-condition") == 0) {
        simple_instr *b = new_instr(BTRUE_OP, simple_type_void);
        b->u.bj.target = new_label();
        simple_instr *v[] = {b, label(b->u.bj.target)};
        return link(v, 2);
    }
    if (strcmp(c, "no-target") == 0) {
        simple_instr *j = new_instr(JMP_OP, simple_type_void);
        simple_instr *v[] = {ldc(r, 1), j};
        return link(v, 2);
    }
    if (strcmp(c, "cycle") == 0) {
        simple_instr *v[] = {ldc(r, 1), ldc(r, 2)};
        // link returns v[0], whose next is v[1]; pointing that one back at v[0] makes a forward
        // walk go 1, 2, 1, 2 without reaching null.
        link(v, 2)->next->next = v[0];
        return v[0];
    }
    if (strcmp(c, "wide-immed") == 0) {
        simple_instr *s = ldc(r, 0);
        // Set after the call because the helper takes an int, which cannot carry 1099511627776.
        s->u.ldc.value.u.ival = 1L << 40;  // no 32-bit type holds it
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    if (strcmp(c, "bad-opcode") == 0) {
        simple_instr *s = new_instr((simple_op)40, simple_type_void);
        simple_instr *v[] = {s};
        return link(v, 1);
    }
    return inlist;
}
