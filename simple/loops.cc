/* loops.cc: natural loops from back edges (see loops.h). Each body is
 * found by a backward walk from the back edges' tails that stops at the
 * header; loops are then ordered by size, so that an enclosing loop, which
 * is strictly larger, comes first. */
#include "simple/loops.h"

#include <algorithm>

// Binary search relies on the body being sorted, which find_loops does before returning.
bool simple_loop::contains(unsigned b) const
{
    return std::binary_search(body.begin(), body.end(), b);
}

bool simple_loops::is_back_edge(unsigned from, unsigned to) const
{
    // Blocks outside the graph, NO_BLOCK included, are refused here.
    if (to >= innermost.size())
        return false;
    for (const simple_loop &l : loops)
        if (l.header == to)
            for (const auto &e : l.back_edges)
                if (e.first == from)
                    return true;
    return false;
}

unsigned simple_loops::depth_of(unsigned b) const
{
    return b < innermost.size() && innermost[b] != NO_BLOCK ? loops[innermost[b]].depth : 0;
}

simple_loops find_loops(const simple_cfg &g, const simple_dominators &d)
{
    simple_loops result;
    // Back edges to one header are gathered into one loop.
    std::vector<unsigned> loop_of_header(g.size(), NO_BLOCK);
    for (unsigned t = 0; t < g.size(); t++) {
        if (!g.reachable(t))
            continue;
        for (unsigned h : g.blocks[t].succs) {
            // An edge is a back edge only if its target dominates its source; other cycles form no
            // loop.
            if (!d.dominates(h, t))
                continue;
            if (loop_of_header[h] == NO_BLOCK) {
                loop_of_header[h] = (unsigned)result.loops.size();
                result.loops.push_back(simple_loop{h, {}, {}, NO_BLOCK, 0});
            }
            result.loops[loop_of_header[h]].back_edges.emplace_back(t, h);
        }
    }

    // Holds the last loop that reached each block, so nothing needs clearing between loops.
    std::vector<unsigned> mark(g.size(), NO_BLOCK);
    for (unsigned k = 0; k < result.loops.size(); k++) {
        simple_loop &l = result.loops[k];
        // Marked before the walk, so the header's own predecessors are not followed, even when a
        // block branches to itself.
        mark[l.header] = k;
        l.body.push_back(l.header);
        std::vector<unsigned> work;
        for (const auto &e : l.back_edges)
            if (mark[e.first] != k) {
                mark[e.first] = k;
                l.body.push_back(e.first);
                work.push_back(e.first);
            }
        while (!work.empty()) {
            unsigned b = work.back();
            work.pop_back();
            for (unsigned p : g.blocks[b].preds)
                if (mark[p] != k && g.reachable(p)) {
                    mark[p] = k;
                    l.body.push_back(p);
                    work.push_back(p);
                }
        }
        std::sort(l.body.begin(), l.body.end());
    }

    // Positions change here, so parent and innermost, which hold positions, are filled in
    // afterwards.
    std::stable_sort(result.loops.begin(), result.loops.end(),
                     [](const simple_loop &a, const simple_loop &b) {
                         return a.body.size() > b.body.size();
                     });
    result.innermost.assign(g.size(), NO_BLOCK);
    for (unsigned k = 0; k < result.loops.size(); k++) {
        simple_loop &l = result.loops[k];
        /* the enclosing loops came before; the last seen is the nearest */
        l.parent = result.innermost[l.header];
        l.depth = l.parent == NO_BLOCK ? 1 : result.loops[l.parent].depth + 1;
        // Inner loops overwrite outer ones. With bodies {1,2,3,4} and {2,3}, block 2 first gets
        // loop 0; the second loop finds that as its parent, takes depth 2, and sets blocks 2 and 3
        // to 1.
        for (unsigned b : l.body)
            result.innermost[b] = k;
    }
    return result;
}
