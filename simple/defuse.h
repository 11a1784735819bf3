/* defuse.h: reaching definitions and def-use chains of a simple list.
 *
 * Requires: a simple_cfg of the list. A definition is an instruction that
 * writes a pseudo or temporary register (machine registers are not
 * followed). A definition of r reaches a point when some path from it to
 * there writes r nowhere else. Each use (a source operand naming a pseudo
 * or temporary register) is linked to the definitions that reach it, and
 * each definition to the uses it reaches. A use of a pseudo register that
 * some path reaches from the entry without a definition (a parameter, or a
 * variable read before it is set) says so in from_entry.
 *
 * Temporaries are linked within their block only: they never live longer
 * (simple_check reports a list where one does), so only the pseudo
 * registers' definitions flow between blocks. The sets take one bit per
 * pseudo-register definition per block: memory grows with blocks times
 * those definitions, which stays small for procedures people write (see
 * bench/analyses_bench.cc).
 *
 * Stale after: whatever makes the CFG stale (cfg.h), and any change of a
 * register operand (the uses and definitions are recorded by position).
 */
#ifndef SIMPLE_DEFUSE_H
#define SIMPLE_DEFUSE_H

#include <unordered_map>
#include <vector>

#include "simple/bitset.h"
#include "simple/cfg.h"

struct simple_use {
    simple_instr *instr;  /* the reading instruction (not owned) */
    unsigned src;         /* which source: instr_src(instr, src) == reg */
    simple_reg *reg;
};

struct simple_defuse {
    /* Every definition, in list order; the bit sets index this. */
    std::vector<simple_instr *> defs;
    /* Every use, in list order. */
    std::vector<simple_use> uses;
    /* Per use: the definitions reaching it (indexes into defs, in order),
     * and whether the value may come from before the procedure. */
    std::vector<std::vector<unsigned>> use_defs;
    std::vector<char> from_entry;
    /* Per definition: the uses it reaches (indexes into uses, in order). */
    std::vector<std::vector<unsigned>> def_uses;
    /* Per block: the pseudo-register definitions reaching its start and
     * its end. Bit k stands for defs[bit_def[k]]; the bits from
     * bit_def.size() on stand for the registers' values on entry. */
    std::vector<simple_bitset> reach_in, reach_out;
    std::vector<unsigned> bit_def;

    /* Whether definition d (an index into defs) reaches the start of block b. */
    bool reaches(unsigned d, unsigned b) const;

    /* The index of a definition in defs, or NO_BLOCK when s defines nothing. */
    unsigned def_index(const simple_instr *s) const;
    /* The uses an instruction's definition reaches (empty when none). */
    std::vector<simple_use> uses_of(const simple_instr *def) const;
    /* The definitions reaching source k of s (empty when none or when
     * the source is not a pseudo or temporary register). */
    std::vector<simple_instr *> defs_of(const simple_instr *s, unsigned k) const;

    /* Filled by compute_defuse. */
    std::unordered_map<const simple_instr *, unsigned> def_at;
    std::unordered_map<const simple_instr *, unsigned> first_use_at;  /* s -> first index in uses */
    std::vector<unsigned> def_bit;  /* defs index -> bit, NO_BLOCK for a temporary's */
};

/* Forward iteration over bit vectors to the fixed point, in reverse
 * post-order, then one walk of each block to link the chains. */
simple_defuse compute_defuse(const simple_cfg &g);

#endif /* SIMPLE_DEFUSE_H */
