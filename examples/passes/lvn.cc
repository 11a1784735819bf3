// lvn: local value numbering, the common subexpressions of a block.
//
// Walking a block, every value gets a number: a variable's current value,
// a constant, and each pure operation by its opcode, type and the numbers
// of its sources (sorted for the operations that commute). When an
// operation computes a number already computed in this block:
//  - if a variable still holds that number (it was copied there and not
//    written since), the repeated operation is deleted with the
//    computations that fed only it, and its user reads the variable;
//  - else, when the first computation was worth at least two instructions,
//    its result goes to a new variable (one copy more) that the first
//    user and every later one read.
// Only pure operations take part (no loads, calls or division), so memory
// and traps are never in question, and a variable written between two
// computations changes their numbers.
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "pass_util.h"
#include "simple/cfg.h"

namespace {

// What a value number stands for: the operation and its operands' numbers,
// or, for an ldc, the constant's bits.
typedef std::tuple<int, const simple_type *, long, long, long> expr_key;

struct computed {
    unsigned vn;
    simple_instr *def;          // the first computation, still in the list
    simple_instr *user;         // the instruction that read its temporary
    unsigned user_src;          // which of its sources
    unsigned cost;              // instructions in its expression
    const simple_reg *temp;     // the temporary it was computed into
};

struct block_numbering {
    unsigned next_vn = 1;
    std::unordered_map<const simple_reg *, unsigned> reg_vn;     // current number of a register
    std::unordered_map<unsigned, simple_reg *> holder;           // a variable holding a number
    std::map<expr_key, computed> table;
    std::unordered_map<const simple_reg *, computed *> by_temp;  // temporary -> its computation
    std::unordered_map<const simple_reg *, simple_reg *> rename; // deleted temporary -> variable
    std::unordered_map<const simple_reg *, unsigned> cost;       // temporary -> its expression's size
    std::unordered_map<const simple_instr *, expr_key> key_at;    // first computation -> its key

    unsigned vn_of(const simple_reg *r)
    {
        auto it = reg_vn.find(r);
        if (it != reg_vn.end())
            return it->second;
        return reg_vn[r] = next_vn++;
    }
    bool holds(const simple_reg *var, unsigned vn)
    {
        auto it = reg_vn.find(var);
        return it != reg_vn.end() && it->second == vn;
    }
};

bool key_of(const simple_instr *s, block_numbering &n, expr_key &key)
{
    if (s->opcode == LDC_OP) {
        const simple_immed &v = s->u.ldc.value;
        long a = 0, b = 0;
        if (v.format == IMMED_INT) a = v.u.ival;
        else if (v.format == IMMED_FLOAT) std::memcpy(&a, &v.u.fval, sizeof(double));
        else { a = (long)(intptr_t)v.u.s.symbol; b = v.u.s.offset; }
        key = expr_key(LDC_OP, s->type, v.format, a, b);
        return true;
    }
    if (!is_pure(s->opcode))
        return false;
    unsigned ns = instr_num_srcs(s);
    long a = ns > 0 ? n.vn_of(instr_src(s, 0)) : 0;
    long b = ns > 1 ? n.vn_of(instr_src(s, 1)) : 0;
    if (is_commutative(s->opcode) && a > b)
        std::swap(a, b);
    // Comparisons carry their result type whatever they compare: the
    // operands' type is part of the number through their own numbers.
    key = expr_key(s->opcode, s->type, a, b,
                   ns > 0 && reg_type(instr_src(s, 0)) ? reg_type(instr_src(s, 0))->base : -1);
    return true;
}

// Whether t, s's result, may be replaced by var: var keeps its value from
// s to the instruction that reads t (found before the block ends, as
// temporaries are), and that is not a call through t. A call whose address
// is an ldc of the procedure is a direct call; through a variable it
// would become an indirect one.
bool intact_until_use(const simple_instr *s, const simple_reg *t, const simple_reg *var)
{
    for (const simple_instr *x = s->next; x != nullptr; x = x->next) {
        if (instr_uses_count(x, t) != 0)
            return !(x->opcode == CALL_OP && x->u.call.proc == t);
        if (instr_dst(x) == var || instr_ends_block(x) || x->opcode == LABEL_OP)
            return false;
    }
    return false;
}

simple_instr *number_block(simple_instr *list, const simple_block &blk, unsigned &changed)
{
    block_numbering n;
    temp_defs defs;
    simple_instr *end = blk.last->next;
    for (simple_instr *s = blk.first; s != end;) {
        simple_instr *next = s->next;
        // Sources: renamed temporaries, and the first user of each value.
        for (unsigned k = 0; k < instr_num_srcs(s); k++) {
            simple_reg **ref = instr_src_ref(s, k);
            auto r = n.rename.find(*ref);
            if (r != n.rename.end()) {
                *ref = r->second;
                n.rename.erase(r);
                continue;
            }
            auto c = n.by_temp.find(*ref);
            if (c != n.by_temp.end() && c->second->user == nullptr) {
                c->second->user = s;
                c->second->user_src = k;
            }
        }
        simple_reg *d = instr_dst(s);
        expr_key key;
        if (d != nullptr && d->kind != MACHINE_REG && key_of(s, n, key)) {
            unsigned size = 1;
            for (unsigned k = 0; k < instr_num_srcs(s); k++) {
                auto c = n.cost.find(instr_src(s, k));
                if (c != n.cost.end())
                    size += c->second;
            }
            auto found = n.table.find(key);
            if (found != n.table.end() && d->kind == TEMP_REG) {
                computed &c = found->second;
                simple_reg *var = nullptr;
                auto h = n.holder.find(c.vn);
                if (h != n.holder.end() && n.holds(h->second, c.vn))
                    var = h->second;
                if (var == nullptr && c.cost >= 2 && c.user != nullptr &&
                    instr_dst(c.def) != nullptr && instr_dst(c.def)->kind == TEMP_REG) {
                    // Keep the first result in a new variable.
                    var = new_register(c.def->type, PSEUDO_REG);
                    set_instr_dst(c.def, var);
                    *instr_src_ref(c.user, c.user_src) = var;
                    n.reg_vn[var] = c.vn;
                    n.holder[c.vn] = var;
                }
                if (var != nullptr && same_type(reg_type(var), s->type) &&
                    intact_until_use(s, d, var)) {
                    n.rename[d] = var;
                    std::vector<simple_instr *> gone;
                    list = delete_expression(list, s, defs, &gone);
                    for (simple_instr *x : gone) {
                        auto k = n.key_at.find(x);
                        if (k != n.key_at.end()) {
                            n.by_temp.erase(n.table.at(k->second).temp);
                            n.table.erase(k->second);
                            n.key_at.erase(k);
                        }
                    }
                    changed++;
                    s = next;
                    continue;
                }
            }
            unsigned vn;
            if (found != n.table.end()) {
                vn = found->second.vn;
            } else {
                vn = n.next_vn++;
                if (d->kind == TEMP_REG) {
                    computed &c = n.table[key] = computed{vn, s, nullptr, 0, size, d};
                    n.by_temp[d] = &c;
                    n.key_at[s] = key;
                }
            }
            n.reg_vn[d] = vn;
            if (d->kind == TEMP_REG) {
                defs[d] = s;
                n.cost[d] = size;
            } else {
                n.holder[vn] = d;
            }
        } else if (d != nullptr) {
            n.reg_vn[d] = n.next_vn++;  // a load, call or division: a new value
            n.cost.erase(d);
        }
        // A copy of one type into a variable makes it hold its source's number.
        if (s->opcode == CPY_OP && d != nullptr && d->kind == PSEUDO_REG &&
            s->u.base.src1 != nullptr && same_type(reg_type(s->u.base.src1), reg_type(d)) &&
            same_type(s->type, reg_type(d))) {
            unsigned vn = n.vn_of(s->u.base.src1);
            n.reg_vn[d] = vn;
            n.holder[vn] = d;
        }
        s = next;
    }
    return list;
}

simple_instr *lvn(simple_instr *list, char *)
{
    simple_cfg g = build_cfg(list);
    unsigned changed = 0;
    for (unsigned b = 0; b < g.size(); b++)
        if (g.blocks[b].first != nullptr)
            list = number_block(list, g.blocks[b], changed);
    return list;
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    return lvn(list, proc_name);
}
