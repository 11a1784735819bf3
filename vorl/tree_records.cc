/* tree_records.cc: tree nodes and lists read from and written to files.
 *
 * The file has no record kinds of its own for structured statements: each
 * structured node is a mark instruction (io_mrk) carrying a reserved
 * annotation with the node's fields, followed by its child lists; every
 * list ends with a mark carrying "!list_end!".
 *
 *   LIST:  [node record ...][mrk "!list_end!"]
 *   INSTR: [instruction record, sub-expressions first]
 *   BLOCK: [mrk "!block!" (table name s, number i)][table record][body]
 *   LOOP:  [mrk "!loop!" (contlab p, brklab p, toplab p, number i)]
 *          [body][test]
 *   FOR:   [mrk "!for!" (index p, test i, contlab p, brklab p, number i)]
 *          [lb][ub][step][body][landing pad]
 *   IF:    [mrk "!if!" (jumpto p, number i)][header][then][else]
 *   PROC:  a BLOCK record whose table is the procedure table.
 *
 * Reading checks the reserved annotations' immediates before using them
 * and bounds the nesting of lists, so that a malformed file ends in an
 * error line naming the file rather than in a crash or a runaway
 * recursion. Writing switches `write_scope` to each block's table.
 */
#include "vorl/trees.h"

#include <cstring>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/read_progress.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

/* Deepest nesting of lists a file may hold: far beyond real programs, and
 * shallow enough that reading, printing and destroying the tree stay well
 * within the stack. */
static const int max_list_depth = 1000;
static int list_depth = 0;
static const bool list_depth_forgotten_on_jump = (on_vorl_jump([] { list_depth = 0; }), true);

/*
 * Reading
 */

/* One object noted by begin_reading, and how to destroy it. */
struct object_being_read {
    void *obj;
    void (*destroy)(void *obj);
};
static std::vector<object_being_read> *being_read = new std::vector<object_being_read>;

template <typename T> static void destroy_read(void *obj)
{
    delete static_cast<T *>(obj);
}

void begin_reading(instruction *i) { being_read->push_back({i, destroy_read<instruction>}); }
void begin_reading(tree_node *t) { being_read->push_back({t, destroy_read<tree_node>}); }
void begin_reading(tree_node_list *l) { being_read->push_back({l, destroy_read<tree_node_list>}); }
void begin_reading(annote *an) { being_read->push_back({an, destroy_read<annote>}); }
void begin_reading(immed_list *il) { being_read->push_back({il, destroy_read<immed_list>}); }

/* The innermost note of obj, or -1. */
static long note_of(const void *obj)
{
    for (size_t k = being_read->size(); k > 0; k--)
        if ((*being_read)[k - 1].obj == obj) return (long)(k - 1);
    return -1;
}

static void end_note(const void *obj)
{
    long k = note_of(obj);
    vorl_assert(k >= 0);
    being_read->erase(being_read->begin() + k);
}

void end_reading(instruction *i) { end_note(i); }
void end_reading(tree_node *t) { end_note(t); }
void end_reading(tree_node_list *l) { end_note(l); }
void end_reading(annote *an) { end_note(an); }
void end_reading(immed_list *il) { end_note(il); }

void forget_reading(instruction *i)
{
    if (being_read->empty()) return;
    long k = note_of(i);
    if (k >= 0) being_read->erase(being_read->begin() + k);
}

/* Innermost first: an outer object does not hold the ones begun inside it
 * yet, and its destructor may rely on what it does hold. */
static void free_abandoned_reads()
{
    while (!being_read->empty()) {
        object_being_read o = being_read->back();
        being_read->pop_back();
        o.destroy(o.obj);
    }
}
static const bool abandoned_reads_freed_on_jump = (on_vorl_jump_free(free_abandoned_reads), true);

/* The reserved annotation's immediates must have the kinds in `shape`:
 * 's' string, 'i' integer, 'l' label symbol (or none), 'v' variable symbol
 * (or none), 'n' node number (an integer, or an extended integer that fits
 * 32 unsigned bits). Anything else is a malformed file. */
static void check_shape(immed_list *il, const char *shape, char *rsv,
                        in_stream *is)
{
    boolean ok = il != nullptr && il->count() == (int)strlen(shape);
    if (ok) {
        immed_list_e *e = il->head();
        for (const char *c = shape; *c != '\0'; c++, e = e->next()) {
            const immed &v = e->contents;
            switch (*c) {
            case 's': ok = v.is_string(); break;
            case 'i': ok = v.is_integer(); break;
            case 'n': ok = v.is_integer() || v.is_unsigned_int(); break;
            case 'l':
                ok = v.is_error() ||
                     (v.is_symbol() && v.symbol()->is_label());
                break;
            case 'v':
                ok = v.is_error() || (v.is_symbol() && v.symbol()->is_var());
                break;
            }
            if (!ok) break;
        }
    }
    if (!ok) {
        /* The caller frees the list once it is read; the error keeps it
         * from there. */
        delete il;
        error_line(1, nullptr, "malformed \"%s\" mark in file \"%s\"", rsv,
                   is->name());
    }
}

/* A node number: an unsigned 32-bit value, written as the integer of the
 * same bits (as the reader has always taken it back). Written as an
 * extended integer above 0x7fffffff, it was refused on reading; such files
 * are read too. */
static immed number_immed(unsigned n)
{
    return immed((int)n);
}

static unsigned node_number(const immed &v)
{
    return v.is_integer() ? (unsigned)v.integer() : v.unsigned_int();
}

/* The table name of a "!block!" mark. A table without a name is written
 * as "", so "" reads back as no name. */
static char *table_name(const immed &v)
{
    char *nm = v.string();
    return (nm != nullptr && nm[0] == '\0') ? nullptr : nm;
}

static label_sym *label_of(const immed &v)
{
    return v.is_symbol() ? (label_sym *)v.symbol() : nullptr;
}

immed_list *tree_node::take_mark(instruction *mrk, char *rsv)
{
    immed_list *il = (immed_list *)mrk->get_annote(rsv);
    mrk_to_annotes(mrk);
    delete mrk;
    return il;
}

tree_node_list::tree_node_list(in_stream *is, tree_node *parent,
                               base_symtab *syms)
    : par(parent)
{
    begin_reading(this);
    if (++list_depth > max_list_depth)
        error_line(1, nullptr,
                   "tree nodes nested more than %d levels deep in file \"%s\"",
                   max_list_depth, is->name());
    tree_node *last = nullptr;
    for (;;) {
        instruction *i = instruction::read(is, syms, last);
        if (i == nullptr)
            error_line(1, nullptr,
                       "tree node list without its end mark in file \"%s\"",
                       is->name());
        tree_node *t = nullptr;
        if (i->opcode() == io_mrk) {
            if (i->peek_annote(k_block) != nullptr)
                t = new tree_block(i, is, syms);
            else if (i->peek_annote(k_for) != nullptr)
                t = new tree_for(i, is, syms);
            else if (i->peek_annote(k_loop) != nullptr)
                t = new tree_loop(i, is, syms);
            else if (i->peek_annote(k_if) != nullptr)
                t = new tree_if(i, is, syms);
            else if (i->peek_annote(k_list_end) != nullptr) {
                delete i;
                break;
            }
        }
        if (t == nullptr) {
            begin_reading(i);
            i->convert_annotes();
            end_reading(i);
            t = new tree_instr(i);
        }
        append(t);
        last = t;
    }
    list_depth--;
    end_reading(this);
}

void tree_block::read_contents(block_symtab *tab, base_symtab *parent_tab,
                               in_stream *is)
{
    set_symtab(tab);
    if (parent_tab != nullptr) parent_tab->add_child(tab);
    tab->read(is);
    bod = new tree_node_list(is, this, tab);
}

tree_block::tree_block(instruction *mrk, in_stream *is, base_symtab *syms)
    : st(nullptr), bod(nullptr)
{
    begin_reading(this);
    immed_list *il = take_mark(mrk, k_block);
    check_shape(il, "sn", k_block, is);
    char *nm = table_name((*il)[0]);
    set_number(node_number((*il)[1]));
    delete il;
    read_contents(new block_symtab(nm), syms, is);
    end_reading(this);
}

tree_proc::tree_proc(in_stream *is, proc_sym *ps) : psym(ps)
{
    begin_reading(this);
    vorl_assert(ps != nullptr && ps->parent() != nullptr);
    instruction *mrk = instruction::read(is, ps->parent(), nullptr);
    boolean begins = mrk != nullptr && mrk->opcode() == io_mrk && mrk->peek_annote(k_block) != nullptr;
    if (!begins) delete mrk;
    vorl_assert_message(begins, ("tree_proc::tree_proc - missing proc begin mark"));
    immed_list *il = take_mark(mrk, k_block);
    check_shape(il, "sn", k_block, is);
    char *nm = table_name((*il)[0]);
    set_number(node_number((*il)[1]));
    delete il;
    base_symtab *file_tab = ps->parent();
    if (ps->file() != nullptr && ps->file()->symtab() != nullptr)
        file_tab = (base_symtab *)ps->file()->symtab();
    read_contents(new proc_symtab(nm), file_tab, is);
    end_reading(this);
}

tree_loop::tree_loop(instruction *mrk, in_stream *is, base_symtab *syms)
    : bod(nullptr), tst(nullptr), clab(nullptr), blab(nullptr), tol(nullptr)
{
    begin_reading(this);
    immed_list *il = take_mark(mrk, k_loop);
    check_shape(il, "llln", k_loop, is);
    clab = label_of((*il)[0]);
    blab = label_of((*il)[1]);
    tol = label_of((*il)[2]);
    set_number(node_number((*il)[3]));
    delete il;
    bod = new tree_node_list(is, this, syms);
    tst = new tree_node_list(is, this, syms);
    end_reading(this);
}

tree_for::tree_for(instruction *mrk, in_stream *is, base_symtab *syms)
    : ind(nullptr), tst(FOR_EQ), clab(nullptr), blab(nullptr), bod(nullptr),
      lpad(nullptr), lower(nullptr), upper(nullptr), step(nullptr)
{
    begin_reading(this);
    immed_list *il = take_mark(mrk, k_for);
    check_shape(il, "villn", k_for, is);
    immed v = (*il)[0];
    ind = v.is_symbol() ? (var_sym *)v.symbol() : nullptr;
    tst = (tree_for_test)(*il)[1].integer();
    clab = label_of((*il)[2]);
    blab = label_of((*il)[3]);
    set_number(node_number((*il)[4]));
    delete il;
    lower = new tree_node_list(is, this, syms);
    upper = new tree_node_list(is, this, syms);
    step = new tree_node_list(is, this, syms);
    bod = new tree_node_list(is, this, syms);
    lpad = new tree_node_list(is, this, syms);
    end_reading(this);
}

tree_if::tree_if(instruction *mrk, in_stream *is, base_symtab *syms)
    : jmp(nullptr), hdr(nullptr), then(nullptr), els(nullptr)
{
    begin_reading(this);
    immed_list *il = take_mark(mrk, k_if);
    check_shape(il, "ln", k_if, is);
    jmp = label_of((*il)[0]);
    set_number(node_number((*il)[1]));
    delete il;
    hdr = new tree_node_list(is, this, syms);
    then = new tree_node_list(is, this, syms);
    els = new tree_node_list(is, this, syms);
    end_reading(this);
}

/*
 * Writing
 */

/* MARK: [io_mrk, type_void, number 0, three null operands]
 *       [reserved annotation][copies of the node's annotations] */
void tree_node::write_mark(out_stream *os, char *rsv, immed_list *data)
{
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(rsv, data);
    copy_annotes(mrk);
    mrk->write(os);
    delete mrk;
}

static immed sym_immed(sym_node *s)
{
    return immed(s, 0);
}

void tree_node_list::write(out_stream *os)
{
    for (tree_node_list_e *e = head(); e != nullptr; e = e->next())
        e->contents->write(os);
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_list_end, new immed_list);
    mrk->write(os);
    delete mrk;
}

void tree_instr::write(out_stream *os)
{
    if (are_annotations()) {
        for (annote_list_e *e = annotes()->head(); e != nullptr; e = e->next()) {
            annote_def *d = lookup_annote(e->contents->name());
            if (d != nullptr && d->output())
                warning_line(this, "cannot write \"%s\" annotation on tree_instr",
                             e->contents->name());
        }
    }
    if (ins != nullptr) ins->write(os);
}

void tree_block::write(out_stream *os)
{
    base_symtab *old_scope = is_proc() ? nullptr : st->parent();
    vorl_assert(write_scope == old_scope);
    write_scope = st;
    immed_list *il = new immed_list;
    /* No name is written as "" (table_name reads it back as none). */
    il->append(immed(st->name() != nullptr ? st->name() : ""));
    il->append(number_immed(number()));
    write_mark(os, k_block, il);
    st->write(os);
    bod->write(os);
    vorl_assert(write_scope == symtab());
    write_scope = old_scope;
}

void tree_loop::write(out_stream *os)
{
    immed_list *il = new immed_list;
    il->append(sym_immed(clab));
    il->append(sym_immed(blab));
    il->append(sym_immed(tol));
    il->append(number_immed(number()));
    write_mark(os, k_loop, il);
    bod->write(os);
    tst->write(os);
}

void tree_for::write(out_stream *os)
{
    immed_list *il = new immed_list;
    il->append(sym_immed(ind));
    il->append(immed((int)tst));
    il->append(sym_immed(clab));
    il->append(sym_immed(blab));
    il->append(number_immed(number()));
    write_mark(os, k_for, il);
    lower->write(os);
    upper->write(os);
    step->write(os);
    bod->write(os);
    lpad->write(os);
}

void tree_if::write(out_stream *os)
{
    immed_list *il = new immed_list;
    il->append(sym_immed(jmp));
    il->append(number_immed(number()));
    write_mark(os, k_if, il);
    hdr->write(os);
    then->write(os);
    els->write(os);
}
