// within_expr on flat lists: found through nodes that feed later
// instructions, refused at a node that writes a variable, and the assertion
// when the source is not before the destination.
#include <gtest/gtest.h>

#include <csignal>

#include "vorl/vorl.h"

namespace {

// A flat list a, b, c, d: a's value feeds b, b writes the variable v, c's
// value feeds d.
struct flat_list {
    tree_node_list list;
    var_sym v{nullptr, "v"};
    in_rrr *a, *b, *c, *d;

    flat_list()
    {
        a = new in_rrr(io_nop, nullptr);
        b = new in_rrr(io_cpy, nullptr, operand(&v));
        c = new in_rrr(io_nop, nullptr);
        d = new in_rrr(io_neg, nullptr, operand(&v));
        list.append(new tree_instr(a));
        list.append(new tree_instr(b));
        list.append(new tree_instr(c));
        list.append(new tree_instr(d));
        b->set_src1(operand(a));  // a's destination now names b
        d->set_src1(operand(c));
        a->set_number(1);
        c->set_number(3);
    }
};

TEST(WithinExpr, FoundThroughFeedingNodesOnly)
{
    if (lexicon == nullptr)
        lexicon = new string_table;
    flat_list f;
    EXPECT_TRUE(within_expr(f.b, f.a));   // the node just before
    EXPECT_TRUE(within_expr(f.d, f.c));
    // Walking back from d: c feeds d, then b writes v -- stop.
    EXPECT_FALSE(within_expr(f.d, f.a));
    EXPECT_FALSE(within_expr(f.c, f.a));  // b stands between and writes v
}

TEST(WithinExprDeathTest, SourceMissingBeforeTheDestination)
{
    if (lexicon == nullptr)
        lexicon = new string_table;
    flat_list f;
    // c is after b: walking back from b passes a, which feeds b, then the
    // list ends.
    EXPECT_DEATH(within_expr(f.b, f.c), "\\*\\*\\*\\* cannot find source instruction 3\n");
    // A structured node on the way is not part of a flat expression.
    tree_node_list with_block;
    in_rrr *user = new in_rrr(io_neg, nullptr);
    in_rrr *src = new in_rrr(io_nop, nullptr);
    src->set_number(7);
    with_block.append(new tree_block(new tree_node_list, nullptr));
    with_block.append(new tree_instr(user));
    EXPECT_DEATH(within_expr(user, src), "\\*\\*\\*\\* cannot find source instruction 7\n");
    delete src;
}

}  // namespace
