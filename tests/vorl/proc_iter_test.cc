// vorl_proc_iter: its refusals of bad file arguments, and a run over a
// file with two procedures that visits each body once, with the body as
// the current clue, and shuts the library down.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "vorl/vorl.h"

namespace {

::testing::Matcher<const std::string &> exactly(const std::string &text)
{
    // A matcher built from a plain string tests for equality, so the whole of stderr must be this
    // text; a bare string given to EXPECT_EXIT would be searched for as a regular expression.
    return ::testing::Matcher<const std::string &>(text);
}

// ptrs points into the strings of texts, so an arg_vector has to stay alive, and stay uncopied,
// for as long as its pointers are in use.
struct arg_vector {
    std::vector<std::string> texts;
    std::vector<char *> ptrs;
    int argc;

    explicit arg_vector(std::vector<std::string> args) : texts(std::move(args))
    {
        // The pointers are taken once texts has its final size, since a later reallocation could
        // leave them dangling.
        for (std::string &t : texts)
            ptrs.push_back(&t[0]);
        // The closing null is not counted in argc, as in the argv of main.
        ptrs.push_back(nullptr);
        argc = (int)texts.size();
    }
};

void visit(tree_proc *tp)
{
    // stderr is what EXPECT_EXIT compares, so the visits are reported there.
    fprintf(stderr, "visit %s clue=%d\n", tp->proc()->name(), !clue_stack_empty());
}

TEST(ProcIterDeathTest, RefusesBadFileArguments)
{
    const struct {
        std::vector<std::string> args;
        boolean writeback;
        const char *message;
    } cases[] = {
        {{"/bin/pass"}, FALSE, "pass:Error: No files given\n"},
        {{"/bin/pass"}, TRUE, "pass:Error: No files given\n"},
        {{"/bin/pass", "a"}, TRUE, "pass:Error: No file to write back\n"},
        {{"/bin/pass", "a", "b", "c"}, TRUE,
         "pass:Error: File mismatch, file missing to write back\n"},
    };
    for (const auto &c : cases) {
        auto run = [&] {
            arg_vector av(c.args);
            init_vorl(av.argc, av.ptrs.data());
            vorl_proc_iter(av.argc, av.ptrs.data(), visit, c.writeback);
        };
        // The statement runs in a child process, so library state set up for one case does not
        // reach the next.
        EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT), exactly(c.message))
            << c.args.size() << " arguments";
    }
}

// Writes a file holding the bodies of procedures f and g.
void write_two_procs(const std::string &path)
{
    file_set_entry *entry = fileset->add_file(nullptr, path.c_str());
    file_symtab *fst = entry->symtab();
    func_type *ft = (func_type *)fst->install_type(new func_type(type_void));
    for (const char *name : {"f", "g"}) {
        proc_sym *ps = fst->new_proc(ft, src_c, name);
        proc_symtab *pst = new proc_symtab(name);
        fst->add_child(pst);
        ps->set_block(new tree_proc(new tree_node_list, pst));
        ps->write_proc(entry);
        ps->flush_proc();
    }
    // Deleting the set finishes the output file; the empty set that replaces it lets
    // vorl_proc_iter open the same path for reading.
    delete fileset;
    fileset = new file_set;
}

TEST(ProcIterDeathTest, VisitsEveryBodyThenShutsDown)
{
    std::string path = std::string(VORL_TEST_TMP) + "/proc_iter_two.vorl";
    auto run = [&] {
        arg_vector av({"/bin/pass", path});
        init_vorl(av.argc, av.ptrs.data());
        write_two_procs(path);
        vorl_proc_iter(av.argc, av.ptrs.data(), visit);
        fprintf(stderr, "after fileset=%d lexicon=%d\n", fileset != nullptr,
                lexicon != nullptr);
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                exactly("visit f clue=1\nvisit g clue=1\nafter fileset=0 lexicon=0\n"));
}

}  // namespace
