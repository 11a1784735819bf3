// Reading a listing back: every line format the printer writes reads back
// to the same records, new registers take the type of the line writing
// them, and text that is not a listing line is refused with its line and
// column.
#include <gtest/gtest.h>

#include "simple/list_fixture.h"
#include "simple/listing_input.h"
#include "vorl/text_capture.h"

namespace {

using test_text::printed;

// Turns instruction lists into listing text and back, on top of the hand-made list in HandList.
// The round-trip test prints that list, reads the text and compares the two lists in written form;
// the other tests feed the reader new names, malformed lines and damaged copies. A list_names
// built from the fixture's list goes into every reading, so every_format() has to run first. A
// list that was read is separate from the fixture's own and must be freed by the test, as TearDown
// frees just the latter.
class ListingInput : public HandList {
public:
    // Follows next from l and gathers what fprint_instr writes; no procedure header is printed,
    // and a null list gives no lines.
    std::string listing(simple_instr *l)
    {
        return printed([&](FILE *fp) {
            for (simple_instr *s = l; s != nullptr; s = s->next)
                fprint_instr(fp, s);
        });
    }
    // Fixes the procedure name at "p", the name a "Procedure" header in the text has to match.
    bool read(const std::string &text, list_names &names, const list_world &world,
              simple_instr **back, std::string *error)
    {
        return read_listing(text.data(), text.size(), "p", names, world, back, error);
    }
};

TEST_F(ListingInput, EveryLineFormatReadsBackToTheSameRecords)
{
    every_format();
    list_names names(list);
    // The header is added by hand because listing() prints instructions alone; this also covers
    // the blank line and the name check.
    std::string text = "\nProcedure p:\n" + listing(list);
    simple_instr *back = nullptr;
    std::string error;
    // A plain list_world() is enough here, since the text names just registers and labels already
    // in list.
    ASSERT_TRUE(read(text, names, list_world(), &back, &error)) << error;
    EXPECT_EQ(listing(back), listing(list));
    // The JSON form names each record, types and constants exactly: the
    // same text means the same records.
    EXPECT_EQ(json(back, names), json(list, names));
    free_all(back);
}

TEST_F(ListingInput, NewRegistersAndLabels)
{
    every_format();
    list_names names(list);
    list_world world = counting_world();
    // t41 is named first by a line of type f.64 but written by one of
    // type s.32: it is an s.32 register. The new label, named twice, is
    // made once.
    std::string text = "\tcvt  (f.64)\tt40 = t41\n"
                       "\tldc  (s.32)\tt41 = 1\n"
                       "\tjmp \t\tLnew\n"
                       "Lnew:\n";
    simple_instr *back = nullptr;
    std::string error;
    ASSERT_TRUE(read(text, names, world, &back, &error)) << error;
    // Stops the test before asked[1] is touched if fewer requests were made.
    ASSERT_EQ(asked.size(), 2u);
    // Requests come in order of writing: t40 by the first line, then t41 by the second, although
    // the first line already mentions t41. So made[0] is t40 and made[1] is t41.
    EXPECT_TRUE(asked[0].first == &f64 && asked[0].second == TEMP_REG);
    EXPECT_TRUE(asked[1].first == &s32 && asked[1].second == TEMP_REG);
    EXPECT_TRUE(back->u.base.dst == &made[0] && back->u.base.src1 == &made[1]);
    EXPECT_EQ(back->next->u.ldc.dst, &made[1]);
    EXPECT_EQ(labels_made, 1);
    // Compared by address, as new_lab carries the name L2 rather than Lnew.
    EXPECT_TRUE(back->next->next->u.bj.target == &new_lab &&
                back->next->next->next->u.label.lab == &new_lab);
    free_all(back);
}

TEST_F(ListingInput, RefusesWithLineAndColumn)
{
    every_format();
    list_names names(list);
    // Columns count from 1 and a tab is one column: in "\tadd  (s.32)\tr1 = r1 r1" the second
    // operand ends at column 20, so the missing comma is reported at 21. The opcode is taken as
    // four characters, which is why "nop" followed by a line end is quoted with the newline
    // inside.
    const std::pair<const char *, const char *> cases[] = {
        {"Procedure q:\n", "line 1, column 11: \"q\" is not the procedure given (\"p\")"},
        {"\tadd  (s.32)\tr1 = r1 r1\n", "line 1, column 21: expected \", \""},
        {"\tadd (s.32)\tr1 = r1, r1\n", "line 1, column 6: expected \" \""},
        {"\tfrob\t\tr1\n", "line 1, column 2: unknown opcode \"frob\""},
        {"\tadd  (s.16)\tr1 = r1, r1\n", "line 1, column 8: unknown type \"s.16\""},
        {"\tadd  (q.32)\tr1 = r1, r1\n", "line 1, column 8: expected a type such as s.32"},
        {"\tadd  (s.32) r1 = r1, r1\n", "line 1, column 13: expected \"\\t\""},
        {"\tret \t\tr1 \n", "line 1, column 10: expected the end of the line"},
        {"\tstr \t\tr1 = r1\n", "line 1, column 8: expected \"*\""},
        {"\tret \t\tr1\nL1\n", "line 2, column 1: expected a tab or a label"},
        {"\tcpy  (s.32)\tx1 = r1\n", "line 1, column 14: expected a register"},
        {"\tcpy  (s.32)\tm1 = r1\n", "line 1, column 14: machine register m1 does not exist"},
        {"\tldc  (s.32)\tr1 = 2147483648\n", "line 1, column 19: number out of range"},
        {"\tldc  (s.64)\t9223372036854775808\n", "line 1, column 14: number out of range"},
        {"\tldc  (f.64)\tt5 = 1.5\n", "line 1, column 22: expected six decimals"},
        {"\tldc  (a.64)\tt4 = &nowhere + 0\n", "line 1, column 20: unknown symbol \"nowhere\""},
        {"\tldc  (a.64)\tt4 = &g +0\n", "line 1, column 22: expected \"+ \""},
        {"\tmbr \t\tt2 (0 to 2), L1, (L1, L2)\n",
         "line 1, column 17: the range 0 to 2 does not fit 2 targets"},
        {"\tcall (s.32)\tt2 = *t4 (r1,r1)\n", "line 1, column 26: expected \", \""},
        {"\tbtru\t\tt2 L1\n", "line 1, column 10: expected \", \""},
        {"\tnop\n", "line 1, column 2: unknown opcode \"nop\n\""},
    };
    for (const auto &c : cases) {
        simple_instr *back = nullptr;
        std::string error;
        EXPECT_FALSE(read(c.first, names, list_world(), &back, &error)) << c.first;
        EXPECT_EQ(error, c.second) << c.first;
        EXPECT_EQ(back, nullptr);
    }
}

} // namespace

namespace {

TEST_F(ListingInput, DamagedTextIsReadOrRefused)
{
    every_format();
    list_names names(list);
    std::string good = listing(list);
    // A patch can create a new name, such as t2 becoming t9, so the world must be able to supply
    // registers and labels.
    list_world world = counting_world();
    auto counts = read_damaged(good, "\t\n9", [&](const std::string &text, simple_instr **back,
                                                   std::string *error) {
        bool ok = read(text, names, world, back, error);
        EXPECT_TRUE(ok || error->compare(0, 5, "line ") == 0) << *error;
        return ok;
    });
    // Some texts must read: putting a tab where a tab already stands leaves the listing unchanged.
    EXPECT_GT(counts.first, 0u);
    // Each position gives four texts, one cut and three patches, so this asks that more than a
    // quarter be refused.
    EXPECT_GT(counts.second, good.size());
}

} // namespace
