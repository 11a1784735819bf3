/* callbyref.cc: conversion of call-by-reference parameters between the
 * pointer form kept in files and the reference form (see callbyref.h).
 *
 * The conversion to the reference form works on a flat body (each
 * instruction in its own tree_instr, later instructions naming earlier
 * ones), as read_proc hands it over before any expression trees are built;
 * it rewrites the top instruction of each node and folds the address
 * computations of the same expression into it. The way back works on flat
 * lists and expression trees alike, visiting every instruction after its
 * sources. Operands are moved between slots by detaching them first
 * (take_src), because a slot that names an instruction must be cleared
 * before it receives another operand. Relies on the link rules of
 * instructions and trees and on within_expr; nodes and instructions that
 * a rewrite makes obsolete are unlinked and destroyed on the spot.
 */
#include "vorl/callbyref.h"

#include <climits>

#include "vorl/vorl.h"

/* An assertion whose reported text is given, for conditions that need a
 * guard (a null parent) the text does not show. */
#define cbr_assert(expr, text) \
    ((expr) ? (void)0 : __vorl_assert(text, __FILE__, __LINE__, VORL_MODULE))

static boolean has_annote(vorl_object *obj, const char *name)
{
    return obj->are_annotations() && obj->annotes()->peek_annote(name) != nullptr;
}

/* Moves obj's first annotation named name (if any) to the end of to's list. */
static void move_annote(vorl_object *from, vorl_object *to, const char *name)
{
    if (!from->are_annotations())
        return;
    annote *an = from->annotes()->get_annote(name);
    if (an != nullptr)
        to->annotes()->append(an);
}

static boolean root_is_cbr(var_sym *v)
{
    return v->root_ancestor()->type()->is_call_by_ref();
}

boolean is_call_by_ref_var(operand r)
{
    return r.is_symbol() && root_is_cbr(r.symbol());
}

/* Installs t in table (or keeps it free-standing when there is none). */
static type_node *install_in(base_symtab *table, type_node *t)
{
    return table != nullptr ? table->install_type(t) : t;
}

type_node *unqual_cbr(type_node *t)
{
    if (!t->is_modifier())
        return t;
    modifier_type *m = (modifier_type *)t;
    if (t->op() == TYPE_CALL_BY_REF)
        return m->base();
    return install_in(t->parent(), new modifier_type(t->op(), unqual_cbr(m->base())));
}

/* Detaches source n of i and hands back what it held. */
static operand take_src(instruction *i, unsigned n)
{
    operand r = i->src_op(n);
    if (r.is_instr())
        r.instr()->remove();
    else
        i->set_src_op(n, operand());
    return r;
}

static void insert_before_node(instruction *i, instruction *newi)
{
    tree_node *tn = i->parent();
    tn->parent()->insert_before(new tree_instr(newi), tn->list_e());
}

/* Takes a node out of its list and destroys it with its instruction. */
static void destroy_node(tree_node *tn)
{
    tn->parent()->remove(tn->list_e());
    delete tn->list_e();
    delete tn;
}

static boolean is_ldc_of_cbr_var(instruction *in)
{
    if (in->opcode() != io_ldc)
        return FALSE;
    immed v = ((in_ldc *)in)->value();
    return v.is_symbol() && v.symbol()->is_var() &&
           ((var_sym *)v.symbol())->type()->is_call_by_ref();
}

/* The pointer type a reference parameter had in files, or null. */
static type_node *orig_type_of(var_sym *v)
{
    annote *an = v->are_annotations() ? v->annotes()->peek_annote(k_orig_type) : nullptr;
    if (an == nullptr)
        return nullptr;
    immed_list *il = (immed_list *)an->data();
    if (il == nullptr || il->is_empty() || !il->head()->contents.is_type())
        return nullptr;
    return il->head()->contents.type();
}

/*
 * Pointer form to reference form.
 */

static void illegal_ref_ptr(var_sym *v)
{
    warning_line(nullptr, "illegal use of call-by-reference pointer \"%s\" -- not converted",
                 v->name());
    type_node *orig = orig_type_of(v);
    vorl_assert_message(orig != nullptr, ("illegal_ref_ptr - missing original type annotation"));
    delete v->annotes()->get_annote(k_orig_type);
    v->set_type(orig);
}

static void check_instr(instruction *i, void *)
{
    if (i->opcode() == io_ldc && is_ldc_of_cbr_var(i))
        illegal_ref_ptr((var_sym *)((in_ldc *)i)->value().symbol());
    operand d = i->dst_op();
    if (is_call_by_ref_var(d))
        illegal_ref_ptr(d.symbol()->root_ancestor());
}

static void check_node(tree_node *tn, void *)
{
    if (tn->is_for()) {
        var_sym *ind = ((tree_for *)tn)->index();
        if (ind != nullptr && ind->type()->is_call_by_ref())
            illegal_ref_ptr(ind);
    } else if (tn->is_instr()) {
        ((tree_instr *)tn)->instr_map(check_instr, nullptr, FALSE);
    }
}

/* A use of r in i, in reference form (r already detached from i). */
static operand make_ref_params_source(instruction *i, operand r)
{
    if (is_call_by_ref_var(r)) {
        var_sym *v = r.symbol();
        var_sym *root = v->root_ancestor();
        type_node *orig = orig_type_of(root);
        vorl_assert_message(orig != nullptr,
                            ("make_ref_params_source- missing original type annotation"));
        in_ldc *ldc = new in_ldc(orig, operand(), immed(v, 0));
        v->set_addr_taken();
        insert_before_node(i, ldc);
        return operand(ldc);
    }
    if (r.is_instr() && r.instr()->opcode() == io_cpy && within_expr(i, r.instr())) {
        in_rrr *k = (in_rrr *)r.instr();
        operand ks = k->src1_op();
        if (is_call_by_ref_var(ks) || (ks.is_instr() && is_ldc_of_cbr_var(ks.instr()))) {
            ks = take_src(k, 0);
            destroy_node(k->parent());
            return ks;
        }
    }
    return r;
}

static operand convert_src(instruction *i, unsigned n)
{
    return make_ref_params_source(i, take_src(i, n));
}

static void convert_all_srcs(instruction *i)
{
    for (unsigned n = 0; n < i->num_srcs(); n++)
        i->set_src_op(n, convert_src(i, n));
}

static void rewrite_memcpy(in_rrr *i)
{
    operand d = i->dst_addr_op(), s = i->src_addr_op();
    boolean dc = is_call_by_ref_var(d), sc = is_call_by_ref_var(s);
    if (dc && sc) {
        take_src(i, 0);
        take_src(i, 1);
        i->set_opcode(io_cpy);
        i->set_result_type(unqual_cbr(d.symbol()->type()));
        i->set_dst(d);
        i->set_src1(s);
    } else if (sc) {
        operand nd = convert_src(i, 0);
        take_src(i, 1);
        i->set_opcode(io_str);
        i->set_src1(nd);
        i->set_src2(s);
    } else if (dc) {
        take_src(i, 0);
        operand ns = convert_src(i, 1);
        i->set_opcode(io_lod);
        i->set_result_type(unqual_cbr(d.symbol()->type()));
        i->set_dst(d);
        i->set_src1(ns);
    } else {
        convert_all_srcs(i);
    }
}

static void rewrite_str(in_rrr *i)
{
    operand d = i->dst_addr_op(), v = i->src_op();
    if (!is_call_by_ref_var(d)) {
        convert_all_srcs(i);
        return;
    }
    if (v.is_instr() && within_expr(i, v.instr())) {
        instruction *vi = v.instr();
        vi->remove();
        vi->set_dst(d);
        take_src(i, 0);
        destroy_node(i->parent());
        return;
    }
    take_src(i, 0);
    operand nv = convert_src(i, 1);
    i->set_opcode(io_cpy);
    i->set_result_type(unqual_cbr(d.symbol()->type()));
    i->set_dst(d);
    i->set_src1(nv);
}

/* p + k with p a reference parameter and k a constant: the address of p
 * with a bit offset. */
static boolean rewrite_add_const(in_rrr *i, unsigned pn)
{
    vorl_assert(i->opcode() == io_add);
    operand p = i->src_op(pn), c = i->src_op(1 - pn);
    int k;
    if (!is_call_by_ref_var(p) || !c.is_const_int(&k))
        return FALSE;
    /* k counts addressable units, as the way back (cbr_immed_to_addr)
     * divides by them; an offset beyond an int of bits stays an add. */
    long long bits = (long long)k * target.addressable_size;
    if (bits < INT_MIN || bits > INT_MAX)
        return FALSE;
    in_ldc *ldc = (in_ldc *)c.instr();
    ldc->set_value(immed(p.symbol(), (int)bits));
    ldc->set_result_type(i->result_type());
    move_annote(i, ldc, k_fields);
    take_src(i, 0);
    take_src(i, 1);
    i->set_opcode(io_cpy);
    i->set_src1(operand(ldc));
    return TRUE;
}

static void rewrite_cpy(in_rrr *i)
{
    operand s = i->src1_op();
    if (!is_call_by_ref_var(s)) {
        i->set_src1(convert_src(i, 0));
        return;
    }
    in_ldc *ldc = new in_ldc(i->result_type(), operand(), immed(s.symbol(), 0));
    insert_before_node(i, ldc);
    s.symbol()->set_addr_taken();
    move_annote(i, ldc, k_fields);
    take_src(i, 0);
    i->set_opcode(io_cpy);
    i->set_src1(operand(ldc));
}

static void rewrite_node(tree_node *tn, void *)
{
    if (!tn->is_instr())
        return;
    instruction *i = ((tree_instr *)tn)->instr();
    if (i == nullptr)
        return;
    switch (i->opcode()) {
    case io_memcpy:
        rewrite_memcpy((in_rrr *)i);
        break;
    case io_lod: {
        in_rrr *l = (in_rrr *)i;
        if (is_call_by_ref_var(l->src_addr_op()))
            l->set_opcode(io_cpy);
        else
            l->set_src1(convert_src(l, 0));
        break;
    }
    case io_str:
        rewrite_str((in_rrr *)i);
        break;
    case io_add:
        if (!rewrite_add_const((in_rrr *)i, 0) && !rewrite_add_const((in_rrr *)i, 1))
            convert_all_srcs(i);
        break;
    case io_cpy:
    case io_cvt:
        rewrite_cpy((in_rrr *)i);
        break;
    default:
        convert_all_srcs(i);
        break;
    }
}

void make_ref_params(proc_sym *ps)
{
    vorl_assert_message(ps->is_in_memory(),
                        ("make_ref_params - procedure '%s' is not in memory", ps->name()));
    sym_node_list_iter it(ps->block()->proc_syms()->params());
    while (!it.is_empty()) {
        sym_node *sn = it.step();
        vorl_assert_message(sn->is_var(),
                            ("make_ref_params - parameter \"%s\" is not a variable", sn->name()));
        var_sym *v = (var_sym *)sn;
        type_node *t = v->type();
        vorl_assert_message(!t->is_call_by_ref(),
                            ("make_ref_params - parameter \"%s\" is already marked call-by-ref",
                             v->name()));
        if (!has_annote(t, k_call_by_ref))
            continue;
        type_node *pt = t->unqual();
        vorl_assert_message(pt->is_ptr(),
                            ("make_ref_params - call-by-reference parameter \"%s\" is not a pointer",
                             v->name()));
        type_node *ref = ((ptr_type *)pt)->ref_type();
        type_node *cbr = install_in(ref->parent() != nullptr ? ref->parent() : v->parent(),
                                    new modifier_type(TYPE_CALL_BY_REF, ref));
        v->prepend_annote(k_orig_type, new immed_list(immed(t)));
        v->set_type(cbr);
    }
    tree_node_list *body = ps->block()->body();
    body->map(check_node, nullptr, FALSE, TRUE);
    body->map(rewrite_node, nullptr, FALSE, TRUE);
}

/*
 * Reference form back to pointer form.
 */

operand cbr_immed_to_addr(immed cbr_immed, type_node *result_type, annote *field_annote)
{
    vorl_assert(cbr_immed.is_symbol());
    sym_node *cbr_sym = cbr_immed.symbol();
    vorl_assert(cbr_sym->is_var());
    var_sym *v = (var_sym *)cbr_sym;
    var_sym *root_var = v->root_ancestor();
    vorl_assert(root_var->type()->is_call_by_ref());
    int offset = (int)cbr_immed.offset() + v->root_offset();
    if (offset != 0) {
        /* A machine description from a file may hold any size; none below
         * 1 divides anything. */
        cbr_assert(target.addressable_size > 0 && (offset % target.addressable_size) == 0,
                   "(offset % target.addressable_size) == 0");
        in_ldc *k = new in_ldc(type_ptr_diff, operand(), immed(offset / target.addressable_size));
        in_rrr *add = new in_rrr(io_add, result_type, operand(), operand(root_var), operand(k));
        if (field_annote != nullptr)
            add->annotes()->append(field_annote);
        return operand(add);
    }
    /* No conversion when the value already has the parameter's pointer
     * type: the plain pointer to the referent, or the pointer type the
     * parameter gets back once the body is undone (its "orig_type"). */
    type_node *plain = unqual_cbr(root_var->type())->ptr_to();
    type_node *restored = orig_type_of(root_var);
    boolean same = result_type->is_same(plain) ||
                   (restored != nullptr && result_type->is_same(restored));
    if (!same || field_annote != nullptr) {
        in_rrr *cvt = new in_rrr(io_cvt, result_type, operand(), operand(root_var));
        if (field_annote != nullptr)
            cvt->annotes()->append(field_annote);
        return operand(cvt);
    }
    return operand(root_var);
}

operand cbr_op_to_addr(operand the_op)
{
    vorl_assert(the_op.is_symbol());
    type_node *pt = unqual_cbr(the_op.symbol()->type())->ptr_to();
    return cbr_immed_to_addr(immed(the_op.symbol(), 0), pt, nullptr);
}

static annote *take_fields(instruction *i)
{
    return i->are_annotations() ? i->annotes()->get_annote(k_fields) : nullptr;
}

/* r, a source already detached from i, in pointer form. */
static operand undo_ref_params_source(instruction *, operand r)
{
    if (is_call_by_ref_var(r)) {
        type_node *t = unqual_cbr(r.symbol()->type());
        return operand(new in_rrr(io_lod, t, operand(), cbr_op_to_addr(r)));
    }
    if (r.is_instr() && r.instr()->opcode() == io_ldc) {
        in_ldc *ldc = (in_ldc *)r.instr();
        immed v = ldc->value();
        if (v.is_symbol() && v.symbol()->is_var() && root_is_cbr((var_sym *)v.symbol())) {
            ((var_sym *)v.symbol())->reset_addr_taken();
            tree_instr *ti = ldc->parent();
            if (ti != nullptr && ti->instr() == ldc) {
                ti->remove_instr(ldc);
                destroy_node(ti);
            }
            annote *fields = take_fields(ldc);
            type_node *rt = ldc->result_type();
            delete ldc;
            return cbr_immed_to_addr(v, rt, fields);
        }
    }
    return r;
}

/* An instruction writing a reference parameter writes through its pointer. */
static void undo_ref_params_dst(instruction *i)
{
    operand d = i->dst_op();
    if (!is_call_by_ref_var(d))
        return;
    tree_instr *ti = i->parent();
    cbr_assert(ti != nullptr && ti->instr() == i, "ti->instr() == i");
    i->set_dst(operand());
    ti->remove_instr(i);
    ti->set_instr(new in_rrr(io_str, type_void, operand(), cbr_op_to_addr(d), operand(i)));
}

static void undo_default(instruction *i)
{
    undo_ref_params_dst(i);
    for (unsigned n = 0; n < i->num_srcs(); n++)
        i->set_src_op(n, undo_ref_params_source(i, take_src(i, n)));
}

static void undo_cpy(in_rrr *i)
{
    operand d = i->dst_op(), s = i->src1_op();
    boolean dc = is_call_by_ref_var(d), sc = is_call_by_ref_var(s);
    if (sc && dc) {
        i->set_dst(operand());
        take_src(i, 0);
        i->set_opcode(io_memcpy);
        i->set_result_type(type_void);
        i->set_src1(cbr_op_to_addr(d));
        i->set_src2(cbr_op_to_addr(s));
    } else if (sc && !d.is_null()) {
        take_src(i, 0);
        i->set_opcode(io_lod);
        i->set_src1(cbr_op_to_addr(s));
    } else if (sc) {
        take_src(i, 0);
        i->set_src1(operand(new in_rrr(io_lod, i->result_type(), operand(), cbr_op_to_addr(s))));
    } else if (dc) {
        operand v = take_src(i, 0);
        i->set_dst(operand());
        i->set_opcode(io_str);
        i->set_result_type(type_void);
        i->set_src1(cbr_op_to_addr(d));
        i->set_src2(undo_ref_params_source(i, v));
    } else {
        undo_default(i);
    }
}

static void undo_ldc(in_ldc *ldci)
{
    if (ldci->dst_op().is_instr())
        return;
    immed v = ldci->value();
    if (!(v.is_symbol() && v.symbol()->is_var() && root_is_cbr((var_sym *)v.symbol()))) {
        undo_ref_params_dst(ldci);
        return;
    }
    tree_instr *ldcti = ldci->parent();
    cbr_assert(ldcti != nullptr && ldcti->instr() == ldci, "ldcti->instr() == ldci");
    ((var_sym *)v.symbol())->reset_addr_taken();
    operand d = ldci->dst_op();
    ldci->set_dst(operand());
    annote *fields = take_fields(ldci);
    operand addr = cbr_immed_to_addr(v, ldci->result_type(), fields);
    instruction *repl = addr.is_instr()
        ? addr.instr()
        : new in_rrr(io_cpy, ldci->result_type(), operand(), addr);
    ldcti->remove_instr(ldci);
    delete ldci;
    repl->set_dst(d);
    ldcti->set_instr(repl);
    undo_ref_params_dst(repl);
}

static void undo_instr(instruction *i, void *)
{
    switch (i->opcode()) {
    case io_cpy:
        undo_cpy((in_rrr *)i);
        break;
    case io_ldc:
        undo_ldc((in_ldc *)i);
        break;
    case io_lod: {
        in_rrr *l = (in_rrr *)i;
        operand d = l->dst_op();
        if (!is_call_by_ref_var(d)) {
            undo_default(i);
            break;
        }
        operand a = take_src(l, 0);
        l->set_dst(operand());
        l->set_opcode(io_memcpy);
        l->set_result_type(type_void);
        l->set_src1(cbr_op_to_addr(d));
        l->set_src2(undo_ref_params_source(l, a));
        break;
    }
    case io_str: {
        in_rrr *s = (in_rrr *)i;
        operand v = s->src_op();
        if (!is_call_by_ref_var(v)) {
            undo_default(i);
            break;
        }
        operand a = take_src(s, 0);
        take_src(s, 1);
        s->set_opcode(io_memcpy);
        s->set_src1(undo_ref_params_source(s, a));
        s->set_src2(cbr_op_to_addr(v));
        break;
    }
    default:
        undo_default(i);
        break;
    }
}

/* The messages name the parameter, the root of the variable used. */
static void check_bound(array_bound b)
{
    if (b.is_variable() && root_is_cbr(b.variable()))
        vorl_fail_message(("call-by-reference param \"%s\" used as array bound",
                           b.variable()->root_ancestor()->name()));
}

static void undo_node(tree_node *tn, void *)
{
    if (tn->is_for()) {
        var_sym *ind = ((tree_for *)tn)->index();
        if (ind != nullptr && root_is_cbr(ind))
            vorl_fail_message(("call-by-reference parameter \"%s\" used as FOR index",
                               ind->root_ancestor()->name()));
    } else if (tn->is_block()) {
        type_node_list_iter it(((tree_block *)tn)->symtab()->types());
        while (!it.is_empty()) {
            type_node *t = it.step();
            if (!t->is_array())
                continue;
            check_bound(((array_type *)t)->lower_bound());
            check_bound(((array_type *)t)->upper_bound());
        }
    } else if (tn->is_instr()) {
        ((tree_instr *)tn)->instr_map(undo_instr, nullptr, FALSE);
    }
}

void undo_ref_params(proc_sym *ps)
{
    vorl_assert_message(ps->is_in_memory(),
                        ("undo_ref_params - procedure '%s' is not in memory", ps->name()));
    sym_node_list *params = ps->block()->proc_syms()->params();
    boolean any = FALSE;
    sym_node_list_iter it(params);
    while (!it.is_empty()) {
        sym_node *sn = it.step();
        vorl_assert_message(sn->is_var(),
                            ("undo_ref_params - parameter \"%s\" is not a variable", sn->name()));
        if (((var_sym *)sn)->type()->is_call_by_ref())
            any = TRUE;
    }
    if (!any)
        return;
    ps->block()->body()->map(undo_node, nullptr, FALSE, TRUE);
    it.reset(params);
    while (!it.is_empty()) {
        var_sym *v = (var_sym *)it.step();
        type_node *t = v->type();
        if (!t->is_call_by_ref())
            continue;
        type_node *orig = orig_type_of(v);
        if (orig != nullptr) {
            delete v->annotes()->get_annote(k_orig_type);
            v->set_type(orig);
        } else {
            type_node *pt = new ptr_type(unqual_cbr(t));
            pt->append_annote(k_call_by_ref, new immed_list);
            v->set_type(ps->block()->proc_syms()->install_type(pt));
        }
    }
}
