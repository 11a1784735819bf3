/* c_count.cc: the dynamic instruction count of --count, in simple-form terms.
 *
 * An instruction of a flat VORL list counts as the number of instructions
 * that the simple form lists for it when vorl-simple lowers the file: the
 * instruction itself (labels included, marks excluded), plus the address
 * loads, loads, stores and copies that the flattening adds around it for
 * its memory variables (address taken, static or global, or not scalar)
 * and for a result that goes to a register variable. The rules mirror the
 * flattening opcode by opcode; docs/vorl-to-c.md states them.
 */
#include "c_writer.h"

static unsigned mem(operand o)
{
    return o.is_symbol() && o.symbol()->is_spilled() ? 1 : 0;
}

static unsigned reg(operand o)
{
    return o.is_symbol() && !o.symbol()->is_spilled() ? 1 : 0;
}

unsigned simple_count(instruction *i)
{
    switch (i->opcode()) {
    case io_mrk:
        return 0;
    case io_cpy: {
        operand s = i->src_op(0), d = i->dst_op();
        if (mem(s) && mem(d)) return 3;       /* two address loads, a block copy */
        if (mem(s)) return 2 + reg(d);        /* address load, load (and copy) */
        if (mem(d)) return 2;                 /* address load, store */
        return 1;
    }
    case io_lod: {
        unsigned n = 1 + 2 * mem(i->src_op(0));
        if (mem(i->dst_op())) return n + 1;   /* address load, block copy */
        return n + reg(i->dst_op());
    }
    case io_str:
        return 1 + 2 * mem(i->src_op(0)) + mem(i->src_op(1));
    default: {
        unsigned n = 1;
        for (unsigned k = 0; k < i->num_srcs(); k++) n += 2 * mem(i->src_op(k));
        operand d = i->dst_op();
        if (mem(d)) n += 2;                   /* address load, store */
        else if (reg(d)) n += 1;              /* the copy into the variable */
        return n;
    }
    }
}
