/* convert.h: flattening a procedure body before it is lowered.
 *
 * Requires: a flat body (each instruction in its own tree_instr; operands
 * that use another instruction's value name an earlier node of the same
 * list), no structured nodes. Leaves: every variable operand a register
 * variable; memory (spilled) variables reached only through an io_ldc of
 * their address followed by io_lod, io_str or io_memcpy; only copies,
 * stores and block copies write variables. k_simple_reg annotations move
 * onto the new address loads and loads in a fixed order, which the folding
 * of the raising reverses.
 */
#ifndef SIMPLE_CONVERT_H
#define SIMPLE_CONVERT_H

#include "vorl/operand.h"

class instruction;
class in_ldc;
class tree_node;

/* The callback simplify_proc maps over the body (preorder; x ignored). */
void convert_tree(tree_node *tn, void *x);
/* The same but for the copies add_cpy puts after a node: the lowering
 * makes each (split_off_copy) only as it reaches the node, so that the
 * copies of a whole body, nearly one node for every statement, are never
 * alive together. split_off_copy(tn) on every node of the body, in order,
 * each just before the node is lowered, leaves each node as convert_tree
 * would have. */
void convert_tree_but_copies(tree_node *tn, void *x);
void split_off_copy(tree_node *tn);
operand convert_src(instruction *i, operand r, tree_node *tn);
in_ldc *add_src_ldc(instruction *i, operand r);
in_ldc *add_dst_ldc(instruction *i);
void convert_dst(instruction *i, tree_node *tn);
void add_cpy(instruction *i, tree_node *tn);

#endif /* SIMPLE_CONVERT_H */
