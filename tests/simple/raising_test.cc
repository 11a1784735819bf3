// Raising lists back into bodies: the line annotation goes back on a mark
// at the head of the body, and the table of temporaries starts empty for
// each procedure. Each test builds its own program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    static simple_instr *chain(std::vector<simple_instr *> v)
    {
        for (size_t k = 0; k + 1 < v.size(); k++) {
            v[k]->next = v[k + 1];
            v[k + 1]->prev = v[k];
        }
        return v[0];
    }
    static simple_instr *label_instr()
    {
        simple_instr *l = new_instr(LABEL_OP, simple_type_void);
        l->u.label.lab = new_label();
        return l;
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

// A list that comes back to an instruction it has passed is refused at the
// position of the first instruction seen a second time, whatever the
// length of the lead and of the loop (the list is searched before any
// instruction is raised).
struct cycle_case {
    int length;     // instructions in the list
    int back_to;    // the last one links to this one (from 0)
};

class RaisingCycles : public Raising, public ::testing::WithParamInterface<cycle_case> {};

TEST_P(RaisingCycles, AreRefusedWhereTheListComesBack)
{
    const cycle_case c = GetParam();
    proc_sym *p = w->proc("p", true);
    std::string message = "links back to an earlier instruction, in procedure p at instruction " +
                          std::to_string(c.length + 1) + " ";
    EXPECT_EXIT(run(p,
                    [&](simple_instr *) {
                        simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
                        std::vector<simple_instr *> v;
                        for (int k = 0; k < c.length; k++)
                            v.push_back(ldc(r, k));
                        for (int k = 0; k + 1 < c.length; k++)
                            v[k]->next = v[k + 1];
                        v.back()->next = v[c.back_to];
                        return v[0];
                    }),
                ::testing::ExitedWithCode(255), message);
}

const cycle_case cycle_cases[] = {
    {1, 0}, {2, 0}, {2, 1}, {5, 0}, {5, 4}, {7, 3}, {9, 1}, {64, 0}, {100, 37}, {129, 128},
};

INSTANTIATE_TEST_SUITE_P(Cases, RaisingCycles, ::testing::ValuesIn(cycle_cases));

// Temporaries by number, small ones and one far above the rest: each dies
// at the end of its block, and one defined again in a later block is
// written under a new number.
class RaisingTemporaries : public Raising, public ::testing::WithParamInterface<int> {
public:
    // A temporary of number n (a fresh one for 0).
    simple_reg *temp(int n)
    {
        if (n == 0)
            return new_register(simple_type_signed, TEMP_REG);
        simple_reg *t = new simple_reg{TEMP_REG, n, new simple_sym{VAR_SYM, nullptr,
                                                                    simple_type_signed, nullptr}};
        t->var->name = new char[2]{'t', 0};
        regs.set_reg(n, t);
        return t;
    }
    static simple_instr *copy(simple_reg *dst, simple_reg *src)
    {
        simple_instr *c = new_instr(CPY_OP, simple_type_signed);
        c->u.base.dst = dst;
        c->u.base.src1 = src;
        return c;
    }
};

TEST_P(RaisingTemporaries, DieAtBlockEndsAndAreRenumberedWhenDefinedAgain)
{
    proc_sym *p = w->proc("p", true);
    int num = 0;
    run(p, [&](simple_instr *) {
        simple_reg *t = temp(GetParam());
        simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
        num = t->num;
        return chain({ldc(t, 1), copy(r, t), label_instr(), ldc(t, 2), copy(r, t)});
    });
    std::vector<long> numbers;
    tree_node_list_iter it(program_writer::body(p));
    while (!it.is_empty()) {
        instruction *i = ((tree_instr *)it.step())->instr();
        if (i->opcode() != io_ldc)
            continue;
        immed_list *il = (immed_list *)i->peek_annote(k_simple_reg);
        ASSERT_NE(il, nullptr);
        numbers.push_back(il->head()->contents.integer());
    }
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], num);
    EXPECT_NE(numbers[1], num);

    proc_sym *q = w->proc("q", true);
    EXPECT_EXIT(run(q,
                    [&](simple_instr *) {
                        simple_reg *t = temp(GetParam());
                        simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
                        return chain({ldc(t, 1), label_instr(), copy(r, t)});
                    }),
                ::testing::ExitedWithCode(255),
                "temporary register used before defined, in procedure q at instruction 3 ");
}

INSTANTIATE_TEST_SUITE_P(Numbers, RaisingTemporaries, ::testing::Values(0, 5000, 1 << 29));

// A block is folded once the next one ends, but a block copy between
// registers that hold no address, which the folding refuses, leaves the
// rest to be folded after the raising: an error the raising finds further
// on is still the one reported, as when the whole body was folded last.
// Without a later error, the folding's own refusal is reported.
TEST_F(Raising, AnErrorFurtherOnComesBeforeTheFoldingsRefusal)
{
    auto list = [this](bool bad_later) {
        simple_reg *r = new_register(simple_type_signed, PSEUDO_REG);
        simple_instr *m = new_instr(MCPY_OP, simple_type_void);
        m->u.base.src1 = r;
        m->u.base.src2 = r;
        simple_instr *last = ldc(r, 1);
        if (bad_later)
            last->opcode = LAST_OP;
        return chain({m, label_instr(), last});
    };
    proc_sym *p = w->proc("p", true);
    EXPECT_EXIT(run(p, [&](simple_instr *) { return list(true); }),
                ::testing::ExitedWithCode(255),
                "unknown opcode, in procedure p at instruction 3 ");
    proc_sym *q = w->proc("q", true);
    EXPECT_DEATH(run(q, [&](simple_instr *) { return list(false); }),
                 "memcpy src operand is not a pointer");
}

} // namespace
