// copyprop: copy propagation.
//
// Two kinds of copy are followed:
//  - between variables, `cpy r2 = r1` of one type: a forward data-flow of
//    the copies available on every path (killed where either variable is
//    written) lets later reads of r2, in this block or others, read r1
//    instead; the copy itself is left for dce once nothing reads r2;
//  - into a temporary, `cpy t4 = x` of one type: the one user of t4 reads
//    x itself and the copy is deleted. x is a variable not written between
//    the copy and the user, or a temporary (it then moves to the user,
//    still in the same block).
// Copies that convert (a cpy between types of different kind or width)
// are left alone.
#include <unordered_map>
#include <vector>

#include "pass_util.h"
#include "simple/bitset.h"
#include "simple/cfg.h"

namespace {

bool is_var_copy(const simple_instr *s)
{
    return s->opcode == CPY_OP && s->u.base.dst != nullptr && s->u.base.src1 != nullptr &&
           s->u.base.dst->kind == PSEUDO_REG && s->u.base.src1->kind == PSEUDO_REG &&
           s->u.base.dst != s->u.base.src1 && same_type(reg_type(s->u.base.dst), s->type) &&
           same_type(reg_type(s->u.base.src1), s->type);
}

struct copies {
    std::vector<simple_instr *> all;                   // every variable copy
    std::unordered_map<const simple_reg *, std::vector<unsigned>> touching;  // by either variable

    void kill(simple_bitset &set, const simple_reg *written) const
    {
        auto it = touching.find(written);
        if (it != touching.end())
            for (unsigned k : it->second)
                set.reset(k);
    }
    // The effect of s on the available copies.
    void step(simple_bitset &set, const simple_instr *s,
              const std::unordered_map<const simple_instr *, unsigned> &index) const
    {
        simple_reg *d = instr_dst(s);
        if (d != nullptr && d->kind == PSEUDO_REG)
            kill(set, d);
        auto it = index.find(s);
        if (it != index.end())
            set.set(it->second);
    }
};

// Variable copies: available-copies data-flow, then the rewrite of reads.
unsigned propagate_var_copies(simple_instr *list)
{
    copies c;
    std::unordered_map<const simple_instr *, unsigned> index;
    for (simple_instr *s = list; s != nullptr; s = s->next)
        if (is_var_copy(s)) {
            unsigned k = (unsigned)c.all.size();
            index[s] = k;
            c.all.push_back(s);
            c.touching[s->u.base.dst].push_back(k);
            c.touching[s->u.base.src1].push_back(k);
        }
    unsigned n = (unsigned)c.all.size();
    if (n == 0)
        return 0;
    simple_cfg g = build_cfg(list);
    simple_bitset full(n);
    for (unsigned k = 0; k < n; k++)
        full.set(k);
    std::vector<simple_bitset> in(g.size(), full), out(g.size(), full);
    in[g.entry] = out[g.entry] = simple_bitset(n);
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned b : g.rpo) {
            if (b == g.entry)
                continue;
            simple_bitset st = full;
            for (unsigned q : g.blocks[b].preds)
                if (g.reachable(q))
                    for (unsigned k = 0; k < n; k++)
                        if (!out[q].test(k))
                            st.reset(k);
            in[b] = st;
            for (simple_instr *s = g.blocks[b].first; s != nullptr; s = s->next) {
                c.step(st, s, index);
                if (s == g.blocks[b].last)
                    break;
            }
            if (st != out[b]) {
                out[b] = st;
                changed = true;
            }
        }
    }
    unsigned replaced = 0;
    for (unsigned b : g.rpo) {
        simple_bitset st = in[b];
        for (simple_instr *s = g.blocks[b].first; s != nullptr; s = s->next) {
            for (unsigned k = 0; k < instr_num_srcs(s); k++) {
                simple_reg **ref = instr_src_ref(s, k);
                if (*ref == nullptr || (*ref)->kind != PSEUDO_REG)
                    continue;
                auto it = c.touching.find(*ref);
                if (it == c.touching.end())
                    continue;
                for (unsigned j : it->second)
                    if (st.test(j) && c.all[j]->u.base.dst == *ref) {
                        *ref = c.all[j]->u.base.src1;
                        replaced++;
                        break;
                    }
            }
            c.step(st, s, index);
            if (s == g.blocks[b].last)
                break;
        }
    }
    return replaced;
}

// Copies into temporaries: the user reads the source directly.
simple_instr *propagate_temp_copies(simple_instr *list, unsigned &replaced)
{
    // Pending copies of the current block: temporary -> its cpy.
    std::unordered_map<const simple_reg *, simple_instr *> pending;
    for (simple_instr *s = list; s != nullptr;) {
        simple_instr *next = s->next;
        for (unsigned k = 0; k < instr_num_srcs(s); k++) {
            simple_reg **ref = instr_src_ref(s, k);
            auto it = pending.find(*ref);
            if (it == pending.end())
                continue;
            simple_instr *copy = it->second;
            pending.erase(it);
            *ref = copy->u.base.src1;
            list = list_delete(list, copy);
            replaced++;
        }
        simple_reg *d = instr_dst(s);
        // A write of a variable spoils pending copies that read it.
        if (d != nullptr && d->kind == PSEUDO_REG)
            for (auto it = pending.begin(); it != pending.end();)
                it = it->second->u.base.src1 == d ? pending.erase(it) : std::next(it);
        if (instr_kills_temps(s))
            pending.clear();
        if (s->opcode == CPY_OP && d != nullptr && d->kind == TEMP_REG &&
            s->u.base.src1 != nullptr && s->u.base.src1->kind != MACHINE_REG &&
            same_type(reg_type(d), s->type) && same_type(reg_type(s->u.base.src1), s->type) &&
            same_type(s->type, reg_type(s->u.base.src1)))
            pending[d] = s;
        s = next;
    }
    return list;
}

simple_instr *copyprop(simple_instr *list, char *)
{
    unsigned replaced = propagate_var_copies(list);
    list = propagate_temp_copies(list, replaced);
    return list;
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *list, char *proc_name)
{
    return copyprop(list, proc_name);
}
