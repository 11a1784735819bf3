/* dominators.h: the dominator tree and dominance frontiers of a CFG.
 *
 * Requires: a simple_cfg (cfg.h). Block a dominates b when every path from
 * the entry to b passes through a; every block dominates itself. Only
 * blocks reachable from the entry take part: an unreachable block has no
 * immediate dominator, no children, an empty frontier, and is dominated by
 * nothing (not even itself).
 *
 * Stale after: whatever makes the CFG stale (cfg.h).
 */
#ifndef SIMPLE_DOMINATORS_H
#define SIMPLE_DOMINATORS_H

#include <vector>

#include "simple/cfg.h"

struct simple_dominators {
    /* The immediate dominator of each block; NO_BLOCK for the entry and
     * for unreachable blocks. */
    std::vector<unsigned> idom;
    /* The dominator tree: the blocks each block immediately dominates, in
     * block order. */
    std::vector<std::vector<unsigned>> children;
    /* The dominance frontier of each block, in block order: the blocks
     * where its dominance ends (where phi functions for its definitions
     * would go). */
    std::vector<std::vector<unsigned>> frontier;
    /* Depth in the tree (entry 0); NO_BLOCK when unreachable. */
    std::vector<unsigned> depth;

    /* Whether a dominates b, in constant time. */
    bool dominates(unsigned a, unsigned b) const;
    bool strictly_dominates(unsigned a, unsigned b) const { return a != b && dominates(a, b); }

    /* Filled by compute_dominators: the tree's preorder entry and exit
     * numbers that dominates() compares. */
    std::vector<unsigned> pre, post;
};

/* Cooper, Harvey and Kennedy's iteration over the reverse post-order,
 * then the frontiers by walking up from each join's predecessors. */
simple_dominators compute_dominators(const simple_cfg &g);

#endif /* SIMPLE_DOMINATORS_H */
