// Writes the broken files of this folder. Each starts as a small program
// written by the library's own writer; most are wrong in a way the writer
// lets through (the reader or the pass must refuse them), the others get a
// few bytes changed after writing:
//   global-type-id.vorl   the int type of the global table renumbered, so
//                         that references to its old ID name no type of
//                         the file (only one of the reader's predefined
//                         types, which it deletes after reading)
//   null-source.vorl      an add without its second source
//   mark-source.vorl      a return whose value is a mark instruction
//   deep-expression.vorl  one expression of 1001 levels, in flat form
//   bad-simple-reg.vorl   a variable whose "simple_reg" number is a string
//   nested-immediates.vorl  ten instruction immediates, each in an
//                         annotation of the deepest node of the next one's
//                         expression, 1001 levels in all
// (the deep expression and the nested immediates are taken by every tool:
// they pin that depth alone is no fault)
// Not built by the project; to refresh the files after a format change:
//   g++ -std=c++17 -I. -Itests tests/lit/bad-input/Inputs/make_bad_inputs.cc
//       build/vorl/libvorl.a -lgtest -pthread -o /tmp/make_bad_inputs   (one line)
//   /tmp/make_bad_inputs tests/lit/bad-input/Inputs
#include "vorl/fileset_fixture.h"

using namespace vorl_files;

// A program whose global procedure main has the body that `fill` makes.
template <typename F> static void write_main(const std::string &path, F fill)
{
    program_writer w(path);
    w.file_var(type_signed, "g", true);
    proc_sym *p = w.proc("main", true);
    fill(program_writer::body(p), program_writer::locals(p));
    w.finish();
}

static void append(tree_node_list *b, instruction *i) { b->append(new tree_instr(i)); }

static instruction *ldc(int v) { return new in_ldc(type_signed, operand(), immed(v)); }

static void return_zero(tree_node_list *b, proc_symtab *)
{
    append(b, new in_rrr(io_ret, type_void, operand(), operand(ldc(0))));
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_bad_inputs folder\n");
        return 1;
    }
    std::string dir = std::string(argv[1]) + "/";
    static char run[] = "make_bad_inputs";
    _vorl_command_line = run;

    // The int type's record: [count 3]['i' ID 4]['i' size 32]['i' signed 1].
    write_main(dir + "global-type-id.vorl", return_zero);
    std::string f = file_bytes(dir + "global-type-id.vorl");
    std::string record = int_bytes(3) + "i" + int_bytes(4) + "i" + int_bytes(32) + "i" + int_bytes(1);
    size_t at = f.find(record);
    if (at == std::string::npos || f.find(record, at + 1) != std::string::npos) {
        fprintf(stderr, "make_bad_inputs: the int type's record is not there once\n");
        return 1;
    }
    f.replace(at + 5, 4, int_bytes(0x3000));
    put_file_bytes(dir + "global-type-id.vorl", f);

    write_main(dir + "null-source.vorl", [](tree_node_list *b, proc_symtab *) {
        instruction *one = ldc(1);
        append(b, one);
        instruction *add = new in_rrr(io_add, type_signed, operand(), operand(one), operand());
        append(b, add);
        append(b, new in_rrr(io_ret, type_void, operand(), operand(add)));
    });

    write_main(dir + "mark-source.vorl", [](tree_node_list *b, proc_symtab *) {
        instruction *mrk = new in_rrr(io_mrk, type_void);
        append(b, mrk);
        append(b, new in_rrr(io_ret, type_void, operand(), operand(mrk)));
    });

    write_main(dir + "deep-expression.vorl", [](tree_node_list *b, proc_symtab *) {
        instruction *last = ldc(1);
        append(b, last);
        for (int level = 2; level < 1001; level++) {
            last = new in_rrr(io_neg, type_signed, operand(), operand(last));
            append(b, last);
        }
        append(b, new in_rrr(io_ret, type_void, operand(), operand(last)));
    });

    char *simple_reg = lexicon->enter("simple_reg")->sp;
    if (lookup_annote(simple_reg) == nullptr) register_annote(new annote_def(simple_reg, TRUE));
    write_main(dir + "bad-simple-reg.vorl", [&](tree_node_list *b, proc_symtab *pst) {
        var_sym *x = pst->new_var(type_signed, "x");
        x->append_annote(simple_reg, new immed_list(immed("r1")));
        append(b, new in_ldc(type_signed, operand(x), immed(1)));
        append(b, new in_rrr(io_ret, type_void, operand(), operand(x)));
    });

    char *note = note_name();
    write_main(dir + "nested-immediates.vorl", [&](tree_node_list *b, proc_symtab *) {
        instruction *inner = nullptr;
        for (int level = 0; level < 10; level++) {
            instruction *top = ldc(level);
            if (inner != nullptr) top->append_annote(note, new immed_list(immed(inner)));
            for (int k = 1; k < (level == 0 ? 101 : 100); k++)
                top = new in_rrr(io_neg, type_signed, operand(), operand(top));
            inner = top;
        }
        instruction *ret = new in_rrr(io_ret, type_void, operand(), operand(ldc(0)));
        ret->append_annote(note, new immed_list(immed(inner)));
        append(b, ret);
    });
    return 0;
}
