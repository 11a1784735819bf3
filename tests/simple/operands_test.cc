// The format-blind accessors and the list edits. One row per format (and
// per opcode whose operands differ within a format): what the accessors
// report for the line, written as the listing shows it.
#include <gtest/gtest.h>

#include "simple/list_edit.h"
#include "simple/operands.h"
#include "listing_reader.h"

namespace {

// Checks that the accessors report the operands, targets and control flow that a listing line
// shows, and that list edits keep the links in both directions. A listing_reader parses text into
// instructions, which spares the tests from filling the operand fields of each format by hand. The
// table drives one parameterized test; a separate test changes operands in place and reads them
// back through the same accessors. For the edits, order() reduces a list to a string of digits, so
// each step can be compared with a short literal.
struct access_case {
    const char *line;
    const char *dst;      // "" for none
    // Repeated registers are listed as often as they are read, separated by single spaces. An
    // address register counts as read, so "*t5 = r3" has the sources "t5 r3" and no destination.
    const char *srcs;     // registers read, in the raising's order
    const char *targets;  // labels branched to
    // The three answers are independent: a conditional branch ends its block and still falls
    // through, while a call kills temporaries without ending the block.
    bool ends_block, falls_through, kills_temps;
};

// In a call the address comes before the arguments, so "*t7 (r1, t8, r1)" reads t7 r1 t8 r1. In a
// multiway branch the default label comes first and repeated labels stay: L9 L3 L4 L3.
const access_case access_cases[] = {
    {"\tadd  (s.32)\tt3 = r1, r2", "t3", "r1 r2", "", false, true, false},
    {"\tsl   (s.32)\tr1, r2", "", "r1 r2", "", false, true, false},  // value unused
    {"\tload (s.32)\tt4 = *r2", "t4", "r2", "", false, true, false},
    {"\tstr \t\t*t5 = r3", "", "t5 r3", "", false, true, false},
    {"\tmcpy\t\t*t5 = *t6", "", "t5 t6", "", false, true, false},
    {"\tret \t\tr2", "", "r2", "", true, false, true},
    {"\tret \t\t", "", "", "", true, false, true},
    {"\tnop ", "", "", "", false, true, false},
    {"\tldc  (s.32)\tt1 = 5", "t1", "", "", false, true, false},
    {"\tjmp \t\tL2", "", "", "L2", true, false, true},
    {"\tbtru\t\tt6, L12", "", "t6", "L12", true, true, true},
    {"\tbfls\t\tt6, L12", "", "t6", "L12", true, true, true},
    {"\tcall (s.32)\tt9 = *t7 (r1, t8, r1)", "t9", "t7 r1 t8 r1", "", false, true, true},
    {"\tcall (v.0)\t*r7 ()", "", "r7", "", false, true, true},
    {"\tmbr \t\tt2 (0 to 2), L9, (L3, L4, L3)", "", "t2", "L9 L3 L4 L3", true, false, true},
    {"L3:", "", "", "", false, true, true},
};

std::string reg_names(const simple_instr *s)
{
    std::string out;
    for (unsigned k = 0; k < instr_num_srcs(s); k++)
        out += (k ? " " : "") + std::string(instr_src(s, k)->var->name);
    return out;
}

std::string target_names(const simple_instr *s)
{
    std::string out;
    for (unsigned k = 0; k < instr_num_targets(s); k++)
        out += (k ? " " : "") + std::string(instr_target(s, k)->name);
    return out;
}

class Access : public ::testing::TestWithParam<access_case> {};

TEST_P(Access, OperandsTargetsAndFlow)
{
    const access_case &c = GetParam();
    listing_reader p(std::string(c.line) + "\n");
    simple_instr *s = p.list;
    ASSERT_NE(s, nullptr);
    // A missing destination becomes an empty string, and the std::string on the right makes this a
    // comparison of characters instead of addresses.
    EXPECT_EQ(instr_dst(s) != nullptr ? instr_dst(s)->var->name : "", std::string(c.dst));
    EXPECT_EQ(reg_names(s), c.srcs);
    // The index just past the last source must give null instead of reading beyond the operands.
    EXPECT_EQ(instr_src(s, instr_num_srcs(s)), nullptr);
    EXPECT_EQ(target_names(s), c.targets);
    EXPECT_EQ(instr_ends_block(s), c.ends_block);
    EXPECT_EQ(instr_falls_through(s), c.falls_through);
    EXPECT_EQ(instr_kills_temps(s), c.kills_temps);
    // Only a label instruction has a label of its own; the labels a branch names are its targets.
    EXPECT_EQ(instr_label(s) != nullptr, s->opcode == LABEL_OP);
}

INSTANTIATE_TEST_SUITE_P(Lines, Access, ::testing::ValuesIn(access_cases));

TEST(Access, RewritingSourcesAndDestinations)
{
    // The decl line introduces r5, which no instruction mentions, so that a replacement register
    // is there to look up.
    listing_reader p("\tcall (s.32)\tt9 = *t7 (r1, t8, r1)\n"
                     "\tadd  (s.32)\tr1 = r1, r1\n"
                     "\tjmp \t\tL1\n"
                     "decl r5 (s.32)\n");
    simple_reg *r1 = p.reg("r1"), *r5 = p.reg("r5");
    EXPECT_EQ(instr_uses_count(p.at(1), r1), 2u);
    // Four uses: two arguments of the call and both sources of the add.
    EXPECT_EQ(list_replace_uses(p.list, r1, r5), 4u);
    EXPECT_EQ(reg_names(p.at(1)), "t7 r5 t8 r5");
    EXPECT_EQ(reg_names(p.at(2)), "r5 r5");
    EXPECT_EQ(instr_dst(p.at(2)), r1);  // a destination is not a use
    *instr_src_ref(p.at(1), 2) = r1;
    // Source 0 of a call is its address, so source 2 is args[1], the place that held t8. The write
    // through the reference must land in the instruction itself.
    EXPECT_EQ(p.at(1)->u.call.args[1], r1);
    EXPECT_TRUE(set_instr_dst(p.at(1), nullptr));
    EXPECT_EQ(p.at(1)->u.call.dst, nullptr);
    // A jump has no place for a destination, which the false result reports; the call above
    // accepted even null, meaning that its value is dropped.
    EXPECT_FALSE(set_instr_dst(p.at(3), r1));
    // An unknown opcode has no operands (the checker asks such questions).
    simple_instr bad = {};
    bad.opcode = (simple_op)40;
    EXPECT_EQ(instr_num_srcs(&bad), 0u);
    EXPECT_EQ(instr_dst(&bad), nullptr);
    EXPECT_EQ(instr_num_targets(&bad), 0u);
}

// The list as the positions of its instructions, both ways, so that a
// broken prev link shows.
std::string order(const simple_instr *list, const std::vector<simple_instr *> &all)
{
    // Names an instruction by its position in all, counted from 1, or "?" if it is not there. One
    // digit each keeps the strings readable, which holds for up to nine instructions.
    auto name = [&](const simple_instr *s) {
        for (size_t k = 0; k < all.size(); k++)
            if (all[k] == s)
                return std::to_string(k + 1);
        return std::string("?");
    };
    std::string fwd, back;
    const simple_instr *last = nullptr;
    for (const simple_instr *s = list; s != nullptr; s = s->next) {
        EXPECT_EQ(s->prev, last);
        fwd += name(s);
        last = s;
    }
    // Walks back from the last node and puts each name in front, so the result equals fwd only if
    // the prev links mirror the next links.
    for (const simple_instr *s = last; s != nullptr; s = s->prev)
        back = name(s) + back;
    EXPECT_EQ(fwd, back);
    return fwd;
}

TEST(ListEdit, InsertRemoveDelete)
{
    listing_reader p("\tnop \n\tnop \n\tnop \n");
    // Digits 1 to 3 stand for the parsed instructions and 4 to 7 for the new ones. An instruction
    // keeps its digit wherever it moves.
    std::vector<simple_instr *> all{p.at(1), p.at(2), p.at(3)};
    for (int k = 0; k < 4; k++)
        all.push_back(new_instr(NOP_OP, p.type("v.0")));
    simple_instr *list = p.list;

    // The edit may change the head, so the returned pointer has to replace the old one.
    list = list_insert_before(list, list, all[3]);        // a new head
    EXPECT_EQ(order(list, all), "4123");
    list = list_insert_before(list, all[1], all[4]);      // in the middle
    EXPECT_EQ(order(list, all), "41523");
    list = list_insert_before(list, nullptr, all[5]);     // at the end
    EXPECT_EQ(order(list, all), "415236");
    list_insert_after(all[5], all[6]);                    // after the last
    EXPECT_EQ(order(list, all), "4152367");
    EXPECT_EQ(list_length(list), 7u);

    list = list_remove(list, all[3]);                     // the head
    EXPECT_EQ(order(list, all), "152367");
    EXPECT_EQ(all[3]->next, nullptr);
    EXPECT_EQ(all[3]->prev, nullptr);
    list = list_remove(list, all[6]);                     // the tail
    list = list_remove(list, all[1]);                     // the middle
    EXPECT_EQ(order(list, all), "1536");
    list = list_delete(list, all[4]);
    list = list_delete(list, all[5]);
    EXPECT_EQ(order(list, all), "13");
    // list_remove only unlinks, so the three removed instructions are freed here; the two given to
    // list_delete are already gone.
    free_instr(all[1]);
    free_instr(all[3]);
    free_instr(all[6]);

    // Instruction 1 is what remains, and it goes back to the reader as its list.
    p.list = list_remove(list, all[2]);
    EXPECT_EQ(list_insert_before(nullptr, nullptr, all[2]), all[2]);  // into an empty list
    EXPECT_EQ(all[2]->prev, nullptr);
    EXPECT_EQ(all[2]->next, nullptr);
    free_instr(all[2]);
}

} // namespace
