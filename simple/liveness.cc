/* liveness.cc: live pseudo registers by backward iteration over bit
 * vectors (see liveness.h). Blocks are visited in post-order, so that a
 * loop-free graph settles in one pass and each loop adds about one more.
 * Unreachable blocks are solved too (after the others), so that a pass
 * that deletes them can still ask. */
#include "simple/liveness.h"

#include "simple/operands.h"

// Numbers registers in order of first appearance. emplace changes nothing for a known register;
// for a new one the size before push_back is its position in regs, so index and regs stay in step.
static unsigned reg_index(simple_liveness &l, simple_reg *r)
{
    auto e = l.index.emplace(r, (unsigned)l.regs.size());
    if (e.second)
        l.regs.push_back(r);
    return e.first->second;
}

bool simple_liveness::live_in_at(unsigned block, const simple_reg *r) const
{
    // A register absent from the index occurs in no block as a pseudo register operand, so it is
    // live nowhere.
    auto e = index.find(r);
    return e != index.end() && live_in[block].test(e->second);
}

bool simple_liveness::live_out_at(unsigned block, const simple_reg *r) const
{
    auto e = index.find(r);
    return e != index.end() && live_out[block].test(e->second);
}

std::vector<simple_reg *> simple_liveness::members(const simple_bitset &s) const
{
    std::vector<simple_reg *> m;
    for (unsigned k : s.members())
        m.push_back(regs[k]);
    return m;
}

simple_liveness compute_liveness(const simple_cfg &g)
{
    simple_liveness l;
    auto pseudo = [](const simple_reg *r) { return r != nullptr && r->kind == PSEUDO_REG; };
    // Stops after b.last, since the next links run on into the following block.
    for (const simple_block &b : g.blocks)
        for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next) {
            for (unsigned k = 0, n = instr_num_srcs(s); k < n; k++)
                if (pseudo(instr_src(s, k)))
                    reg_index(l, instr_src(s, k));
            if (pseudo(instr_dst(s)))
                reg_index(l, instr_dst(s));
        }

    // The sets have a fixed size, so every register must be numbered before they are made.
    unsigned n = (unsigned)l.regs.size();
    l.use.assign(g.size(), simple_bitset(n));
    l.def.assign(g.size(), simple_bitset(n));
    l.live_in.assign(g.size(), simple_bitset(n));
    l.live_out.assign(g.size(), simple_bitset(n));
    for (const simple_block &b : g.blocks)
        for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next) {
            // Sources come before the destination: for "r1 = r1, r2" with no earlier write in the
            // block, r1 belongs to both use and def.
            for (unsigned k = 0, m = instr_num_srcs(s); k < m; k++) {
                simple_reg *r = instr_src(s, k);
                if (pseudo(r) && !l.def[b.id].test(l.index[r]))
                    l.use[b.id].set(l.index[r]);
            }
            if (pseudo(instr_dst(s)))
                l.def[b.id].set(l.index[instr_dst(s)]);
        }

    std::vector<unsigned> order(g.rpo.rbegin(), g.rpo.rend());
    for (unsigned b = 0; b < g.size(); b++)
        if (!g.reachable(b))
            order.push_back(b);
    // Starting from empty sets, live_in can only grow, so the loop must end.
    bool changed = true;
    while (changed) {
        changed = false;
        for (unsigned b : order) {
            simple_bitset out(n);
            for (unsigned s : g.blocks[b].succs)
                out.unite(l.live_in[s]);
            l.live_out[b] = out;
            simple_bitset in(n);
            in.transfer(l.use[b], out, l.def[b]);
            // Other blocks read just live_in, so a change there is what calls for another round.
            if (in != l.live_in[b]) {
                l.live_in[b] = in;
                changed = true;
            }
        }
    }
    return l;
}
