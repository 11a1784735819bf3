/* optimize.cc: the folding of a raised body (see optimize.h).
 *
 * The map visits each node once in list order and has fetched the next
 * node before the callback runs, so the callback deletes only the node it
 * visits or nodes before it.
 */
#include "simple/optimize.h"

#include "simple/simple_internal.h"
#include "vorl/vorl.h"

/* Takes a node out of its list and deletes it with its instruction. */
static void delete_node(tree_node *tn)
{
    tn->parent()->remove(tn->list_e());
    delete tn->list_e();
    delete tn;
}

/* Moves all of from's annotations to the front of to's, in order. */
static void push_annotes(instruction *from, instruction *to)
{
    if (from->are_annotations())
        to->annotes()->push(from->annotes());
}

var_sym *eliminate_ldc(operand op, type_node *op_type)
{
    if (!op.is_instr() || op.instr()->opcode() != io_ldc)
        return nullptr;
    in_ldc *ldci = (in_ldc *)op.instr();
    immed v = ldci->value();
    if (!v.is_symbol() || !v.symbol()->is_var() || v.offset() != 0)
        return nullptr;
    var_sym *var = (var_sym *)v.symbol();
    if (var->type() != op_type)
        return nullptr;
    instruction *user = ldci->dst_op().instr();
    push_annotes(ldci, user);
    tree_instr *ldcti = ldci->parent();
    vorl_assert(ldcti->instr() == ldci);
    ldci->remove();
    delete_node(ldcti);
    return var;
}

operand optimize_src(instruction *i, operand r)
{
    if (!r.is_instr() || r.instr()->opcode() != io_cpy)
        return r;
    in_rrr *k = (in_rrr *)r.instr();
    operand ksrc = k->src1_op();
    if (!ksrc.is_symbol() || !var_root(ksrc.symbol())->is_spilled() || !within_expr(i, k))
        return r;
    k->set_src1(operand());
    push_annotes(k, i);
    delete_node(k->parent());
    return ksrc;
}

/* M: a block copy whose ends may be whole variables. */
static void optimize_memcpy(in_rrr *m)
{
    type_node *p = m->src_addr_op().type()->unqual();
    vorl_assert_message(p->op() == TYPE_PTR,
                        ("optimize_tree - memcpy src operand is not a pointer"));
    type_node *ref = ((ptr_type *)p)->ref_type();
    var_sym *d = eliminate_ldc(m->dst_addr_op(), ref);
    var_sym *e = eliminate_ldc(m->src_addr_op(), ref);
    if (e != nullptr && d != nullptr) {
        m->set_opcode(io_cpy);
        m->set_result_type(d->type()->unqual());
        m->set_dst(operand(d));
        m->set_src1(operand(e));
        m->set_src2(operand());
    } else if (e != nullptr) {
        operand daddr = m->src1_op();
        if (daddr.is_instr())
            daddr.instr()->remove();
        m->set_opcode(io_str);
        m->set_src1(daddr);
        m->set_src2(operand(e));
    } else if (d != nullptr) {
        operand saddr = m->src2_op();
        if (saddr.is_instr())
            saddr.instr()->remove();
        m->set_src1(operand());
        m->set_src2(operand());
        m->set_opcode(io_lod);
        m->set_result_type(d->type()->unqual());
        m->set_dst(operand(d));
        m->set_src1(saddr);
    }
}

/* S: a store; returns FALSE when S was merged into the value's
 * instruction and deleted. */
static boolean optimize_str(in_rrr *s)
{
    operand x = s->src2_op();
    var_sym *v = eliminate_ldc(s->src1_op(), x.type());
    if (v == nullptr)
        return TRUE;
    if (x.is_instr() && within_expr(s, x.instr())) {
        instruction *i = x.instr();
        i->remove();
        i->set_dst(operand(v));
        if (s->are_annotations()) {
            annote_list *il = i->annotes();
            if (il->is_empty())
                il->append(s->annotes());
            else
                il->insert_before(s->annotes(), il->tail());
        }
        delete_node(s->parent());
        return FALSE;
    }
    operand value = x;
    if (value.is_instr())
        value.instr()->remove();
    s->set_opcode(io_cpy);
    s->set_result_type(x.type()->unqual());
    s->set_dst(operand(v));
    s->set_src1(value);
    s->set_src2(operand());
    return TRUE;
}

/* K: a copy into a variable whose value was just computed; returns FALSE
 * when K was merged into that instruction and deleted. */
static boolean optimize_cpy(in_rrr *k)
{
    operand src = k->src1_op();
    if (k->dst_op().is_instr() || !src.is_instr() || !within_expr(k, src.instr()))
        return TRUE;
    instruction *i = src.instr();
    operand d = k->dst_op();
    i->remove();
    k->set_dst(operand());
    i->set_dst(d);
    delete_node(k->parent());
    return FALSE;
}

void optimize_tree(tree_node *tn, void *)
{
    if (!tn->is_instr())
        return;
    instruction *i = ((tree_instr *)tn)->instr();
    boolean keep = TRUE;
    switch (i->opcode()) {
    case io_lod: {
        in_rrr *l = (in_rrr *)i;
        var_sym *v = eliminate_ldc(l->src1_op(), l->result_type());
        if (v != nullptr) {
            l->set_opcode(io_cpy);
            l->set_src1(operand(v));
        }
        break;
    }
    case io_str:
        keep = optimize_str((in_rrr *)i);
        break;
    case io_memcpy:
        optimize_memcpy((in_rrr *)i);
        break;
    case io_cpy:
        keep = optimize_cpy((in_rrr *)i);
        break;
    default:
        break;
    }
    if (!keep)
        return;
    for (unsigned n = i->num_srcs(); n-- > 0;)
        i->set_src_op(n, optimize_src(i, i->src_op(n)));
}
