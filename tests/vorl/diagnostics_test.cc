// Errors, warnings and their context: the report line with and without a
// source position, the "In function" announcement, the return codes, the
// warning filters, the clue stack and the clue lines of -err-context, and
// the markers of a fault met while printing those lines. The diagnostics
// keep process-wide state (announced procedure, warnings seen, clue stack)
// and rely on a started library, so every case runs in a child process and
// is judged by its standard error and exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "vorl/vorl.h"

namespace {

::testing::Matcher<const std::string &> exactly(const std::string &text)
{
    return ::testing::Matcher<const std::string &>(text);
}

// Starts the library as program /bin/pass with the given library options.
void start(std::vector<std::string> options = {})
{
    static std::vector<std::string> texts;
    static std::vector<char *> ptrs;
    texts = {"/bin/pass"};
    texts.insert(texts.end(), options.begin(), options.end());
    ptrs.clear();
    for (std::string &t : texts)
        ptrs.push_back(&t[0]);
    ptrs.push_back(nullptr);
    int argc = (int)texts.size();
    init_vorl(argc, ptrs.data());
}

std::string abbrev_of(type_node *t)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    t->print_abbrev(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

immed_list *line_data(unsigned line, const char *file)
{
    return new immed_list(immed(line), immed(file));
}

TEST(DiagnosticsDeathTest, ErrorWithoutPositionAndReturnCodes)
{
    EXPECT_EXIT(
        {
            start();
            error_line(3, nullptr, "bad %s %d", "thing", 7);
        },
        ::testing::ExitedWithCode(3), exactly("pass:Error: bad thing 7\n"));
    EXPECT_EXIT(
        {
            start();
            error_line(0, nullptr, "goes on");
            fprintf(stderr, "continued\n");
            exit(0);
        },
        ::testing::ExitedWithCode(0), exactly("pass:Error: goes on\ncontinued\n"));
    EXPECT_EXIT(
        {
            start();
            error_line(-1, nullptr, "stop");
        },
        ::testing::KilledBySignal(SIGABRT), exactly("pass:Error: stop\n"));
    // Before the program name is known the library speaks for itself.
    EXPECT_EXIT(error_line(1, nullptr, "early"), ::testing::ExitedWithCode(1),
                exactly("vorl:Error: early\n"));
}

TEST(DiagnosticsDeathTest, WarningsReturnAndObeyTheirOptions)
{
    EXPECT_EXIT(
        {
            start();
            warning_line(nullptr, "w %d", 1);
            warning_line(nullptr, "w %d", 2);
            exit(0);
        },
        ::testing::ExitedWithCode(0), exactly("pass:Warning: w 1\npass:Warning: w 2\n"));
    EXPECT_EXIT(
        {
            start({"-no-warn"});
            warning_line(nullptr, "w %d", 1);
            exit(0);
        },
        ::testing::ExitedWithCode(0), exactly(""));
    // A format is the same when it is the same pointer: the repeated call
    // is dropped, the same text elsewhere in memory and other formats are
    // not. The first warning of the run is reported too.
    EXPECT_EXIT(
        {
            start({"-warn-only-once"});
            static const char once[] = "once %d";
            static const char same_text[] = "once %d";
            for (int i = 0; i < 3; i++)
                warning_line(nullptr, once, i);
            warning_line(nullptr, "other");
            warning_line(nullptr, same_text, 9);
            warning_line(nullptr, once, 5);
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        exactly("pass:Warning: once 0\npass:Warning: other\npass:Warning: once 9\n"));
}

TEST(DiagnosticsDeathTest, WarnOnlyOnceRemembersBeyondItsFirstSlots)
{
    std::string expected;
    for (int i = 0; i < 45; i++)
        expected += "pass:Warning: format " + std::to_string(i) + "\n";
    // 45 formats fill the first 20 slots and two doublings; a second round
    // finds every one of them.
    EXPECT_EXIT(
        {
            start({"-warn-only-once"});
            std::vector<std::string> formats;
            for (int i = 0; i < 45; i++)
                formats.push_back("format " + std::to_string(i));
            for (int round = 0; round < 2; round++) {
                for (const std::string &f : formats)
                    warning_line(nullptr, f.c_str());
            }
            exit(0);
        },
        ::testing::ExitedWithCode(0), exactly(expected));
}

TEST(DiagnosticsDeathTest, ClueStackPopsMustMatch)
{
    EXPECT_EXIT(
        {
            start();
            annote an(k_line);
            in_rrr ins(io_nop, nullptr);
            push_clue(&an);
            push_clue(&ins);
            pop_clue(&ins);
            pop_clue(&an);
            fprintf(stderr, "empty=%d\n", clue_stack_empty());
            exit(0);
        },
        ::testing::ExitedWithCode(0), exactly("empty=1\n"));
    EXPECT_EXIT(
        {
            start();
            pop_clue((vorl_object *)nullptr);
        },
        ::testing::ExitedWithCode(1),
        exactly("pass:Error: pop_clue() called with empty clue stack\n"));
    EXPECT_EXIT(
        {
            start();
            annote an(k_line);
            in_rrr ins(io_nop, nullptr);
            push_clue(&ins);
            pop_clue(&an);
        },
        ::testing::ExitedWithCode(1), exactly("pass:Error: popped clue does not match stack\n"));
    EXPECT_EXIT(
        {
            start();
            in_rrr a(io_nop, nullptr);
            in_rrr b(io_nop, nullptr);
            push_clue(&a);
            pop_clue(&b);
        },
        ::testing::ExitedWithCode(1), exactly("pass:Error: popped clue does not match stack\n"));
}

TEST(DiagnosticsDeathTest, ClueLinesOnlyWithErrContext)
{
    auto report = [](std::vector<std::string> options) {
        start(options);
        annote an(k_line);
        push_clue(&an);
        error_line(0, nullptr, "first");
        warning_line(nullptr, "second");
        exit(0);
    };
    EXPECT_EXIT(report({}), ::testing::ExitedWithCode(0),
                exactly("pass:Error: first\npass:Warning: second\n"));
    EXPECT_EXIT(report({"-err-context"}), ::testing::ExitedWithCode(0),
                exactly("pass:Error: first\n[while processing annotation \"line\"]\n"
                        "pass:Warning: second\n[while processing annotation \"line\"]\n"));
}

TEST(DiagnosticsDeathTest, ClueDescriptionsMostRecentFirst)
{
    auto run = [] {
        start({"-err-context"});
        base_type *t = new base_type(TYPE_INT, 32, TRUE);
        var_sym *v = new var_sym(t, "x");
        var_sym *i = new var_sym(t, "i");
        var_def *d = new var_def(v, 32);
        in_rrr *add = new in_rrr(io_add, t);
        add->set_number(4);
        tree_instr *ti = new tree_instr(new in_rrr(io_nop, nullptr));
        ti->set_number(2);
        tree_for *tf = new tree_for(i, FOR_SLT, nullptr, nullptr, new tree_node_list,
                                    operand(), operand(), operand(), new tree_node_list);
        tf->set_number(3);
        block_symtab *blk = new block_symtab("inner");
        proc_symtab *pst = new proc_symtab("main");
        global_symtab *glob = new global_symtab("everything");
        proc_sym *ps = new proc_sym(nullptr, src_c, "main");
        label_sym *lab = new label_sym("L1");
        tree_block *tb = new tree_block(new tree_node_list, nullptr);
        vorl_object *objects[] = {t, d, v, i, lab, ps, glob, pst, blk, tb, tf, ti, add};
        for (vorl_object *o : objects)
            push_clue(o);
        error_line(1, nullptr, "m");
    };
    base_type probe(TYPE_INT, 32, TRUE);
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                exactly("pass:Error: m\n"
                        "[while processing add instruction #4]\n"
                        "[while processing tree_instr #2]\n"
                        "[while processing tree_for on `i' #3]\n"
                        "[while processing tree_block #0]\n"
                        "[while processing block symbol table `inner']\n"
                        "[while processing procedure symbol table `main']\n"
                        "[while processing inter-file global symbol table `everything']\n"
                        "[while processing procedure symbol `main']\n"
                        "[while processing label symbol `L1']\n"
                        "[while processing variable symbol `i']\n"
                        "[while processing variable symbol `x']\n"
                        "[while processing var_def for variable `x']\n"
                        "[while processing integer type #0 (" +
                        abbrev_of(&probe) + ")]\n"));
}

TEST(DiagnosticsDeathTest, FaultWhilePrintingCluesIsMarkedAndEndsTheLines)
{
    auto run = [] {
        start({"-err-context"});
        annote an(k_line);
        push_clue(&an);  // older: never reached
        base_type *bad = new base_type(TYPE_INT, 32, TRUE);
        bad->set_op((type_ops)15);  // no such operator, yet a value the type can hold
        push_clue(bad);
        error_line(1, nullptr, "outer");
    };
    EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT),
                "^pass:Error: outer\n"
                "\\[while processing \n"
                "\\[assertion failure in context search: \\]\n"
                "\n\\*\\*\\*\\* Program: /bin/pass\n"
                "\\*\\*\\*\\* Assertion failure in file \"[^\"]*diag_position.cc\" at line "
                "[0-9]+(  \\(module libvorl.a\\))?\n"
                "\\*\\*\\*\\* describe_clue - invalid type operator 15\n$");
}

TEST(DiagnosticsDeathTest, ReportsInsideClueLinesAreMarked)
{
    EXPECT_EXIT(
        {
            start({"-err-context"});
            annote an(k_line);
            push_clue(&an);
            in_context_search = TRUE;  // as while the clue lines are written
            error_line(0, nullptr, "e");
            warning_line(nullptr, "w");
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        exactly("\n[error in context search: ]\npass:Error: e\n"
                "\n[warning in context search: ]\npass:Warning: w\n"));
}

// A procedure body as the front end leaves it: a mark with the position of
// the statements after it, instructions without positions of their own, a
// node with its own "line" annotation, and a nested block.
struct body_fixture {
    proc_sym *ps;
    tree_proc *tp;
    in_rrr *mark;
    in_rrr *after_mark;
    in_rrr *own_line;
    in_rrr *nested;
    block_symtab *inner_table;

    body_fixture()
    {
        proc_symtab *pst = new proc_symtab("main");
        tree_node_list *body = new tree_node_list;
        tp = new tree_proc(body, pst);
        ps = new proc_sym(nullptr, src_c, "main");
        ps->set_block(tp);

        mark = new in_rrr(io_mrk, nullptr);
        mark->append_annote(k_line, line_data(12, "a.c"));
        body->append(new tree_instr(mark));
        after_mark = new in_rrr(io_add, nullptr);
        body->append(new tree_instr(after_mark));
        own_line = new in_rrr(io_sub, nullptr);
        tree_instr *with_line = new tree_instr(own_line);
        with_line->append_annote(k_line, line_data(20, "b.c"));
        body->append(with_line);

        inner_table = new block_symtab("inner");
        tree_block *inner = new tree_block(new tree_node_list, inner_table);
        body->append(inner);
        nested = new in_rrr(io_nop, nullptr);
        inner->body()->append(new tree_instr(nested));
    }
};

TEST(DiagnosticsDeathTest, PositionsFromLineAnnotationsAndProcedureAnnouncedOnce)
{
    auto run = [] {
        start();
        body_fixture f;
        error_line(0, f.after_mark, "one");
        error_line(0, f.mark, "two");
        error_line(0, f.own_line, "three");
        // Nothing before it in its list: the block's own position counts,
        // which is the node with its own annotation before the block.
        warning_line(f.nested, "four");
        warning_line(f.inner_table, "five");
        fprintf(stderr, "%s %d\n", source_file_name(f.nested), source_line_num(f.after_mark));
        // The top node lies in no list and its procedure in no file.
        error_line(0, f.tp, "six");
        exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                exactly("In function `main':\n"
                        "a.c:12:Error(pass): one\n"
                        "a.c:12:Error(pass): two\n"
                        "b.c:20:Error(pass): three\n"
                        "b.c:20:Warning(pass): four\n"
                        "b.c:20:Warning(pass): five\n"
                        "b.c 12\n"
                        "pass:Error: six\n"));
}

TEST(DiagnosticsDeathTest, BadLineAnnotation)
{
    // The data is made after start(): strings are interned.
    auto run = [](int which) {
        start();
        body_fixture f;
        immed_list *bad_data[] = {
            new immed_list(immed("a.c"), immed(12u)),
            new immed_list(immed(12u)),
            new immed_list(immed(-3), immed("a.c")),
            new immed_list(immed(12u), immed("a.c"), immed(1)),
        };
        f.mark->set_annote(k_line, bad_data[which]);
        error_line(0, f.after_mark, "never shown");
        exit(0);
    };
    for (int which = 0; which < 4; which++)
        EXPECT_EXIT(run(which), ::testing::ExitedWithCode(1),
                    exactly("pass:Error: bad format in \"line\" annotation\n"))
            << "case " << which;
}

TEST(DiagnosticsDeathTest, FileEntryGivesTheSourceFileOfItsProcedures)
{
    auto run = [] {
        start({"-err-context"});
        std::string out = std::string(VORL_TEST_TMP) + "/diagnostics_entry.vorl";
        file_set_entry *entry = fileset->add_file(nullptr, out.c_str());
        entry->append_annote(k_source_file_name, new immed_list(immed("x.c")));
        body_fixture f;
        f.ps->set_fse(entry);
        error_line(0, f.tp, "top");
        // A procedure of the file's own table is announced with the file.
        proc_sym *g = entry->symtab()->new_proc(nullptr, src_c, "g");
        tree_proc *g_body = new tree_proc(new tree_node_list, new proc_symtab("g"));
        g->set_block(g_body);
        g->set_fse(entry);
        push_clue(entry);
        error_line(1, g_body, "in g");
    };
    std::string out = std::string(VORL_TEST_TMP) + "/diagnostics_entry.vorl";
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                exactly("In function `main':\n"
                        "x.c:Error(pass): top\n"
                        "x.c: In function `g':\n"
                        "x.c:Error(pass): in g\n"
                        "[while processing file \"" + out + "\"]\n"));
}

TEST(DiagnosticsDeathTest, FileEntryClueNamesInputAndOutput)
{
    std::string first = std::string(VORL_TEST_TMP) + "/diagnostics_first.vorl";
    std::string second = std::string(VORL_TEST_TMP) + "/diagnostics_second.vorl";
    auto run = [&] {
        start({"-err-context"});
        fileset->add_file(nullptr, first.c_str());
        delete fileset;  // finishes the file, so that it can be read
        fileset = new file_set;
        push_clue(fileset->add_file(first.c_str(), second.c_str()));
        error_line(1, nullptr, "m");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                exactly("pass:Error: m\n[while processing file \"" + first + "\"/\"" + second +
                        "\"]\n"));
}

}  // namespace
