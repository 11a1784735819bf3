// The analyses on small listings with their expected graphs. Graphs are
// compared as text, one block a line: "B2 [4-6] -> B3 B5" gives the block,
// the positions of its first and last instruction (1 for the first of the
// list) and its successors; the entry and exit have no instructions.
#include <gtest/gtest.h>

#include <sstream>

#include "simple/cfg.h"
#include "simple/defuse.h"
#include "simple/dominators.h"
#include "simple/liveness.h"
#include "simple/loops.h"
#include "simple/operands.h"
#include "listing_reader.h"

namespace {

unsigned position_of(const simple_instr *list, const simple_instr *s)
{
    unsigned n = 1;
    for (; list != nullptr && list != s; list = list->next)
        n++;
    return n;
}

std::string graph(const simple_instr *list, const simple_cfg &g)
{
    std::ostringstream o;
    for (const simple_block &b : g.blocks) {
        o << "B" << b.id;
        if (b.first != nullptr)
            o << " [" << position_of(list, b.first) << "-" << position_of(list, b.last) << "]";
        o << " ->";
        for (unsigned s : b.succs)
            o << " B" << s;
        o << "\n";
    }
    return o.str();
}

std::string blocks(const std::vector<unsigned> &v)
{
    std::string s;
    for (unsigned b : v)
        s += (s.empty() ? "B" : " B") + std::to_string(b);
    return s;
}

std::string idoms(const simple_dominators &d)
{
    std::string s;
    for (unsigned b = 0; b < d.idom.size(); b++)
        s += d.idom[b] == NO_BLOCK ? "- " : "B" + std::to_string(d.idom[b]) + " ";
    return s;
}

// if (r1 < 2) r2 = r1; else r2 = r1 - 1; return r2
const char *diamond =
    "\tldc  (s.32)\tt1 = 2\n"          // 1
    "\tsl   (s.32)\tt2 = r1, t1\n"     // 2
    "\tbfls\t\tt2, L1\n"               // 3
    "\tcpy  (s.32)\tr2 = r1\n"         // 4
    "\tjmp \t\tL2\n"                   // 5
    "L1:\n"                            // 6
    "\tldc  (s.32)\tt3 = 1\n"          // 7
    "\tsub  (s.32)\tt4 = r1, t3\n"     // 8
    "\tcpy  (s.32)\tr2 = t4\n"         // 9
    "L2:\n"                            // 10
    "\tret \t\tr2\n";                  // 11

// r3 = 0; while (r4 < r2) { r3 = r3 + r4; r4 = r4 + 1 } return r3
const char *while_loop =
    "\tldc  (s.32)\tt1 = 0\n"          // 1
    "\tcpy  (s.32)\tr3 = t1\n"         // 2
    "L1:\n"                            // 3
    "\tsl   (s.32)\tt2 = r4, r2\n"     // 4
    "\tbfls\t\tt2, L2\n"               // 5
    "\tadd  (s.32)\tt3 = r3, r4\n"     // 6
    "\tcpy  (s.32)\tr3 = t3\n"         // 7
    "\tldc  (s.32)\tt4 = 1\n"          // 8
    "\tadd  (s.32)\tt5 = r4, t4\n"     // 9
    "\tcpy  (s.32)\tr4 = t5\n"         // 10
    "\tjmp \t\tL1\n"                   // 11
    "L2:\n"                            // 12
    "\tret \t\tr3\n";                  // 13

struct graph_case {
    const char *name;
    const char *listing;
    const char *graph;
    const char *rpo;
};

const graph_case graph_cases[] = {
    {"diamond", diamond,
     "B0 -> B1\nB1 [1-3] -> B3 B2\nB2 [4-5] -> B4\nB3 [6-9] -> B4\nB4 [10-11] -> B5\nB5 ->\n",
     "B0 B1 B2 B3 B4 B5"},
    {"while_loop", while_loop,
     "B0 -> B1\nB1 [1-2] -> B2\nB2 [3-5] -> B4 B3\nB3 [6-11] -> B2\nB4 [12-13] -> B5\nB5 ->\n",
     "B0 B1 B2 B3 B4 B5"},
    {"empty_list", "", "B0 -> B1\nB1 ->\n", "B0 B1"},
    // A table that names one label twice and the default again: each
    // successor once. Code after a jump is unreachable; falling off the
    // end leads to the exit.
    {"mbr_unreachable_and_fall_off_the_end",
     "\tmbr \t\tr1 (0 to 2), L1, (L2, L1, L2)\n"   // 1
     "L2:\n"                                       // 2
     "\tjmp \t\tL1\n"                              // 3
     "\tnop \n"                                    // 4
     "L1:\n"                                       // 5
     "\tnop \n",                                   // 6
     "B0 -> B1\nB1 [1-1] -> B4 B2\nB2 [2-3] -> B4\nB3 [4-4] -> B4\nB4 [5-6] -> B5\nB5 ->\n",
     "B0 B1 B2 B4 B5"},
    // Two labels in a row make two blocks; a ret in the middle goes to
    // the exit; a branch to a label never placed has no edge.
    {"labels_in_a_row_and_an_early_return",
     "L1:\n"                     // 1
     "L2:\n"                     // 2
     "\tbtru\t\tr1, L9\n"        // 3
     "\tret \t\t\n"              // 4
     "\tbtru\t\tr1, L2\n",       // 5
     "B0 -> B1\nB1 [1-1] -> B2\nB2 [2-3] -> B3\nB3 [4-4] -> B5\nB4 [5-5] -> B2 B5\nB5 ->\n",
     "B0 B1 B2 B3 B5"},
};

class Graph : public ::testing::TestWithParam<graph_case> {};

TEST_P(Graph, BlocksEdgesAndOrder)
{
    listing_reader p(GetParam().listing);
    simple_cfg g = build_cfg(p.list);
    EXPECT_EQ(graph(p.list, g), GetParam().graph);
    EXPECT_EQ(blocks(g.rpo), GetParam().rpo);
    EXPECT_EQ(g.exit, g.size() - 1);
    for (const simple_block &b : g.blocks) {
        for (unsigned s : b.succs) {
            const auto &preds = g.blocks[s].preds;
            EXPECT_EQ(std::count(preds.begin(), preds.end(), b.id), 1) << b.id << "->" << s;
        }
        for (simple_instr *s = b.first; s != nullptr; s = s == b.last ? nullptr : s->next)
            EXPECT_EQ(g.block_of(s), b.id);
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, Graph, ::testing::ValuesIn(graph_cases),
                         [](const ::testing::TestParamInfo<graph_case> &i) { return i.param.name; });

TEST(Dominators, DiamondAndLoop)
{
    listing_reader p(diamond);
    simple_cfg g = build_cfg(p.list);
    simple_dominators d = compute_dominators(g);
    EXPECT_EQ(idoms(d), "- B0 B1 B1 B1 B4 ");
    EXPECT_EQ(blocks(d.children[1]), "B2 B3 B4");
    EXPECT_EQ(blocks(d.frontier[2]), "B4");
    EXPECT_EQ(blocks(d.frontier[3]), "B4");
    EXPECT_EQ(blocks(d.frontier[1]), "");
    EXPECT_TRUE(d.dominates(1, 4));
    EXPECT_FALSE(d.dominates(2, 4));
    EXPECT_TRUE(d.dominates(4, 4));
    EXPECT_FALSE(d.strictly_dominates(4, 4));
    EXPECT_EQ(d.depth[4], 2u);

    listing_reader q(while_loop);
    simple_cfg h = build_cfg(q.list);
    simple_dominators e = compute_dominators(h);
    EXPECT_EQ(idoms(e), "- B0 B1 B2 B2 B4 ");
    // The loop header is in its own frontier (and its body's).
    EXPECT_EQ(blocks(e.frontier[2]), "B2");
    EXPECT_EQ(blocks(e.frontier[3]), "B2");
}

TEST(Dominators, UnreachableBlocksTakeNoPart)
{
    listing_reader p("\tjmp \t\tL1\n"
                     "L2:\n"
                     "\tjmp \t\tL1\n"
                     "L1:\n"
                     "\tret \t\t\n");
    simple_cfg g = build_cfg(p.list);
    simple_dominators d = compute_dominators(g);
    EXPECT_FALSE(g.reachable(2));
    EXPECT_EQ(d.idom[2], NO_BLOCK);
    EXPECT_EQ(d.idom[3], 1u);  // its unreachable predecessor does not count
    EXPECT_FALSE(d.dominates(2, 2));
    EXPECT_FALSE(d.dominates(0, 2));
    EXPECT_TRUE(d.frontier[2].empty());
}

// Two nested loops and one irreducible cycle (entered at two places).
const char *nested =
    "L1:\n"                      // 1  B1 outer header
    "\tbfls\t\tr1, L4\n"         // 2
    "L2:\n"                      // 3  B2 inner header
    "\tbfls\t\tr2, L3\n"         // 4
    "\tjmp \t\tL2\n"             // 5  B3 inner back edge
    "L3:\n"                      // 6  B4
    "\tjmp \t\tL1\n"             // 7  outer back edge
    "L4:\n"                      // 8  B5
    "\tbtru\t\tr3, L6\n"         // 9
    "L5:\n"                      // 10 B6
    "\tbtru\t\tr4, L6\n"         // 11
    "\tret \t\t\n"               // 12 B7
    "L6:\n"                      // 13 B8
    "\tjmp \t\tL5\n";            // 14

TEST(Loops, NestedLoopsAndNoLoopForIrreducibleFlow)
{
    listing_reader p(nested);
    simple_cfg g = build_cfg(p.list);
    simple_dominators d = compute_dominators(g);
    simple_loops l = find_loops(g, d);
    ASSERT_EQ(l.loops.size(), 2u);
    EXPECT_EQ(l.loops[0].header, 1u);
    EXPECT_EQ(blocks(l.loops[0].body), "B1 B2 B3 B4");
    EXPECT_EQ(l.loops[0].depth, 1u);
    EXPECT_EQ(l.loops[0].parent, NO_BLOCK);
    EXPECT_EQ(l.loops[1].header, 2u);
    EXPECT_EQ(blocks(l.loops[1].body), "B2 B3");
    EXPECT_EQ(l.loops[1].parent, 0u);
    EXPECT_EQ(l.loops[1].depth, 2u);
    EXPECT_EQ(l.loops[1].back_edges, (std::vector<std::pair<unsigned, unsigned>>{{3, 2}}));
    EXPECT_TRUE(l.is_back_edge(4, 1));
    EXPECT_FALSE(l.is_back_edge(8, 6));  // B6 <-> B8: a cycle, but no header dominates it
    EXPECT_EQ(l.depth_of(3), 2u);
    EXPECT_EQ(l.depth_of(4), 1u);
    EXPECT_EQ(l.depth_of(6), 0u);
    EXPECT_EQ(l.innermost[8], NO_BLOCK);
}

std::string names(const std::vector<simple_reg *> &regs)
{
    std::string s;
    for (simple_reg *r : regs)
        s += (s.empty() ? "r" : " r") + std::to_string(r->num);
    return s;
}

TEST(Liveness, WhileLoop)
{
    listing_reader p(while_loop);
    simple_cfg g = build_cfg(p.list);
    simple_liveness l = compute_liveness(g);
    // r2 and r4 come from outside (parameters or uninitialised), r3 is set first.
    EXPECT_EQ(names(l.members(l.live_in[1])), "r4 r2");
    EXPECT_EQ(names(l.members(l.live_in[2])), "r3 r4 r2");
    EXPECT_EQ(names(l.members(l.live_out[3])), "r3 r4 r2");
    EXPECT_EQ(names(l.members(l.live_in[4])), "r3");
    EXPECT_EQ(names(l.members(l.live_out[4])), "");
    EXPECT_EQ(names(l.members(l.def[3])), "r3 r4");
    EXPECT_EQ(names(l.members(l.use[3])), "r3 r4");
    EXPECT_TRUE(l.live_in_at(2, p.reg("r3")));
    EXPECT_FALSE(l.live_out_at(4, p.reg("r3")));
    EXPECT_FALSE(l.live_in_at(2, p.reg("t2")));  // temporaries are not followed
}

TEST(DefUse, ChainsThroughJoinsAndLoops)
{
    listing_reader p(diamond);
    simple_cfg g = build_cfg(p.list);
    simple_defuse du = compute_defuse(g);
    // The ret reads r2, which both arms define.
    std::vector<simple_instr *> at_ret = du.defs_of(p.at(11), 0);
    EXPECT_EQ(at_ret, (std::vector<simple_instr *>{p.at(4), p.at(9)}));
    EXPECT_FALSE(du.from_entry[du.uses.size() - 1]);
    // r1 has no definition: every read of it comes from the entry.
    EXPECT_TRUE(du.defs_of(p.at(2), 0).empty());
    EXPECT_TRUE(du.from_entry[du.first_use_at.at(p.at(2))]);
    // A temporary's one definition reaches its one use.
    std::vector<simple_use> t1 = du.uses_of(p.at(1));
    ASSERT_EQ(t1.size(), 1u);
    EXPECT_EQ(t1[0].instr, p.at(2));
    EXPECT_EQ(t1[0].src, 1u);
    EXPECT_EQ(du.def_index(p.at(3)), NO_BLOCK);

    listing_reader q(while_loop);
    simple_cfg h = build_cfg(q.list);
    simple_defuse e = compute_defuse(h);
    // In the loop r3 + r4 reads r3 from before the loop and from the body.
    EXPECT_EQ(e.defs_of(q.at(6), 0), (std::vector<simple_instr *>{q.at(2), q.at(7)}));
    // and r4 from the body or the entry.
    EXPECT_EQ(e.defs_of(q.at(6), 1), (std::vector<simple_instr *>{q.at(10)}));
    EXPECT_TRUE(e.from_entry[e.first_use_at.at(q.at(6)) + 1]);
    // The body's r3 reaches the loop's add and the ret.
    std::vector<simple_use> r3 = e.uses_of(q.at(7));
    ASSERT_EQ(r3.size(), 2u);
    EXPECT_EQ(r3[0].instr, q.at(6));
    EXPECT_EQ(r3[1].instr, q.at(13));
    EXPECT_TRUE(e.reaches(e.def_index(q.at(7)), 2));
    EXPECT_TRUE(e.reaches(e.def_index(q.at(7)), 4));
    EXPECT_FALSE(e.reaches(e.def_index(q.at(7)), 1));
    EXPECT_FALSE(e.reaches(e.def_index(q.at(1)), 2));  // a temporary's stays in its block

    // A temporary is linked within its block only: one read across a label
    // (which the checker reports) has no definition and no entry value.
    listing_reader t("\tldc  (s.32)\tt1 = 1\nL1:\n\tcpy  (s.32)\tr1 = t1\n");
    simple_defuse f = compute_defuse(build_cfg(t.list));
    EXPECT_TRUE(f.defs_of(t.at(3), 0).empty());
    EXPECT_FALSE(f.from_entry[0]);
    EXPECT_TRUE(f.uses_of(t.at(1)).empty());
}

} // namespace
