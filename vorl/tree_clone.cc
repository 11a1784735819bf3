/* tree_clone.cc: copying trees into another scope, and the record of
 * replacements that such a copy refers through.
 *
 * A clone runs in three steps: collect what the copy refers to that the
 * destination cannot see, or that must be new (labels a node defines);
 * resolve those references into replacement objects; build the copy,
 * mapping every reference through the record. With no_copy the last step
 * rewrites the references of the existing tree in place instead.
 *
 * Relies on the cloning operations of symbols, types, tables, instructions,
 * operands and annotations; the table side of resolution lives in the
 * symbol tables.
 */
#include "vorl/trees.h"

#include "vorl/instruction.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/types.h"
#include "vorl/vardef.h"

// The record lives only for this call, and the order of the steps matters: collection must be
// finished before resolution, because replacements are matched to the collected references by
// position. The original tree is left as it was, since clone_helper is asked for a copy.
tree_node *tree_node::clone(base_symtab *dst_scope)
{
    replacements r;
    find_exposed_refs(dst_scope, &r);
    r.resolve_exposed_refs(dst_scope);
    return clone_helper(&r, FALSE);
}

// One record serves the whole list, so a symbol used by several of its nodes is collected once and
// gets a single replacement that all the copied nodes share.
tree_node_list *tree_node_list::clone(base_symtab *dst_scope)
{
    replacements r;
    find_exposed_refs(dst_scope, &r);
    r.resolve_exposed_refs(dst_scope);
    return clone_helper(&r, FALSE);
}

// Handles the part common to all node kinds, the annotations. The clone_helper methods call it
// last, passing the node itself as dst when no_copy is set.
void tree_node::clone_base(tree_node *dst, replacements *r, boolean no_copy)
{
    clone_annotes(dst, r, no_copy);
}

/*
 * clone_helper
 */

tree_node_list *tree_node_list::clone_helper(replacements *r, boolean no_copy)
{
    if (no_copy) {
        // The results can be ignored because each node returns itself when rewritten in place.
        for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
            e->contents->clone_helper(r, TRUE);
        return this;
    }
    tree_node_list *result = new tree_node_list;
    for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
        result->append(e->contents->clone_helper(r, FALSE));
    return result;
}

tree_node *tree_instr::clone_helper(replacements *r, boolean no_copy)
{
    if (no_copy) {
        if (ins != nullptr) ins->clone_helper(r, TRUE);
        clone_base(this, r, TRUE);
        return this;
    }
    // A node without an instruction is copied as another node without one.
    tree_instr *result =
        new tree_instr(ins != nullptr ? ins->clone_helper(r, FALSE) : nullptr);
    clone_base(result, r, FALSE);
    return result;
}

tree_node *tree_block::clone_helper(replacements *r, boolean no_copy)
{
    if (no_copy) {
        st->clone_helper(r, TRUE);
        bod->clone_helper(r, TRUE);
        clone_base(this, r, TRUE);
        return this;
    }
    /* The table first, so that the body's references map to its copy. */
    block_symtab *nst = (block_symtab *)st->clone_helper(r, FALSE);
    tree_node_list *nb = bod->clone_helper(r, FALSE);
    tree_block *result = new tree_block(nb, nst);
    clone_base(result, r, FALSE);
    return result;
}

// In place, a procedure needs nothing beyond what a block does. A copy is built separately so that
// the result is a tree_proc around a proc_symtab; as in a block, the table is cloned before the
// body.
tree_node *tree_proc::clone_helper(replacements *r, boolean no_copy)
{
    if (no_copy) return tree_block::clone_helper(r, TRUE);
    proc_symtab *nst = (proc_symtab *)symtab()->clone_helper(r, FALSE);
    tree_node_list *nb = body()->clone_helper(r, FALSE);
    tree_proc *result = new tree_proc(nb, nst);
    clone_base(result, r, FALSE);
    return result;
}

/* A label through r; null stays null. */
static label_sym *map_label(label_sym *l, replacements *r)
{
    // A label without a replacement in r comes back unchanged, which is what replaced() tests for.
    return l != nullptr ? (label_sym *)l->clone_helper(r) : nullptr;
}

/* A label the copy defines must have been given a replacement. */
static boolean replaced(label_sym *old_l, label_sym *new_l)
{
    return old_l == nullptr || old_l != new_l;
}

tree_node *tree_loop::clone_helper(replacements *r, boolean no_copy)
{
    // With no_copy the lists are rewritten where they are and return themselves, so nb and nt
    // matter only for a copy. The mapped labels are separate objects and have to be stored back.
    tree_node_list *nb = bod->clone_helper(r, no_copy);
    tree_node_list *nt = tst->clone_helper(r, no_copy);
    label_sym *nc = map_label(clab, r);
    label_sym *nk = map_label(blab, r);
    label_sym *ntop = map_label(tol, r);
    if (no_copy) {
        clab = nc;
        blab = nk;
        tol = ntop;
        clone_base(this, r, TRUE);
        return this;
    }
    // Collection forces these labels into the record, so a failure here means r was not filled and
    // resolved for this loop. The in-place path has no such check: there, a label may keep its
    // identity.
    vorl_assert_message(replaced(clab, nc) && replaced(blab, nk) &&
                            replaced(tol, ntop),
                        ("tree_loop::clone_helper - label(s) have not been replaced"));
    tree_loop *result = new tree_loop(nb, nt, nc, nk, ntop);
    clone_base(result, r, FALSE);
    return result;
}

tree_node *tree_for::clone_helper(replacements *r, boolean no_copy)
{
    tree_node_list *nb = bod->clone_helper(r, no_copy);
    tree_node_list *nlb = lower->clone_helper(r, no_copy);
    tree_node_list *nub = upper->clone_helper(r, no_copy);
    tree_node_list *nst = step->clone_helper(r, no_copy);
    tree_node_list *nlp = lpad->clone_helper(r, no_copy);
    // Unlike the labels, the index may map to itself, when the destination already sees the
    // variable. It is therefore left out of the assertion below.
    var_sym *ni = ind != nullptr ? (var_sym *)ind->clone_helper(r) : nullptr;
    label_sym *nc = map_label(clab, r);
    label_sym *nk = map_label(blab, r);
    if (no_copy) {
        ind = ni;
        clab = nc;
        blab = nk;
        clone_base(this, r, TRUE);
        return this;
    }
    vorl_assert_message(replaced(clab, nc) && replaced(blab, nk),
                        ("tree_for::clone_helper - label(s) have not been replaced"));
    tree_for *result =
        new tree_for(ni, tst, nc, nk, nb, nlb, nub, nst, nlp);
    clone_base(result, r, FALSE);
    return result;
}

tree_node *tree_if::clone_helper(replacements *r, boolean no_copy)
{
    tree_node_list *nh = hdr->clone_helper(r, no_copy);
    tree_node_list *nt = then->clone_helper(r, no_copy);
    tree_node_list *ne = els->clone_helper(r, no_copy);
    label_sym *nj = map_label(jmp, r);
    if (no_copy) {
        jmp = nj;
        clone_base(this, r, TRUE);
        return this;
    }
    vorl_assert_message(replaced(jmp, nj),
                        ("tree_if::clone_helper - label has not been replaced"));
    tree_if *result = new tree_if(nj, nh, nt, ne);
    clone_base(result, r, FALSE);
    return result;
}

/*
 * find_exposed_refs
 */

void tree_node_list::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    /* Backwards, so that a flat-list reference met at its user is
     * cancelled again at the instruction it names. */
    for (tree_node_list_e *e = tail(); e != nullptr; e = e->prev())
        e->contents->find_exposed_refs(dst_scope, r);
}

void tree_instr::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    if (ins != nullptr) {
        ins->find_exposed_refs(dst_scope, r);
        // By now the users of ins that come later in the list have been visited and may have
        // recorded it. Dropping the entry leaves in oldinstrs only instructions that lie outside
        // the copied tree; e is the list entry, not the instruction.
        instruction_list_e *e = r->oldinstrs.lookup(ins);
        if (e != nullptr) delete r->oldinstrs.remove(e);
    }
    find_annote_refs(dst_scope, r);
}

void tree_block::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    // The body goes first here, the opposite of clone_helper, so its references are already in the
    // record when the table is asked for its own.
    bod->find_exposed_refs(dst_scope, r);
    st->find_exposed_refs(dst_scope, r);
    find_annote_refs(dst_scope, r);
}

/* A label or variable of a node; null ones refer to nothing. */
static void add_ref(replacements *r, sym_node *s, base_symtab *dst_scope,
                    boolean force)
{
    if (s != nullptr) r->add_sym_ref(s, dst_scope, force);
}

void tree_loop::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    // Forced even if the destination can see them: the copy defines its own labels, and sharing
    // them would define each label twice.
    add_ref(r, clab, dst_scope, TRUE);
    add_ref(r, blab, dst_scope, TRUE);
    add_ref(r, tol, dst_scope, TRUE);
    // Test before body continues the backward walk of the lists, so a reference from the test to a
    // body instruction is recorded before the body cancels it.
    tst->find_exposed_refs(dst_scope, r);
    bod->find_exposed_refs(dst_scope, r);
    find_annote_refs(dst_scope, r);
}

void tree_for::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    // Not forced: the loop uses its index but does not define it, so a variable visible at the
    // destination is shared.
    add_ref(r, ind, dst_scope, FALSE);
    add_ref(r, clab, dst_scope, TRUE);
    add_ref(r, blab, dst_scope, TRUE);
    bod->find_exposed_refs(dst_scope, r);
    lpad->find_exposed_refs(dst_scope, r);
    lower->find_exposed_refs(dst_scope, r);
    upper->find_exposed_refs(dst_scope, r);
    step->find_exposed_refs(dst_scope, r);
    find_annote_refs(dst_scope, r);
}

void tree_if::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    add_ref(r, jmp, dst_scope, TRUE);
    hdr->find_exposed_refs(dst_scope, r);
    then->find_exposed_refs(dst_scope, r);
    els->find_exposed_refs(dst_scope, r);
    find_annote_refs(dst_scope, r);
}

/*
 * replacements
 */

void replacements::add_sym_ref(sym_node *s, base_symtab *dst_scope,
                               boolean force)
{
    // An unforced symbol is skipped when there is no destination or when its table encloses the
    // destination. A symbol without a parent table is always recorded if a destination is given.
    if (!force) {
        if (dst_scope == nullptr) return;
        if (s->parent() != nullptr && dst_scope->is_ancestor(s->parent()))
            return;
    }
    if (oldsyms.lookup(s) != nullptr) return;
    // Recorded before anything it refers to is followed, so that a cycle, such as a variable and
    // its definition naming each other, stops at the lookup above.
    oldsyms.append(s);
    if (dst_scope != nullptr) {
        if (s->is_var()) {
            var_sym *v = (var_sym *)s;
            add_type_ref(v->type(), dst_scope);
            // The parent variable inherits force, so a forced copy of a part does not stay tied to
            // the original whole.
            if (v->parent_var() != nullptr)
                add_sym_ref(v->parent_var(), dst_scope, force);
            if (v->has_var_def()) {
                var_def *d = v->definition();
                if (d != nullptr) add_def_ref(d, dst_scope);
            }
        } else if (s->is_proc()) {
            add_type_ref(((proc_sym *)s)->type(), dst_scope);
        }
    }
    s->find_annote_refs(dst_scope, this);
}

void replacements::add_type_ref(type_node *t, base_symtab *dst_scope)
{
    if (t == nullptr || dst_scope == nullptr) return;
    if (dst_scope->is_visible(t)) return;
    if (oldtypes.lookup(t) != nullptr) return;
    // Appending before the recursion ends cycles. For a structure holding a pointer to itself, the
    // structure is added, then the pointer, and the pointer's referent is then found in the list:
    // two entries, no endless descent.
    oldtypes.append(t);
    /* The component types: a pointer's referent, an array's elements, a
     * function's return and argument types, the fields of a structure, a
     * modifier's base. */
    for (unsigned n = 0; n < t->num_ref_types(); n++)
        add_type_ref(t->ref_type(n), dst_scope);
    if (t->is_array()) {
        array_type *at = (array_type *)t;
        array_bound lb = at->lower_bound();
        array_bound ub = at->upper_bound();
        // Bounds held in variables are references too, but do not show up among the component
        // types.
        if (lb.is_variable()) add_sym_ref(lb.variable(), dst_scope, FALSE);
        if (ub.is_variable()) add_sym_ref(ub.variable(), dst_scope, FALSE);
    }
    t->find_annote_refs(dst_scope, this);
}

void replacements::add_def_ref(var_def *d, base_symtab *dst_scope)
{
    if (olddefs.lookup(d) != nullptr) return;
    olddefs.append(d);
    add_sym_ref(d->variable(), dst_scope, FALSE);
    d->find_annote_refs(dst_scope, this);
}

void replacements::add_instr_ref(instruction *i)
{
    // No duplicate check, unlike the other lists: each call adds one entry, and
    // tree_instr::find_exposed_refs takes out one entry for its instruction.
    oldinstrs.append(i);
}

void replacements::add_tab_ref(base_symtab *t)
{
    if (oldtabs.lookup(t) == nullptr) oldtabs.append(t);
}

// With a destination, its table does the work. Without one, only symbols can be resolved here,
// each copied into the table that holds the original.
void replacements::resolve_exposed_refs(base_symtab *dst_scope)
{
    if (dst_scope != nullptr) {
        dst_scope->resolve_exposed_refs(this);
        return;
    }
    vorl_assert_message(oldsyms.count() >= newsyms.count(),
                        ("resolve_exposed_refs - invalid symbol lists"));
    sym_node_list_e *e = oldsyms.head();
    // Skips symbols already resolved, since the two lists pair up by position. With five old and
    // two new symbols, e moves to the third and the last three are copied; with equal counts e
    // ends as null and nothing is copied.
    for (int n = newsyms.count(); n > 0; n--) e = e->next();
    for (; e != nullptr; e = e->next()) {
        sym_node *s = e->contents;
        sym_node *c = s->copy();
        // A symbol without a table yields a copy without one.
        if (s->parent() != nullptr) s->parent()->add_sym(c);
        newsyms.append(c);
    }
    // Nothing above creates replacements for these kinds, so their lists must already match; an
    // instruction left in oldinstrs without a replacement fails here.
    vorl_assert(oldtypes.count() == newtypes.count());
    vorl_assert(olddefs.count() == newdefs.count());
    vorl_assert(oldinstrs.count() == newinstrs.count());
    vorl_assert(oldtabs.count() == newtabs.count());
}
