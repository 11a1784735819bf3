// Raising lists back into bodies: the line annotation goes back on a mark
// at the head of the body, and the table of temporaries starts empty for
// each procedure. Each test builds its own program.
#include <gtest/gtest.h>

#include "simple/ops.h"
#include "simple/regmap.h"
#include "simple/simple_internal.h"
#include "simple/simplify.h"
#include "simple/translate.h"
#include "vorl/fileset_fixture.h"

namespace {

using namespace vorl_files;

class Raising : public ::testing::Test {
public:
    program_writer *w = nullptr;
    op_map ops;
    reg_map regs{100};

    void SetUp() override
    {
        w = new program_writer(test_path(".vorl"));
        if (k_simple_reg == nullptr)
            init_simple_annotes();
        simplify_globals(fileset->globals(), w->file);
    }
    void TearDown() override { delete w; }
    static void add(proc_sym *p, instruction *i)
    {
        program_writer::body(p)->append(new tree_instr(i));
    }
    // Lowers p, lets edit change the list, raises it and empties the map,
    // as the pass loop does.
    template <typename F> void run(proc_sym *p, F edit)
    {
        annote *line = nullptr;
        simple_instr *list = simplify_proc(p, &regs, &ops, &line);
        list = edit(list);
        translate_proc(list, p, &ops, line);
        regs.empty();
    }
    static simple_instr *ldc(simple_reg *dst, int v)
    {
        simple_instr *s = new_instr(LDC_OP, simple_type_signed);
        s->u.ldc.dst = dst;
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = v;
        return s;
    }
};

TEST_F(Raising, LineAnnotationGoesBackOnALeadingMark)
{
    proc_sym *p = w->proc("p", true);
    add(p, new in_ldc(type_signed, operand(), immed(3)));
    in_rrr *mrk = new in_rrr(io_mrk, type_void);
    mrk->append_annote(k_line, new immed_list(immed(12), immed("a.c")));
    add(p, mrk);
    add(p, new in_rrr(io_ret, type_void));
    run(p, [](simple_instr *l) { return l; });
    tree_node_list *body = program_writer::body(p);
    ASSERT_FALSE(body->is_empty());
    instruction *first = ((tree_instr *)body->head()->contents)->instr();
    EXPECT_EQ(first->opcode(), io_mrk);
    immed_list *il = (immed_list *)first->peek_annote(k_line);
    ASSERT_NE(il, nullptr);
    ASSERT_EQ(il->count(), 2);
    EXPECT_EQ(il->head()->contents.integer(), 12);
    EXPECT_STREQ(il->tail()->contents.string(), "a.c");
    // the constant comes after it, and no other mark does
    unsigned marks = 0;
    tree_node_list_iter it(body);
    while (!it.is_empty())
        marks += ((tree_instr *)it.step())->instr()->opcode() == io_mrk;
    EXPECT_EQ(marks, 1u);
    EXPECT_EQ(((tree_instr *)body->head()->next()->contents)->instr()->opcode(), io_ldc);
}

// The first procedure's list ends with a temporary defined and never used;
// the second defines a temporary of the same number (numbers start again
// at 1 for each procedure). A table kept from the first procedure would
// call that a second definition.
TEST_F(Raising, TemporariesStartAfreshInEachProcedure)
{
    proc_sym *p = w->proc("p", true);
    proc_sym *q = w->proc("q", true);
    int first = 0, second = 0;
    run(p, [&](simple_instr *) {
        simple_reg *t = new_register(simple_type_signed, TEMP_REG);
        first = t->num;
        simple_instr *s = ldc(t, 1);
        s->prev = s->next = nullptr;
        return s;
    });
    run(q, [&](simple_instr *) {
        simple_reg *t = new_register(simple_type_signed, TEMP_REG);
        simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
        second = t->num;
        simple_instr *s = ldc(t, 2);
        simple_instr *c = new_instr(CPY_OP, simple_type_signed);
        c->u.base.dst = r;
        c->u.base.src1 = t;
        s->prev = nullptr;
        s->next = c;
        c->prev = s;
        c->next = nullptr;
        return s;
    });
    EXPECT_EQ(first, second);
    // q's body: the constant written straight into the new variable
    tree_node_list *body = program_writer::body(q);
    ASSERT_FALSE(body->is_empty());
    instruction *i = ((tree_instr *)body->head()->contents)->instr();
    EXPECT_EQ(i->opcode(), io_ldc);
    EXPECT_TRUE(i->dst_op().is_symbol());
}

} // namespace
