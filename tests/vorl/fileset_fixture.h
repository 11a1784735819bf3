// Building whole VORL programs against the library alone, writing them
// through the file set and reading them back.
//
// program_writer makes a fresh file set with one output entry, offers the
// global and file tables, makes procedures with empty bodies (global or
// static) and writes every body when finished; `finish` deletes the file
// set, which completes the output file. dump() reads a file back in a fresh
// file set and prints everything with the library's printers; copy_file()
// reads a file and writes it unchanged into another, as a pass that does
// nothing would. write_rich_program and its smaller siblings make sample
// programs (every structured node, annotations of every kind, several
// procedures). The text helpers capture printed output and file bytes.
#ifndef TESTS_VORL_FILESET_FIXTURE_H
#define TESTS_VORL_FILESET_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/initvorl.h"
#include "vorl/instruction.h"
#include "vorl/machine_dependent.h"
#include "vorl/misc.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"
#include "text_capture.h"

#ifndef VORL_TEST_TMP
#define VORL_TEST_TMP "/tmp"
#endif

namespace vorl_files {

using test_text::lit;
using test_text::printed;

// Whether start_library made the clue stack that is in place now.
inline bool &own_clue_stack()
{
    static bool made = false;
    return made;
}

// The string table, the annotation registry and the clue stack, made
// whatever other tests of the binary have already set up.
inline void start_library()
{
    if (lexicon == nullptr) lexicon = new string_table;
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
    if (!own_clue_stack()) {
        free_error_handler();
        init_error_handler();
        own_clue_stack() = true;
    }
}

// A new, empty file set in `fileset`; an earlier one is deleted first,
// which finishes its output files.
inline void new_file_set()
{
    start_library();
    delete fileset;
    write_scope = nullptr;
    fileset = new file_set;
}

// Deletes the file set (finishing its outputs) and the clue stack, so that
// tests that start the library from scratch find none.
inline void end_file_set()
{
    delete fileset;
    fileset = nullptr;
    if (own_clue_stack() && clue_stack_empty()) {
        free_error_handler();
        own_clue_stack() = false;
    }
}

// A file name in the test scratch folder.
inline std::string tmp_path(const std::string &leaf)
{
    return std::string(VORL_TEST_TMP) + "/" + leaf;
}

// The scratch name for the running test and a suffix.
inline std::string test_path(const std::string &suffix)
{
    const ::testing::TestInfo *ti =
        ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string(ti->test_suite_name()) + "_" + ti->name();
    for (char &c : leaf)
        if (c == '/') c = '_';
    return tmp_path(leaf + suffix);
}

inline std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void put_file_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// A 4-byte int in host order, as the writer stores it.
inline std::string int_bytes(int x)
{
    char c[4];
    memcpy(c, &x, 4);
    return std::string(c, 4);
}

inline int int_at(const std::string &bytes, size_t pos)
{
    int x = 0;
    memcpy(&x, bytes.data() + pos, 4);
    return x;
}

class program_writer {
public:
    file_set_entry *fse = nullptr;
    global_symtab *globs = nullptr;
    file_symtab *file = nullptr;
    std::vector<proc_sym *> procs;

    explicit program_writer(const std::string &path)
    {
        new_file_set();
        fse = fileset->add_file(nullptr, path.c_str());
        globs = fileset->globals();
        file = fse->symtab();
    }

    // A procedure with an empty body, in the global table or (static) in
    // the file table; its procedure table is a child of the file table.
    proc_sym *proc(const char *name, bool global, type_node *ret = nullptr)
    {
        func_type *ft = new func_type(ret != nullptr ? ret : type_signed);
        ft = (func_type *)globs->install_type(ft);
        global_symtab *tab = global ? globs : (global_symtab *)file;
        proc_sym *p = tab->new_proc(ft, src_c, name);
        proc_symtab *pst = new proc_symtab(name);
        file->add_child(pst);
        p->set_block(new tree_proc(new tree_node_list, pst));
        procs.push_back(p);
        return p;
    }
    static tree_node_list *body(proc_sym *p) { return p->block()->body(); }
    static proc_symtab *locals(proc_sym *p) { return p->block()->proc_syms(); }

    // A file-level variable with storage (defined in the file table).
    var_sym *file_var(type_node *t, const char *name, bool global)
    {
        global_symtab *tab = global ? globs : (global_symtab *)file;
        var_sym *v = tab->new_var(t, name);
        file->define_var(v, t->size() > 0 ? t->size() : 8);
        return v;
    }

    // Writes every body made so far, in order, and frees them.
    void write_all()
    {
        for (proc_sym *p : procs) {
            if (p->is_written()) continue;
            p->write_proc(fse);
            p->flush_proc();
        }
    }
    // Writes the bodies and completes the output file.
    void finish()
    {
        write_all();
        end_file_set();
    }
};

// Everything an entry holds, printed by the library: the tables, the
// entry's annotations and every procedure body in next_proc order.
inline std::string dump_entry(file_set_entry *e, bool exp_trees = false)
{
    return printed([&](FILE *fp) {
        target.print(fp, 0);
        fileset->globals()->print(fp, 0);
        e->symtab()->print(fp, 0);
        fputs("Annotations:", fp);
        e->print_annotes(fp, 1);
        fputc('\n', fp);
        e->reset_proc_iter();
        while (proc_sym *p = e->next_proc()) {
            if (!p->is_readable()) continue;
            p->read_proc(exp_trees ? TRUE : FALSE, FALSE);
            p->block()->print(fp, 0);
            p->flush_proc();
        }
    });
}

// Reads a file in a fresh file set and prints it (see dump_entry).
inline std::string dump(const std::string &path, bool exp_trees = false)
{
    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    std::string s = dump_entry(e, exp_trees);
    end_file_set();
    return s;
}

// Reads `in` and writes every procedure unchanged to `out`.
inline void copy_file(const std::string &in, const std::string &out,
                      int max_open = 0)
{
    new_file_set();
    if (max_open > 0) fileset->set_max_open_files(max_open);
    file_set_entry *e = fileset->add_file(in.c_str(), out.c_str());
    e->reset_proc_iter();
    while (proc_sym *p = e->next_proc()) {
        p->read_proc(FALSE, FALSE);
        p->write_proc(e);
        p->flush_proc();
    }
    end_file_set();
}

// The printed text without the lines that differ between runs of the same
// program: the entry's history annotations.
inline std::string without_history(const std::string &s)
{
    std::stringstream in(s), out;
    std::string line;
    while (std::getline(in, line))
        if (line.find("[\"history\":") == std::string::npos &&
            line.find("[\"version_history\":") == std::string::npos)
            out << line << '\n';
    return out.str();
}

// The name of a flat annotation registered for output by the samples.
inline char *note_name()
{
    static char *nm = nullptr;
    if (nm == nullptr) {
        start_library();
        if (lookup_annote("test_note") == nullptr)
            register_annote(new annote_def("test_note", TRUE));
        nm = lexicon->enter("test_note")->sp;
    }
    return nm;
}

inline tree_instr *ti(instruction *i) { return new tree_instr(i); }

// A program with a global and a static procedure with bodies, a declared
// procedure without one, file-level variables and types, every structured
// node (a block with a nested block table, loop, for, if), expression
// trees, and annotations on instructions, nodes, symbols, types, tables,
// definitions and the file, holding immediates of every kind.
inline void write_rich_program(const std::string &path)
{
    program_writer w(path);
    char *note = note_name();

    struct_type *pair = new struct_type(TYPE_STRUCT, 64, "pair", 2);
    pair->set_field_name(0, "first");
    pair->set_field_type(0, type_signed);
    pair->set_field_name(1, "second");
    pair->set_field_type(1, type_signed);
    pair->set_offset(1, 32);
    type_node *pair_t = w.globs->install_type(pair);
    type_node *iptr = type_signed->ptr_to();
    pair_t->append_annote(note, new immed_list(immed("a type note")));

    var_sym *g = w.file_var(type_signed, "g", true);
    var_sym *s = w.file_var(pair_t, "s", false);
    g->append_annote(note, new immed_list(immed(11)));
    w.file->lookup_var_def(s)->append_annote(note, new immed_list(immed("def")));
    w.file->append_annote(note, new immed_list(immed("file table")));
    w.globs->new_proc((func_type *)w.globs->install_type(new func_type(type_void)),
                      src_c, "declared_only");

    proc_sym *helper = w.proc("helper", false);
    proc_sym *mainp = w.proc("main", true);

    // helper: return g + 1
    {
        tree_node_list *b = program_writer::body(helper);
        instruction *one = new in_ldc(type_signed, operand(), immed(1));
        instruction *add = new in_rrr(io_add, type_signed, operand(),
                                      operand(g), operand(one));
        b->append(ti(new in_rrr(io_ret, type_void, operand(), operand(add))));
    }

    // main
    proc_symtab *pst = program_writer::locals(mainp);
    var_sym *a = pst->new_var(type_signed, "a");
    var_sym *c = pst->new_var(type_signed, "c");
    var_sym *i = pst->new_var(type_signed, "i");
    var_sym *p = pst->new_var(iptr, "p");
    label_sym *top = pst->new_label("top");
    label_sym *cont = pst->new_label("cont");
    label_sym *brk = pst->new_label("brk");
    label_sym *fcont = pst->new_label("fcont");
    label_sym *fbrk = pst->new_label("fbrk");
    label_sym *els = pst->new_label("else");
    a->append_annote(note, new immed_list(immed(-5), immed(2.5)));
    pst->append_annote(note, new immed_list(immed(type_signed)));
    tree_node_list *b = program_writer::body(mainp);

    // a = (a * c) + g, stored as an expression tree; with a line annotation
    instruction *mul = new in_rrr(io_mul, type_signed, operand(), operand(a),
                                  operand(c));
    instruction *add = new in_rrr(io_add, type_signed, operand(a),
                                  operand(mul), operand(g));
    add->append_annote(k_line, new immed_list(immed(12), immed("rich.c")));
    immed_list *kinds = new immed_list;
    kinds->append(immed(7));
    kinds->append(immed("text \"quoted\""));
    kinds->append(immed(0.25));
    kinds->append(immed(s, 32));
    kinds->append(immed(pair_t));
    kinds->append(immed(operand(c)));
    kinds->append(immed(im_extended_int, "123456789012345678901"));
    kinds->append(immed(new in_ldc(type_signed, operand(), immed(3))));
    add->append_annote(note, kinds);
    b->append(ti(add));

    // a nested scope with a variable of its own
    block_symtab *inner = new block_symtab("inner");
    pst->add_child(inner);
    var_sym *t = inner->new_var(type_signed, "t");
    tree_node_list *blk_body = new tree_node_list;
    blk_body->append(ti(new in_ldc(type_signed, operand(t), immed(5))));
    block_symtab *innermost = new block_symtab("innermost");
    inner->add_child(innermost);
    var_sym *u = innermost->new_var(type_signed, "u");
    tree_node_list *deep_body = new tree_node_list;
    deep_body->append(ti(new in_rrr(io_cpy, type_signed, operand(u), operand(t))));
    blk_body->append(new tree_block(deep_body, innermost));
    tree_block *blk = new tree_block(blk_body, inner);
    blk->append_annote(note, new immed_list(immed(a, 0)));
    b->append(blk);

    // loop { a = a + 1 } while (a < c)
    tree_node_list *lbody = new tree_node_list;
    lbody->append(ti(new in_rrr(io_add, type_signed, operand(a), operand(a),
                                operand(new in_ldc(type_signed, operand(), immed(1))))));
    tree_node_list *ltest = new tree_node_list;
    ltest->append(ti(new in_bj(io_btrue, top,
                               operand(new in_rrr(io_sl, type_signed, operand(),
                                                  operand(a), operand(c))))));
    tree_loop *loop = new tree_loop(lbody, ltest, cont, brk, top);
    loop->append_annote(note, new immed_list(immed("loop node")));
    b->append(loop);

    // for i = 0 to c step 2 { *p = i }
    tree_node_list *fbody = new tree_node_list;
    fbody->append(ti(new in_rrr(io_str, type_void, operand(), operand(p), operand(i))));
    tree_node_list *pad = new tree_node_list;
    pad->append(ti(new in_rrr(io_cpy, type_signed, operand(a), operand(i))));
    b->append(new tree_for(i, FOR_SLTE, fcont, fbrk, fbody,
                           operand(new in_ldc(type_signed, operand(), immed(0))),
                           operand(c),
                           operand(new in_ldc(type_signed, operand(), immed(2))),
                           pad));

    // if (a == c) c = a else a = c
    tree_node_list *hdr = new tree_node_list;
    hdr->append(ti(new in_bj(io_bfalse, els,
                             operand(new in_rrr(io_seq, type_signed, operand(),
                                                operand(a), operand(c))))));
    tree_node_list *thn = new tree_node_list;
    thn->append(ti(new in_rrr(io_cpy, type_signed, operand(c), operand(a))));
    tree_node_list *elp = new tree_node_list;
    elp->append(ti(new in_rrr(io_cpy, type_signed, operand(a), operand(c))));
    b->append(new tree_if(els, hdr, thn, elp));

    // a = helper(a); label; jump; return a
    instruction *addr = new in_ldc(helper->type()->ptr_to(), operand(),
                                   immed(helper, 0));
    b->append(ti(new in_cal(type_signed, operand(a), operand(addr), operand(a))));
    b->append(ti(new in_lab(brk)));
    b->append(ti(new in_rrr(io_ret, type_void, operand(), operand(a))));

    w.finish();
}

inline void write_one_proc_program(const std::string &path)
{
    program_writer w(path);
    proc_sym *p = w.proc("only", true);
    proc_symtab *pst = program_writer::locals(p);
    var_sym *x = pst->new_var(type_signed, "x");
    program_writer::body(p)->append(
        ti(new in_ldc(type_signed, operand(x), immed(42))));
    w.finish();
}

// A static and a global procedure and no definitions, so that two copies
// of the file may be read side by side.
inline void write_two_proc_program(const std::string &path)
{
    program_writer w(path);
    for (const char *name : {"helper", "main"}) {
        proc_sym *p = w.proc(name, strcmp(name, "main") == 0);
        var_sym *x = program_writer::locals(p)->new_var(type_signed, "x");
        program_writer::body(p)->append(
            ti(new in_ldc(type_signed, operand(x), immed((int)strlen(name)))));
    }
    w.finish();
}

}  // namespace vorl_files

#endif  // TESTS_VORL_FILESET_FIXTURE_H
