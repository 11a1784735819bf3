/* within_expr.cc: whether an instruction of a flat list belongs to the
 * expression of a later one.
 *
 * In a flat list an expression is a run of tree_instr nodes each of which
 * feeds its value to a later instruction (its destination names that
 * instruction). `src` may be moved into `dst`'s expression when every node
 * between them is part of such a run. The optimiser and the call-by-
 * reference conversion use it before folding a node into another.
 */
#include "vorl/misc.h"

#include "vorl/instruction.h"
#include "vorl/operand.h"
#include "vorl/trees.h"

boolean within_expr(instruction *dst, instruction *src)
{
    tree_instr *dst_node = dst->parent();
    tree_node_list_e *e = dst_node != nullptr ? dst_node->list_e() : nullptr;
    if (e != nullptr)
        e = e->prev();
    for (;; e = e->prev()) {
        vorl_assert_message(e != nullptr && e->contents->is_instr(),
                            ("cannot find source instruction %u", src->number()));
        instruction *ins = ((tree_instr *)e->contents)->instr();
        if (ins == src)
            return TRUE;
        if (ins == nullptr || !ins->dst_op().is_instr())
            return FALSE;
    }
}
