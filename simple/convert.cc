/* convert.cc: the flattening of a procedure body (see convert.h).
 *
 * New nodes go into tn's own list just before or after tn. The map that
 * calls convert_tree has already fetched the node after tn, so nodes put
 * after tn are not visited again.
 */
#include "simple/convert.h"

#include "simple/simple.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "vorl/vorl.h"

/* Takes the first register-number annotation off from and puts it on to. */
static void move_reg_annote(instruction *from, instruction *to)
{
    if (!from->are_annotations())
        return;
    // Each call takes one annotation, so the order of calls decides which new instruction gets
    // which register number; reordering them reassigns the numbers.
    annote *an = from->annotes()->get_annote(k_simple_reg);
    if (an != nullptr)
        to->annotes()->append(an);
}

static void insert_before(tree_node *tn, instruction *i)
{
    tn->parent()->insert_before(new tree_instr(i), tn->list_e());
}

static void insert_after(tree_node *tn, instruction *i)
{
    // The node lands directly after tn, so of two successive calls the later one's instruction
    // comes first in the list.
    tn->parent()->insert_after(new tree_instr(i), tn->list_e());
}

/* Detaches the instruction r names from its user, when it has one. */
static void detach(operand r)
{
    // A value whose destination is a variable or null is left alone; only one already tied to a
    // consuming instruction is released, so that it can move to another operand slot.
    if (r.is_instr() && r.instr()->dst_op().is_instr())
        r.instr()->remove();
}

static boolean is_spilled_var(operand r)
{
    // The flag is read from the root variable, so a sub-variable counts as spilled exactly when
    // its root does.
    return r.is_symbol() && var_root(r.symbol())->is_spilled();
}

in_ldc *add_src_ldc(instruction *i, operand r)
{
    // Null tells the caller that no address is needed. Otherwise the new load is in no list yet,
    // and the caller must insert it before its user.
    if (!is_spilled_var(r))
        return nullptr;
    var_sym *v = r.symbol();
    in_ldc *a = new in_ldc(new_ptr_type(v->type()), operand(), immed(v, 0));
    move_reg_annote(i, a);
    return a;
}

in_ldc *add_dst_ldc(instruction *i)
{
    return add_src_ldc(i, i->dst_op());
}

operand convert_src(instruction *i, operand r, tree_node *tn)
{
    in_ldc *a = add_src_ldc(i, r);
    if (a == nullptr)
        return r;
    in_rrr *l = new in_rrr(io_lod, r.type());
    // For a spilled x the list becomes: ldc of x's address, lod, tn. The address load has already
    // taken its annotation in add_src_ldc, so the lod takes the next one.
    insert_before(tn, a);
    insert_before(tn, l);
    l->set_src_addr_op(operand(a));
    move_reg_annote(i, l);
    return operand(l);
}

void add_cpy(instruction *i, tree_node *tn)
{
    if (i->opcode() == io_cpy)
        return;
    // The destination is read before i becomes the copy's source, because that link replaces it.
    // With a register variable d, "d = add a, b" becomes the add followed by "cpy d = add".
    operand d = i->dst_op();
    if (!d.is_symbol() || var_root(d.symbol())->is_spilled())
        return;
    in_rrr *q = new in_rrr(io_cpy, i->result_type(), d, operand(i));
    insert_after(tn, q);
}

/* copies_now FALSE leaves out the copy add_cpy would put after tn (see
 * convert_tree_but_copies). */
static void convert_dst_node(instruction *i, tree_node *tn, boolean copies_now)
{
    in_ldc *a = add_dst_ldc(i);
    if (a == nullptr) {
        if (copies_now)
            add_cpy(i, tn);
        return;
    }
    in_rrr *s = new in_rrr(io_str, type_void);
    insert_after(tn, s);
    insert_after(tn, a);
    s->set_dst_addr_op(operand(a));
    s->set_src(operand(i));
}

void convert_dst(instruction *i, tree_node *tn)
{
    convert_dst_node(i, tn, TRUE);
}

/* A copy: between memory variables it becomes a block copy, from memory a
 * load, into memory a store. */
static void convert_cpy(in_rrr *q, tree_node *tn, boolean copies_now)
{
    in_ldc *s = add_src_ldc(q, q->src_op());
    in_ldc *d = add_dst_ldc(q);
    if (s != nullptr && d != nullptr) {
        insert_before(tn, s);
        insert_before(tn, d);
        q->set_opcode(io_memcpy);
        q->set_result_type(type_void);
        q->set_dst(operand());
        q->set_src1(operand(d));
        q->set_src2(operand(s));
    } else if (s != nullptr) {
        insert_before(tn, s);
        q->set_opcode(io_lod);
        q->set_src_addr_op(operand(s));
        if (copies_now)
            add_cpy(q, tn);
    } else if (d != nullptr) {
        operand value = q->src1_op();
        detach(value);
        insert_before(tn, d);
        q->set_opcode(io_str);
        q->set_result_type(type_void);
        q->set_dst(operand());
        q->set_src1(operand(d));
        q->set_src2(value);
    }
}

static void convert_lod(in_rrr *l, tree_node *tn, boolean copies_now)
{
    operand a = convert_src(l, l->src_addr_op(), tn);
    in_ldc *d = add_dst_ldc(l);
    if (d != nullptr) {
        insert_before(tn, d);
        detach(a);
        l->set_opcode(io_memcpy);
        l->set_result_type(type_void);
        l->set_dst(operand());
        l->set_src1(operand(d));
        l->set_src2(a);
    } else {
        l->set_src_addr_op(a);
        if (copies_now)
            add_cpy(l, tn);
    }
}

static void convert_str(in_rrr *s, tree_node *tn)
{
    operand a = convert_src(s, s->dst_addr_op(), tn);
    // A spilled value needs only its address here, since the block copy reads memory directly and
    // no lod is made.
    in_ldc *v = add_src_ldc(s, s->src_op());
    if (v != nullptr) {
        insert_before(tn, v);
        detach(a);
        s->set_opcode(io_memcpy);
        s->set_result_type(type_void);
        s->set_dst(operand());
        s->set_src1(a);
        s->set_src2(operand(v));
    } else {
        s->set_dst_addr_op(a);
    }
}

static void convert_node(tree_node *tn, boolean copies_now)
{
    if (!tn->is_instr())
        lower_error("invalid tree_node -- not an instruction");
    instruction *i = ((tree_instr *)tn)->instr();
    switch (i->opcode()) {
    case io_cpy:
        convert_cpy((in_rrr *)i, tn, copies_now);
        break;
    case io_lod:
        convert_lod((in_rrr *)i, tn, copies_now);
        break;
    case io_str:
        convert_str((in_rrr *)i, tn);
        break;
    default:
        for (unsigned n = 0; n < i->num_srcs(); n++)
            i->set_src_op(n, convert_src(i, i->src_op(n), tn));
        convert_dst_node(i, tn, copies_now);
        break;
    }
}

void convert_tree(tree_node *tn, void *)
{
    convert_node(tn, TRUE);
}

void convert_tree_but_copies(tree_node *tn, void *)
{
    convert_node(tn, FALSE);
}

/* convert_tree calls add_cpy, when at all, last, on tn's own instruction
 * (a load made of a copy included), and every path of it that leaves that
 * instruction writing a register variable calls it; a store never does.
 * Nothing between the flattening of tn and its lowering changes the
 * instruction's opcode or destination, so the test made here is the one
 * convert_tree would have made. */
void split_off_copy(tree_node *tn)
{
    if (!tn->is_instr())
        return;
    instruction *i = ((tree_instr *)tn)->instr();
    if (i != nullptr && i->opcode() != io_str)
        add_cpy(i, tn);
}
