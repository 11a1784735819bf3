/* operands.h: what an instruction reads, writes and branches to, the same
 * way for every format.
 *
 * The simple_instr union keeps its registers in different fields per
 * format (u.base.src1, u.bj.src, u.call.args[k], u.mbr.src ...). These free
 * functions hide that: a pass asks for the k-th source or the destination
 * without a switch over formats. They read the instruction only; nothing
 * is cached, so they are always current.
 *
 * Sources are counted in the order the raising consumes them: base src1
 * then src2; a call's procedure address, then its arguments in order. Only
 * the registers actually present count (a RET_OP without a value has no
 * source). Branch targets are the labels control may go to: a bj target,
 * or an mbr's default label then its table (a label may appear more than
 * once). The label an instruction places (LABEL_OP) is not a target.
 */
#ifndef SIMPLE_OPERANDS_H
#define SIMPLE_OPERANDS_H

#include "simple/simple.h"

/* The register an instruction writes, or null (none, or an unused value). */
simple_reg *instr_dst(const simple_instr *s);
/* Sets the written register of an instruction that has a destination
 * field (base, ldc, call formats); for other formats it does nothing and
 * returns false. */
bool set_instr_dst(simple_instr *s, simple_reg *r);

/* The number of registers the instruction reads, and the k-th of them. */
unsigned instr_num_srcs(const simple_instr *s);
simple_reg *instr_src(const simple_instr *s, unsigned k);
/* The field holding the k-th source, for rewriting it in place. */
simple_reg **instr_src_ref(simple_instr *s, unsigned k);

/* Branch targets: none for a non-branch, one for a bj, 1 + ntargets for an
 * mbr (the default label first). */
unsigned instr_num_targets(const simple_instr *s);
simple_sym *instr_target(const simple_instr *s, unsigned k);
/* The label a LABEL_OP places, else null. */
simple_sym *instr_label(const simple_instr *s);

/* Control leaves the block after this instruction: jmp, btru, bfls, mbr,
 * ret. A call returns to the next instruction and does not end a block. */
bool instr_ends_block(const simple_instr *s);
/* Control may go on to the next instruction in the list: everything but
 * jmp, mbr and ret. */
bool instr_falls_through(const simple_instr *s);
/* Every temporary dies here (as the raising sees it): a label, a branch,
 * an mbr, a call or a return. A call's own operands are read before it and
 * its result temporary is born after it. */
bool instr_kills_temps(const simple_instr *s);

/* Whether s reads r, and how many of its sources name r. */
unsigned instr_uses_count(const simple_instr *s, const simple_reg *r);
/* Replaces every source of s that is from by to; the number replaced. */
unsigned instr_replace_uses(simple_instr *s, const simple_reg *from, simple_reg *to);

#endif /* SIMPLE_OPERANDS_H */
