/* symbols.cc: procedure, variable and label symbols.
 *
 * The common symbol operations, the variable trees with their shared
 * properties, the definition records of the three kinds, the printed forms
 * and the life cycle of procedure bodies. Relies on the tables (symtab.h)
 * for every index change, on the file set for the body I/O and on types,
 * immediates and annotations for the records.
 */
#include "vorl/symbols.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/callbyref.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/stringtable.h"
#include "vorl/symtab.h"
#include "vorl/symtab_records.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vardef.h"
#include "vorl/vorlstreams.h"

// Null stays null. Other text is copied into the lexicon, so the caller keeps ownership of s, and
// equal names share one pointer.
static char *intern(const char *s)
{
    return s ? lexicon->enter(s)->sp : nullptr;
}

// Stands in for null in "%s" arguments, where a null pointer is undefined behaviour.
static const char *text(const char *s) { return s ? s : ""; }

/* ---------------------------------------------------------------- sym_node */

sym_node::sym_node()
    : nm(nullptr), table(nullptr), id(0), ext(TRUE), flags(0)
{
}

sym_node::~sym_node() {}

// The table is told while nm still holds the old name, so both names are at hand when its index
// changes. A symbol in no table just takes the new name.
void sym_node::set_name(const char *n)
{
    char *new_name = intern(n);
    if (table)
        table->register_name_change(this, new_name);
    nm = new_name;
}

// Tells the table before the field changes, as set_name does. Zero means "no ID": write_check
// refuses to write a reference to such a symbol.
void sym_node::clear_sym_id()
{
    if (table)
        table->register_sym_id_change(this, 0);
    id = 0;
}

// A symbol in no table is neither global nor private.
boolean sym_node::is_global() { return table != nullptr && table->is_global(); }

boolean sym_node::is_private() { return table != nullptr && table->is_file(); }

void sym_node::set_extern(int b) { ext = b ? TRUE : FALSE; }

void sym_node::print_helper(FILE *) {}

boolean sym_node::is_extern() { return ext; }

void sym_node::remove_from_table()
{
    vorl_assert_message(table != nullptr,
                        ("sym_node::remove_from_table - symbol `%s' is in no "
                         "table",
                         text(nm)));
    table->remove_sym(this);
}

void sym_node::add_to_table(base_symtab *new_table)
{
    new_table->add_sym(this);
}

void sym_node::print(FILE *f)
{
    const char *chain = table ? table->chain_name() : nullptr;
    if (chain && chain[0] != '\0') {
        fputs(chain, f);
        fputc('.', f);
    }
    fputs(text(nm), f);
}

void sym_node::print_full(FILE *f, int depth)
{
    vorl_indent(f, depth);
    fputs("s:", f);
    print_id_number(f, id);
    fprintf(f, ": `%s' ", text(nm));
    switch (kind()) {
    case SYM_PROC:
        fputs("proc_sym ", f);
        break;
    case SYM_LABEL:
        fputs("label_sym ", f);
        break;
    case SYM_VAR:
        fputs("var_sym ", f);
        break;
    default:
        vorl_fail_message(("sym_node::print_full - invalid symbol kind"));
    }
    print_helper(f);
    if (is_extern())
        fputs("extern ", f);
    if (is_userdef())
        fputs("userdef ", f);
    print_annotes(f, depth + 1);
    fputc('\n', f);
}

/* SYMBOL REFERENCE: [sym ID (integer)] */
void sym_node::write_check()
{
    vorl_assert(write_scope != NULL);
    // A reference is written as a bare ID and resolved from the reader's scope, so a symbol that
    // cannot be seen from write_scope would be read back as unknown or as another symbol.
    vorl_assert_message(write_scope->is_visible(this),
                        ("attempt to write reference to symbol `%s' used "
                         "outside its scope",
                         text(nm)));
    vorl_assert_message(id != 0, ("attempt to write reference to symbol `%s' "
                                  "with no sym_id",
                                  text(nm)));
}

void sym_node::write(out_stream *os)
{
    /* write_check's own test, inline; its calls report the failure: most
     * instructions name a variable. */
    if (write_scope == nullptr || table == nullptr || !write_scope->is_ancestor(table) || id == 0)
        write_check();
    os->write_int((int)id);
}

// Counterpart of write: the ID is looked up from `scope`. A null scope resolves nothing and so
// ends in the same bad_record as an unknown ID.
sym_node *sym_node::read(in_stream *is, base_symtab *scope)
{
    unsigned i = (unsigned)is->read_int();
    sym_node *s = scope ? scope->lookup_sym_id(i) : nullptr;
    if (s == nullptr) {
        record_file_scope in_file(is->name());
        bad_record("sym_node::read - unknown sym_node id: %u", i);
    }
    return s;
}

/* SYMBOL RECORD (common part): [ID (u)][name (s)][flags (i)] */
void sym_node::cvt_to_annote_base(annote *an)
{
    // These three values lead every symbol record. The subclasses append theirs afterwards, and
    // cvt_from_annote_base pops in the same order, so a change here needs the same change there.
    immed_list *iml = an->immeds();
    iml->append(immed(id));
    iml->append(immed(nm));
    iml->append(immed(flags));
}

void sym_node::write_record_base(out_stream *os, char *kind, unsigned count)
{
    os->write_cached(kind);
    os->write_int((int)count);
    immed(id).write(os);
    immed(nm).write(os);
    immed(flags).write(os);
}

void sym_node::write_record(out_stream *os)
{
    switch (kind()) {
    case SYM_PROC: static_cast<proc_sym *>(this)->write_record(os); return;
    case SYM_LABEL: static_cast<label_sym *>(this)->write_record(os); return;
    case SYM_VAR: static_cast<var_sym *>(this)->write_record(os); return;
    }
    vorl_fail_message(("sym_node::write_record - unknown symbol kind"));
}

void sym_node::cvt_from_annote_base(annote *an, base_symtab *)
{
    immed_list *iml = an->immeds();
    unsigned rec_id = pop_record_unsigned(iml, "ID", an->name());
    // scan_from_annote took the symbol's ID from this same field, so a difference means that the
    // record and the symbol do not belong together.
    if (rec_id != id)
        bad_record("symbol record with ID %u converted for symbol ID %u",
                   rec_id, id);
    char *rec_name = pop_record_string(iml, "name", an->name());
    set_name(rec_name);
    flags = pop_record_int(iml, "flags", an->name());
}

void sym_node::cvt_from_annote(annote *an, base_symtab *symtab)
{
    cvt_from_annote_base(an, symtab);
}

// First of two steps in reading a symbol: it makes an empty symbol of the right kind and gives it
// the record's ID. cvt_from_annote fills in the rest later, when the symbols and types that the
// record names by ID can be looked up. The result is not entered in symtab here.
sym_node *sym_node::scan_from_annote(annote *an, base_symtab *symtab)
{
    char *kind_name = an->name();
    sym_node *result;
    // Kinds are compared by pointer, so the annotation's name must be the very string held in
    // k_procsym, k_labelsym or k_varsym; equal text at another address does not match.
    if (kind_name == k_procsym) {
        vorl_assert_message(symtab->is_global(),
                            ("Attempt to declare nested procedure"));
        result = new proc_sym(nullptr, src_unknown, nullptr);
    } else if (kind_name == k_labelsym) {
        vorl_assert_message(!symtab->is_global(),
                            ("Attempt to declare label outside a procedure"));
        result = new label_sym(nullptr);
    } else if (kind_name == k_varsym) {
        result = new var_sym(nullptr, nullptr);
    } else {
        // This call must not return, because `result` is unset on this path.
        bad_record("scan_sym_from_annote: unknown symbol kind \"%s\"",
                   text(kind_name));
    }
    immed_list *iml = an->immeds();
    if (iml == nullptr || iml->is_empty()) {
        delete result;
        bad_record("symbol record \"%s\" has no ID", kind_name);
    }
    // The ID is only looked at, not popped: cvt_from_annote_base expects it to be still at the
    // head of the list.
    immed first = iml->head()->contents;
    if (!first.is_unsigned_int()) {
        delete result;
        bad_record("scan_sym_from_annote: sym id too large for machine "
                   "unsigned");
    }
    result->set_sym_id(first.unsigned_int());
    return result;
}

/* ---------------------------------------------------------------- proc_sym */

proc_sym::proc_sym(func_type *t, src_lang_type lang, const char *n)
    : fse(nullptr), file_pos(-1), written(FALSE), typ(t), srclang(lang),
      pr(nullptr)
{
    set_name(n);
}

// The symbol owns its body, so a body still in memory goes with it.
proc_sym::~proc_sym() { delete pr; }

void proc_sym::print_helper(FILE *f)
{
    fputs("of ", f);
    if (typ)
        typ->print(f);
    fputs("; ", f);
    switch (srclang) {
    case src_c:
        fputs("C ", f);
        break;
    case src_fortran:
        fputs("Fortran ", f);
        break;
    case src_verilog:
        fputs("Verilog ", f);
        break;
    default:
        fputs("Unknown ", f);
        break;
    }
}

/* "!procsym!": [ID (u)][name (s)][flags (i)][type ID (u)][srclang (i)] */
annote *proc_sym::cvt_to_annote()
{
    vorl_assert_message(typ != nullptr,
                        ("proc_sym::cvt_to_annote - procedure `%s' has no type",
                         text(name())));
    // With no write_scope set the type reference goes unchecked, whereas a symbol reference cannot
    // be written at all without one.
    if (write_scope)
        typ->write_check();
    annote *an = new annote(k_procsym);
    cvt_to_annote_base(an);
    an->immeds()->append(immed(typ->type_id()));
    an->immeds()->append(immed((int)srclang));
    return an;
}

void proc_sym::write_record(out_stream *os)
{
    vorl_assert_message(typ != nullptr,
                        ("proc_sym::cvt_to_annote - procedure `%s' has no type",
                         text(name())));
    if (write_scope)
        typ->write_check();
    write_record_base(os, k_procsym, 5);
    immed(typ->type_id()).write(os);
    immed((int)srclang).write(os);
}

void proc_sym::cvt_from_annote(annote *an, base_symtab *symtab)
{
    cvt_from_annote_base(an, symtab);
    immed_list *iml = an->immeds();
    // The record says nothing about a body, so the symbol starts in the "not present" state. Where
    // a body lies in a file is kept in the separate annotation that write_proc appends.
    fse = nullptr;
    file_pos = -1;
    written = FALSE;
    unsigned tid = pop_record_unsigned(iml, "type ID", an->name());
    type_node *t = symtab->lookup_type_id(tid);
    if (t == nullptr)
        error_line(1, nullptr, "unknown type id %u for symbol %s", tid,
                   text(name()));
    // Must come before the cast to func_type below, which checks nothing itself.
    if (!t->is_func())
        bad_record("procedure %s has type %u, which is not a function type",
                   text(name()), tid);
    typ = (func_type *)t;
    int lang = pop_record_int(iml, "source language", an->name());
    // The bounds are inclusive and guard the cast to the enum, which would accept any integer.
    if (lang < src_unknown || lang > src_verilog)
        bad_record("procedure %s has unknown source language %d",
                   text(name()), lang);
    srclang = (src_lang_type)lang;
    pr = nullptr;
}

// The new symbol shares the type and takes the language, name and flags. Body, file entry and file
// position keep the constructor's defaults, so the copy has nothing to read or write until it is
// given a body.
sym_node *proc_sym::copy()
{
    proc_sym *result = new proc_sym(typ, srclang, name());
    result->copy_flags(this);
    return result;
}

void proc_sym::print(FILE *f)
{
    fputs("P:", f);
    sym_node::print(f);
}

// Links both ways, body to symbol and symbol to body. An earlier body is only overwritten in pr,
// not deleted; flush_proc is what deletes one.
void proc_sym::set_block(tree_proc *p)
{
    pr = p;
    if (p)
        p->set_proc(this);
}

/* Body states: not present (pr null; readable while file_pos != -1) -> in
 * memory (read_proc or set_block) -> written (write_proc; fse names the
 * output and file_pos the offset there) -> flushed (flush_proc). */
void proc_sym::read_proc(boolean exp_trees, boolean use_fortran_form)
{
    // After write_proc, file_pos is an offset in the output, so it no longer tells where the input
    // body was.
    vorl_assert_message(!written, ("read_proc - procedure %s already written "
                                   "out",
                                   text(name())));
    // A procedure with no known body is not an error: pr stays null, and callers such as
    // vorl_proc_iter test block() for that.
    if (fse == nullptr || file_pos == -1)
        return;
    vorl_assert_message(pr == nullptr,
                        ("read_proc - procedure %s already in memory",
                         text(name())));
    set_block(fse->read_proc_body(this, file_pos));
    // IDs are given out after make_ref_params has reworked the parameters, from the global table
    // through the file's to the procedure's own. Conversion to trees comes last and so works on
    // the reworked body.
    if (use_fortran_form) {
        make_ref_params(this);
        fileset->globals()->number_globals();
        fse->symtab()->number_globals();
        pr->proc_syms()->number_locals();
    }
    if (exp_trees)
        pr->body()->cvt_to_trees();
}

void proc_sym::write_proc(file_set_entry *f)
{
    vorl_assert_message(f != NULL, ("proc_sym::write_proc - output file "
                                    "parameter is NULL"));
    // From here on fse names the entry being written to, which need not be the one the body was
    // read from.
    fse = f;
    if (written)
        error_line(1, this, "Attempt to write proc %s more than once",
                   text(name()));
    vorl_assert_message(pr != nullptr,
                        ("proc_sym::write_proc - procedure %s has no body",
                         text(name())));
    // The order matters: undo_ref_params first restores the parameters, so that the numbering
    // covers the form that is really written. All numbering must precede write_proc_body, since a
    // reference to a symbol with ID 0 fails in write_check.
    undo_ref_params(this);
    fileset->globals()->number_globals();
    f->symtab()->number_globals();
    pr->number_instrs();
    written = TRUE;
    // The body is now defined in this output, so the procedure is no longer external.
    set_extern(FALSE);
    vorl_assert_message(f->out_name() != nullptr,
                        ("attempt to write proc to fileset entry with no "
                         "output stream"));
    // Replaces any input offset with the one in the output; the annotation appended next records
    // the same number for later readers.
    file_pos = f->write_proc_body(pr);
    /* "!proc_in_file!": [the procedure (symbol, offset 0)][file offset] */
    f->append_annote(k_proc_in_file,
                     new immed_list(immed(this, 0), immed(file_pos)));
}

// Setting pr to null makes a second flush harmless and keeps the destructor from deleting the body
// twice. fse and file_pos stay, so a body that came from a file and was not written can be read
// again, without any changes made in memory. Once written, read_proc refuses it.
void proc_sym::flush_proc()
{
    delete pr;
    pr = nullptr;
}

/* --------------------------------------------------------------- label_sym */

label_sym::label_sym(const char *n)
{
    set_name(n);
    // Overrides the TRUE that sym_node's constructor gives every new symbol.
    set_extern(FALSE);
}

label_sym::~label_sym() {}

/* "!labelsym!": [ID (u)][name (s)][flags (i)] */
annote *label_sym::cvt_to_annote()
{
    annote *an = new annote(k_labelsym);
    cvt_to_annote_base(an);
    return an;
}

void label_sym::write_record(out_stream *os)
{
    write_record_base(os, k_labelsym, 3);
}

void label_sym::cvt_from_annote(annote *an, base_symtab *symtab)
{
    cvt_from_annote_base(an, symtab);
    set_extern(FALSE);
}

sym_node *label_sym::copy()
{
    label_sym *result = new label_sym(name());
    result->copy_flags(this);
    return result;
}

void label_sym::print(FILE *f)
{
    fputs("L:", f);
    sym_node::print(f);
}

/* ----------------------------------------------------------------- var_sym */

var_sym::var_sym(type_node *t, const char *n)
    : typ(t), defd(FALSE), the_parent_var(nullptr), the_offset(0),
      children(nullptr)
{
    set_name(n);
}

var_sym::~var_sym() { delete children; }

/* The shared properties of a tree live on its root; the walks up are loops
 * so that deep trees cost no stack. */
void var_sym::set_extern(int b) { root_ancestor()->sym_node::set_extern(b); }

// The qualified call reads the root's own field. An unqualified one would call this method again
// without end, because a root is its own root_ancestor.
boolean var_sym::is_extern() { return root_ancestor()->sym_node::is_extern(); }

void var_sym::print_helper(FILE *f)
{
    fputs("with ", f);
    if (typ)
        typ->print(f);
    if (the_parent_var) {
        fprintf(f, " at offset %d in ", the_offset);
        the_parent_var->print(f);
    }
    fputs("; ", f);
    if (has_var_def() && !is_global())
        fputs("static ", f);
    if (is_param())
        fputs("param ", f);
    if (is_addr_taken())
        fputs("addr_taken ", f);
    if (is_reg())
        fputs("reg ", f);
}

/* "!varsym!": [ID (u)][name (s)][flags (i)][type ID (u)]
 *   then, with children or a parent: [child count (u)][child ID (u) x count]
 *   then, with a parent: [parent ID (u)][offset (i)] */
void var_sym::check_record()
{
    vorl_assert_message(typ != nullptr,
                        ("var_sym::cvt_to_annote - variable `%s' has no type",
                         text(name())));
    if (write_scope)
        typ->write_check();
    if (children) {
        var_sym_list_iter it(children);
        while (!it.is_empty()) {
            var_sym *child = it.step();
            vorl_assert_message(child->parent() == parent(),
                                ("var_sym::cvt_to_annote - child '%s' and "
                                 "parent variable '%s' are in different "
                                 "tables",
                                 text(child->name()), text(name())));
        }
    }
    if (the_parent_var)
        vorl_assert_message(the_parent_var->parent() == parent(),
                            ("var_sym::cvt_to_annote - child '%s' and "
                             "parent variable '%s' are in different "
                             "tables",
                             text(name()), text(the_parent_var->name())));
}

annote *var_sym::cvt_to_annote()
{
    check_record();
    annote *an = new annote(k_varsym);
    cvt_to_annote_base(an);
    immed_list *iml = an->immeds();
    iml->append(immed(typ->type_id()));
    unsigned count = num_children();
    if (count > 0 || the_parent_var) {
        iml->append(immed(count));
        if (children) {
            var_sym_list_iter it(children);
            while (!it.is_empty())
                iml->append(immed(it.step()->sym_id()));
        }
        if (the_parent_var) {
            iml->append(immed(the_parent_var->sym_id()));
            iml->append(immed(the_offset));
        }
    }
    return an;
}

void var_sym::write_record(out_stream *os)
{
    check_record();
    unsigned count = num_children();
    boolean related = count > 0 || the_parent_var;
    unsigned values = 4;
    if (related)
        values += 1 + count + (the_parent_var ? 2 : 0);
    write_record_base(os, k_varsym, values);
    immed(typ->type_id()).write(os);
    if (!related)
        return;
    immed(count).write(os);
    if (children) {
        var_sym_list_iter it(children);
        while (!it.is_empty())
            immed(it.step()->sym_id()).write(os);
    }
    if (the_parent_var) {
        immed(the_parent_var->sym_id()).write(os);
        immed(the_offset).write(os);
    }
}

/* A child or parent named by a variable record: a variable of the same
 * table. */
static var_sym *record_relative(base_symtab *symtab, unsigned rel_id,
                                const char *relation, const char *owner)
{
    sym_node *s = symtab->lookup_sym_id(rel_id);
    if (s == nullptr)
        bad_record("variable %s names unknown %s ID %u", owner, relation,
                   rel_id);
    // The lookup may also find an ID in an enclosing table, so the symbol's own table is compared
    // as well as its kind. Both tests rely on bad_record above not returning for a null symbol.
    if (!s->is_var() || s->parent() != symtab)
        bad_record("variable %s names %s ID %u, which is not a variable of "
                   "the same table",
                   owner, relation, rel_id);
    return (var_sym *)s;
}

// Each record sets only its own side of a link: a parent's record fills `children`, a child's
// record fills the_parent_var and the_offset. The tree is whole only after the records of all its
// variables are converted, and every relative must already be in symtab by then. The checks of
// add_child are not run.
void var_sym::cvt_from_annote(annote *an, base_symtab *symtab)
{
    cvt_from_annote_base(an, symtab);
    immed_list *iml = an->immeds();
    unsigned tid = pop_record_unsigned(iml, "type ID", an->name());
    type_node *t = symtab->lookup_type_id(tid);
    if (t == nullptr)
        error_line(1, nullptr, "unknown type id %u for symbol %s", tid,
                   text(name()));
    typ = t;
    delete children;
    children = nullptr;
    the_parent_var = nullptr;
    the_offset = 0;
    if (!iml->is_empty()) {
        unsigned count = pop_record_unsigned(iml, "child count", an->name());
        /* Children are appended one by one as their IDs are taken, so a
         * count larger than the record ends with an error, not a large
         * allocation. */
        for (unsigned n = 0; n < count; n++) {
            unsigned cid = pop_record_unsigned(iml, "child ID", an->name());
            if (children == nullptr)
                children = new var_sym_list;
            children->append(record_relative(symtab, cid, "child", text(name())));
        }
        // Whatever follows the children is the parent ID and offset; a root's record is used up by
        // now.
        if (!iml->is_empty()) {
            unsigned pid = pop_record_unsigned(iml, "parent ID", an->name());
            the_parent_var = record_relative(symtab, pid, "parent", text(name()));
            the_offset = pop_record_int(iml, "offset", an->name());
        }
    }
    // Definitions are not part of this record; set_has_def marks the variable when one is
    // attached.
    defd = FALSE;
}

// The copy stands alone: it has no parent, offset, children or definition, whatever this variable
// has.
sym_node *var_sym::copy()
{
    var_sym *result = new var_sym(typ, name());
    result->copy_flags(this);
    return result;
}

void var_sym::print(FILE *f)
{
    // Collected from this variable up to the root and printed backwards. For x in b in a, with a
    // in a table of chain name "p", the chain is x, b, a and the output "p.a/b/x". Only the root
    // gets the table prefix.
    std::vector<var_sym *> chain;
    for (var_sym *v = this; v; v = v->the_parent_var)
        chain.push_back(v);
    chain.back()->sym_node::print(f);
    // The decrement sits in the test, so the first index used is size - 2, just below the root.
    // For a root alone the test is 0 > 0 and the loop does not run.
    for (size_t k = chain.size() - 1; k-- > 0;)
        fprintf(f, "/%s", text(chain[k]->name()));
}

// Ends only because no variable is its own ancestor, which check_new_child enforces.
var_sym *var_sym::root_ancestor()
{
    var_sym *v = this;
    while (v->the_parent_var)
        v = v->the_parent_var;
    return v;
}

// Offsets are relative to the immediate parent, so they add up along the way: offset 8 inside a
// part at offset 64 of the root gives 72. A root gives 0.
int var_sym::root_offset()
{
    int total = 0;
    for (var_sym *v = this; v->the_parent_var; v = v->the_parent_var)
        total += v->the_offset;
    return total;
}

boolean var_sym::overlaps(var_sym *other)
{
    if (other == this)
        return TRUE;
    if (root_ancestor() != other->root_ancestor())
        return FALSE;
    // Kept in long long so that offset plus size cannot overflow an int. Ranges exclude their end:
    // size 32 at offset 0 overlaps a variable at 16 (32 > 16) but not one at 32. A variable
    // without a type counts as size 0.
    long long a = root_offset();
    long long b = other->root_offset();
    if (a <= b)
        return a + (typ ? typ->size() : 0) > b;
    return b + (other->typ ? other->typ->size() : 0) > a;
}

unsigned var_sym::num_children()
{
    return children ? (unsigned)children->count() : 0;
}

var_sym *var_sym::child_var(unsigned n)
{
    if (children == nullptr)
        return nullptr;
    return (*children)[(int)n];
}

// Offset and type must both match, the type by pointer. A child at the same offset with another
// type is passed over, and the first match in list order wins.
var_sym *var_sym::find_child(int off, type_node *t)
{
    if (children == nullptr)
        return nullptr;
    var_sym_list_iter it(children);
    while (!it.is_empty()) {
        var_sym *c = it.step();
        if (c->typ == t && c->the_offset == off)
            return c;
    }
    return nullptr;
}

// Does not look for an existing child; a caller that wants no duplicate asks find_child first. If
// this variable is in no table, neither is the new one, and add_to_table later brings in both.
var_sym *var_sym::build_child(int off, type_node *t, const char *n)
{
    var_sym *c = parent() ? parent()->new_var(t, n) : new var_sym(t, n);
    add_child(c, off);
    return c;
}

// Keeps the rules of the tree: definitions and parameters exist only on roots, a variable has at
// most one parent, and there are no cycles. set_has_def and set_param refuse sub-variables to hold
// the same rules from the other side.
void var_sym::check_new_child(var_sym *c)
{
    vorl_assert_message(!c->has_var_def(),
                        ("var_sym::add_child - child variable '%s' is not "
                         "allowed to have its own var_def",
                         text(c->name())));
    vorl_assert_message(!c->is_param(),
                        ("var_sym::add_child - child variable '%s' is not "
                         "allowed to be a parameter",
                         text(c->name())));
    vorl_assert_message(c->the_parent_var == nullptr,
                        ("var_sym::add_child - child variable '%s' already has "
                         "a parent",
                         text(c->name())));
    /* Only a variable with children can be an ancestor of another, so a
     * leaf (the common case, building a tree downwards) needs no walk. */
    boolean loops = (c == this);
    // Comparing with the root is enough: c was just shown to have no parent, so it can be an
    // ancestor only as the root.
    if (!loops && c->children != nullptr && !c->children->is_empty())
        loops = (root_ancestor() == c);
    vorl_assert_message(!loops, ("var_sym::add_child - variable '%s' would "
                                 "become its own ancestor",
                                 text(c->name())));
}

void var_sym::add_child(var_sym *c, int off)
{
    check_new_child(c);
    // From now on the extern, address-taken and register properties of c are those of the root.
    // Its own values are neither merged upwards nor consulted while it has a parent.
    c->the_parent_var = this;
    c->the_offset = off;
    if (children == nullptr)
        children = new var_sym_list;
    children->append(c);
}

/* The child keeps the tree's shared properties as its own. */
void var_sym::detach_from_parent()
{
    var_sym *old_parent = the_parent_var;
    boolean was_extern = old_parent->is_extern();
    boolean was_addr_taken = old_parent->is_addr_taken();
    boolean was_reg = old_parent->is_reg();
    the_parent_var = nullptr;
    the_offset = 0;
    // Written to this variable's own fields. Its flags may be stale from before it joined the
    // tree, so those that are off must be cleared as well as the others set.
    sym_node::set_extern(was_extern);
    if (was_addr_taken)
        set_flag(VARFLAG_ADDRTAKEN);
    else
        reset_flag(VARFLAG_ADDRTAKEN);
    if (was_reg)
        set_flag(VARFLAG_REG);
    else
        reset_flag(VARFLAG_REG);
}

// Only the link and its list element go. The child itself lives on, as a root, in whatever table
// it was in.
void var_sym::remove_child(var_sym *old_child)
{
    vorl_assert(old_child->parent_var() == this);
    old_child->detach_from_parent();
    vorl_assert(children != NULL);
    var_sym_list_e *the_elem = children->lookup(old_child);
    vorl_assert(the_elem != NULL);
    children->remove(the_elem);
    delete the_elem;
}

void var_sym::replace_child(unsigned n, var_sym *c)
{
    vorl_assert(children != NULL);
    // The base class's operator[] yields the list element instead of the variable in it, so the
    // new child can take over the old one's position in the list.
    var_sym_list_e *the_elem =
        static_cast<var_sym_list_e *>(children->dlist::operator[]((int)n));
    var_sym *old_child = the_elem->contents;
    // Saved first, because detaching sets the old child's offset to 0.
    int off = old_child->the_offset;
    // Detaching comes before the check, so c may even be the old child: by then it has no parent
    // and passes.
    old_child->detach_from_parent();
    check_new_child(c);
    c->the_parent_var = this;
    c->the_offset = off;
    the_elem->contents = c;
}

boolean var_sym::is_scalar() { return typ != nullptr && typ->is_scalar(); }

// Decided by the root: auto means neither in a global table nor defined. A variable in no table
// counts as auto until it gets a definition.
boolean var_sym::is_auto()
{
    var_sym *root = root_ancestor();
    return !root->is_global() && !root->defd;
}

boolean var_sym::is_static() { return !is_reg() && !is_auto(); }

// Also judged on the root, so a scalar part of a structure counts as spilled because the whole is
// not scalar.
boolean var_sym::is_spilled()
{
    var_sym *root = root_ancestor();
    return root->is_addr_taken() || root->is_static() || !root->is_scalar();
}

void var_sym::set_has_def(int d)
{
    vorl_assert_message(!d || the_parent_var == nullptr,
                        ("var_sym::set_has_def - sub-variable is not allowed "
                         "to have its own var_def"));
    defd = d ? TRUE : FALSE;
}

// Only a variable marked by set_has_def may ask; sub-variables cannot be marked, so the question
// goes to the root.
var_def *var_sym::definition()
{
    vorl_assert_message(defd, ("var_sym::definition - variable '%s' not "
                               "defined",
                               text(name())));
    base_symtab *t = parent();
    if (t == nullptr)
        return nullptr;
    // A file's or a procedure's table holds the definitions of its own variables. For a variable
    // of the shared global table they lie in the child tables, which are searched in order below.
    if (!t->is_global() || t->is_file())
        return t->lookup_var_def(this);
    base_symtab_list_iter it(t->children());
    while (!it.is_empty()) {
        var_def *d = it.step()->lookup_var_def(this);
        if (d)
            return d;
    }
    return nullptr;
}

void var_sym::set_param()
{
    vorl_assert_message(is_auto(), ("var_sym::set_param - variable '%s' is "
                                    "not auto",
                                    text(name())));
    vorl_assert_message(the_parent_var == nullptr,
                        ("var_sym::set_param - sub-variable '%s' may not be a "
                         "parameter",
                         text(name())));
    set_flag(VARFLAG_PARAM);
}

boolean var_sym::is_addr_taken()
{
    return root_ancestor()->flag(VARFLAG_ADDRTAKEN);
}

void var_sym::set_addr_taken() { root_ancestor()->set_flag(VARFLAG_ADDRTAKEN); }

void var_sym::reset_addr_taken()
{
    root_ancestor()->reset_flag(VARFLAG_ADDRTAKEN);
}

boolean var_sym::is_reg() { return root_ancestor()->flag(VARFLAG_REG); }

void var_sym::set_reg() { root_ancestor()->set_flag(VARFLAG_REG); }

// A root that is not auto also becomes extern when its register flag is cleared; for an auto one
// the extern property is left alone.
void var_sym::reset_reg()
{
    var_sym *root = root_ancestor();
    if (!root->is_auto())
        root->set_extern(TRUE);
    root->reset_flag(VARFLAG_REG);
}

/* An explicit stack, so that deep trees cost no call depth. */
void var_sym::preorder(var_sym *top, void (*visit)(var_sym *, void *),
                       void *data)
{
    std::vector<var_sym *> pending(1, top);
    while (!pending.empty()) {
        var_sym *v = pending.back();
        pending.pop_back();
        // The visit comes before the children are read, so it must not delete v, and changes it
        // makes to the child list affect the walk.
        visit(v, data);
        if (v->children == nullptr)
            continue;
        size_t first = pending.size();
        var_sym_list_iter it(v->children);
        while (!it.is_empty())
            pending.push_back(it.step());
        // Only the children just pushed are reversed, so that the first is popped first; entries
        // waiting below stay put. For a with children b and c, and d under b, the stack goes a,
        // then c b, then c d, giving the order a, b, d, c.
        std::reverse(pending.begin() + (long)first, pending.end());
    }
}

// Carries add_to_table's arguments through preorder's void pointer, since a lambda passed as a
// plain function pointer can capture nothing.
struct tree_move {
    var_sym *top;
    base_symtab *table;
};

/* A parent in no table brings its whole tree into the table; otherwise the
 * variable comes first, then its children in order. */
void var_sym::add_to_table(base_symtab *new_table)
{
    var_sym *top = this;
    // Climbs only while the parent is in no table. With a in a table and b and c below it in none,
    // calling this on c starts at b and adds b, then c.
    while (top->the_parent_var && top->the_parent_var->parent() == nullptr)
        top = top->the_parent_var;
    tree_move m = {top, new_table};
    preorder(top,
             [](var_sym *v, void *data) {
                 tree_move *mv = (tree_move *)data;
                 // The top is always handed to the table; descendants that already have a table
                 // are left where they are.
                 if (v == mv->top || v->parent() == nullptr)
                     mv->table->add_sym(v);
             },
             &m);
}

/* A parent in a table takes its whole tree out; otherwise the variable
 * goes, then its children in order. */
void var_sym::remove_from_table()
{
    var_sym *top = this;
    while (top->the_parent_var && top->the_parent_var->parent() != nullptr)
        top = top->the_parent_var;
    preorder(top,
             [](var_sym *v, void *data) {
                 // The top is taken out unconditionally, so calling this on a variable in no table
                 // fails sym_node's assertion, while descendants without a table are skipped. The
                 // qualified call removes just v; the unqualified one would start this walk again.
                 // Parent links and offsets are untouched, so the tree stays together outside the
                 // table.
                 if (v == (var_sym *)data || v->parent() != nullptr)
                     v->sym_node::remove_from_table();
             },
             top);
}
