/* ops.h: translation between VORL opcodes and simple opcodes.
 *
 * vorl_op_map gives the VORL opcode of every simple opcode (fixed, from the
 * table in simple_ops.h); simple_op_map the reverse, one entry per VORL
 * opcode, LAST_OP where the VORL opcode has no simple equivalent. The
 * op_map constructor fills the reverse table; neither lookup checks its
 * argument.
 */
#ifndef SIMPLE_OPS_H
#define SIMPLE_OPS_H

#include "simple/simple.h"
#include "vorl/opcodes.h"

extern const if_ops vorl_op_map[LAST_OP];
extern simple_op simple_op_map[io_last];
extern const char *const simple_op_names[LAST_OP];
extern const simple_format simple_op_formats[LAST_OP];

class op_map {
public:
    op_map();
    simple_op simplify_opcode(if_ops o) { return simple_op_map[o]; }
    if_ops translate_opcode(simple_op o) { return vorl_op_map[o]; }
};

#endif /* SIMPLE_OPS_H */
