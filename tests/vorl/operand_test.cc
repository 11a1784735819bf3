// Operands: equality and kinds, the expression test, the type of the value,
// constant detection, the record and its backward search on reading, the
// printed token, and cloning of flat-list references.
#include "code_fixture.h"

#include <type_traits>

using namespace code_test;

namespace {

// An operand has exactly the size of a pointer, which leaves no room for a separate kind field
// beside a full pointer.
static_assert(sizeof(operand) == sizeof(void *), "one word");
// Operands are passed and returned by value, and one going out of scope frees nothing. The tests
// therefore delete the instructions themselves.
static_assert(std::is_trivially_copyable<operand>::value &&
                  std::is_trivially_destructible<operand>::value,
              "no destructor work");

class OperandTest : public scope_fixture {};

TEST_F(OperandTest, EqualityAndKinds)
{
    // The two instructions are built alike, so their operands can differ only by which instruction
    // they refer to, not by its contents.
    in_rrr *a = new in_rrr(io_nop, type_void);
    in_rrr *b = new in_rrr(io_nop, type_void);
    operand ops[] = {operand(), operand(v), operand(w), operand(a),
                     operand(b)};
    // All 25 ordered pairs are tried, and only the five on the diagonal may compare equal. Both
    // operators are checked, since each could go wrong alone.
    for (int x = 0; x < 5; x++)
        for (int y = 0; y < 5; y++) {
            EXPECT_EQ(ops[x] == ops[y], x == y) << x << " " << y;
            EXPECT_EQ(ops[x] != ops[y], x != y) << x << " " << y;
        }
    EXPECT_TRUE(operand() == operand());
    EXPECT_EQ(operand(v).symbol(), v);
    EXPECT_EQ(operand(a).instr(), a);

    // One operand goes from symbol to instruction to null, so each setter must replace the kind as
    // well as the pointer.
    operand o(v);
    o.set_instr(a);
    EXPECT_TRUE(o.is_instr());
    EXPECT_EQ(a->dst_op(), operand());   // setters never link
    o.set_null();
    EXPECT_TRUE(o.is_null());

    // A death test runs its statement in a child process, so a and b still exist here and have to
    // be deleted below.
    EXPECT_DEATH(operand(a).symbol(), lit("operand::sym - wrong kind"));
    EXPECT_DEATH(operand(v).instr(), lit("operand::instr - wrong kind"));
    EXPECT_DEATH(operand().instr(), lit("operand::instr - wrong kind"));
    delete a;
    delete b;
}

TEST_F(OperandTest, ExpressionOrFlatReference)
{
    // An instruction operand counts as an expression unless that instruction is the top one of its
    // own tree node. Here sub is nested as a source of top.
    in_rrr *sub = new in_rrr(io_cpy, int_t, operand(), operand(v));
    in_rrr *top = new in_rrr(io_neg, int_t, operand(w), operand(sub));
    EXPECT_TRUE(operand(sub).is_expr());   // no parent yet
    EXPECT_TRUE(operand(top).is_expr());
    tree_instr *node = new tree_instr(top);
    EXPECT_TRUE(operand(sub).is_expr());   // parent holds another
    EXPECT_FALSE(operand(top).is_expr());  // top of its own node
    EXPECT_FALSE(operand(v).is_expr());
    EXPECT_FALSE(operand().is_expr());
    delete node;
}

TEST_F(OperandTest, TypeOfTheValue)
{
    var_sym *cv = ps->new_var(
        ps->install_type(new modifier_type(TYPE_CONST, int_t)), "cv");
    EXPECT_EQ(operand(cv).type(), int_t);  // qualifiers dropped
    EXPECT_EQ(operand().type(), type_void);
    // For an instruction the answer is its result type: ptr_t here, although the constant loaded
    // is the integer 3.
    in_ldc *c = new in_ldc(ptr_t, operand(), immed(3));
    EXPECT_EQ(operand(c).type(), ptr_t);
    delete c;
}

TEST_F(OperandTest, ConstantIntegers)
{
    // These three share an opcode and result type and differ only in the immediate, so the test
    // has to look at the immediate's kind.
    in_ldc *i7 = new in_ldc(int_t, operand(), immed(7));
    in_ldc *s = new in_ldc(int_t, operand(), immed("seven"));
    in_ldc *f = new in_ldc(int_t, operand(), immed(7.0));
    in_rrr *cp = new in_rrr(io_cpy, int_t, operand(), operand(v));
    // None of the constants is -1, so finding it still there after a failed call shows that the
    // output was not written.
    int c = -1;
    EXPECT_TRUE(operand(i7).is_const_int(&c));
    EXPECT_EQ(c, 7);
    // A null pointer is allowed when the caller wants only the yes or no answer.
    EXPECT_TRUE(operand(i7).is_const_int(nullptr));
    c = -1;
    for (operand o : {operand(s), operand(f), operand(cp), operand(v),
                      operand()}) {
        EXPECT_FALSE(o.is_const_int(&c));
        EXPECT_EQ(c, -1);
    }
    delete i7;
    delete s;
    delete f;
    delete cp;
}

TEST_F(OperandTest, Records)
{
    in_rrr *a = new in_rrr(io_nop, type_void);
    a->set_number(12);
    // A record is a kind byte, then a payload that depends on it: 0 alone for null, 1 and the
    // symbol id, or 2 and the instruction number. Instruction 12 becomes byte 2 followed by the
    // integer 12.
    EXPECT_EQ(written([&](out_stream *os) { operand().write(os); }),
              bytes().b(0).s);
    EXPECT_EQ(written([&](out_stream *os) { operand(v).write(os); }),
              bytes().b(1).i((int)v->sym_id()).s);
    EXPECT_EQ(written([&](out_stream *os) { operand(a).write(os); }),
              bytes().b(2).i(12).s);
    // Number 0 means not yet numbered, so instructions must be numbered before any operand
    // referring to them is written.
    a->set_number(0);
    EXPECT_DEATH(written([&](out_stream *os) { operand(a).write(os); }),
                 lit("operand::write - instruction not numbered"));
    delete a;
}

TEST_F(OperandTest, ReadingSearchesTheRunOfInstructionNodes)
{
    // [nop #4] [block] [nop #5] [nop #6]: a reference made after the last
    // node finds 5 and 6, and not 4, which lies beyond the block.
    tree_node_list *l = new tree_node_list;
    in_rrr *n4 = new in_rrr(io_nop, type_void);
    n4->set_number(4);
    in_rrr *n5 = new in_rrr(io_nop, type_void);
    n5->set_number(5);
    in_rrr *n6 = new in_rrr(io_nop, type_void);
    n6->set_number(6);
    l->append(new tree_instr(n4));
    // Any node that does not hold an instruction ends the backward search, and this loop plays
    // that part.
    l->append(new tree_loop(new tree_node_list, new tree_node_list, nullptr,
                            nullptr, nullptr));
    l->append(new tree_instr(n5));
    l->append(new tree_instr(n6));
    // The search begins at this node itself, which is how number 6 is found.
    tree_node *last = l->tail()->contents;

    // Four records lie back to back in one stream, so each constructor must consume exactly its
    // own bytes. The declarators below are initialised from left to right, in the order of the
    // records.
    std::string body = bytes().b(2).i(5).b(2).i(6).b(0).b(1).i(
                                   (int)w->sym_id()).s;
    in_stream *is = reader_for(body);
    operand r5(is, ps, last), r6(is, ps, last), rn(is, ps, last),
        rw(is, ps, last);
    EXPECT_EQ(r5, operand(n5));
    EXPECT_EQ(r6, operand(n6));
    EXPECT_TRUE(rn.is_null());
    EXPECT_EQ(rw, operand(w));
    EXPECT_EQ(n5->dst_op(), operand());   // reading alone does not link
    delete is;

    is = reader_for(bytes().b(2).i(4).s);
    EXPECT_DEATH(operand(is, ps, last),
                 lit("operand::operand - cannot find node 4 definition"));
    delete is;
    is = reader_for(bytes().b(2).i(5).s);
    EXPECT_DEATH(operand(is, ps, nullptr),
                 lit("operand::operand - no previous instructions"));
    delete is;
    is = reader_for(bytes().b(2).i(5).s);
    // Here the starting node is the loop itself, so the run is empty and the failure is the same
    // as for a null node.
    EXPECT_DEATH(operand(is, ps, l->head()->next()->contents),
                 lit("operand::operand - no previous instructions"));
    delete is;
    is = reader_for(bytes().b(1).i((int)L->sym_id()).s);
    EXPECT_DEATH(operand(is, ps, last),
                 lit("operand::operand - symbol (`L') is not a variable"));
    delete is;
    is = reader_for(bytes().b(3).i(0).s);
    EXPECT_DEATH(operand(is, ps, last),
                 lit("operand::operand - unexpected kind"));
    delete is;
    delete l;
}

TEST_F(OperandTest, RawModeMakesPlaceholders)
{
    // The flag is global, so it is set only around the read and the constructor call. With it on,
    // a reference to number 77 succeeds even though no previous node is given.
    _vorl_raw_syms = TRUE;
    in_stream *is = reader_for(bytes().b(2).i(77).s);
    operand r(is, ps, nullptr);
    _vorl_raw_syms = FALSE;
    delete is;
    ASSERT_TRUE(r.is_instr());
    instruction *ph = r.instr();
    EXPECT_EQ(ph->opcode(), io_nop);
    EXPECT_EQ(ph->number(), 77u);
    EXPECT_EQ(ph->result_type(), type_void);
    ASSERT_NE(ph->parent(), nullptr);
    // The placeholder is the top of a tree node made for it, so it reads as a flat reference. That
    // node is in no list and must be deleted by hand, which also brings the placeholder count back
    // to zero.
    EXPECT_FALSE(r.is_expr());
    EXPECT_EQ(ph->parent()->parent(), nullptr);
    EXPECT_TRUE(is_raw_placeholder(ph));
    delete ph->parent();
    EXPECT_EQ(raw_placeholder_count(), 0u);
}

TEST_F(OperandTest, PrintedTokens)
{
    EXPECT_EQ(printed([&](FILE *fp) { operand().print(nullptr, fp); }),
              "<nullop>");
    EXPECT_EQ(printed([&](FILE *fp) { operand(v).print(nullptr, fp); }),
              printed([&](FILE *fp) { v->print(fp); }));
    // The destination of a sub-expression numbered 7 names its user
    // (numbered 3) but prints as 7 within the sub-expression's own print.
    in_ldc *sub = new in_ldc(int_t, operand(), immed(1));
    // Building user with sub as a source also links sub's destination back to user, which the
    // prints below rely on.
    in_rrr *user = new in_rrr(io_neg, int_t, operand(v), operand(sub));
    sub->set_number(7);
    user->set_number(3);
    EXPECT_EQ(printed([&](FILE *fp) { sub->dst_op().print(sub, fp); }),
              "nd#7");
    EXPECT_EQ(printed([&](FILE *fp) { sub->dst_op().print(nullptr, fp); }),
              "nd#3");
    EXPECT_EQ(printed([&](FILE *fp) { operand(sub).print(user, fp); }),
              "nd#7");
    // Without a context instruction, print writes the whole expression instead of an nd# token,
    // matching the instruction's own print.
    _vorl_no_types = TRUE;
    EXPECT_EQ(printed([&](FILE *fp) { operand(sub).print(fp); }),
              printed([&](FILE *fp) { sub->print(fp, 0, 0, nullptr); }));
    delete user;
}

TEST_F(OperandTest, CloningAFlatReferenceFails)
{
    tree_node_list *l = new tree_node_list;
    in_ldc *c = new in_ldc(int_t, operand(), immed(1));
    l->append(new tree_instr(c));
    // c is already the top of its own node, so this source is a flat reference and not a
    // sub-expression that cloning could copy along.
    in_rrr *user = new in_rrr(io_cpy, int_t, operand(v), operand(c));
    l->append(new tree_instr(user));
    // The resolution step refuses the unpaired reference first.
    EXPECT_DEATH(user->src1_op().clone(ps),
                 lit("resolve_exposed_refs - unable to handle instructions"));
    // Copying with no_copy leaves an unmatched reference as it is;
    // copying for real does not.
    replacements r;
    EXPECT_EQ(user->src1_op().clone_helper(&r, TRUE), operand(c));
    EXPECT_DEATH(user->src1_op().clone_helper(&r, FALSE),
                 lit("operand::clone_helper - cannot find instruction"));
    // A registered pair is found once and used up.
    in_ldc *copy = new in_ldc(int_t, operand(), immed(1));
    // The two lists run in parallel: an old instruction is replaced by the new one at the same
    // position, and a match removes both entries.
    r.oldinstrs.append(c);
    r.newinstrs.append(copy);
    EXPECT_EQ(user->src1_op().clone_helper(&r, FALSE), operand(copy));
    EXPECT_TRUE(r.oldinstrs.is_empty());
    EXPECT_TRUE(r.newinstrs.is_empty());
    // An old entry without a new partner breaks the pairing, and the lookup stops on an assertion.
    r.oldinstrs.append(c);
    EXPECT_DEATH(user->src1_op().clone_helper(&r, FALSE),
                 lit("!new_inli.is_empty()"));
    // The failed lookup ran in the child process, so c is still listed here and is taken out
    // before r goes away.
    r.oldinstrs.erase();
    delete copy;
    delete l;
}

TEST_F(OperandTest, CloningSymbolsAndExpressions)
{
    operand n;
    // A null operand refers to nothing, so it can be cloned without a scope.
    EXPECT_TRUE(n.clone(nullptr).is_null());
    EXPECT_EQ(operand(v).clone(ps), operand(v));   // visible: same symbol
    // c has no parent node and so counts as an expression: cloning must duplicate the instruction,
    // whereas a visible symbol is shared.
    in_ldc *c = new in_ldc(int_t, operand(), immed(5));
    operand e(c);
    operand copy = e.clone(ps);
    ASSERT_TRUE(copy.is_instr());
    EXPECT_NE(copy.instr(), c);
    EXPECT_EQ(copy.instr()->opcode(), io_ldc);
    int k = 0;
    EXPECT_TRUE(copy.is_const_int(&k));
    EXPECT_EQ(k, 5);
    // The clone is independent of c and neither sits in a tree node, so each needs its own delete.
    delete copy.instr();
    delete c;
}

}  // namespace
