/* Tests of the library's error hook (_vorl_longjmp_env): after an error
 * jumps out of a read, the library goes on working. The jump abandons the
 * frames of the read; the state that counted or linked them must go too,
 * or the next reads inherit it: here the depth of nested lists, which
 * grew with every abandoned read until a sound file was refused as nested
 * too deeply. */
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "vorl/fileset_fixture.h"

namespace {

using namespace vorl_files;

/* Reads every procedure body of the file under the hook; TRUE when the
 * library refused it (the error jumped). The jump frees the body it cut
 * off, so the file set is whole and is deleted either way. */
bool refused(const std::string &path)
{
    jmp_buf env;
    _vorl_longjmp_env = &env;
    volatile bool jumped = true;
    if (setjmp(env) == 0) {
        new_file_set();
        file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
        e->reset_proc_iter();
        while (proc_sym *p = e->next_proc()) {
            p->read_proc(FALSE, FALSE);
            p->flush_proc();
        }
        jumped = false;
    }
    _vorl_longjmp_env = nullptr;
    if (jumped) {
        write_scope = nullptr;
        free_error_handler(); /* the clues the cut-off read pushed */
        init_error_handler();
    }
    end_file_set();
    return jumped;
}

TEST(ErrorJump, SoundFileReadsAfterManyRefusedOnes)
{
    /* An instruction naming one without a result: refused inside the
     * body's list. */
    std::string bad = std::string(VORL_TEST_DATA) + "/../lit/bad-input/Inputs/mark-source.vorl";
    std::string good = std::string(VORL_TEST_DATA) + "/fileset/rich.vorl";
    ASSERT_FALSE(refused(good));
    for (int k = 0; k < 1100; k++) ASSERT_TRUE(refused(bad)) << "read " << k;
    EXPECT_FALSE(refused(good));
}

} // namespace

namespace {

instruction *ldc(int v) { return new in_ldc(type_signed, operand(), immed(v)); }

void append(tree_node_list *l, instruction *i) { l->append(new tree_instr(i)); }

/* What the reader refuses where it stands: a return whose value is a mark
 * instruction, which has no result. */
void append_refused(tree_node_list *l)
{
    instruction *mrk = new in_rrr(io_mrk, type_void);
    append(l, mrk);
    append(l, new in_rrr(io_ret, type_void, operand(), operand(mrk)));
}

tree_node_list *refused_list()
{
    tree_node_list *l = new tree_node_list;
    append_refused(l);
    return l;
}

/* The refused record after a sound node, under a node of each kind, and
 * in an instruction whose first sources are linked already. */
struct cut_off_case {
    const char *where;
    void (*fill)(tree_node_list *body, proc_symtab *pst);
};

const cut_off_case cut_off_cases[] = {
    {"the body",
     [](tree_node_list *b, proc_symtab *) {
         append(b, ldc(1));
         append_refused(b);
     }},
    {"an if's then part",
     [](tree_node_list *b, proc_symtab *pst) {
         tree_node_list *hdr = new tree_node_list;
         append(hdr, ldc(2));
         b->append(new tree_if(pst->new_unique_label(), hdr, refused_list(),
                               new tree_node_list));
     }},
    {"a loop's test",
     [](tree_node_list *b, proc_symtab *pst) {
         tree_node_list *body = new tree_node_list;
         append(body, ldc(3));
         b->append(new tree_loop(body, refused_list(), pst->new_unique_label(),
                                 pst->new_unique_label(), pst->new_unique_label()));
     }},
    {"a counted loop's body",
     [](tree_node_list *b, proc_symtab *pst) {
         b->append(new tree_for(pst->new_var(type_signed, "i"), FOR_SLT,
                                pst->new_unique_label(), pst->new_unique_label(),
                                refused_list(), operand(ldc(0)), operand(ldc(9)),
                                operand(ldc(1)), new tree_node_list));
     }},
    {"a nested block",
     [](tree_node_list *b, proc_symtab *pst) {
         block_symtab *inner = new block_symtab("inner");
         pst->add_child(inner);
         inner->new_var(type_signed, "x");
         b->append(new tree_block(refused_list(), inner));
     }},
    {"a call with its first argument linked",
     [](tree_node_list *b, proc_symtab *pst) {
         var_sym *f = pst->new_var(type_signed, "f");
         instruction *arg = ldc(4);
         append(b, arg);
         instruction *mrk = new in_rrr(io_mrk, type_void);
         append(b, mrk);
         append(b, new in_cal(type_signed, operand(), operand(f), operand(arg),
                              operand(mrk)));
     }},
};

/* Whatever a body's read had built when the error jumped is freed: the
 * sanitizer build checks that none of it leaks and that nothing freed is
 * used. A sound file reads after each. */
TEST(ErrorJump, ReadsCutOffAnywhereInABodyFreeWhatTheyBuilt)
{
    std::string good = std::string(VORL_TEST_DATA) + "/fileset/rich.vorl";
    for (const cut_off_case &c : cut_off_cases) {
        SCOPED_TRACE(c.where);
        std::string path = test_path(".vorl");
        {
            program_writer w(path);
            proc_sym *p = w.proc("main", true);
            c.fill(program_writer::body(p), program_writer::locals(p));
            append(program_writer::body(p),
                   new in_rrr(io_ret, type_void, operand(), operand(ldc(0))));
            w.finish();
        }
        EXPECT_TRUE(refused(path));
        EXPECT_FALSE(refused(good));
    }
}

} // namespace

namespace {

/* The offsets of the procedure bodies of a sound file, in file order. */
std::vector<int> body_offsets(const std::string &path)
{
    new_file_set();
    file_set_entry *e = fileset->add_file(path.c_str(), nullptr);
    std::vector<int> offsets;
    e->reset_proc_iter();
    while (proc_sym *p = e->next_proc()) offsets.push_back(p->file_offset());
    end_file_set();
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

/* Errors from every part of a body's record: each byte of the bodies but
 * the last is made 0x00, 0x7f and 0xff in turn, so that reads are cut off
 * in the table of a block, its marks, an instruction, its operands, its
 * annotations and their immediates. Whatever the read had built is freed
 * (the sanitizer build checks that nothing leaks and that nothing freed is
 * used), and a sound file reads after all of them. */
TEST(ErrorJump, CorruptBodiesLeaveNothingBehind)
{
    std::string good = std::string(VORL_TEST_DATA) + "/fileset/rich.vorl";
    std::string bytes = file_bytes(good);
    std::vector<int> offsets = body_offsets(good);
    ASSERT_GE(offsets.size(), 2u);
    std::string bad = test_path(".vorl");
    int reads = 0, refusals = 0;
    for (int pos = offsets.front(); pos < offsets.back(); pos++) {
        for (unsigned char b : {0x00, 0x7f, 0xff}) {
            if ((unsigned char)bytes[pos] == b) continue;
            std::string changed = bytes;
            changed[pos] = (char)b;
            put_file_bytes(bad, changed);
            reads++;
            if (refused(bad)) refusals++;
        }
    }
    /* Most changes are refused; some only change a value. */
    EXPECT_GT(refusals, reads / 2);
    EXPECT_FALSE(refused(good));
}

} // namespace
