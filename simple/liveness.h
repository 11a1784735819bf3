/* liveness.h: which pseudo registers are live at the block boundaries.
 *
 * Requires: a simple_cfg of the list. A pseudo register is live at a point
 * when some path from there reads it before writing it. Only pseudo
 * registers are followed: temporaries never outlive their block, and no
 * instruction reads a machine register's value in a way the list shows.
 * Calls neither read nor write pseudo registers (those are variables
 * whose address is never taken). The exit has nothing live; a register
 * live at the entry is read before it is written on some path (a
 * parameter, or a variable used uninitialised).
 *
 * Stale after: whatever makes the CFG stale (cfg.h), and any change of an
 * instruction's pseudo-register operands (a new use or definition).
 */
#ifndef SIMPLE_LIVENESS_H
#define SIMPLE_LIVENESS_H

#include <unordered_map>
#include <vector>

#include "simple/bitset.h"
#include "simple/cfg.h"

struct simple_liveness {
    /* The pseudo registers of the list, in order of first appearance; the
     * sets below hold indexes into this. */
    std::vector<simple_reg *> regs;
    std::unordered_map<const simple_reg *, unsigned> index;
    /* Per block: read before written in the block (use), written in it
     * (def), live on entry (live_in) and on exit (live_out). */
    std::vector<simple_bitset> use, def, live_in, live_out;

    bool live_in_at(unsigned block, const simple_reg *r) const;
    bool live_out_at(unsigned block, const simple_reg *r) const;
    /* The registers of a set, for printing or iterating. */
    std::vector<simple_reg *> members(const simple_bitset &s) const;
};

/* Backward iteration to the fixed point, in post-order (reverse rpo). */
simple_liveness compute_liveness(const simple_cfg &g);

#endif /* SIMPLE_LIVENESS_H */
