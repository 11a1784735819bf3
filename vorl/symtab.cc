/* symtab.cc: symbol tables: membership, indexes, lookups, numbering, unique
 * names, type installation and visibility, predefined types.
 *
 * Every table keeps its symbols, types, definitions and children in lists in
 * insertion order (for writing and printing) and finds them through its own
 * indexes: symbol names in a character trie whose entries hold the list of
 * the symbols with that name, and symbol IDs, type IDs and definitions in
 * pointer indexes. The records and printed forms are in symtab_records.cc,
 * cloning in symtab_clone.cc.
 */
#include "vorl/symtab.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/machine_dependent.h"
#include "vorl/stringtable.h"
#include "vorl/symtab_records.h"
#include "vorl/tree_string_index.h"
#include "vorl/trees.h"
#include "vorl/ts_ptr_index.h"
#include "vorl/types.h"

// Keeps each table's ordered lists and its indexes in step while symbols, types, definitions and
// child tables are added, removed, renamed or renumbered. Tables form a tree through par, and a
// lookup that misses in one table can go on to the enclosing ones. A table deletes whatever its
// lists still hold when it is destroyed. IDs come from a separate numbering pass, which remembers
// how far down each list it got. Types enter through install_type, which merges equal
// non-structure types, and make_type_visible can later move one outwards. Names are interned, so
// equal names can be compared by pointer.
static char *intern(const char *s)
{
    // A null name stays null and means unnamed; the name index leaves such symbols out.
    return s ? lexicon->enter(s)->sp : nullptr;
}


/* base%u, with base of any length. */
static char *numbered_name(const char *base, const char *separator,
                           unsigned n)
{
    // The text is built in a temporary string and then interned, so the result outlives this call
    // and the caller must not free it. Base "x", separator "_" and 2 give "x_2"; a null base
    // counts as empty.
    std::string s(base ? base : "");
    s += separator;
    s += std::to_string(n);
    return intern(s.c_str());
}

// The letter tells the range an ID falls in and the number is its offset in that range, so 5
// prints as g5, 0x40000005 as f5 and 0x60000005 as p5. The boundary values themselves still belong
// to the lower range: 0x40000000 prints with g.
void print_id_number(FILE *f, unsigned id)
{
    if (id <= 0x40000000u) {
        fputc('g', f);
        print_decimal_unsigned(f, id);
    } else if (id <= 0x60000000u) {
        fputc('f', f);
        print_decimal_unsigned(f, id - 0x40000000u);
    } else {
        fputc('p', f);
        print_decimal_unsigned(f, id - 0x60000000u);
    }
}

/* ------------------------------------------------------- life of a table */

base_symtab::base_symtab(const char *n, symtab_kinds k)
    : syms(new sym_node_list), defs(new var_def_list),
      typs(new type_node_list), par(nullptr), childs(new base_symtab_list),
      nm(intern(n)), sym_name_index(new tree_string_index(32, 126, 4)),
      def_index(new ts_ptr_index), sym_id_index(new ts_ptr_index),
      type_id_index(new ts_ptr_index), syms_numbered(nullptr),
      typs_numbered(nullptr), destroying(FALSE), knd(k), next_sym_id(0),
      next_type_id(0), var_counter(0)
{
}

static void take_name(string_index *index, sym_node *the_sym, char *n, boolean keep_entry);

base_symtab::~base_symtab()
{
    // remove_def reads this flag: a variable that is about to be deleted with its own table is not
    // turned back into an extern one.
    destroying = TRUE;

    /* A body still in memory owns the procedure's table (a child of this
     * one) and its blocks' tables: delete the bodies first so that each
     * table is deleted once, by its owner. */
    sym_node_list_iter pit(syms);
    while (!pit.is_empty()) {
        sym_node *s = pit.step();
        if (s->is_proc() && ((proc_sym *)s)->is_in_memory())
            ((proc_sym *)s)->flush_proc();
    }
    /* Likewise a child table that belongs to a body in memory goes with
     * that body; one whose block has another owner is taken from the
     * block, which then no longer refers to it. */
    base_symtab_list_iter cit(childs);
    while (!cit.is_empty()) {
        base_symtab *c = cit.step();
        if (!c->is_block())
            continue;
        tree_block *b = ((block_symtab *)c)->block();
        if (b == nullptr)
            continue;
        // A body that is still its procedure's current block is flushed through the procedure. For
        // any other block only the link to the table is cut, and the table itself is deleted with
        // the remaining children below.
        if (b->is_proc()) {
            proc_sym *owner = ((tree_proc *)b)->proc();
            if (owner != nullptr && owner->block() == (tree_proc *)b) {
                owner->flush_proc();
                continue;
            }
        }
        b->set_symtab(nullptr);
    }

    // Each child is out of the list and has no parent before its destructor runs, so nothing done
    // there can climb into this half-destroyed table.
    while (!childs->is_empty()) {
        base_symtab *child = childs->pop();
        child->par = nullptr;
        delete child;
    }
    // Definitions go before symbols because remove_def finds its index entry through the variable
    // and updates the variable's flags, so the variable must still exist.
    while (!defs->is_empty()) {
        var_def *d = defs->head()->contents;
        remove_def(d);
        delete d;
    }
    /* The indexes are deleted whole below, as the types' is: a symbol
     * leaves only the list and its name's list of symbols, which goes with
     * the name's last one. */
    while (!syms->is_empty()) {
        sym_node *s = syms->pop();
        // The entry kept in the index points to a deleted list once the name's last symbol is
        // gone. No later pass of this loop looks that name up again, since the list lives until
        // its last symbol is taken.
        take_name(sym_name_index, s, s->nm, TRUE);
        s->table = nullptr;
        s->id = 0;
        delete s;
    }
    while (!typs->is_empty()) {
        // Types are detached by hand instead of through remove_type, which would search the list
        // and update an index that is deleted a few lines further on.
        type_node *t = typs->pop();
        t->set_parent(nullptr);
        t->set_type_id(0);
        delete t;
    }
    delete sym_name_index;
    delete def_index;
    delete sym_id_index;
    delete type_id_index;
    delete syms;
    delete defs;
    delete typs;
    delete childs;
}

global_symtab::global_symtab(const char *n) : global_symtab(n, SYMTAB_GLOBAL)
{
}

global_symtab::global_symtab(const char *n, symtab_kinds k) : base_symtab(n, k)
{
    // Replaces the zero set by the base constructor. number_contents refuses a counter of zero, so
    // a table that numbers its own contents needs a real starting value.
    next_sym_id = GLOBAL_ID_FIRST;
    next_type_id = GLOBAL_ID_FIRST;
}

global_symtab::~global_symtab() {}

base_symtab *global_symtab::new_peer(const char *n)
{
    // The peer is an empty table of the same class, without a parent; the caller has to place it
    // in the tree.
    return new global_symtab(n);
}

file_symtab::file_symtab(const char *n, file_set_entry *fse)
    : global_symtab(n, SYMTAB_FILE), fset(fse)
{
    // The global constructor has already run and set the global range; these assignments move the
    // counters to the range for file tables, so the two do not hand out the same IDs.
    next_sym_id = FILE_ID_FIRST;
    next_type_id = FILE_ID_FIRST;
}

file_symtab::~file_symtab() {}

base_symtab *file_symtab::new_peer(const char *n)
{
    // The new table refers to the same file set entry as this one.
    return new file_symtab(n, fset);
}

block_symtab::block_symtab(const char *n) : block_symtab(n, SYMTAB_BLOCK) {}

block_symtab::block_symtab(const char *n, symtab_kinds k)
    : base_symtab(n, k), blk(nullptr), label_counter(1)
{
}

block_symtab::~block_symtab() {}

base_symtab *block_symtab::new_peer(const char *n)
{
    return new block_symtab(n);
}

proc_symtab::proc_symtab(const char *n)
    : block_symtab(n, SYMTAB_PROC), prms(new sym_node_list), next_inum(1)
{
    // Every procedure table starts at the same first ID, so local IDs repeat from one procedure to
    // the next and mean something only when looked up from inside the right procedure.
    next_sym_id = PROC_ID_FIRST;
    next_type_id = PROC_ID_FIRST;
}

proc_symtab::~proc_symtab() { delete prms; }

base_symtab *proc_symtab::new_peer(const char *n)
{
    return new proc_symtab(n);
}

/* ---------------------------------------------------------------- queries */

void base_symtab::set_name(const char *n) { nm = intern(n); }

/* Grows beyond its first 1024 characters when a chain needs it, so deep or
 * long names never overrun it; still one shared buffer. */
char *base_symtab::chain_name()
{
    // The result lies in a static buffer that the next call, on whichever table, overwrites or
    // even frees. A caller that needs the name for longer must copy it.
    static char *buffer = nullptr;
    static size_t capacity = 0;
    if (buffer == nullptr) {
        capacity = 1024;
        buffer = new char[capacity];
    }

    // Names are collected from the innermost table outwards, and the table that is_global()
    // accepts is left out. Each adds its length plus one for the slash, and needed starts at one
    // for the final null.
    std::vector<const char *> names;
    size_t needed = 1;
    for (base_symtab *t = this; t && !t->is_global(); t = t->par) {
        const char *n = t->nm ? t->nm : "";
        names.push_back(n);
        needed += strlen(n) + 1;
    }
    // The old text is not copied over, since it is about to be rewritten in full.
    if (needed > capacity) {
        delete[] buffer;
        capacity = needed;
        buffer = new char[capacity];
    }
    // Walks the collected names backwards so that the outermost comes first: collected "b1", "f"
    // gives "f/b1", with no slash after the last name. Called on the global table, the result is
    // an empty string.
    char *p = buffer;
    for (size_t k = names.size(); k-- > 0;) {
        size_t len = strlen(names[k]);
        memcpy(p, names[k], len);
        p += len;
        if (k > 0)
            *p++ = '/';
    }
    *p = '\0';
    return buffer;
}

boolean base_symtab::is_visible(sym_node *s)
{
    // A symbol is visible when its table is this one or one that encloses it. The table must count
    // as its own ancestor here, because install_type relies on a type just added to it being
    // visible. Null and symbols without a table are not visible.
    return s != nullptr && s->parent() != nullptr && is_ancestor(s->parent());
}

boolean base_symtab::is_visible(type_node *t)
{
    return t != nullptr && t->parent() != nullptr && is_ancestor(t->parent());
}

/* ---------------------------------------------------------------- lookups */

sym_node *base_symtab::lookup_sym(const char *name, sym_kinds k, boolean up)
{
    vorl_assert(name != NULL);
    // Without up the loop ends after this table. With up the nearest table wins, so an inner
    // symbol hides an outer one, but only one of the same kind: a label does not hide a variable
    // of the same name.
    for (base_symtab *t = this; t; t = up ? t->par : nullptr) {
        sym_node_list *same = (sym_node_list *)t->sym_name_index->lookup(name);
        if (same) {
            // Symbols of all kinds share one list per name, so the kind must be tested here; among
            // several of the same kind the first in the list is returned.
            sym_node_list_iter it(same);
            while (!it.is_empty()) {
                sym_node *s = it.step();
                if (s->kind() == k)
                    return s;
            }
        }
    }
    return nullptr;
}

var_sym *base_symtab::lookup_var(const char *n, boolean up)
{
    // The cast relies on lookup_sym returning only symbols of the kind asked for; the procedure
    // and label lookups below do the same.
    return (var_sym *)lookup_sym(n, SYM_VAR, up);
}

proc_sym *global_symtab::lookup_proc(const char *n, boolean up)
{
    return (proc_sym *)lookup_sym(n, SYM_PROC, up);
}

label_sym *block_symtab::lookup_label(const char *n, boolean up)
{
    return (label_sym *)lookup_sym(n, SYM_LABEL, up);
}

sym_node *base_symtab::lookup_sym_id(unsigned i)
{
    // IDs are searched for in the enclosing tables too, since a reference inside a procedure may
    // name a local, file or global symbol. Numbering uses the same walk to detect an ID that is
    // already taken.
    for (base_symtab *t = this; t; t = t->par) {
        sym_node *s = (sym_node *)t->sym_id_index->lookup(record_id_key(i));
        if (s)
            return s;
    }
    return nullptr;
}

type_node *base_symtab::lookup_type_id(unsigned i)
{
    for (base_symtab *t = this; t; t = t->par) {
        type_node *ty = (type_node *)t->type_id_index->lookup(record_id_key(i));
        if (ty)
            return ty;
    }
    return nullptr;
}

type_node *base_symtab::lookup_type(type_node *t, boolean up)
{
    for (base_symtab *s = this; s; s = up ? s->par : nullptr) {
        // Types are compared by is_same, not by name or address, and there is no index for that,
        // so this walks each table's whole type list. The first match in the nearest table is
        // returned.
        type_node_list_iter it(s->typs);
        while (!it.is_empty()) {
            type_node *candidate = it.step();
            if (candidate->is_same(t))
                return candidate;
        }
    }
    return nullptr;
}

var_def *base_symtab::lookup_var_def(var_sym *v)
{
    // Looks only in this table. A definition may sit in another table than its variable, so a null
    // result does not mean that the variable is undefined; has_var_def tells that.
    return (var_def *)def_index->lookup(v);
}

base_symtab *base_symtab::lookup_child(const char *n)
{
    base_symtab_list_iter it(childs);
    while (!it.is_empty()) {
        base_symtab *c = it.step();
        // Compares text and not pointers, because n may come from a caller and need not be
        // interned. Unnamed children and a null n do not match.
        if (c->nm && n && strcmp(c->nm, n) == 0)
            return c;
    }
    return nullptr;
}

/* ----------------------------------------------------------- membership */

/* Puts s at the end of its name's list in the name index. */
static void enter_name(string_index *index, sym_node *s, char *n)
{
    if (n == nullptr)
        return;
    // A list is made with a name's first symbol and dropped with its last, so while the table is
    // in use a name found in the index has at least one symbol.
    sym_node_list *same = (sym_node_list *)index->lookup(n);
    if (same == nullptr) {
        same = new sym_node_list;
        index->enter(n, same);
    }
    same->append(s);
}

/* Takes the_sym out of its name's list of symbols, freeing the list with
 * its last symbol; the index entry goes with it, but for a table whose
 * index is about to be deleted whole (keep_entry). */
static void take_name(string_index *index, sym_node *the_sym, char *n, boolean keep_entry)
{
    if (n == nullptr)
        return;
    si_entry *entry = index->lookup_entry(n);
    // Both asserts state the same rule: a named symbol of the table must be listed under the name
    // passed in. Changing a symbol's name without moving its entry would stop the program here on
    // the next removal.
    vorl_assert(entry != NULL);
    sym_node_list *same = (sym_node_list *)entry->data_value();
    sym_node_list_e *follow = same->head();
    while (follow && follow->contents != the_sym)
        follow = follow->next();
    vorl_assert(follow != NULL);
    same->remove(follow);
    delete follow;
    if (same->is_empty()) {
        if (!keep_entry)
            index->remove_entry(entry);
        delete same;
    }
}

void base_symtab::add_sym(sym_node *s)
{
    // A symbol belongs to one table at a time; to move it, call remove_sym on the old table first.
    vorl_assert_message(s->table == nullptr,
                        ("base_symtab::add_sym - symbol `%s' is already in a "
                         "table",
                         s->nm ? s->nm : ""));
    syms->append(s);
    s->table = this;
    enter_name(sym_name_index, s, s->nm);
    // A symbol may arrive with an ID already set, and it must then be new to this table. One that
    // arrives with zero stays out of the ID index until the next numbering pass.
    if (s->id != 0) {
        si_entry *e = sym_id_index->enter(record_id_key(s->id), s);
        vorl_assert_message(e != nullptr,
                            ("base_symtab::add_sym - symbol ID %u already in "
                             "use",
                             s->id));
    }
}

void global_symtab::add_sym(sym_node *s)
{
    // A variable without a definition is taken to be defined elsewhere, until add_def clears the
    // flag. Variables that are part of a parent variable are left as they are.
    if (s->is_var()) {
        var_sym *v = (var_sym *)s;
        if (!v->has_var_def() && v->parent_var() == nullptr)
            v->set_extern(TRUE);
    }
    base_symtab::add_sym(s);
}

void block_symtab::add_sym(sym_node *s)
{
    // A variable in a block belongs to that block and is not extern, whether or not it has a
    // definition.
    if (s->is_var() && ((var_sym *)s)->parent_var() == nullptr)
        s->set_extern(FALSE);
    base_symtab::add_sym(s);
}

void base_symtab::remove_sym(sym_node *s)
{
    sym_node_list_e *e = syms->lookup(s);
    vorl_assert_message(e != nullptr,
                        ("base_symtab::remove_sym - symbol not in list"));
    // syms_numbered points to the last list element the numbering pass has covered. It must step
    // back before that element is freed; if the element was the first, the marker becomes null and
    // numbering starts again from the head.
    if (e == syms_numbered) syms_numbered = e->prev();
    syms->remove(e);
    delete e;
    take_name(sym_name_index, s, s->nm, FALSE);
    if (s->id != 0) {
        si_entry *ie = sym_id_index->lookup_entry(record_id_key(s->id));
        // set_sym_id can change the ID without touching the index, so the entry is removed only if
        // it really leads to s and not to another symbol.
        if (ie && ie->data_value() == s)
            sym_id_index->remove_entry(ie);
    }
    s->table = nullptr;
    // An ID counts only within its table, so a removed symbol gets a new one where it is added
    // next. The symbol itself is not deleted and now belongs to the caller.
    s->id = 0;
}

void base_symtab::add_type(type_node *t)
{
    // Appending puts the type after the typs_numbered marker, so the next numbering pass will
    // reach it.
    typs->append(t);
    t->set_parent(this);
    if (t->type_id() != 0) {
        si_entry *e = type_id_index->enter(record_id_key(t->type_id()), t);
        vorl_assert_message(e != nullptr,
                            ("base_symtab::add_type - type ID %u already in "
                             "use",
                             t->type_id()));
    }
}

void base_symtab::remove_type(type_node *t)
{
    type_node_list_e *e = typs->lookup(t);
    vorl_assert_message(e != nullptr,
                        ("base_symtab::remove_type - type not in list"));
    // The marker steps back for the same reason as in remove_sym: the list element it points to is
    // about to be deleted.
    if (e == typs_numbered) typs_numbered = e->prev();
    typs->remove(e);
    delete e;
    if (t->type_id() != 0) {
        si_entry *ie = type_id_index->lookup_entry(record_id_key(t->type_id()));
        if (ie && ie->data_value() == t)
            type_id_index->remove_entry(ie);
    }
    t->set_parent(nullptr);
    // With the ID cleared, a type moved to another table by make_type_visible is numbered afresh
    // there.
    t->set_type_id(0);
}

void base_symtab::add_def(var_def *d)
{
    // A variable has at most one definition across all tables, which is why the flag on the
    // variable is tested and not just this table's index. The variable need not belong to this
    // table.
    var_sym *v = d->variable();
    vorl_assert_message(!v->has_var_def(),
                        ("base_symtab::add_def - variable '%s' already defined",
                         v->name() ? v->name() : ""));
    defs->append(d);
    def_index->enter(v, d);
    v->set_has_def(TRUE);
    v->set_extern(FALSE);
    d->table = this;
}

void base_symtab::remove_def(var_def *d)
{
    var_def_list_e *e = defs->lookup(d);
    vorl_assert_message(e != nullptr,
                        ("base_symtab::remove_def - var_def not in list"));
    defs->remove(e);
    delete e;
    var_sym *v = d->variable();
    si_entry *old_entry = def_index->lookup_entry(v);
    vorl_assert(old_entry != NULL);
    def_index->remove_entry(old_entry);
    d->table = nullptr;
    v->set_has_def(FALSE);
    // The variable dies with this table, so its extern flag no longer matters. A variable of
    // another table lives on and is handled below.
    if (destroying && v->parent() == this)
        return;
    // Without its definition a static or global variable counts as defined elsewhere again. The
    // definition d is not deleted here; the caller now owns it.
    if (!v->is_auto())
        v->set_extern(TRUE);
}

void base_symtab::add_child(base_symtab *t)
{
    // From here on the destructor of this table deletes t, unless remove_child hands it back
    // first.
    childs->append(t);
    t->par = this;
}

void base_symtab::remove_child(base_symtab *t)
{
    base_symtab_list_e *e = childs->lookup(t);
    vorl_assert_message(e != nullptr,
                        ("base_symtab::remove_child - child not in list"));
    childs->remove(e);
    delete e;
    t->par = nullptr;
}

/* -------------------------------------------------------- notifications */

void base_symtab::register_name_change(sym_node *s, char *new_name)
{
    // Must be called while s still has its old name, which is the key to its present list. The
    // caller stores the new name. The symbol goes to the end of the new list, so that list can
    // differ in order from the table's own.
    take_name(sym_name_index, s, s->nm, FALSE);
    enter_name(sym_name_index, s, new_name);
}

void base_symtab::register_sym_id_change(sym_node *s, unsigned new_id)
{
    // Only the index changes here; s->id must still hold the old value, and the caller stores the
    // new one.
    if (s->id == new_id)
        return;
    if (s->id != 0) {
        si_entry *old_si_entry = sym_id_index->lookup_entry(record_id_key(s->id));
        vorl_assert(old_si_entry != NULL);
        sym_id_index->remove_entry(old_si_entry);
    }
    if (new_id != 0)
        sym_id_index->enter(record_id_key(new_id), s);
    else
        syms_numbered = nullptr;
}

void base_symtab::register_type_id_change(type_node *t, unsigned new_id)
{
    // Works like register_sym_id_change, with the type index and its own marker: call it before
    // the type's ID is changed.
    if (t->type_id() == new_id)
        return;
    if (t->type_id() != 0) {
        si_entry *old_si_entry =
            type_id_index->lookup_entry(record_id_key(t->type_id()));
        vorl_assert(old_si_entry != NULL);
        type_id_index->remove_entry(old_si_entry);
    }
    if (new_id != 0)
        type_id_index->enter(record_id_key(new_id), t);
    else
        typs_numbered = nullptr;
}

void base_symtab::register_def_sym_change(var_def *d, var_sym *new_var)
{
    // The entry is keyed by the variable's address, so this must run while d still refers to the
    // old variable. The defined and extern flags of both variables are left to the caller.
    si_entry *old_entry = def_index->lookup_entry(d->variable());
    vorl_assert(old_entry != NULL);
    def_index->remove_entry(old_entry);
    def_index->enter(new_var, d);
}

void base_symtab::set_sym_extern(sym_node *s, int b) { s->set_extern(b); }

void base_symtab::set_sym_id(sym_node *s, unsigned i)
{
    // A symbol before the marker would be passed over by the next numbering pass, so clearing an
    // ID sends that pass back to the head of the list. The ID index is not touched here.
    if (i == 0) syms_numbered = nullptr;
    s->id = i;
}

/* -------------------------------------------------------------- creation */

var_sym *base_symtab::new_var(type_node *t, const char *n)
{
    var_sym *v = new var_sym(t, n);
    add_sym(v);
    return v;
}

var_sym *base_symtab::new_unique_var(type_node *t, const char *base)
{
    char *n;
    // The counter belongs to the table and is shared by all bases, so asking for "a" and then "b"
    // in a new table gives a0 and b1. Only variables of this table are checked, so the new name
    // may hide one further out.
    do {
        n = numbered_name(base ? base : "vorl_tmp", "", var_counter++);
    } while (lookup_var(n, FALSE) != nullptr);
    return new_var(t, n);
}

var_def *base_symtab::define_var(var_sym *v, int align)
{
    var_def *d = new var_def(v, align);
    // The definition now belongs to this table; the returned pointer is for use only.
    add_def(d);
    return d;
}

block_symtab *base_symtab::new_unique_child(const char *base)
{
    char *n;
    unsigned counter = 0;
    // The count starts from zero on each call, so the lowest free number is taken and the name of
    // a removed child can be used again.
    do {
        n = numbered_name(base ? base : "block", "", counter++);
    } while (lookup_child(n) != nullptr);
    block_symtab *child = new block_symtab(n);
    add_child(child);
    return child;
}

proc_sym *global_symtab::new_proc(func_type *t, src_lang_type lang,
                                  const char *n)
{
    proc_sym *p = new proc_sym(t, lang, n);
    add_sym(p);
    return p;
}

label_sym *block_symtab::new_label(const char *n)
{
    label_sym *l = new label_sym(n);
    add_sym(l);
    return l;
}

label_sym *block_symtab::new_unique_label(const char *base)
{
    char *n;
    // Enclosing tables are searched as well, so a new label does not hide an outer one: if the
    // procedure already has L1, a new block inside it starts with L2.
    do {
        n = numbered_name(base ? base : "L", "", label_counter++);
    } while (lookup_label(n, TRUE) != nullptr);
    return new_label(n);
}

/* ------------------------------------------------------------- numbering */

void base_symtab::number_contents(unsigned *next_sym, unsigned *next_type,
                                  const char *message)
{
    // Starts behind the last element covered by an earlier pass, so repeated calls cost only as
    // much as was added since. A null marker means the whole list.
    sym_node_list_e *se = syms_numbered ? syms_numbered->next() : syms->head();
    for (; se != nullptr; se = se->next()) {
        sym_node *s = se->contents;
        // IDs already given are kept. With the counter at 7, symbols with IDs 0, 3, 0 end up as 7,
        // 3, 8.
        if (s->id != 0)
            continue;
        // A counter of zero has either not been set or has wrapped around. The lookup also covers
        // the enclosing tables, so a new ID cannot hide one that is in use there.
        vorl_assert_message(*next_sym != 0 &&
                                lookup_sym_id(*next_sym) == nullptr,
                            ("%s", message));
        s->id = (*next_sym)++;
        sym_id_index->enter(record_id_key(s->id), s);
    }
    // Everything up to the tail now has an ID. Code that later sets one back to zero must reset
    // this marker, as the notification methods do.
    syms_numbered = syms->tail();
    // Types have their own counter and marker, so a type and a symbol may carry the same number.
    type_node_list_e *te = typs_numbered ? typs_numbered->next() : typs->head();
    for (; te != nullptr; te = te->next()) {
        type_node *t = te->contents;
        if (t->type_id() != 0)
            continue;
        vorl_assert_message(*next_type != 0 &&
                                lookup_type_id(*next_type) == nullptr,
                            ("%s", message));
        t->set_type_id((*next_type)++);
        type_id_index->enter(record_id_key(t->type_id()), t);
    }
    typs_numbered = typs->tail();
}

void global_symtab::number_globals()
{
    // The counters are members and keep their values between calls, so types and symbols added
    // later go on from the last ID. A file table uses this method with its own range.
    number_contents(&next_sym_id, &next_type_id,
                    "global_symtab::number_globals - ID already used");
}

void block_symtab::number_locals(unsigned *next_sym_idp,
                                 unsigned *next_type_idp)
{
    number_contents(next_sym_idp, next_type_idp,
                    "block_symtab::number_locals - ID already used");
    // The counters are passed by pointer through the whole tree of blocks, so one sequence runs
    // through it, each table before its children, and no two nested tables of a procedure get the
    // same new ID.
    base_symtab_list_iter it(children());
    while (!it.is_empty()) {
        base_symtab *child = it.step();
        vorl_assert_message(child->is_block(),
                            ("block_symtab::number_locals - child is not a "
                             "block"));
        ((block_symtab *)child)->number_locals(next_sym_idp, next_type_idp);
    }
}

void proc_symtab::number_locals()
{
    // Starts the walk with the procedure's own counters; blocks inside it have none of their own
    // that could be used.
    block_symtab::number_locals(&next_sym_id, &next_type_id);
}

/* ---------------------------------------------------------- unique names */

static boolean is_named_type(type_node *t)
{
    // The two helpers below treat whatever is not an enum as a struct_type, so this test must come
    // before either of them.
    return t->is_struct() || t->is_enum();
}

static char *type_name_of(type_node *t)
{
    return t->is_enum() ? ((enum_type *)t)->name() : ((struct_type *)t)->name();
}

static void set_type_name(type_node *t, char *n)
{
    if (t->is_enum())
        ((enum_type *)t)->set_name(n);
    else
        ((struct_type *)t)->set_name(n);
}

/* "%s%u" with the first n from 1 that no named type of the table has. */
static char *unique_type_name(char *n, std::unordered_set<char *> &taken)
{
    char *type_name = nullptr;
    // Testing pointers is enough because numbered_name returns the same pointer for the same text.
    // The loop ends if k wraps to zero, and the assert then reports that no name was free.
    for (unsigned k = 1; k != 0; k++) {
        char *candidate = numbered_name(n, "", k);
        if (taken.count(candidate) == 0) {
            type_name = candidate;
            break;
        }
    }
    vorl_assert(type_name);
    return type_name;
}

void base_symtab::rename_duplicates()
{
    /* 1. Symbols: file-level names that hide a global of the same kind,
     * then later duplicates within this table, in list order. */
    /* The list positions, made the first time a name is shared: most
     * tables have no namesakes at all. */
    std::unordered_map<sym_node *, size_t> position;
    // Renaming does not move symbols within the table's own list, so positions taken once stay
    // right for the rest of the pass.
    auto place = [&](sym_node *x) {
        if (position.empty()) {
            size_t k = 0;
            sym_node_list_iter it(syms);
            while (!it.is_empty())
                position[it.step()] = k++;
        }
        return position[x];
    };
    sym_node_list_iter sit(syms);
    while (!sit.is_empty()) {
        sym_node *s = sit.step();
        if (s->nm == nullptr)
            continue;
        sym_kinds k = s->kind();
        // Only the parent itself is searched for a clash, but the new name must be free in this
        // table and all enclosing ones. With a global x, two file-level x become x_1 and x_2, each
        // renamed when its own turn comes.
        if (is_file() && par != nullptr &&
            par->lookup_sym(s->nm, k, FALSE) != nullptr) {
            char *base = s->nm;
            unsigned n = 1;
            char *candidate;
            do {
                candidate = numbered_name(base, "_", n++);
            } while (lookup_sym(candidate, k, TRUE) != nullptr);
            s->set_name(candidate);
        }
        // Uses the name s has now, which may have just been changed above.
        sym_node_list *same = (sym_node_list *)sym_name_index->lookup(s->nm);
        if (same == nullptr)
            continue;
        /* The symbol alone under its name: nothing to rename. */
        if (same->head() == same->tail() && same->head()->contents == s)
            continue;
        // The namesakes are copied out first because renaming one takes it off the list being
        // walked.
        std::vector<sym_node *> later;
        sym_node_list_iter lit(same);
        while (!lit.is_empty()) {
            sym_node *o = lit.step();
            if (o != s && o->kind() == k && place(o) > place(s))
                later.push_back(o);
        }
        // The name's list is in the order in which symbols took that name, which can differ from
        // table order after a rename. Sorting by position makes the numbers follow the table.
        std::sort(later.begin(), later.end(),
                  [&position](sym_node *a, sym_node *b) {
                      return position[a] < position[b];
                  });
        char *base = s->nm;
        unsigned n = 1;
        // The number runs on across the group: three variables x become x, x_1, x_2. If another
        // variable x_1 already exists, it is skipped and the new names are x_2 and x_3.
        for (sym_node *o : later) {
            char *candidate;
            do {
                candidate = numbered_name(base, "_", n++);
            } while (lookup_sym(candidate, k, FALSE) != nullptr);
            o->set_name(candidate);
        }
    }

    /* 2. Named types: later namesakes get "%s%u". */
    std::unordered_set<char *> taken;
    std::unordered_map<char *, std::vector<type_node *>> by_name;
    {
        type_node_list_iter it(typs);
        while (!it.is_empty()) {
            type_node *t = it.step();
            if (!is_named_type(t) || type_name_of(t) == nullptr)
                continue;
            // All names are gathered before the first rename, so a new name cannot clash with a
            // type further down the list. Structures and enums share one set of names here.
            taken.insert(type_name_of(t));
            by_name[type_name_of(t)].push_back(t);
        }
    }
    type_node_list_iter tit(typs);
    while (!tit.is_empty()) {
        type_node *t = tit.step();
        if (!is_named_type(t) || type_name_of(t) == nullptr)
            continue;
        auto found = by_name.find(type_name_of(t));
        // Only the first type of a group starts the renaming, and it keeps its name: three types s
        // become s, s1, s2.
        if (found == by_name.end() || found->second.front() != t)
            continue;
        std::vector<type_node *> group;
        // The emptied group is not visited again: its later members now have names outside
        // by_name, since a fresh name is by construction none of the keys.
        group.swap(found->second);
        char *n = type_name_of(t);
        for (size_t k = 1; k < group.size(); k++) {
            char *fresh = unique_type_name(n, taken);
            taken.insert(fresh);
            set_type_name(group[k], fresh);
        }
    }

    /* 3. Child tables: later namesakes get "%s%u". */
    base_symtab_list_iter cit(childs);
    while (!cit.is_empty()) {
        base_symtab *c = cit.step();
        if (c->nm == nullptr)
            continue;
        // Looking only at later siblings lets the first keep its name. Names are interned, so the
        // pointer test below finds equal text: two children b become b and b1.
        base_symtab_list_e *e = cit.cur_elem()->next();
        unsigned n = 1;
        for (; e; e = e->next()) {
            base_symtab *o = e->contents;
            if (o->nm != c->nm)
                continue;
            char *candidate;
            do {
                candidate = numbered_name(c->nm, "", n++);
            } while (lookup_child(candidate) != nullptr);
            o->nm = candidate;
        }
    }
}

/* ------------------------------------------------------ installing types */

type_node *base_symtab::install_type(type_node *t)
{
    if (t == nullptr)
        return nullptr;
    // A type that already has a table is returned unchanged, which also ends the recursion at
    // components that are shared. It must live in this table or an enclosing one.
    if (t->parent() != nullptr) {
        vorl_assert_message(is_ancestor(t->parent()),
                            ("base_symtab::install_type - type is already "
                             "installed but not reachable"));
        return t;
    }

    // Structures return before the lookup at the end, so two with equal fields remain distinct
    // types.
    if (t->is_struct()) {
        /* Added first, so that field types may point back to it. */
        add_type(t);
        struct_type *st = (struct_type *)t;
        for (unsigned n = 0; n < st->num_fields(); n++) {
            type_node *ft = install_type(st->field_type(n));
            st->set_field_type(n, ft);
            vorl_assert_message(is_visible(ft),
                                ("base_symtab::install_type - field type not "
                                 "visible"));
        }
        return t;
    }

    // Components are installed before the type itself, and each is replaced by what install_type
    // returns. The node passed in may have been deleted in favour of an equal one, so keeping the
    // old pointer would leave it dangling.
    switch (t->op()) {
    case TYPE_PTR: {
        ptr_type *pt = (ptr_type *)t;
        pt->set_ref_type(install_type(pt->ref_type()));
        vorl_assert_message(is_visible(pt->ref_type()),
                            ("base_symtab::install_type - ref type not "
                             "visible"));
        break;
    }
    case TYPE_ARRAY: {
        array_type *at = (array_type *)t;
        at->set_elem_type(install_type(at->elem_type()));
        vorl_assert_message(is_visible(at->elem_type()),
                            ("base_symtab::install_type - elem type not "
                             "visible"));
        array_bound lb = at->lower_bound();
        // A bound variable without a table is added to this one; one that already has a table must
        // be visible from here.
        if (lb.is_variable()) {
            var_sym *v = lb.variable();
            if (v->parent() == nullptr)
                v->add_to_table(this);
            vorl_assert_message(is_visible(v),
                                ("base_symtab::install_type - lower bound not "
                                 "visible"));
        }
        array_bound ub = at->upper_bound();
        if (ub.is_variable()) {
            var_sym *v = ub.variable();
            if (v->parent() == nullptr)
                v->add_to_table(this);
            vorl_assert_message(is_visible(v),
                                ("base_symtab::install_type - upper bound not "
                                 "visible"));
        }
        break;
    }
    case TYPE_FUNC: {
        func_type *ft = (func_type *)t;
        ft->set_return_type(install_type(ft->return_type()));
        vorl_assert_message(is_visible(ft->return_type()),
                            ("base_symtab::install_type - return type not "
                             "visible"));
        // Each argument is replaced in place, so equal argument types end up as one node.
        for (unsigned n = 0; n < ft->num_args(); n++) {
            ft->set_arg_type(n, install_type(ft->arg_type(n)));
            vorl_assert_message(is_visible(ft->arg_type(n)),
                                ("base_symtab::install_type - arg type not "
                                 "visible"));
        }
        break;
    }
    case TYPE_CONST:
    case TYPE_VOLATILE:
    case TYPE_CALL_BY_REF:
    case TYPE_NULL: {
        modifier_type *mt = (modifier_type *)t;
        mt->set_base(install_type(mt->base()));
        vorl_assert_message(is_visible(mt->base()),
                            ("base_symtab::install_type - base type not "
                             "visible"));
        break;
    }
    default:
        break;
    }

    // The whole chain of tables is searched, so a type equal to an outer one is not repeated here.
    // Installing a second pointer to the same type deletes the new node and returns the first;
    // callers must go on with the result and drop their own pointer.
    type_node *oldt = lookup_type(t, TRUE);
    if (oldt != nullptr) {
        vorl_assert(t != oldt);
        delete t;
        return oldt;
    }
    add_type(t);
    return t;
}

/* Every symbol named in t's annotations must be visible from scope, and
 * every type must be able to become visible. */
static boolean annotes_visible(base_symtab *scope, type_node *t,
                               boolean check)
{
    if (!t->are_annotations())
        return TRUE;
    // A failure does not end the loop, so the remaining annotations are still walked and their
    // lists freed.
    boolean ok = TRUE;
    annote_list_iter it(t->annotes());
    while (!it.is_empty()) {
        annote *an = it.step();
        immed_list *iml = an->immeds();
        if (iml == nullptr)
            continue;
        immed_list_iter iit(iml);
        while (!iit.is_empty()) {
            immed value = iit.step();
            if (value.is_symbol() && !scope->is_visible(value.symbol()))
                ok = FALSE;
            else if (value.is_type() &&
                     !scope->make_type_visible(value.type(), check))
                ok = FALSE;
        }
        // For a structured annotation, immeds() hands out a list that has to be freed here; the
        // list of a plain annotation stays with it.
        if (an->is_structured())
            delete iml;
    }
    return ok;
}

// Makes t usable from this table by moving it out to the nearest table that encloses both its
// present home and this one, after its components. With check set nothing moves and only the
// answer is given. Without it, a FALSE result can still leave some components moved, so test with
// check first where that matters.
boolean base_symtab::make_type_visible(type_node *t, boolean check)
{
    if (t == nullptr)
        return FALSE;
    if (t->parent() != nullptr && is_ancestor(t->parent()))
        return TRUE;

    boolean ok = TRUE;
    switch (t->op()) {
    case TYPE_PTR:
        ok = make_type_visible(((ptr_type *)t)->ref_type(), check);
        break;
    case TYPE_ARRAY: {
        array_type *at = (array_type *)t;
        ok = make_type_visible(at->elem_type(), check);
        array_bound lb = at->lower_bound();
        array_bound ub = at->upper_bound();
        // Bound variables are only tested and not moved, so a type whose bound is a variable local
        // to another block cannot be made visible.
        if (lb.is_variable() && !is_visible(lb.variable()))
            ok = FALSE;
        if (ub.is_variable() && !is_visible(ub.variable()))
            ok = FALSE;
        break;
    }
    case TYPE_FUNC: {
        func_type *ft = (func_type *)t;
        ok = make_type_visible(ft->return_type(), check);
        for (unsigned n = 0; n < ft->num_args(); n++)
            if (!make_type_visible(ft->arg_type(n), check))
                ok = FALSE;
        break;
    }
    case TYPE_GROUP:
    case TYPE_STRUCT:
    case TYPE_UNION: {
        /* Seen as part of this table while its fields are checked, so that
         * fields pointing back to it count as visible. */
        struct_type *st = (struct_type *)t;
        // The real parent is put back after the loop, so the check leaves the structure where it
        // was. Fields are only checked at this point, even when check is off, because the
        // structure has not moved yet.
        base_symtab *home = t->parent();
        t->set_parent(this);
        for (unsigned n = 0; n < st->num_fields(); n++)
            if (!make_type_visible(st->field_type(n), TRUE))
                ok = FALSE;
        t->set_parent(home);
        break;
    }
    case TYPE_CONST:
    case TYPE_VOLATILE:
    case TYPE_CALL_BY_REF:
    case TYPE_NULL:
        ok = make_type_visible(((modifier_type *)t)->base(), check);
        break;
    default:
        break;
    }
    if (!annotes_visible(this, t, check))
        ok = FALSE;
    if (!ok)
        return FALSE;
    if (check)
        return TRUE;

    // Climbs from the type's home to the first table that is also an ancestor of this one. For a
    // type in one block that is needed in a sibling block, that is the table around both, so
    // existing uses still see it.
    base_symtab *shared = t->parent();
    while (shared && !is_ancestor(shared))
        shared = shared->par;
    vorl_assert_message(shared != nullptr,
                        ("make_type_visible - cannot find shared scope"));
    // shared has to be found before this call, because remove_type clears the parent. It clears
    // the type ID too, so the type needs another numbering pass in its new table.
    t->parent()->remove_type(t);
    shared->add_type(t);
    // Fields come after the move: one that leads back to t now finds it visible and stops, where
    // it would otherwise recurse without end.
    if (t->is_struct()) {
        struct_type *st = (struct_type *)t;
        for (unsigned n = 0; n < st->num_fields(); n++)
            vorl_assert(make_type_visible(st->field_type(n), FALSE));
    }
    return TRUE;
}

/* ------------------------------------------------------ predefined types */

static type_node *int_type(base_symtab *st, int size, boolean is_signed)
{
    // The new node may be merged with an equal one by install_type, so only the returned pointer
    // is kept.
    return st->install_type(new base_type(TYPE_INT, size, is_signed));
}

static type_node *float_type(base_symtab *st, int size)
{
    return st->install_type(new base_type(TYPE_FLOAT, size, TRUE));
}

void global_symtab::predefine_types()
{
    // These pointers are shared by the whole program and refer to types this table owns, so they
    // must not be used after the table is deleted.
    type_v0 = install_type(new base_type(TYPE_VOID, 0, FALSE));
    type_s8 = int_type(this, 8, TRUE);
    type_s16 = int_type(this, 16, TRUE);
    type_s32 = int_type(this, 32, TRUE);
    type_s64 = int_type(this, 64, TRUE);
    type_u8 = int_type(this, 8, FALSE);
    type_u16 = int_type(this, 16, FALSE);
    type_u32 = int_type(this, 32, FALSE);
    type_u64 = int_type(this, 64, FALSE);
    type_f32 = float_type(this, 32);
    type_f64 = float_type(this, 64);
    type_f128 = float_type(this, 128);
    type_void = type_v0;
    type_ptr = install_type(new ptr_type(type_v0));

    // The C types are built from the target's sizes and mostly meet a type installed above: with a
    // 32-bit int, type_signed becomes the same node as type_s32. Plain char likewise shares its
    // node with the signed or the unsigned one.
    type_char = int_type(this, target.size[C_char], target.char_is_signed);
    type_signed_char = int_type(this, target.size[C_char], TRUE);
    type_unsigned_char = int_type(this, target.size[C_char], FALSE);
    type_signed_short = int_type(this, target.size[C_short], TRUE);
    type_unsigned_short = int_type(this, target.size[C_short], FALSE);
    type_signed = int_type(this, target.size[C_int], TRUE);
    type_unsigned = int_type(this, target.size[C_int], FALSE);
    type_signed_long = int_type(this, target.size[C_long], TRUE);
    type_unsigned_long = int_type(this, target.size[C_long], FALSE);
    type_signed_longlong = int_type(this, target.size[C_longlong], TRUE);
    type_unsigned_longlong = int_type(this, target.size[C_longlong], FALSE);
    // ptr_diff_type names one of the C types and serves as an index into the size table, so the
    // result has that type's width but is signed.
    type_ptr_diff = int_type(this, target.size[target.ptr_diff_type], TRUE);
    type_float = float_type(this, target.size[C_float]);
    type_double = float_type(this, target.size[C_double]);
    type_longdouble = float_type(this, target.size[C_longdouble]);

    // Numbering comes last and follows the order of installation, so changing the order of the
    // lines above changes the IDs of the predefined types.
    number_globals();
}
