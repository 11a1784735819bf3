/* symtab_records.cc: the table records, their two-pass reading, and the
 * printed forms of tables.
 *
 * A table is written as a sequence of mark instructions (io_mrk), each
 * carrying annotations:
 *   [types mark: "!types!", one type record per type]          if any types
 *   [symbols mark: "!symbols!", one symbol record per symbol]  if any symbols
 *   [defs mark: "!var_defs!", one "!var_def!" per definition]  if any defs
 *   ["!type_annotes!" (type) + copies of its annotations]      per type
 *   ["!sym_annotes!" (symbol, 0) + copies]                     per symbol
 *   ["!var_def_annotes!" (variable, 0) + copies]               per definition
 *     (the three above only for objects with annotations to write)
 *   [counters mark: "!base_symtab!", "!next_sym_id!" (u), "!next_type_id!"
 *    (u), "!var_counter!" (u)]
 *   [the table's own annotations (possibly none)]
 *   block and procedure tables: ["!block_symtab!", "!label_counter!" (u)]
 *   procedure tables: ["!proc_symtab!", "!next_inum!" (u),
 *                      "!param!" (index (u), parameter (symbol, 0)) ...]
 * Types and symbols are created from every record first and only then
 * filled in, so records may refer to objects that come later, including
 * themselves. A malformed record ends in a fatal error naming the file.
 */
#include "vorl/symtab.h"

#include <cstdarg>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/opcodes.h"
#include "vorl/operand.h"
#include "vorl/ptr_index.h"
#include "vorl/read_progress.h"
#include "vorl/symtab_records.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

/* -------------------------------------------------------- record checks */

static const char *current_record_file = nullptr;

// The result is never null, so it can be printed with %s. The fallback text covers both the time
// outside a record_file_scope and a scope opened with a null name.
const char *record_file_name()
{
    return current_record_file ? current_record_file : "(no file)";
}

// The previous name is saved and the destructor puts it back, so scopes can nest. Only the pointer
// is stored, so the string must outlive the scope.
record_file_scope::record_file_scope(const char *file_name)
    : saved(current_record_file)
{
    current_record_file = file_name;
}

record_file_scope::~record_file_scope() { current_record_file = saved; }

void bad_record(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int len = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    /* The unit's own buffer: an error's jump leaves no message behind. */
    static std::string *message = new std::string;
    message->assign(len > 0 ? (size_t)len : 0, '\0');
    if (len > 0)
        vsnprintf(&(*message)[0], (size_t)len + 1, fmt, ap);
    va_end(ap);
    error_line(1, nullptr, "%s (file \"%s\")", message->c_str(),
               record_file_name());
    /* error_line with a positive code does not come back. */
    exit(1);
}

// Common first step of the typed readers below. Popping consumes the value, so successive calls
// read a record field by field. A null list counts as one that has run out.
static immed pop_record(immed_list *iml, const char *what, const char *record)
{
    if (iml == nullptr || iml->is_empty())
        bad_record("record \"%s\" ends before its %s", record ? record : "",
                   what);
    return iml->pop();
}

// The kind is tested before the value is extracted, and a mismatch ends the run with the names of
// the record and the field. The list itself remains the caller's to delete.
unsigned pop_record_unsigned(immed_list *iml, const char *what,
                             const char *record)
{
    immed value = pop_record(iml, what, record);
    if (!value.is_unsigned_int())
        bad_record("record \"%s\" has a %s that is not an unsigned integer",
                   record ? record : "", what);
    return value.unsigned_int();
}

int pop_record_int(immed_list *iml, const char *what, const char *record)
{
    immed value = pop_record(iml, what, record);
    if (!value.is_integer())
        bad_record("record \"%s\" has a %s that is not an integer",
                   record ? record : "", what);
    return value.integer();
}

char *pop_record_string(immed_list *iml, const char *what, const char *record)
{
    immed value = pop_record(iml, what, record);
    if (!value.is_string())
        bad_record("record \"%s\" has a %s that is not a string",
                   record ? record : "", what);
    return value.string();
}

// Refuses a null symbol as well as a value of another kind, so callers can use the result without
// a test of their own.
sym_node *pop_record_symbol(immed_list *iml, const char *what,
                            const char *record)
{
    immed value = pop_record(iml, what, record);
    if (!value.is_symbol() || value.symbol() == nullptr)
        bad_record("record \"%s\" has a %s that is not a symbol",
                   record ? record : "", what);
    return value.symbol();
}

/* A record's list taken off its mark, or null. The reader owns it until
 * drop_record; an error's jump in between frees it (read_progress.h). */
static immed_list *take_record(instruction *mrk, char *name)
{
    immed_list *iml = (immed_list *)mrk->get_annote(name);
    if (iml != nullptr)
        begin_reading(iml);
    return iml;
}

static void drop_record(immed_list *iml)
{
    end_reading(iml);
    delete iml;
}

/* The first immediate of a counter annotation taken off a mark. */
static unsigned take_counter(instruction *mrk, char *name,
                             const char *missing)
{
    immed_list *iml = take_record(mrk, name);
    vorl_assert_message(iml != nullptr, ("%s", missing));
    unsigned value = pop_record_unsigned(iml, "value", name);
    drop_record(iml);
    return value;
}

/* --------------------------------------------------------------- writing */

static instruction *new_mark()
{
    // The operands stay empty because a mark carries its information in its annotations.
    return new in_rrr(io_mrk, type_void, operand(), operand(), operand());
}

// Takes over the mark and deletes it after writing, so everything must be attached before the call
// and the pointer must not be used afterwards.
static void write_mark(instruction *mrk, out_stream *os)
{
    mrk->write(os);
    delete mrk;
}

/* The bytes of a new mark up to its annotations, as in_rrr::write gives
 * them for one, followed by the count of the `annotes` records the caller
 * writes next. A table's marks are written this way without being built. */
static void write_mark_head(out_stream *os, unsigned annotes)
{
    os->write_byte((char)io_mrk);
    type_void->write(os);
    os->write_int(0);
    operand null_operand;
    null_operand.write(os); /* destination */
    null_operand.write(os); /* the two sources */
    null_operand.write(os);
    os->write_int((int)annotes);
}

/* An annotation record's head: its name and the count of its values. */
static void write_record_head(out_stream *os, char *name, unsigned values)
{
    os->write_cached(name);
    os->write_int((int)values);
}

/* A record of one unsigned value. */
static void write_counter(out_stream *os, char *name, unsigned value)
{
    write_record_head(os, name, 1);
    immed(value).write(os);
}

void base_symtab::write(out_stream *os)
{
    rename_duplicates();

    if (!typs->is_empty()) {
        instruction *mrk = new_mark();
        mrk->append_annote(k_types);
        type_node_list_iter it(typs);
        while (!it.is_empty())
            mrk->annotes()->append(it.step()->cvt_to_annote());
        write_mark(mrk, os);
    }
    if (!syms->is_empty()) {
        write_mark_head(os, 1 + (unsigned)syms->count());
        write_record_head(os, k_symbols, 0);
        sym_node_list_iter it(syms);
        while (!it.is_empty())
            it.step()->write_record(os);
    }
    if (!defs->is_empty()) {
        instruction *mrk = new_mark();
        mrk->append_annote(k_var_defs);
        var_def_list_iter it(defs);
        while (!it.is_empty())
            mrk->annotes()->append(it.step()->cvt_to_annote());
        write_mark(mrk, os);
    }

    type_node_list_iter tit(typs);
    while (!tit.is_empty()) {
        type_node *t = tit.step();
        if (t->num_output_annotes() == 0)
            continue;
        instruction *mrk = new_mark();
        mrk->append_annote(k_type_annotes, new immed_list(immed(t)));
        t->copy_annotes(mrk);
        write_mark(mrk, os);
    }
    sym_node_list_iter sit(syms);
    while (!sit.is_empty()) {
        sym_node *s = sit.step();
        if (s->num_output_annotes() == 0)
            continue;
        instruction *mrk = new_mark();
        mrk->append_annote(k_sym_annotes, new immed_list(immed(s, 0)));
        s->copy_annotes(mrk);
        write_mark(mrk, os);
    }
    var_def_list_iter dit(defs);
    while (!dit.is_empty()) {
        var_def *d = dit.step();
        if (d->num_output_annotes() == 0)
            continue;
        instruction *mrk = new_mark();
        mrk->append_annote(k_var_def_annotes,
                           new immed_list(immed(d->variable(), 0)));
        d->copy_annotes(mrk);
        write_mark(mrk, os);
    }

    write_mark_head(os, 4);
    write_record_head(os, k_base_symtab, 0);
    write_counter(os, k_next_sym_id, next_sym_id);
    write_counter(os, k_next_type_id, next_type_id);
    write_counter(os, k_var_counter, var_counter);

    /* Most tables have no annotations of their own: an empty mark. */
    if (!are_annotations()) {
        write_mark_head(os, 0);
        return;
    }
    instruction *own = new_mark();
    copy_annotes(own);
    write_mark(own, os);
}

void global_symtab::write(out_stream *os)
{
    // Numbering comes first because the records identify objects by ID, and the counters written
    // at the end must already account for the numbers given out here.
    number_globals();
    base_symtab::write(os);
}

void block_symtab::write(out_stream *os)
{
    base_symtab::write(os);
    write_mark_head(os, 2);
    write_record_head(os, k_block_symtab, 0);
    write_counter(os, k_label_counter, label_counter);
}

void proc_symtab::write(out_stream *os)
{
    number_locals();
    block_symtab::write(os);
    sym_node_list_iter check(prms);
    while (!check.is_empty())
        vorl_assert(check.step()->is_var());
    write_mark_head(os, 2 + (unsigned)prms->count());
    write_record_head(os, k_proc_symtab, 0);
    write_counter(os, k_next_inum, next_inum);
    unsigned index = 0;
    sym_node_list_iter it(prms);
    while (!it.is_empty()) {
        write_record_head(os, k_param, 2);
        immed(index).write(os);
        immed(it.step(), 0).write(os);
        index++;
    }
}

/* --------------------------------------------------------------- reading */

instruction *base_symtab::read_mark(in_stream *is)
{
    instruction *mrk = instruction::read(is, this, nullptr);
    if (mrk == nullptr)
        bad_record("symbol table record of `%s' ends early",
                   nm ? nm : "<None>");
    /* Held until the table's read has taken what it needs and destroys
     * it, which lets go of the note: an error before then frees it. */
    begin_reading(mrk);
    vorl_assert(mrk->opcode() == io_mrk);
    return mrk;
}

/* Takes the annotation `name` off mrk if it is there. */
static boolean take_flag(instruction *mrk, char *name)
{
    // Taking the flag off matters as much as finding it, because the record loops treat every
    // annotation left on the mark as a record. If the flag is absent the mark is unchanged and can
    // be tested for the next section.
    annote *an = mrk->annotes()->get_annote(name);
    if (an == nullptr)
        return FALSE;
    delete an;
    return TRUE;
}

/* The ID a record starts with, left in place. */
static unsigned record_id(annote *an, const char *what)
{
    // The ID is only looked at, not popped, because cvt_from_annote is later given the same
    // annotation and needs it whole.
    immed_list *iml = an->immeds();
    if (iml == nullptr || iml->is_empty() || !iml->head()->contents.is_unsigned_int())
        bad_record("%s record \"%s\" does not start with an ID", what,
                   an->name() ? an->name() : "");
    return iml->head()->contents.unsigned_int();
}

/* A variable tree read from a file must be one: every child names its
 * parent, every parent lists the child once, and no parent chain loops. */
void base_symtab::check_read_links(in_stream *)
{
    // The first loop goes from parents to children, and the set it fills lets the second loop ask
    // the reverse question, whether a variable with a parent is listed. As a child must name the
    // variable listing it, a failed insert means that one list holds it twice.
    std::unordered_set<var_sym *> listed;
    sym_node_list_iter it(syms);
    while (!it.is_empty()) {
        sym_node *s = it.step();
        if (!s->is_var())
            continue;
        var_sym *v = (var_sym *)s;
        if (v->children == nullptr)
            continue;
        var_sym_list_iter cit(v->children);
        while (!cit.is_empty()) {
            var_sym *c = cit.step();
            if (c->parent_var() != v)
                bad_record("variable `%s' lists `%s' as a child, but its "
                           "parent is another variable",
                           v->name() ? v->name() : "",
                           c->name() ? c->name() : "");
            if (!listed.insert(c).second)
                bad_record("variable `%s' is listed as a child twice",
                           c->name() ? c->name() : "");
        }
    }
    /* Each chain is walked once: a walk stops at a variable already known
     * to lead to a root, and meeting the current walk again is a loop. */
    std::unordered_map<var_sym *, int> state;  /* 1 walking, 2 leads to root */
    sym_node_list_iter vit(syms);
    while (!vit.is_empty()) {
        sym_node *s = vit.step();
        if (!s->is_var())
            continue;
        var_sym *v = (var_sym *)s;
        if (v->parent_var() && listed.count(v) == 0)
            bad_record("variable `%s' names a parent that does not list it",
                       v->name() ? v->name() : "");
        std::vector<var_sym *> walk;
        for (var_sym *a = v; a != nullptr; a = a->parent_var()) {
            // A variable not met before starts at 0. If c lies in b and b in a, the walk from c
            // marks all three 1 and then 2, and a later walk from b stops at once. If a named c as
            // its parent, the walk would come back to c, still at 1, and be reported.
            int &st = state[a];
            if (st == 2)
                break;
            if (st == 1)
                bad_record("variable `%s' is its own ancestor",
                           a->name() ? a->name() : "");
            st = 1;
            walk.push_back(a);
        }
        // Reached only when the walk ended at a root or at a variable marked 2, so everything on
        // it is known to lead to a root.
        for (var_sym *a : walk)
            state[a] = 2;
    }
}

/* The counters of a table read from a file must lie in its ID range, so
 * that numbering goes on handing out IDs of that range. */
static void check_counter_range(base_symtab *t, unsigned value,
                                const char *which)
{
    // The upper end of the global range is the first ID of the file range, and that of the file
    // range the first procedure ID; a counter equal to the upper end is accepted. For a procedure
    // table only the lower end matters in practice, and other kinds are not checked.
    unsigned low = 0, high = 0;
    switch (t->kind()) {
    case SYMTAB_GLOBAL:
        low = GLOBAL_ID_FIRST;
        high = FILE_ID_FIRST;
        break;
    case SYMTAB_FILE:
        low = FILE_ID_FIRST;
        high = PROC_ID_FIRST;
        break;
    case SYMTAB_PROC:
        low = PROC_ID_FIRST;
        high = 0xFFFFFFFFu;
        break;
    default:
        return;
    }
    if (value < low || value > high)
        bad_record("symbol table `%s' has %s %u outside its ID range",
                   t->name() ? t->name() : "<None>", which, value);
}

void base_symtab::read(in_stream *is)
{
    record_file_scope in_file(is->name());
    const char *file = record_file_name();

    instruction *mrk = read_mark(is);

    /* A global table is read below the table it replaces or is checked
     * against, so that its first mark, read before any of its types exist,
     * can name a void type. From here on its records may name only what it
     * holds itself: the table above may be deleted once this one is read,
     * and a reference into it would be left dangling. */
    base_symtab *above = par;
    if (kind() == SYMTAB_GLOBAL)
        par = nullptr;

    /* Pass 1: every type and symbol exists, with its ID only. */
    instruction *types_mrk = nullptr;
    if (take_flag(mrk, k_types)) {
        annote_list_iter it(mrk->annotes());
        while (!it.is_empty()) {
            annote *an = it.step();
            check_type_record(an, file);
            type_node *t = type_node::scan_from_annote(an);
            if (t->type_id() == 0 ||
                type_id_index->lookup(record_id_key(t->type_id())) != nullptr) {
                unsigned bad_id = t->type_id();
                delete t;
                bad_record("type record with ID %u: %s", bad_id,
                           bad_id == 0 ? "no type may have ID 0"
                                       : "the ID is used twice");
            }
            add_type(t);
        }
        types_mrk = mrk;
        mrk = read_mark(is);
    }
    instruction *syms_mrk = nullptr;
    if (take_flag(mrk, k_symbols)) {
        annote_list_iter it(mrk->annotes());
        while (!it.is_empty()) {
            annote *an = it.step();
            sym_node *s = sym_node::scan_from_annote(an, this);
            if (s->sym_id() == 0 ||
                sym_id_index->lookup(record_id_key(s->sym_id())) != nullptr) {
                unsigned bad_id = s->sym_id();
                delete s;
                bad_record("symbol record with ID %u: %s", bad_id,
                           bad_id == 0 ? "no symbol may have ID 0"
                                       : "the ID is used twice");
            }
            add_sym(s);
        }
        syms_mrk = mrk;
        mrk = read_mark(is);
    }

    /* Pass 2: fill in every record. */
    if (types_mrk) {
        annote_list_iter it(types_mrk->annotes());
        while (!it.is_empty()) {
            annote *an = it.step();
            unsigned tid = record_id(an, "type");
            type_node *t = lookup_type_id(tid);
            if (t == nullptr || t->parent() != this)
                bad_record("base_symtab::read - cannot find type ID %u", tid);
            t->cvt_from_annote(an, this);
        }
        delete types_mrk;
    }
    check_type_cycles(typs, file);
    if (syms_mrk) {
        annote_list_iter it(syms_mrk->annotes());
        while (!it.is_empty()) {
            annote *an = it.step();
            unsigned sid = record_id(an, "symbol");
            sym_node *s = lookup_sym_id(sid);
            if (s == nullptr || s->parent() != this)
                bad_record("base_symtab::read - cannot find sym ID %u", sid);
            s->cvt_from_annote(an, this);
        }
        delete syms_mrk;
    }
    check_read_links(is);

    if (take_flag(mrk, k_var_defs)) {
        annote_list_iter it(mrk->annotes());
        while (!it.is_empty()) {
            var_def *d = var_def::scan_from_annote(it.step(), this);
            var_sym *v = d->variable();
            if (v->has_var_def() || v->parent_var() != nullptr) {
                delete d;
                bad_record("variable `%s' %s", v->name() ? v->name() : "",
                           v->has_var_def()
                               ? "has more than one definition"
                               : "is a sub-variable and may not be defined");
            }
            add_def(d);
        }
        delete mrk;
        mrk = read_mark(is);
    }

    for (;;) {
        immed_list *iml = take_record(mrk, k_type_annotes);
        if (iml == nullptr)
            break;
        immed value = pop_record(iml, "type", k_type_annotes);
        drop_record(iml);
        if (!value.is_type() || value.type() == nullptr)
            bad_record("record \"%s\" does not name a type", k_type_annotes);
        value.type()->mrk_to_annotes(mrk);
        delete mrk;
        mrk = read_mark(is);
    }
    for (;;) {
        immed_list *iml = take_record(mrk, k_sym_annotes);
        if (iml == nullptr)
            break;
        sym_node *s = pop_record_symbol(iml, "symbol", k_sym_annotes);
        drop_record(iml);
        s->mrk_to_annotes(mrk);
        delete mrk;
        mrk = read_mark(is);
    }
    for (;;) {
        immed_list *iml = take_record(mrk, k_var_def_annotes);
        if (iml == nullptr)
            break;
        sym_node *v = pop_record_symbol(iml, "variable", k_var_def_annotes);
        drop_record(iml);
        vorl_assert(v->is_var());
        var_def *d = lookup_var_def((var_sym *)v);
        vorl_assert_message(d != nullptr,
                            ("base_symtab::read - cannot find var_def for "
                             "'%s'",
                             v->name() ? v->name() : ""));
        d->mrk_to_annotes(mrk);
        delete mrk;
        mrk = read_mark(is);
    }

    vorl_assert_message(take_flag(mrk, k_base_symtab),
                        ("base_symtab::read - missing base symtab mark"));
    next_sym_id = take_counter(mrk, k_next_sym_id,
                               "base_symtab::read - missing next sym_id "
                               "annotation");
    next_type_id = take_counter(mrk, k_next_type_id,
                                "base_symtab::read - missing next type_id "
                                "annotation");
    var_counter = take_counter(mrk, k_var_counter,
                               "base_symtab::read - missing var counter "
                               "annotation");
    delete mrk;
    /* A writer with narrower ints numbers within its own width: the ranges
     * are checked only where its ints can hold them. */
    if (is->writer_int_size() >= 4) {
        check_counter_range(this, next_sym_id, "next symbol ID");
        check_counter_range(this, next_type_id, "next type ID");
    }

    mrk = read_mark(is);
    mrk_to_annotes(mrk);
    delete mrk;
    par = above;
}

void block_symtab::read(in_stream *is)
{
    base_symtab::read(is);
    record_file_scope in_file(is->name());
    instruction *mrk = read_mark(is);
    vorl_assert_message(take_flag(mrk, k_block_symtab),
                        ("missing block symtab"));
    immed_list *iml = take_record(mrk, k_label_counter);
    if (iml == nullptr)
        bad_record("block symbol table `%s' has no label counter",
                   name() ? name() : "<None>");
    label_counter = pop_record_unsigned(iml, "value", k_label_counter);
    drop_record(iml);
    delete mrk;
}

void proc_symtab::read(in_stream *is)
{
    block_symtab::read(is);
    record_file_scope in_file(is->name());
    instruction *mrk = read_mark(is);
    vorl_assert_message(take_flag(mrk, k_proc_symtab),
                        ("missing procedure symtab"));
    immed_list *iml = take_record(mrk, k_next_inum);
    if (iml == nullptr)
        bad_record("procedure symbol table `%s' has no instruction counter",
                   name() ? name() : "<None>");
    next_inum = pop_record_unsigned(iml, "value", k_next_inum);
    drop_record(iml);
    unsigned taken = 0;
    for (;;) {
        iml = take_record(mrk, k_param);
        if (iml == nullptr)
            break;
        unsigned index = pop_record_unsigned(iml, "index", k_param);
        vorl_assert_message(index == taken, ("parameter out-of-order"));
        sym_node *s = pop_record_symbol(iml, "parameter", k_param);
        drop_record(iml);
        if (!s->is_var())
            bad_record("parameter %u of `%s' is not a variable", index,
                       name() ? name() : "<None>");
        prms->append(s);
        taken++;
    }
    delete mrk;
}

/* -------------------------------------------------------------- printing */

void base_symtab::print_contents(FILE *f, int depth)
{
    // The callers have printed a heading without a newline, and the name completes that line.
    // Below it, section headings are indented one level and entries two; an empty section prints a
    // placeholder, so that it does not look forgotten.
    if (nm)
        fprintf(f, "`%s'\n", nm);
    else
        fputs("<None>\n", f);

    vorl_indent(f, depth + 1);
    fputs("Types:\n", f);
    if (typs->is_empty()) {
        vorl_indent(f, depth + 2);
        fputs("<None>\n", f);
    } else {
        type_node_list_iter it(typs);
        while (!it.is_empty())
            it.step()->print_full(f, depth + 2);
    }

    vorl_indent(f, depth + 1);
    fputs("Symbols:\n", f);
    if (syms->is_empty()) {
        vorl_indent(f, depth + 2);
        fputs("<None>\n", f);
    } else {
        sym_node_list_iter it(syms);
        while (!it.is_empty())
            it.step()->print_full(f, depth + 2);
    }

    vorl_indent(f, depth + 1);
    fputs("Definitions:\n", f);
    if (defs->is_empty()) {
        vorl_indent(f, depth + 2);
        fputs("<None>\n", f);
    } else {
        var_def_list_iter it(defs);
        while (!it.is_empty())
            it.step()->print(f, depth + 2);
    }

    vorl_indent(f, depth + 1);
    // The heading line is left open because the two branches end it differently: with annotations
    // the newline follows print_annotes, without them it comes before the placeholder.
    fputs("Annotations:", f);
    if (are_annotations()) {
        print_annotes(f, depth + 2);
        fputc('\n', f);
    } else {
        fputc('\n', f);
        vorl_indent(f, depth + 2);
        fputs("<None>\n", f);
    }
}

void global_symtab::print(FILE *f, int depth)
{
    vorl_indent(f, depth);
    fputs("Global symbol table: ", f);
    print_contents(f, depth);
}

void file_symtab::print(FILE *f, int depth)
{
    vorl_indent(f, depth);
    fputs("File symbol table: ", f);
    print_contents(f, depth);
}

void block_symtab::print(FILE *f, int depth)
{
    vorl_indent(f, depth);
    fputs("Block symbol table: ", f);
    print_contents(f, depth);
}

// Adds the parameters after the shared contents, in the same layout. They appear in list order,
// which is also the order in which write numbers them.
void proc_symtab::print(FILE *f, int depth)
{
    vorl_indent(f, depth);
    fputs("Procedure symbol table: ", f);
    print_contents(f, depth);
    vorl_indent(f, depth + 1);
    fputs("Parameters:\n", f);
    if (prms->is_empty()) {
        vorl_indent(f, depth + 2);
        fputs("<None>\n", f);
        return;
    }
    sym_node_list_iter it(prms);
    while (!it.is_empty()) {
        vorl_indent(f, depth + 2);
        it.step()->print(f);
        // The one-argument print leaves the line open, so the newline is added here.
        fputc('\n', f);
    }
}
