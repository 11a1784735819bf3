/* operand_use.h: which register fields each base-form opcode uses.
 *
 * The base format has three register fields, and each opcode uses some of
 * them (the printer writes exactly those, the raising reads exactly those).
 * The readers of written lists use this table to refuse a field an opcode
 * has no use for and to require the ones it cannot do without.
 */
#ifndef SIMPLE_OPERAND_USE_H
#define SIMPLE_OPERAND_USE_H

#include "simple/simple.h"

enum operand_need {
    UNUSED = 0,     /* the opcode has no such operand */
    OPTIONAL = 1,   /* may be absent (a value nobody uses, a return of nothing) */
    NEEDED = 2
};

struct base_operand_use {
    operand_need dst, src1, src2;
};

/* The row of a BASE_FORM opcode (below LAST_OP). */
const base_operand_use &base_operands(simple_op op);

#endif /* SIMPLE_OPERAND_USE_H */
