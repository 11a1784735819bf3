/* pass_util.h: what the example passes share about instructions and
 * constants.
 *
 * - which opcodes compute a value and nothing else (no memory, no control,
 *   no trap), so that an unused one may be deleted, a repeated one reused
 *   and an invariant one computed earlier;
 * - integer constants as the listing holds them (ival read at the width of
 *   the instruction's type) and as plain 64-bit values;
 * - deleting a computation together with the temporaries that fed only it.
 *
 * Everything here is static to each pass: every module carries its own
 * copy, so two modules loaded into one vorl-opt never share a symbol.
 */
#ifndef EXAMPLE_PASSES_PASS_UTIL_H
#define EXAMPLE_PASSES_PASS_UTIL_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "simple/list_edit.h"
#include "simple/operands.h"
#include "simple/simple.h"

namespace {

/* Computes its destination from its sources alone and cannot trap:
 * deleting, repeating or moving it changes nothing else. Division and
 * remainders trap on zero, loads may trap or be volatile, calls and
 * stores act on memory: none of those is pure. */
inline bool is_pure(simple_op op)
{
    switch (op) {
    case LDC_OP: case CPY_OP: case CVT_OP: case NEG_OP: case NOT_OP:
    case ADD_OP: case SUB_OP: case MUL_OP: case AND_OP: case IOR_OP: case XOR_OP:
    case ASR_OP: case LSL_OP: case LSR_OP: case ROT_OP:
    case SEQ_OP: case SNE_OP: case SL_OP: case SLE_OP:
        return true;
    default:
        return false;
    }
}

inline bool is_binary(simple_op op)
{
    return op >= ADD_OP && op <= SLE_OP;
}

inline bool is_commutative(simple_op op)
{
    return op == ADD_OP || op == MUL_OP || op == AND_OP || op == IOR_OP || op == XOR_OP ||
           op == SEQ_OP || op == SNE_OP;
}

/* The type of the value a register holds. */
inline simple_type *reg_type(const simple_reg *r)
{
    return r != nullptr && r->var != nullptr ? r->var->type : nullptr;
}

inline bool same_type(const simple_type *a, const simple_type *b)
{
    return a != nullptr && b != nullptr && a->base == b->base && a->len == b->len;
}

/* An integer type of a width the target computes in (8, 16, 32, 64). */
inline bool is_foldable_int(const simple_type *t)
{
    return t != nullptr && (t->base == SIGNED_TYPE || t->base == UNSIGNED_TYPE) &&
           (t->len == 8 || t->len == 16 || t->len == 32 || t->len == 64);
}

/* v reduced to t's width: sign-extended for a signed type, zero-extended
 * for an unsigned one. t must be is_foldable_int. */
inline int64_t normalize(uint64_t v, const simple_type *t)
{
    if (t->len >= 64)
        return (int64_t)v;
    uint64_t mask = (uint64_t(1) << t->len) - 1;
    v &= mask;
    if (t->base == SIGNED_TYPE && (v >> (t->len - 1)) != 0)
        v |= ~mask;
    return (int64_t)v;
}

/* The value an IMMED_INT holds at type t. */
inline int64_t immed_value(long ival, const simple_type *t)
{
    return normalize((uint64_t)ival, t);
}

/* The ival that holds v at type t: the whole value above 32 bits, the
 * 32-bit value as the signed number of the same bits at 32, and the
 * normalized value below. */
inline long immed_ival(int64_t v, const simple_type *t)
{
    int64_t n = normalize((uint64_t)v, t);
    if (t->len == 32)
        return (long)(int32_t)(uint32_t)n;
    return (long)n;
}

/* The temporaries defined so far in the current block, each with its
 * defining instruction. */
typedef std::unordered_map<const simple_reg *, simple_instr *> temp_defs;

/* Deletes s, then every pure definition of a temporary that fed s (and
 * nothing else, as temporaries are used once), and so on up the
 * expression. Returns the head of the list; the deleted instructions
 * (freed: compare them, never read them) are added to *deleted. */
inline simple_instr *delete_expression(simple_instr *list, simple_instr *s, temp_defs &defs,
                                       std::vector<simple_instr *> *deleted = nullptr)
{
    std::vector<simple_instr *> work{s};
    while (!work.empty()) {
        simple_instr *x = work.back();
        work.pop_back();
        for (unsigned k = 0; k < instr_num_srcs(x); k++) {
            simple_reg *r = instr_src(x, k);
            if (r == nullptr || r->kind != TEMP_REG)
                continue;
            auto it = defs.find(r);
            if (it != defs.end() && is_pure(it->second->opcode)) {
                work.push_back(it->second);
                defs.erase(it);
            }
        }
        simple_reg *d = instr_dst(x);
        if (d != nullptr && d->kind == TEMP_REG) {
            auto it = defs.find(d);
            if (it != defs.end() && it->second == x)
                defs.erase(it);
        }
        if (deleted != nullptr)
            deleted->push_back(x);
        list = list_delete(list, x);
    }
    return list;
}

} /* namespace */

#endif /* EXAMPLE_PASSES_PASS_UTIL_H */
