/* operand_use.cc: the base-form operand table (see operand_use.h). */
#include "simple/operand_use.h"

namespace {

const base_operand_use none = {UNUSED, UNUSED, UNUSED};
const base_operand_use ret = {UNUSED, OPTIONAL, UNUSED};
const base_operand_use store = {UNUSED, NEEDED, NEEDED};     /* str, mcpy: two addresses or
                                                                 an address and a value */
const base_operand_use unary = {OPTIONAL, NEEDED, UNUSED};   /* cpy cvt neg not load */
const base_operand_use binary = {OPTIONAL, NEEDED, NEEDED};  /* add ... sle */

} // namespace

const base_operand_use &base_operands(simple_op op)
{
    switch (op) {
    case NOP_OP: return none;
    case RET_OP: return ret;
    case STR_OP:
    case MCPY_OP: return store;
    case CPY_OP:
    case CVT_OP:
    case NEG_OP:
    case NOT_OP:
    case LOAD_OP: return unary;
    default: return binary;
    }
}
