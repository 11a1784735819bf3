/* operands.cc: the format-blind operand accessors (see operands.h).
 *
 * An opcode outside the table has no operands here: the accessors are used
 * by the checker on lists that may be broken, so they must not stop the
 * program where simple_op_format would.
 */
#include "simple/operands.h"

static bool known_op(const simple_instr *s)
{
    // The cast turns a negative opcode into a huge value, so one comparison rejects both ends of
    // the range, LAST_OP included.
    return (unsigned)s->opcode < (unsigned)LAST_OP;
}

// Callers establish known_op first, directly or through a nonzero slot or target count, because
// simple_op_format ends in simple_error for an opcode outside the table.
static simple_format form_of(const simple_instr *s)
{
    return simple_op_format(s->opcode);
}

simple_reg *instr_dst(const simple_instr *s)
{
    if (!known_op(s))
        return nullptr;
    switch (form_of(s)) {
    case BASE_FORM: return s->u.base.dst;
    case LDC_FORM:  return s->u.ldc.dst;
    case CALL_FORM: return s->u.call.dst;
    default:        return nullptr;
    }
}

// A null r clears the field and still returns true: the result tells whether the format has a
// destination, not whether one is now set. The old register is not freed, since registers are
// shared.
bool set_instr_dst(simple_instr *s, simple_reg *r)
{
    if (!known_op(s))
        return false;
    switch (form_of(s)) {
    case BASE_FORM: s->u.base.dst = r; return true;
    case LDC_FORM:  s->u.ldc.dst = r; return true;
    case CALL_FORM: s->u.call.dst = r; return true;
    default:        return false;
    }
}

/* Every source slot of s, present or not, in the raising's order; the
 * accessors below skip the empty ones. A call's slot k > 0 is argument k-1. */
static unsigned num_slots(const simple_instr *s)
{
    if (!known_op(s))
        return 0;
    switch (form_of(s)) {
    case BASE_FORM: return 2;
    case BJ_FORM:   return 1;
    // A null args array counts as no arguments whatever nargs says, so slot never indexes through
    // it. With three arguments a call has four slots, the procedure address being slot 0.
    case CALL_FORM: return 1 + (s->u.call.args != nullptr ? s->u.call.nargs : 0);
    case MBR_FORM:  return 1;
    default:        return 0;
    }
}

// Requires k < num_slots(s), which also guarantees a known opcode. The result points into the
// instruction or its args array, so a write through it changes the operand in place.
static simple_reg **slot(simple_instr *s, unsigned k)
{
    switch (form_of(s)) {
    case BASE_FORM: return k == 0 ? &s->u.base.src1 : &s->u.base.src2;
    case BJ_FORM:   return &s->u.bj.src;
    case CALL_FORM: return k == 0 ? &s->u.call.proc : &s->u.call.args[k - 1];
    case MBR_FORM:  return &s->u.mbr.src;
    default:        return nullptr;
    }
}

unsigned instr_num_srcs(const simple_instr *s)
{
    simple_instr *m = const_cast<simple_instr *>(s);
    unsigned n = 0;
    for (unsigned k = 0, e = num_slots(s); k < e; k++)
        n += *slot(m, k) != nullptr;
    return n;
}

simple_reg **instr_src_ref(simple_instr *s, unsigned k)
{
    for (unsigned j = 0, e = num_slots(s); j < e; j++) {
        simple_reg **p = slot(s, j);
        // The null test comes first, so k counts down only on occupied slots. With src1 empty and
        // src2 set, k = 0 skips slot 0 and returns the address of src2; k = 1 runs out and gives
        // null.
        if (*p != nullptr && k-- == 0)
            return p;
    }
    return nullptr;
}

simple_reg *instr_src(const simple_instr *s, unsigned k)
{
    simple_reg **p = instr_src_ref(const_cast<simple_instr *>(s), k);
    return p != nullptr ? *p : nullptr;
}

unsigned instr_num_targets(const simple_instr *s)
{
    if (!known_op(s))
        return 0;
    switch (form_of(s)) {
    case BJ_FORM:  return 1;
    case MBR_FORM: return 1 + (s->u.mbr.targets != nullptr ? s->u.mbr.ntargets : 0);
    default:       return 0;
    }
}

simple_sym *instr_target(const simple_instr *s, unsigned k)
{
    // An unknown opcode has zero targets, so this test also keeps it from reaching form_of.
    if (k >= instr_num_targets(s))
        return nullptr;
    if (form_of(s) == BJ_FORM)
        return s->u.bj.target;
    return k == 0 ? s->u.mbr.deflab : s->u.mbr.targets[k - 1];
}

simple_sym *instr_label(const simple_instr *s)
{
    return s->opcode == LABEL_OP ? s->u.label.lab : nullptr;
}

bool instr_ends_block(const simple_instr *s)
{
    switch (s->opcode) {
    case JMP_OP:
    case BTRUE_OP:
    case BFALSE_OP:
    case MBR_OP:
    case RET_OP:
        return true;
    default:
        return false;
    }
}

// A conditional branch both ends its block and falls through, so this is not the inverse of
// instr_ends_block.
bool instr_falls_through(const simple_instr *s)
{
    return s->opcode != JMP_OP && s->opcode != MBR_OP && s->opcode != RET_OP;
}

bool instr_kills_temps(const simple_instr *s)
{
    return instr_ends_block(s) || s->opcode == LABEL_OP || s->opcode == CALL_OP;
}

// An instruction with r in both sources counts 2; a null r counts 0, as empty slots are skipped.
unsigned instr_uses_count(const simple_instr *s, const simple_reg *r)
{
    unsigned n = 0;
    for (unsigned k = 0, e = instr_num_srcs(s); k < e; k++)
        n += instr_src(s, k) == r;
    return n;
}

unsigned instr_replace_uses(simple_instr *s, const simple_reg *from, simple_reg *to)
{
    unsigned n = 0;
    // Walking raw slots rather than source numbers keeps the positions fixed while fields change:
    // even when to is null, clearing src1 does not hide a matching src2.
    for (unsigned k = 0, e = num_slots(s); k < e; k++) {
        simple_reg **p = slot(s, k);
        if (*p != nullptr && *p == from) {
            *p = to;
            n++;
        }
    }
    return n;
}
