/* fileset.cc: the file set, its entries and the layout of a whole file.
 *
 * FILE:    [header, 32 bytes][pointer record][tree_proc record ...]
 *          [global table record][file table record][annotation record]
 *          [end mark: the integer 0]
 * POINTER: [mrk: io_mrk, type_void, number 0, three null operands]
 *          ["!file_symtab_ptr!" with one integer: the offset of the global
 *          table record, -1 while the file is unfinished]; 53 bytes, so
 *          the first body of a file from this writer starts at 85.
 * ANNOTES: [mrk with copies of the entry's annotations: those the input
 *          carried and were not consumed, "history", "version_history",
 *          one "!proc_in_file!" (procedure, offset) per body written, the
 *          machine parameters, "!file_num!" when the number is not 0]
 *
 * The writer's string cache is empty after the header, at the start of
 * every body, around the rewrite of the pointer record and at the start of
 * the global table record; the reader empties its own at the same points
 * it seeks to. File-level records are written with `write_scope` = the
 * entry's file table.
 *
 * Bad input ends in error_line(1, ...) naming the file: a missing or
 * unfinished pointer record, a pointer or body offset outside the file, a
 * malformed annotation record or machine parameter. An output file that is
 * an input file of the set is refused before anything is written to it,
 * since its bodies are read lazily and would be destroyed.
 */
#include "vorl/fileset.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstdio>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/immed.h"
#include "vorl/initvorl.h"
#include "vorl/instruction.h"
#include "vorl/lib_ver.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"

file_set *fileset = nullptr;
boolean disable_global_symtab_check = FALSE;
base_symtab *write_scope = nullptr;

static char *interned(const char *s)
{
    return lexicon->enter(s)->sp;
}

/* The size of a named file, or -1 when it cannot be examined. */
static long file_size(const char *name)
{
    struct stat sb;
    if (stat(name, &sb) != 0) return -1;
    return (long)sb.st_size;
}

/* Both names exist and are the same file. */
static boolean same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return FALSE;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* A mark carrying one "!file_symtab_ptr!" integer. */
static instruction *pointer_mark(int value)
{
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_file_symtab_ptr, new immed_list(immed(value)));
    return mrk;
}

/*
 * file_set
 */

file_set::file_set()
{
    vorl_assert_message(fileset == nullptr,
                        ("file_set::file_set - only one file_set is allowed"));
    files = new file_set_entry_list;
    iter = new file_set_entry_list_iter(files);
    globs = new global_symtab("global");
    target = machine_params();
    globs->predefine_types();
    read_a_file = FALSE;

    /* The first twenty descriptors are the budget, less those already in
     * use; never more than the process limit allows beyond them. */
    int in_use = 0;
    for (int fd = 0; fd < 20; fd++)
        if (fcntl(fd, F_GETFD) != -1) in_use++;
    open_max = 20 - in_use;
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
        (long)rl.rlim_cur - in_use < open_max)
        open_max = (int)rl.rlim_cur - in_use;
    vorl_assert_message(open_max >= 1,
                        ("file_set::file_set - cannot open any files"));
    open_cnt = 0;
}

file_set::~file_set()
{
    vorl_assert_message(globs->var_defs()->is_empty(),
        ("file_set destructor - variables defined in the global symtab"));
    while (!files->is_empty()) {
        file_set_entry *e = files->pop();
        delete e;
    }
    delete files;
    delete iter;
    delete globs;
    if (fileset == this) fileset = nullptr;
}

file_set_entry *file_set::add_file(const char *in, const char *out)
{
    file_set_entry *e = new file_set_entry(this, in, out);
    files->append(e);
    return e;
}

void file_set::reset_iter()
{
    iter->reset(files);
}

file_set_entry *file_set::next_file()
{
    if (iter->is_empty()) return nullptr;
    return iter->step();
}

file_set_entry *file_set::find_by_num(int n)
{
    for (file_set_entry_list_e *e = files->head(); e != nullptr; e = e->next())
        if (e->contents->file_id() == n) return e->contents;
    return nullptr;
}

void file_set::set_max_open_files(int n)
{
    vorl_assert_message(n >= 0,
        ("file_set::set_max_open_files - maximum must be non-negative"));
    while (open_cnt > n) close_other_file(nullptr);
    open_max = n;
}

void file_set::open_stream(base_stream *s, file_set_entry *fse)
{
    if (s->is_open()) return;
    vorl_assert_message(open_max >= 1,
                        ("file_set::open_stream - max open files is zero"));
    if (open_cnt >= open_max) close_other_file(fse);
    s->open();
    open_cnt++;
}

void file_set::close_stream(base_stream *s)
{
    if (!s->is_open()) return;
    s->close();
    vorl_assert(open_cnt > 0);
    open_cnt--;
}

/* Closes one open stream of an entry and says whether it did. */
static boolean close_one(base_stream *is, base_stream *os)
{
    if (is != nullptr && is->is_open()) {
        is->close();
        return TRUE;
    }
    if (os != nullptr && os->is_open()) {
        os->close();
        return TRUE;
    }
    return FALSE;
}

void file_set::close_other_file(file_set_entry *fse)
{
    boolean fse_listed = FALSE;
    for (file_set_entry_list_e *le = files->head(); le != nullptr;
         le = le->next()) {
        file_set_entry *e = le->contents;
        if (e == fse) {
            fse_listed = TRUE;
            if (open_max != 1) continue;
        }
        if (close_one((base_stream *)e->is, (base_stream *)e->os)) {
            open_cnt--;
            return;
        }
    }
    /* An entry still being built is not in the list yet; with a single
     * stream allowed its own other stream is the one to give way. */
    if (fse != nullptr && !fse_listed && open_max == 1 &&
        close_one((base_stream *)fse->is, (base_stream *)fse->os)) {
        open_cnt--;
        return;
    }
    vorl_assert(FALSE);
}

/*
 * file_set_entry
 */

void file_set_entry::input_error(const char *fmt, ...)
{
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    error_line(1, nullptr, "%s", msg);
    abort(); /* error_line with a positive code does not return */
}

file_set_entry::file_set_entry(file_set *fset, const char *inn,
                               const char *outn)
    : par(fset), is(nullptr), os(nullptr), table(nullptr), symtab_ptr_loc(0),
      global_proc_iter(nullptr), static_proc_iter(nullptr), the_id(0),
      replaced_globs(nullptr)
{
    if (inn == nullptr && outn == nullptr)
        error_line(1, nullptr, "file_set_entry requires at least one file name");
    if (inn != nullptr) is = new in_stream(interned(inn));
    table = new file_symtab(inn != nullptr ? inn : outn, this);
    par->globs->add_child(table);

    if (is != nullptr) {
        par->open_stream(is, this);
        fill_table();
        /* ANNOTES, read in the scope of the file table. */
        instruction *mrk = instruction::read(is, table, nullptr);
        if (mrk == nullptr)
            input_error("File '%s' has no annotation record", is->name());
        mrk_to_annotes(mrk);
        delete mrk;
        get_contents();
    }

    if (outn != nullptr) add_outfile(outn);

    immed_list *file_num_immeds = (immed_list *)get_annote(k_file_num);
    if (file_num_immeds != nullptr) {
        vorl_assert(file_num_immeds->count() == 1);
        vorl_assert(file_num_immeds->head()->contents.is_integer());
        the_id = file_num_immeds->head()->contents.integer();
        delete file_num_immeds;
    }

    append_annote(k_history,
                  new immed_list(immed(_vorl_command_line != nullptr
                                           ? _vorl_command_line
                                           : "")));
    immed_list *vh = new immed_list;
    vh->append(immed(_vorl_prog_base_name != nullptr ? _vorl_prog_base_name
                                                     : ""));
    vh->append(immed(prog_ver_string));
    vh->append(immed("vorl distribution"));
    vh->append(immed(libvorl_vorl_string));
    if (vorl_libraries != nullptr) {
        for (library_list_e *le = vorl_libraries->head(); le != nullptr;
             le = le->next()) {
            vh->append(immed(le->contents->name));
            vh->append(immed(le->contents->version));
        }
    }
    append_annote(k_version_history, vh);

    global_proc_iter = new sym_node_list_iter;
    static_proc_iter = new sym_node_list_iter;
    reset_proc_iter();
}

file_set_entry::~file_set_entry()
{
    if (is != nullptr) {
        par->close_stream(is);
        delete is;
        is = nullptr;
    }
    if (os != nullptr) {
        par->open_stream(os, this);
        vorl_assert(write_scope == NULL);
        write_scope = table;
        write_table();

        append_annote(k_is_big_endian,
                      new immed_list(immed((int)target.is_big_endian)));
        append_annote(k_addressable_size,
                      new immed_list(immed(target.addressable_size)));
        append_annote(k_char_is_signed,
                      new immed_list(immed((int)target.char_is_signed)));
        for (int i = 0; i < num_C_types; i++) {
            append_annote(k_C_type_size,
                          new immed_list(immed(i), immed(target.size[i])));
            append_annote(k_C_type_align,
                          new immed_list(immed(i), immed(target.align[i])));
        }
        append_annote(k_array_align, new immed_list(immed(target.array_align)));
        append_annote(k_struct_align,
                      new immed_list(immed(target.struct_align)));
        append_annote(k_ptr_diff_type,
                      new immed_list(immed((int)target.ptr_diff_type)));
        if (the_id != 0) append_annote(k_file_num, new immed_list(immed(the_id)));

        in_rrr *mrk = new in_rrr(io_mrk, type_void);
        copy_annotes(mrk);
        mrk->write(os);
        delete mrk;
        os->write_int(0);

        vorl_assert(write_scope == symtab());
        write_scope = nullptr;
        par->close_stream(os);
        os->finish();   /* only a complete file takes the output's name */
        delete os;
        os = nullptr;
    }
    vorl_assert_message(table->parent() != nullptr, ("symbol table has no parent!"));
    table->parent()->remove_child(table);
    delete table;
    delete global_proc_iter;
    delete static_proc_iter;
}

const char *file_set_entry::name()
{
    return is != nullptr ? is->name() : os->name();
}

const char *file_set_entry::in_name()
{
    return is != nullptr ? is->name() : nullptr;
}

const char *file_set_entry::out_name()
{
    return os != nullptr ? os->name() : nullptr;
}

/* Reads the pointer record, seeks to the tables and reads them. */
void file_set_entry::fill_table()
{
    const char *fn = is->name();
    instruction *mrk = instruction::read(is, par->globs, nullptr);
    immed_list *il = nullptr;
    if (mrk != nullptr && mrk->opcode() == io_mrk)
        il = (immed_list *)mrk->peek_annote(k_file_symtab_ptr);
    if (il == nullptr || il->count() != 1)
        input_error("File '%s' does not contain a symtab pointer", fn);
    immed v = il->head()->contents;
    if (!v.is_int_const())
        input_error("File '%s' has non-integer symtab pointer", fn);
    if (!v.is_long_int())
        input_error("File '%s' is too big -- symtab pointer out of range of "
                    "file indexing on this machine", fn);
    int ptr = v.long_int();
    delete mrk;
    if (ptr == -1)
        input_error("File '%s' has no symtab pointer -- probably the result "
                    "of a VORL file which was never completely written out",
                    fn);
    long size = file_size(fn);
    if (ptr < is->getpos() || (size >= 0 && ptr >= size))
        input_error("File '%s' has a symtab pointer (%d) outside the file",
                    fn, ptr);

    is->setpos(ptr);
    is->flush_cache();
    global_symtab *newglobs = new global_symtab("globals");
    par->globs->add_child(newglobs);
    newglobs->read(is);
    par->globs->remove_child(newglobs);

    if (par->read_a_file) {
        if (!disable_global_symtab_check) check_globals(newglobs);
        delete newglobs;
    } else {
        global_symtab *oldglobs = par->globs;
        oldglobs->remove_child(table);
        newglobs->add_child(table);
        vorl_assert_message(oldglobs->symbols()->is_empty() &&
                                oldglobs->children()->is_empty(),
                            ("global symbol table not empty"));
        par->globs = newglobs;
        /* The old table holds the predefined types still in use until
         * get_contents predefines them in the new one. */
        replaced_globs = oldglobs;
    }
    table->read(is);
}

void file_set_entry::check_globals(global_symtab *newglobs)
{
    global_symtab *shared = par->globs;
    type_node_list_iter ti(newglobs->types());
    while (!ti.is_empty()) {
        type_node *t = ti.step();
        type_node *o = shared->lookup_type_id(t->type_id());
        if (o == nullptr || o->parent() != shared || o->op() != t->op() ||
            o->size() != t->size())
            error_line(-1, t, "type in global symbol table does not match");
    }
    sym_node_list_iter si(newglobs->symbols());
    while (!si.is_empty()) {
        sym_node *s = si.step();
        sym_node *o = shared->lookup_sym_id(s->sym_id());
        if (o == nullptr || o->parent() != shared || o->kind() != s->kind() ||
            o->name() != s->name())
            error_line(-1, s, "symbol in global symtab does not match");
    }
}

/* One machine-parameter value: the first integer of the annotation's
 * immediates. Stored into *field for the first input, compared later. */
void file_set_entry::take_param(char *name, immed_list *il, int first,
                                int *field)
{
    immed_list_e *e = il->head();
    for (int n = 0; n < first && e != nullptr; n++) e = e->next();
    if (e == nullptr || !e->contents.is_integer())
        input_error("File '%s' has a malformed machine parameter "
                    "annotation '%s'", is->name(), name);
    int value = e->contents.integer();
    if (!par->read_a_file)
        *field = value;
    else if (*field != value)
        error_line(1, nullptr, "machine parameter annotation '%s' does not match",
                   name);
}

void file_set_entry::single_param(char *name, int *field)
{
    immed_list *il = (immed_list *)get_annote(name);
    if (il == nullptr) return;
    take_param(name, il, 0, field);
    delete il;
}

void file_set_entry::indexed_params(char *name, int *fields)
{
    immed_list *il;
    while ((il = (immed_list *)get_annote(name)) != nullptr) {
        if (il->count() < 2 || !il->head()->contents.is_integer())
            input_error("File '%s' has a malformed machine parameter "
                        "annotation '%s'", is->name(), name);
        int index = il->head()->contents.integer();
        if (index < 0 || index >= num_C_types)
            input_error("File '%s' has a machine parameter annotation '%s' "
                        "with C type index %d outside 0 to %d",
                        is->name(), name, index, num_C_types - 1);
        take_param(name, il, 1, &fields[index]);
        delete il;
    }
}

void file_set_entry::get_contents()
{
    int v = target.is_big_endian;
    single_param(k_is_big_endian, &v);
    target.is_big_endian = v;
    single_param(k_addressable_size, &target.addressable_size);
    /* Bit offsets are divided by the unit size (pointer arithmetic, the
     * call-by-reference undo), so a unit below one bit is no machine. */
    if (target.addressable_size < 1)
        input_error("File '%s' has an addressable unit size %d below 1",
                    is->name(), target.addressable_size);
    v = target.char_is_signed;
    single_param(k_char_is_signed, &v);
    target.char_is_signed = v;
    indexed_params(k_C_type_size, target.size);
    indexed_params(k_C_type_align, target.align);
    single_param(k_array_align, &target.array_align);
    single_param(k_struct_align, &target.struct_align);
    v = (int)target.ptr_diff_type;
    single_param(k_ptr_diff_type, &v);
    if (v < 0 || v >= num_C_types)
        input_error("File '%s' has a pointer difference type %d outside 0 to "
                    "%d", is->name(), v, num_C_types - 1);
    target.ptr_diff_type = (C_types)v;

    if (!par->read_a_file) {
        par->read_a_file = TRUE;
        par->globs->predefine_types();
        delete replaced_globs;
        replaced_globs = nullptr;
    }

    immed_list *il;
    while ((il = (immed_list *)get_annote(k_proc_in_file)) != nullptr) {
        if (il->count() != 2 || !il->head()->contents.is_symbol() ||
            !il->tail()->contents.is_integer())
            input_error("File '%s' has a malformed \"%s\" annotation",
                        is->name(), k_proc_in_file);
        sym_node *psym = il->head()->contents.symbol();
        vorl_assert(psym->is_proc());
        proc_sym *ps = (proc_sym *)psym;
        ps->set_extern(FALSE);
        ps->set_fse(this);
        ps->set_file_offset(il->tail()->contents.integer());
        delete il;
    }
}

void file_set_entry::add_outfile(const char *outn)
{
    vorl_assert(os == NULL);
    vorl_assert(outn != NULL);
    /* The inputs' bodies are read lazily: writing over one would destroy
     * them before they are read. */
    for (file_set_entry_list_e *le = par->files->head(); le != nullptr;
         le = le->next())
        if (le->contents->is != nullptr &&
            same_file(le->contents->is->name(), outn))
            error_line(1, nullptr,
                       "Output file \"%s\" is the input file \"%s\"; it would "
                       "be overwritten before it is read",
                       outn, le->contents->is->name());
    if (is != nullptr && same_file(is->name(), outn))
        error_line(1, nullptr,
                   "Output file \"%s\" is the input file \"%s\"; it would be "
                   "overwritten before it is read",
                   outn, is->name());

    os = new out_stream(interned(outn));
    os->replace_when_finished();
    par->open_stream(os, this);
    vorl_assert(write_scope == NULL);
    write_scope = table;
    instruction *mrk = pointer_mark(-1);
    symtab_ptr_loc = os->int_pos();
    mrk->write(os);
    delete mrk;
    vorl_assert(write_scope == table);
    write_scope = nullptr;
}

void file_set_entry::write_table()
{
    /* Checked before the pointer record is rewritten: a file whose
     * tables lie beyond the int's reach keeps its -1 there. */
    int p = os->int_pos();
    instruction *mrk = pointer_mark(p);
    os->flush_cache();
    os->setpos(symtab_ptr_loc);
    mrk->write(os);
    delete mrk;
    os->setpos(p);
    os->flush_cache();
    par->globs->write(os);
    table->write(os);
}

void file_set_entry::reset_proc_iter()
{
    static_proc_iter->reset(table->symbols());
    global_proc_iter->reset(par->globs->symbols());
}

proc_sym *file_set_entry::next_proc()
{
    while (!static_proc_iter->is_empty()) {
        sym_node *s = static_proc_iter->step();
        if (s->is_proc()) return (proc_sym *)s;
    }
    while (!global_proc_iter->is_empty()) {
        sym_node *s = global_proc_iter->step();
        if (s->is_proc() && ((proc_sym *)s)->file() == this)
            return (proc_sym *)s;
    }
    return nullptr;
}

tree_proc *file_set_entry::read_proc_body(proc_sym *psym, int pos)
{
    vorl_assert(is != NULL);
    par->open_stream(is, this);
    long size = file_size(is->name());
    if (pos < 0 || (size >= 0 && pos >= size))
        error_line(1, nullptr,
                   "File '%s': the body of procedure %s at offset %d lies "
                   "outside the file",
                   is->name(), psym->name(), pos);
    is->setpos(pos);
    is->flush_cache();
    return new tree_proc(is, psym);
}

int file_set_entry::write_proc_body(tree_proc *body)
{
    vorl_assert_message(os != NULL,
        ("attempt to write proc to fileset entry with no output stream"));
    par->open_stream(os, this);
    int pos = os->int_pos();
    os->flush_cache();
    body->write(os);
    return pos;
}
