/* cfg.h: basic blocks and the control-flow graph of a simple list.
 *
 * Requires: a list (it may be broken: a branch to a label that is never
 * placed simply has no edge; a label placed twice is reached at its first
 * place). Leaves the list untouched.
 *
 * Blocks are numbered in list order, with two empty blocks of their own
 * around them: block 0 is the entry (its one successor is the block of the
 * first instruction) and the last block is the exit (every ret, and the
 * end of the list, lead there). A new block starts at the first
 * instruction, at every label, and after every instruction that ends a
 * block (jmp, btru, bfls, mbr, ret; see operands.h). A block's
 * successors are listed once each, in the order control may take them:
 * the branch targets, then the fall-through.
 *
 * Stale after: any edit that adds, removes or moves a label or a branch,
 * changes a branch target, or adds or removes instructions (first, last
 * and block_of hold instruction pointers). Replacing an operand of a
 * non-branch, or changing an opcode among non-branches, keeps it valid.
 */
#ifndef SIMPLE_CFG_H
#define SIMPLE_CFG_H

#include <unordered_map>
#include <vector>

#include "simple/simple.h"

/* "No block": the idom of the entry, a block of no loop, ... */
constexpr unsigned NO_BLOCK = ~0u;

struct simple_block {
    unsigned id;                  /* index in simple_cfg::blocks */
    simple_instr *first, *last;   /* its instructions (not owned); both null
                                     for the entry and the exit */
    unsigned length;              /* number of instructions */
    std::vector<unsigned> succs;  /* each successor once */
    std::vector<unsigned> preds;  /* each predecessor once, in block order */
};

struct simple_cfg {
    std::vector<simple_block> blocks;  /* entry, list order, exit */
    unsigned entry = 0;
    unsigned exit = 0;
    /* The blocks reachable from the entry in reverse post-order (the
     * entry first); unreachable blocks are not in it. */
    std::vector<unsigned> rpo;
    /* Position of each block in rpo, NO_BLOCK when unreachable. */
    std::vector<unsigned> rpo_index;

    /* The block holding s, NO_BLOCK for an instruction not in the list. */
    unsigned block_of(const simple_instr *s) const;
    /* Whether the block can be reached from the entry. */
    bool reachable(unsigned b) const { return rpo_index[b] != NO_BLOCK; }
    /* The block a label starts, NO_BLOCK when the label is not placed. */
    unsigned block_of_label(const simple_sym *label) const;
    unsigned size() const { return (unsigned)blocks.size(); }

    /* Filled by build_cfg; use the functions above. */
    std::unordered_map<const simple_instr *, unsigned> instr_block;
    std::unordered_map<const simple_sym *, unsigned> label_block;
};

/* The graph of the list (a null list gives entry -> exit). */
simple_cfg build_cfg(simple_instr *list);

#endif /* SIMPLE_CFG_H */
