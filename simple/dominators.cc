/* dominators.cc: dominators by the iterative "engineered" algorithm of
 * Cooper, Harvey and Kennedy (see dominators.h). Each pass visits the
 * blocks in reverse post-order and meets the processed predecessors'
 * dominators by walking up the tree with post-order numbers; on the
 * graphs of structured C code it settles in two or three passes. */
#include "simple/dominators.h"

#include <algorithm>

bool simple_dominators::dominates(unsigned a, unsigned b) const
{
    if (a >= pre.size() || b >= pre.size() || pre[a] == NO_BLOCK || pre[b] == NO_BLOCK)
        return false;
    return pre[a] <= pre[b] && post[b] <= post[a];
}

/* The nearest common dominator of a and b, walking by rpo positions (a
 * dominator comes earlier in reverse post-order than what it dominates). */
static unsigned intersect(const simple_cfg &g, const std::vector<unsigned> &idom, unsigned a,
                          unsigned b)
{
    while (a != b) {
        while (g.rpo_index[a] > g.rpo_index[b])
            a = idom[a];
        while (g.rpo_index[b] > g.rpo_index[a])
            b = idom[b];
    }
    return a;
}

static void iterate(const simple_cfg &g, std::vector<unsigned> &idom)
{
    idom[g.entry] = g.entry;  /* during the iteration only */
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t k = 1; k < g.rpo.size(); k++) {
            unsigned b = g.rpo[k];
            unsigned d = NO_BLOCK;
            for (unsigned p : g.blocks[b].preds) {
                if (idom[p] == NO_BLOCK)
                    continue;  /* unreachable, or not processed yet */
                d = d == NO_BLOCK ? p : intersect(g, idom, p, d);
            }
            if (idom[b] != d) {
                idom[b] = d;
                changed = true;
            }
        }
    }
    idom[g.entry] = NO_BLOCK;
}

/* Preorder entry and exit numbers of the tree, without recursion. */
static void number_tree(const simple_cfg &g, simple_dominators &d)
{
    d.pre.assign(g.size(), NO_BLOCK);
    d.post.assign(g.size(), NO_BLOCK);
    d.depth.assign(g.size(), NO_BLOCK);
    unsigned clock = 0;
    std::vector<std::pair<unsigned, size_t>> stack{{g.entry, 0}};
    d.pre[g.entry] = clock++;
    d.depth[g.entry] = 0;
    while (!stack.empty()) {
        auto &top = stack.back();
        const std::vector<unsigned> &kids = d.children[top.first];
        if (top.second < kids.size()) {
            unsigned c = kids[top.second++];
            d.pre[c] = clock++;
            d.depth[c] = d.depth[top.first] + 1;
            stack.emplace_back(c, 0);
        } else {
            d.post[top.first] = clock++;
            stack.pop_back();
        }
    }
}

simple_dominators compute_dominators(const simple_cfg &g)
{
    simple_dominators d;
    d.idom.assign(g.size(), NO_BLOCK);
    iterate(g, d.idom);
    d.children.assign(g.size(), {});
    for (unsigned b = 0; b < g.size(); b++)
        if (d.idom[b] != NO_BLOCK)
            d.children[d.idom[b]].push_back(b);
    number_tree(g, d);

    d.frontier.assign(g.size(), {});
    for (unsigned b = 0; b < g.size(); b++) {
        if (!g.reachable(b) || g.blocks[b].preds.size() < 2)
            continue;
        for (unsigned p : g.blocks[b].preds) {
            if (!g.reachable(p))
                continue;
            for (unsigned r = p; r != d.idom[b] && r != NO_BLOCK; r = d.idom[r]) {
                std::vector<unsigned> &f = d.frontier[r];
                if (f.empty() || f.back() != b)
                    f.push_back(b);
            }
        }
    }
    return d;
}
