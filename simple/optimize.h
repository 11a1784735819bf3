/* optimize.h: folding a raised body back into compact VORL form.
 *
 * Requires: the flat body the raising rebuilt, in the spelled-out shape of
 * the flattening (address loads, loads, stores, copies). Leaves: direct
 * variable operands where an address load of the whole variable fed a
 * load, store or block copy, and copies of just-computed values merged into
 * the instructions computing them. The k_simple_reg annotations of removed
 * instructions are stacked onto the survivors in the order the flattening
 * takes them off again, so a later run numbers temporaries the same way.
 */
#ifndef SIMPLE_OPTIMIZE_H
#define SIMPLE_OPTIMIZE_H

#include "vorl/operand.h"

class instruction;
class tree_node;
class type_node;
class var_sym;

/* The callback translate_proc maps over the body (postorder; x ignored). */
void optimize_tree(tree_node *tn, void *x);
var_sym *eliminate_ldc(operand op, type_node *op_type);
operand optimize_src(instruction *i, operand r);

#endif /* SIMPLE_OPTIMIZE_H */
