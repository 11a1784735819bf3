/* loops.h: the natural loops of a CFG.
 *
 * Requires: a simple_cfg and its dominators. A back edge is an edge t -> h
 * whose head h dominates its tail t; the natural loop of h is h with every
 * block that reaches a back edge's tail without passing through h. Back
 * edges into one header make one loop. A retreating edge into a block that
 * does not dominate its source (irreducible flow, which C's goto can make)
 * makes no loop.
 *
 * Stale after: whatever makes the CFG stale (cfg.h).
 */
#ifndef SIMPLE_LOOPS_H
#define SIMPLE_LOOPS_H

#include <utility>
#include <vector>

#include "simple/cfg.h"
#include "simple/dominators.h"

struct simple_loop {
    unsigned header;
    std::vector<unsigned> body;  /* every block of the loop, the header
                                    included, in block order */
    std::vector<std::pair<unsigned, unsigned>> back_edges;  /* (tail, header) */
    unsigned parent;             /* index of the nearest enclosing loop in
                                    simple_loops::loops, or NO_BLOCK */
    unsigned depth;              /* 1 for an outermost loop */

    bool contains(unsigned b) const;
};

struct simple_loops {
    std::vector<simple_loop> loops;  /* outer loops before the loops they hold */
    /* For each block, the index of the innermost loop holding it, or
     * NO_BLOCK. */
    std::vector<unsigned> innermost;

    /* Whether the edge from -> to is a back edge of some loop. */
    bool is_back_edge(unsigned from, unsigned to) const;
    /* How many loops hold block b (0 outside every loop). */
    unsigned depth_of(unsigned b) const;
};

simple_loops find_loops(const simple_cfg &g, const simple_dominators &d);

#endif /* SIMPLE_LOOPS_H */
