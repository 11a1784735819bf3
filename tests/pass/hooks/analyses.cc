// A pass that checks every procedure it is given: simple_check's faults,
// then properties the analyses must have on any list, each checked against
// the definition rather than the analysis's own algorithm:
//  - the blocks cover the list in order; a block ends where a branch or a
//    label is, and holds no label but its first instruction;
//  - successors and predecessors agree; reverse post-order starts at the
//    entry, puts dominators first and every block after a predecessor;
//  - the dominators equal those of the plain set iteration, and the
//    immediate dominator of a block dominates all its predecessors;
//  - a block is in a's frontier exactly when a dominates one of its
//    predecessors but not the block itself;
//  - a loop's header dominates its body and is the body's only entry;
//  - liveness equals a per-register backward search from the reads;
//  - the definitions reaching a use equal a backward search's; every use
//    of a temporary is reached by exactly one definition, in its block;
//    chains link definitions and uses of the same register.
// It prints "PROC: ok", or one line per fault. The lit tests and the corpus
// test (tests/simple/corpus_analyses.py) run it over what vorl-cc writes.
#include <algorithm>
#include <string>
#include <vector>

#include "simple/check.h"
#include "simple/cfg.h"
#include "simple/defuse.h"
#include "simple/dominators.h"
#include "simple/liveness.h"
#include "simple/loops.h"
#include "simple/operands.h"

namespace {

// Larger procedures skip the quadratic cross-checks (there are few).
const unsigned QUADRATIC_LIMIT = 3000;

struct reporter {
    const char *proc;
    unsigned faults = 0;
    void operator()(const std::string &what)
    {
        if (faults++ < 20)
            printf("%s: property: %s\n", proc, what.c_str());
    }
};

std::string B(unsigned b)
{
    return "B" + std::to_string(b);
}

void check_blocks(const simple_instr *list, const simple_cfg &g, reporter &bad)
{
    const simple_instr *s = list;
    for (unsigned b = 1; b < g.exit; b++) {
        const simple_block &k = g.blocks[b];
        if (k.first != s)
            bad(B(b) + " does not start where the one before ended");
        unsigned n = 0;
        for (; s != nullptr; s = s->next) {
            n++;
            if (s != k.first && s->opcode == LABEL_OP)
                bad(B(b) + " holds a label after its start");
            if (s == k.last)
                break;
            if (instr_ends_block(s))
                bad(B(b) + " goes on after a branch");
        }
        if (s == nullptr || n != k.length) {
            bad(B(b) + " runs past the list's end or has the wrong length");
            return;
        }
        s = s->next;
        if (s != nullptr && !instr_ends_block(k.last) && s->opcode != LABEL_OP)
            bad(B(b) + " ends where neither a branch nor a label is");
    }
    if (s != nullptr)
        bad("instructions after the last block");
    for (const simple_block &k : g.blocks) {
        for (unsigned t : k.succs) {
            const auto &p = g.blocks[t].preds;
            if (std::count(p.begin(), p.end(), k.id) != 1)
                bad("edge " + B(k.id) + " -> " + B(t) + " missing from the predecessors");
        }
        for (unsigned p : k.preds) {
            const auto &sc = g.blocks[p].succs;
            if (std::count(sc.begin(), sc.end(), k.id) != 1)
                bad("edge " + B(p) + " -> " + B(k.id) + " missing from the successors");
        }
    }
}

// Dominator sets by the plain iteration: dom(b) = {b} + the meet of the
// predecessors' sets.
std::vector<std::vector<char>> plain_dominators(const simple_cfg &g)
{
    unsigned n = g.size();
    std::vector<std::vector<char>> dom(n, std::vector<char>(n, 1));
    dom[g.entry].assign(n, 0);
    dom[g.entry][g.entry] = 1;
    bool changed = true;
    while (changed) {
        changed = false;
        for (unsigned b : g.rpo) {
            if (b == g.entry)
                continue;
            std::vector<char> d(n, 1);
            for (unsigned p : g.blocks[b].preds)
                if (g.reachable(p))
                    for (unsigned k = 0; k < n; k++)
                        d[k] &= dom[p][k];
            d[b] = 1;
            if (d != dom[b]) {
                dom[b] = d;
                changed = true;
            }
        }
    }
    return dom;
}

void check_dominators(const simple_cfg &g, const simple_dominators &d, reporter &bad)
{
    for (unsigned b : g.rpo) {
        if (b == g.entry)
            continue;
        if (!d.strictly_dominates(d.idom[b], b))
            bad("the idom of " + B(b) + " does not strictly dominate it");
        for (unsigned p : g.blocks[b].preds)
            if (g.reachable(p) && !d.dominates(d.idom[b], p))
                bad("the idom of " + B(b) + " does not dominate its predecessor " + B(p));
    }
    // A dominator comes first; every block but the entry has a predecessor
    // before it (the one the depth-first walk came from).
    for (unsigned k = 1; k < g.rpo.size(); k++) {
        bool parent = false;
        for (unsigned p : g.blocks[g.rpo[k]].preds) {
            parent |= g.reachable(p) && g.rpo_index[p] < k;
            if (g.reachable(p) && d.dominates(p, g.rpo[k]) && g.rpo_index[p] > k)
                bad("reverse post-order puts " + B(g.rpo[k]) + " before its dominator " + B(p));
        }
        if (!parent)
            bad("reverse post-order puts " + B(g.rpo[k]) + " before all its predecessors");
    }
    if (g.rpo.empty() || g.rpo[0] != g.entry)
        bad("reverse post-order does not start at the entry");
    if (g.size() > QUADRATIC_LIMIT)
        return;
    std::vector<std::vector<char>> dom = plain_dominators(g);
    for (unsigned a : g.rpo)
        for (unsigned b : g.rpo)
            if ((dom[b][a] != 0) != d.dominates(a, b))
                bad("dominance of " + B(a) + " over " + B(b) + " differs from the plain sets");
    for (unsigned a : g.rpo)
        for (unsigned b : g.rpo) {
            bool in = false;
            for (unsigned p : g.blocks[b].preds)
                in |= g.reachable(p) && d.dominates(a, p);
            in &= !d.strictly_dominates(a, b);
            const auto &f = d.frontier[a];
            if (in != std::binary_search(f.begin(), f.end(), b))
                bad("frontier of " + B(a) + " wrong about " + B(b));
        }
}

void check_loops(const simple_cfg &g, const simple_dominators &d, const simple_loops &l,
                 reporter &bad)
{
    for (const simple_loop &lp : l.loops) {
        for (unsigned b : lp.body) {
            if (!d.dominates(lp.header, b))
                bad("loop header " + B(lp.header) + " does not dominate " + B(b));
            if (b != lp.header)
                for (unsigned p : g.blocks[b].preds)
                    if (g.reachable(p) && !lp.contains(p))
                        bad("loop of " + B(lp.header) + " entered at " + B(b));
        }
        for (const auto &e : lp.back_edges)
            if (!lp.contains(e.first))
                bad("back edge tail outside its loop");
        if (lp.parent != NO_BLOCK && !l.loops[lp.parent].contains(lp.header))
            bad("loop of " + B(lp.header) + " outside its parent");
    }
}

void check_liveness(const simple_cfg &g, const simple_liveness &l, reporter &bad)
{
    if (g.size() > QUADRATIC_LIMIT)
        return;
    for (unsigned r = 0; r < l.regs.size(); r++) {
        // Upward-exposed reads and writes, from the instructions.
        std::vector<char> reads(g.size(), 0), writes(g.size(), 0), in(g.size(), 0);
        for (const simple_block &b : g.blocks)
            for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next) {
                if (!writes[b.id] && instr_uses_count(s, l.regs[r]) > 0)
                    reads[b.id] = 1;
                if (instr_dst(s) == l.regs[r])
                    writes[b.id] = 1;
            }
        std::vector<unsigned> work;
        for (unsigned b = 0; b < g.size(); b++)
            if (reads[b]) {
                in[b] = 1;
                work.push_back(b);
            }
        while (!work.empty()) {
            unsigned b = work.back();
            work.pop_back();
            for (unsigned p : g.blocks[b].preds)
                if (!writes[p] && !in[p]) {
                    in[p] = 1;
                    work.push_back(p);
                }
        }
        for (unsigned b = 0; b < g.size(); b++) {
            if ((in[b] != 0) != l.live_in[b].test(r))
                bad("liveness of r" + std::to_string(l.regs[r]->num) + " at the start of " + B(b));
            bool out = false;
            for (unsigned s : g.blocks[b].succs)
                out |= in[s] != 0;
            if (out != l.live_out[b].test(r))
                bad("liveness of r" + std::to_string(l.regs[r]->num) + " at the end of " + B(b));
        }
    }
}

/* The definitions of r reaching the start of block b, by walking back
 * through blocks that do not write r: each block that does gives its last
 * write. Also whether the walk reaches the entry. */
std::vector<simple_instr *> reaching_by_search(const simple_cfg &g, const simple_reg *r,
                                               unsigned b, bool &entry)
{
    std::vector<simple_instr *> found;
    std::vector<char> seen(g.size(), 0);
    std::vector<unsigned> work(g.blocks[b].preds.begin(), g.blocks[b].preds.end());
    entry = false;
    while (!work.empty()) {
        unsigned p = work.back();
        work.pop_back();
        if (seen[p])
            continue;
        seen[p] = 1;
        simple_instr *last = nullptr;
        for (simple_instr *s = g.blocks[p].first; s != nullptr;
             s = s == g.blocks[p].last ? nullptr : s->next)
            if (instr_dst(s) == r)
                last = s;
        if (last != nullptr) {
            found.push_back(last);
        } else if (p == g.entry) {
            entry = true;
        } else {
            work.insert(work.end(), g.blocks[p].preds.begin(), g.blocks[p].preds.end());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void check_defuse(const simple_cfg &g, const simple_defuse &du, reporter &bad)
{
    /* Pseudo-register uses with no write before them in their block, against
     * the backward search (in procedures small enough for it). */
    if ((unsigned long)du.uses.size() * g.size() <= 20000000ul) {
        for (unsigned u = 0; u < du.uses.size(); u++) {
            const simple_use &use = du.uses[u];
            if (use.reg->kind != PSEUDO_REG)
                continue;
            unsigned b = g.block_of(use.instr);
            bool local = false;
            for (simple_instr *s = g.blocks[b].first; s != use.instr; s = s->next)
                local |= instr_dst(s) == use.reg;
            if (local)
                continue;
            bool entry = false;
            std::vector<simple_instr *> want = reaching_by_search(g, use.reg, b, entry);
            std::vector<simple_instr *> got;
            for (unsigned d : du.use_defs[u])
                got.push_back(du.defs[d]);
            std::sort(got.begin(), got.end());
            if (got != want || entry != (du.from_entry[u] != 0))
                bad("reaching definitions of r" + std::to_string(use.reg->num) + " in " + B(b) +
                    " differ from the backward search");
        }
    }

    for (unsigned u = 0; u < du.uses.size(); u++) {
        const simple_use &use = du.uses[u];
        if (instr_src(use.instr, use.src) != use.reg)
            bad("use record does not name its operand");
        for (unsigned d : du.use_defs[u]) {
            if (instr_dst(du.defs[d]) != use.reg)
                bad("a definition of another register reaches a use");
            const auto &back = du.def_uses[d];
            if (!std::binary_search(back.begin(), back.end(), u))
                bad("def-use chain not symmetric");
        }
        if (use.reg->kind == TEMP_REG && g.reachable(g.block_of(use.instr))) {
            if (du.use_defs[u].size() != 1 || du.from_entry[u] ||
                g.block_of(du.defs[du.use_defs[u][0]]) != g.block_of(use.instr))
                bad("temporary t" + std::to_string(use.reg->num) +
                    " not reached by exactly one definition in its block");
        }
    }
}

} // namespace

extern "C" simple_instr *do_procedure(simple_instr *inlist, char *proc_name)
{
    reporter bad{proc_name};
    bad.faults = simple_check_print(stdout, inlist, proc_name);
    simple_cfg g = build_cfg(inlist);
    check_blocks(inlist, g, bad);
    simple_dominators d = compute_dominators(g);
    check_dominators(g, d, bad);
    check_loops(g, d, find_loops(g, d), bad);
    check_liveness(g, compute_liveness(g), bad);
    check_defuse(g, compute_defuse(g), bad);
    if (bad.faults == 0)
        printf("%s: ok\n", proc_name);
    return inlist;
}
