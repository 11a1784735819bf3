/* symtab_clone.cc: the symbol-table side of copying code into another scope.
 *
 * A `replacements` record (trees.h) pairs old objects with their copies,
 * position by position in five pairs of lists; old entries beyond the length
 * of the matching new list are references that still need a copy. This file
 * collects what a block table's code exposes, creates the copies in the
 * destination table (copying symbols, moving or copying types, repeating
 * definitions) and then redirects every reference of the destination's
 * contents through the record, and clones whole tables.
 */
#include "vorl/symtab.h"

#include <string>
#include <unordered_map>

#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/ptr_index.h"
#include "vorl/stringtable.h"
#include "vorl/trees.h"
#include "vorl/types.h"

/* ------------------------------------------------ mapping through a record */

/* Only a listed object needs its partner: old entries beyond the new list
 * are references still waiting for one, and an object that is not listed
 * maps to itself whatever the lengths. */
sym_node *sym_node::clone_helper(replacements *r)
{
    // The two lists are walked in lockstep, so position alone ties a symbol to its copy. With
    // oldsyms {a, b, c} and newsyms {a1, b1}, b yields b1, an unlisted d yields d, and c trips the
    // assertion because its copy is still to be made.
    sym_node_list_iter old_snli(&r->oldsyms);
    sym_node_list_iter new_snli(&r->newsyms);
    while (!old_snli.is_empty()) {
        sym_node *old_sym = old_snli.step();
        if (old_sym == this) {
            vorl_assert(!new_snli.is_empty());
            return new_snli.step();
        }
        // The new list may be the shorter one, so it is advanced only while it lasts. The walk
        // over the old list must go on regardless, since the symbol may be listed further down.
        if (!new_snli.is_empty())
            new_snli.step();
    }
    return this;
}

// Follows the symbol version on the definition lists. A listed definition must have its partner by
// now, so references may be mapped only after the record has been completed for it.
var_def *var_def::clone_helper(replacements *r)
{
    var_def_list_iter old_vdli(&r->olddefs);
    var_def_list_iter new_vdli(&r->newdefs);
    while (!old_vdli.is_empty()) {
        var_def *old_def = old_vdli.step();
        if (old_def == this) {
            vorl_assert(!new_vdli.is_empty());
            return new_vdli.step();
        }
        if (!new_vdli.is_empty())
            new_vdli.step();
    }
    return this;
}

// Null stays null, so callers can map an optional type reference without testing it first.
static type_node *map_type(type_node *t, replacements *r)
{
    return t ? t->clone_helper(r) : nullptr;
}

// More lenient than the symbol and definition lookups: the walk ends with the shorter list and
// asserts nothing, so a listed table that has no partner comes back unchanged.
static base_symtab *map_table(base_symtab *t, replacements *r)
{
    base_symtab_list_iter old_it(&r->oldtabs);
    base_symtab_list_iter new_it(&r->newtabs);
    while (!old_it.is_empty() && !new_it.is_empty()) {
        base_symtab *old_tab = old_it.step();
        base_symtab *new_tab = new_it.step();
        if (old_tab == t)
            return new_tab;
    }
    return t;
}

/* New object -> the object it was made from, for the resolved pairs. */
template <typename L, typename I, typename T>
static std::unordered_map<T, T> sources(L *olds, L *news)
{
    // Old entries without a partner are left out. emplace keeps the first entry for a key, so if
    // two old objects share one new object, the earlier of them is recorded as its source.
    std::unordered_map<T, T> result;
    I old_it(olds), new_it(news);
    while (!old_it.is_empty() && !new_it.is_empty()) {
        T o = old_it.step();
        T n = new_it.step();
        result.emplace(n, o);
    }
    return result;
}

// An object without an entry is its own source. resolve_exposed_refs compares the result with the
// object to tell a fresh copy from something that was already here or was moved here.
template <typename M, typename T> static T source_of(M &map, T obj)
{
    auto found = map.find(obj);
    return found == map.end() ? obj : found->second;
}

/* ------------------------------------------------- collecting references */

/* Removes from l every element whose table is t. */
template <typename L, typename E, typename T>
static void drop_owned_by(L *l, base_symtab *t)
{
    E *e = l->head();
    while (e != nullptr) {
        // The successor is fetched first because the element may be unlinked and deleted below.
        E *following = e->next();
        if (e->contents->parent() == t) {
            l->remove(e);
            delete e;
        }
        e = following;
    }
}

// Gathers first and filters afterwards: references are recorded from the symbols, types,
// definitions and annotations, and then whatever this table itself owns is taken out of the old
// lists again.
void block_symtab::find_exposed_refs(base_symtab *dst_scope, replacements *r)
{
    sym_node_list_iter sit(symbols());
    while (!sit.is_empty())
        r->add_sym_ref(sit.step(), dst_scope, FALSE);
    type_node_list_iter tit(types());
    while (!tit.is_empty())
        r->add_type_ref(tit.step(), dst_scope);
    var_def_list_iter dit(var_defs());
    while (!dit.is_empty())
        r->add_def_ref(dit.step(), dst_scope);
    find_annote_refs(dst_scope, r);

    /* The table travels with the code: its own contents are not exposed. */
    drop_owned_by<sym_node_list, sym_node_list_e, sym_node *>(&r->oldsyms,
                                                              this);
    drop_owned_by<type_node_list, type_node_list_e, type_node *>(&r->oldtypes,
                                                                 this);
    drop_owned_by<var_def_list, var_def_list_e, var_def *>(&r->olddefs, this);
    base_symtab_list_e *self = r->oldtabs.lookup(this);
    if (self) {
        r->oldtabs.remove(self);
        delete self;
    }
    // The parent is recorded so that resolve_exposed_refs can pair it with the destination table.
    // Without a destination scope there is nothing to pair it with.
    if (dst_scope)
        r->add_tab_ref(parent());
}

void base_symtab::add_contents_to_replacements(replacements *r)
{
    // The contents are appended as unresolved entries. The lists must be balanced beforehand, or
    // an older unresolved reference would be copied into the clone along with them.
    vorl_assert(r->oldsyms.count() == r->newsyms.count());
    vorl_assert(r->oldtypes.count() == r->newtypes.count());
    vorl_assert(r->olddefs.count() == r->newdefs.count());
    sym_node_list_iter sit(syms);
    while (!sit.is_empty())
        r->oldsyms.append(sit.step());
    type_node_list_iter tit(typs);
    while (!tit.is_empty())
        r->oldtypes.append(tit.step());
    var_def_list_iter dit(defs);
    while (!dit.is_empty())
        r->olddefs.append(dit.step());
}

/* ------------------------------------------------------------ resolving */

/* The first old element that has no partner yet, or null. */
template <typename L, typename E>
static E *first_unresolved(L *olds, L *news, const char *message)
{
    // Skips as many old elements as there are partners. With four old and two new entries the
    // third old one is returned; equal lengths give null, and a new list longer than the old one
    // fails the assertion.
    E *e = olds->head();
    for (int k = news->count(); k > 0; k--) {
        vorl_assert_message(e != nullptr, ("%s", message));
        e = e->next();
    }
    return e;
}

/* The references of a type, redirected through r. */
static void map_type_refs(type_node *t, replacements *r)
{
    // The type is edited in place, because a fresh copy still holds the component types of its
    // original until this runs.
    switch (t->op()) {
    case TYPE_PTR: {
        ptr_type *pt = (ptr_type *)t;
        pt->set_ref_type(map_type(pt->ref_type(), r));
        break;
    }
    case TYPE_ARRAY: {
        array_type *at = (array_type *)t;
        at->set_elem_type(map_type(at->elem_type(), r));
        array_bound lb = at->lower_bound();
        // Only a variable bound refers to a symbol that may have been copied. For bounds 0 and n,
        // the lower one is left alone and the upper one is rebuilt on the partner of n.
        if (lb.is_variable()) {
            sym_node *s = lb.variable()->clone_helper(r);
            vorl_assert(s->is_var());
            at->set_lower_bound(array_bound((var_sym *)s));
        }
        array_bound ub = at->upper_bound();
        if (ub.is_variable()) {
            sym_node *s = ub.variable()->clone_helper(r);
            vorl_assert(s->is_var());
            at->set_upper_bound(array_bound((var_sym *)s));
        }
        break;
    }
    case TYPE_FUNC: {
        func_type *ft = (func_type *)t;
        ft->set_return_type(map_type(ft->return_type(), r));
        for (unsigned n = 0; n < ft->num_args(); n++)
            ft->set_arg_type(n, map_type(ft->arg_type(n), r));
        break;
    }
    case TYPE_GROUP:
    case TYPE_STRUCT:
    case TYPE_UNION: {
        struct_type *st = (struct_type *)t;
        for (unsigned n = 0; n < st->num_fields(); n++)
            st->set_field_type(n, map_type(st->field_type(n), r));
        break;
    }
    case TYPE_CONST:
    case TYPE_VOLATILE:
    case TYPE_CALL_BY_REF:
    case TYPE_NULL: {
        modifier_type *mt = (modifier_type *)t;
        mt->set_base(map_type(mt->base(), r));
        break;
    }
    default:
        break;
    }
}

// Works in two phases: the unresolved tails of the lists first get partners in this table, and
// only then are the table's contents redirected. The split is needed because mapping a listed
// object without a partner fails, and copied objects may refer to one another in any order.
void base_symtab::resolve_exposed_refs(replacements *r)
{
    // A single unpaired table is taken to be the parent noted by find_exposed_refs, and this table
    // becomes its partner. Other imbalances reach the assertion.
    if (r->oldtabs.count() == 1 && r->newtabs.is_empty())
        r->newtabs.append(this);
    vorl_assert_message(r->oldtabs.count() == r->newtabs.count(),
                        ("resolve_exposed_refs - unable to handle symtabs"));
    vorl_assert_message(r->oldinstrs.count() == r->newinstrs.count(),
                        ("resolve_exposed_refs - unable to handle "
                         "instructions"));

    // The three starting points depend on the lengths of the new lists, so they are fixed before
    // anything is appended to those lists.
    sym_node_list_e *se = first_unresolved<sym_node_list, sym_node_list_e>(
        &r->oldsyms, &r->newsyms, "resolve_exposed_refs - invalid symbol lists");
    type_node_list_e *te = first_unresolved<type_node_list, type_node_list_e>(
        &r->oldtypes, &r->newtypes, "resolve_exposed_refs - invalid type lists");
    var_def_list_e *de = first_unresolved<var_def_list, var_def_list_e>(
        &r->olddefs, &r->newdefs, "resolve_exposed_refs - invalid def lists");

    for (; se != nullptr; se = se->next()) {
        sym_node *copy = se->contents->copy();
        add_sym(copy);
        r->newsyms.append(copy);
    }
    for (; te != nullptr; te = te->next()) {
        type_node *t = te->contents;
        // A type that can be made visible from here becomes its own partner, so no second type is
        // created for it. Appending in both branches keeps the positions aligned.
        if (make_type_visible(t, FALSE)) {
            r->newtypes.append(t);
        } else {
            type_node *copy = t->copy();
            add_type(copy);
            r->newtypes.append(copy);
        }
    }
    for (; de != nullptr; de = de->next()) {
        var_def *d = de->contents;
        // The new definition still names the old variable; the last loop of this method points it
        // at the copy.
        var_def *nd = new var_def(d->variable(), d->alignment());
        defs->append(nd);
        def_index->enter(nd->variable(), nd);
        nd->table = this;
        r->newdefs.append(nd);
    }

    auto sym_source =
        sources<sym_node_list, sym_node_list_iter, sym_node *>(&r->oldsyms,
                                                               &r->newsyms);
    auto type_source =
        sources<type_node_list, type_node_list_iter, type_node *>(&r->oldtypes,
                                                                  &r->newtypes);
    auto def_source =
        sources<var_def_list, var_def_list_iter, var_def *>(&r->olddefs,
                                                            &r->newdefs);

    // The loops cover the whole table, not just the new copies, so contents that were here before
    // and refer to a listed object are redirected too.
    sym_node_list_iter sit(syms);
    while (!sit.is_empty()) {
        sym_node *s = sit.step();
        sym_node *old_sn = source_of(sym_source, s);
        old_sn->clone_annotes(s, r, old_sn == s);
        if (s->is_var()) {
            vorl_assert(old_sn->is_var());
            var_sym *v = (var_sym *)s;
            var_sym *ov = (var_sym *)old_sn;
            v->set_type(map_type(ov->type(), r));
            // A copied sub-variable is attached at the same offset to the partner of its parent,
            // or to the original parent if that one is not listed. A variable that was not copied
            // keeps its existing link.
            if (ov->parent_var() != nullptr && ov != v) {
                sym_node *new_parent_sym = ov->parent_var()->clone_helper(r);
                vorl_assert((new_parent_sym != NULL) &&
                            new_parent_sym->is_var());
                ((var_sym *)new_parent_sym)->add_child(v, ov->offset());
            }
        } else if (s->is_proc()) {
            proc_sym *p = (proc_sym *)s;
            type_node *new_type = map_type(((proc_sym *)old_sn)->type(), r);
            vorl_assert(new_type->is_func());
            p->set_type((func_type *)new_type);
        }
    }

    type_node_list_iter tit(typs);
    while (!tit.is_empty()) {
        type_node *t = tit.step();
        type_node *old_t = source_of(type_source, t);
        old_t->clone_annotes(t, r, old_t == t);
        map_type_refs(t, r);
    }

    var_def_list_iter dit(defs);
    while (!dit.is_empty()) {
        var_def *d = dit.step();
        var_def *old_d = source_of(def_source, d);
        old_d->clone_annotes(d, r, old_d == d);
        sym_node *new_sym = d->variable()->clone_helper(r);
        // A definition whose variable maps to itself needs no change. Otherwise the target must be
        // undefined so far, or it would end up with two definitions.
        if (new_sym == d->variable())
            continue;
        vorl_assert(new_sym->is_var());
        var_sym *new_var = (var_sym *)new_sym;
        vorl_assert_message(!new_var->has_var_def(),
                            ("base_symtab::resolve_exposed_refs - variable "
                             "'%s' already defined",
                             new_var->name() ? new_var->name() : ""));
        d->set_variable(new_var);
        new_var->set_has_def(TRUE);
    }
}

/* ---------------------------------------------------------- whole tables */

base_symtab *base_symtab::clone_helper(replacements *r, boolean no_copy)
{
    // A parent that has no partner in the record is kept, which makes a clone the sibling of its
    // original.
    base_symtab *new_parent = par ? map_table(par, r) : nullptr;
    base_symtab *result;
    if (no_copy) {
        result = this;
        if (new_parent != par) {
            if (par)
                par->remove_child(this);
            if (new_parent)
                new_parent->add_child(this);
        }
    } else {
        char *new_name = nullptr;
        // Tries the suffixes 0, 1, 2 and so on until the new parent has no child of that name:
        // \"f\" becomes \"f1\" if \"f0\" is taken. A nameless table gets \"0\", and without a
        // parent the first candidate is used. The name is taken from the lexicon because candidate
        // dies with the loop step.
        for (unsigned n = 0;; n++) {
            std::string candidate = std::string(nm ? nm : "") + std::to_string(n);
            new_name = lexicon->enter(candidate.c_str())->sp;
            if (new_parent == nullptr ||
                new_parent->lookup_child(new_name) == nullptr)
                break;
        }
        result = new_peer(new_name);
        if (new_parent)
            new_parent->add_child(result);
        // Lists this table's contents as unresolved, so that the resolve call below creates them
        // in result. A moved table keeps its contents and skips this.
        add_contents_to_replacements(r);
    }

    result->resolve_exposed_refs(r);
    clone_annotes(result, r, no_copy);
    if (!no_copy) {
        // Recording the pair lets a later clone of a child table find its new parent through
        // map_table.
        r->oldtabs.append(this);
        r->newtabs.append(result);
    }

    // Parameters are kept in a list of their own, so they are mapped separately, after resolving
    // has provided the partners. A moved table has its list elements overwritten in place; a copy
    // gets a new list in the same order.
    if (is_proc()) {
        proc_symtab *self = (proc_symtab *)this;
        proc_symtab *target = (proc_symtab *)result;
        if (no_copy) {
            for (sym_node_list_e *e = self->params()->head(); e; e = e->next())
                e->contents = e->contents->clone_helper(r);
        } else {
            sym_node_list_iter it(self->params());
            while (!it.is_empty())
                target->params()->append(it.step()->clone_helper(r));
        }
    }
    return result;
}
