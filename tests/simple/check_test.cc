// The checker on small listings: each case is a listing with one kind of
// mistake and the faults it must give, by position and wording, and no
// others; sound listings give none.
#include <gtest/gtest.h>

#include "simple/check.h"
#include "simple/source_lines.h"
#include "listing_reader.h"

namespace {

// Runs simple_check over short listings and compares the faults it returns with those written
// beside each listing. Most cases live in a table: listing_reader turns the text into a list, the
// checker walks it, and count, position, wording and instruction pointer are compared in order.
// Two further tests leave the table, one to pin the exact report text with its C source lines, the
// other to break instruction records by hand after reading them.
struct expected_fault {
    // Counted from 1 over the list. Labels take a position but "decl" lines do not, so an add
    // right after one decl is instruction 1.
    unsigned position;
    // Matched as a substring, so a row may stop before the explanation that ends some messages,
    // such as "a temporary lives only within its block".
    const char *problem; // a part of the problem's wording
};

// The name also becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct check_case {
    const char *name;
    const char *listing;
    // In the order the checker reports them; a sound listing has an empty list.
    std::vector<expected_fault> faults;
};

// One instruction may give several faults, and their order counts. In
// add_narrower_than_its_operands both rows are at position 3, with the first source before the
// second.
const check_case check_cases[] = {
    {"sound_branches_and_calls",
     "\tldc  (s.32)\tt1 = 2\n"
     "\tsl   (s.32)\tt2 = r1, t1\n"
     "\tbfls\t\tt2, L1\n"
     "\tldc  (a.64)\tt3 = &fib + 0\n"
     "\tcall (s.32)\tt4 = *t3 (r1)\n"
     "\tadd  (s.32)\tt5 = r2, t4\n"
     "\tcpy  (s.32)\tr2 = t5\n"
     "\tjmp \t\tL2\n"
     "L1:\n"
     "\tldc  (s.32)\tt6 = 1\n"
     "\tcpy  (s.32)\tr2 = t6\n"
     "L2:\n"
     "\tmbr \t\tr1 (0 to 1), L1, (L1, L2)\n"
     "\tret \t\tr2\n",
     {}},
    {"sound_pointer_arithmetic_and_memory",
     "decl r1 (a.64)\n"
     "\tcvt  (s.64)\tt1 = r4\n"
     "\tadd  (a.64)\tt2 = r1, t1\n"
     "\tload (f.64)\tt3 = *t2\n"
     "\tldc  (a.64)\tt4 = &x + 8\n"
     "\tstr \t\t*t4 = t3\n"
     "\tldc  (f.64)\tt5 = 0.5\n"
     "decl r7 (f.64)\n"
     "\tsl   (s.32)\tt6 = r7, t5\n"
     "\tbtru\t\tt6, L3\n"
     "L3:\n"
     "\tnop \n",
     {}},
    {"jump_to_unplaced_label",
     "\tjmp \t\tL9\n"
     "L1:\n"
     "\tbtru\t\tr1, L1\n"
     "\tmbr \t\tr1 (0 to 0), L8, (L1)\n",
     {{1, "branch to label L9, which is never placed"},
      {4, "branch to label L8, which is never placed"}}},
    {"label_placed_twice",
     "L1:\n"
     "\tnop \n"
     "L1:\n",
     {{3, "label L1 placed again (first placed at instruction 1)"}}},
    {"add_narrower_than_its_operands",
     "\tldc  (s.32)\tt1 = 1\n"
     "\tldc  (s.32)\tt2 = 2\n"
     "\tadd  (s.8)\tt3 = t1, t2\n",
     {{3, "first source t1 has type (s.32), 32 bits, where add  (s.8) needs 8"},
      {3, "second source t2 has type (s.32), 32 bits, where add  (s.8) needs 8"}}},
    {"floating_add_of_an_integer",
     "decl r1 (s.64)\n"
     "\tadd  (f.64)\tr2 = r2, r1\n",
     {{1, "second source r1 has type (s.64), which add  (f.64) does not take"}}},
    {"destination_of_another_width",
     "decl r9 (s.16)\n"
     "\tldc  (s.32)\tr9 = 4\n",
     {{1, "destination r9 has type (s.16), 16 bits, where ldc  (s.32) needs 32"}}},
    {"constant_too_wide_and_kinds_of_constants",
     "\tldc  (s.8)\tr1 = 300\n"
     "\tldc  (s.32)\tr2 = 1.5\n"
     "\tldc  (s.64)\tr3 = &x + 0\n",
     {{1, "constant 300 does not fit (s.8)"},
      {2, "ldc  cannot have type (s.32)"},
      {3, "ldc  cannot have type (s.64)"}}},
    {"address_operands_of_memory_instructions",
     "decl r1 (s.64)\n"
     "\tload (s.32)\tr2 = *r1\n"
     "\tstr \t\t*r1 = r2\n"
     "\tcall (v.0)\t*r1 ()\n",
     {{1, "address r1 has type (s.64), which load (s.32) does not take"},
      {2, "address r1 has type (s.64), which str  (v.0) does not take"},
      {3, "procedure address r1 has type (s.64), which call (v.0) does not take"}}},
    {"comparison_of_two_widths",
     "decl r1 (s.64)\n"
     "\tsl   (s.32)\tt1 = r1, r2\n",
     {{1, "compares r1 (s.64) with r2 (s.32)"}}},
    {"temporary_used_across_a_label",
     "\tldc  (s.32)\tt1 = 1\n"
     "L1:\n"
     "\tcpy  (s.32)\tr1 = t1\n",
     {{3, "temporary t1 (defined by instruction 1) used across label L1 at instruction 2"}}},
    {"temporary_used_across_a_call",
     "\tldc  (s.32)\tt1 = 1\n"
     "\tldc  (a.64)\tt2 = &f + 0\n"
     "\tcall (s.32)\tt3 = *t2 (r5)\n"
     "\tadd  (s.32)\tr1 = t1, t3\n",
     {{4, "temporary t1 (defined by instruction 1) used across the call at instruction 3"}}},
    {"temporary_used_twice",
     "\tldc  (s.32)\tt1 = 1\n"
     "\tadd  (s.32)\tr1 = t1, t1\n"
     "\tldc  (s.32)\tt2 = 1\n"
     "\tcpy  (s.32)\tr2 = t2\n"
     "\tcpy  (s.32)\tr3 = t2\n",
     {{2, "temporary t1 used more than once (first used by instruction 2)"},
      {5, "temporary t2 used more than once (first used by instruction 4)"}}},
    {"temporary_used_before_defined_and_defined_twice",
     "\tcpy  (s.32)\tr1 = t4\n"
     "\tldc  (s.32)\tt4 = 1\n"
     "\tcpy  (s.32)\tr1 = t4\n"
     "\tldc  (s.32)\tt4 = 2\n",
     {{1, "temporary t4 used before it is defined"},
      {4, "temporary t4 defined again (first defined by instruction 2)"}}},
    {"temporary_redefined_in_a_new_block_is_sound",
     "\tldc  (s.32)\tt4 = 1\n"
     "L1:\n"
     "\tldc  (s.32)\tt4 = 2\n"
     "\tret \t\tt4\n",
     {}},
};

class Check : public ::testing::TestWithParam<check_case> {};

TEST_P(Check, FindsExactlyTheFaults)
{
    // The reader stays alive for the whole test because the faults point at its instructions.
    listing_reader p(GetParam().listing);
    std::vector<simple_fault> got = simple_check(p.list, "p");
    // All reports are joined up front so that any failed check below prints everything the checker
    // found.
    std::string all;
    for (const simple_fault &f : got)
        all += f.text + "\n";
    // This must stop the test on a mismatch, since the loop indexes both vectors with the same k.
    ASSERT_EQ(got.size(), GetParam().faults.size()) << all;
    for (size_t k = 0; k < got.size(); k++) {
        EXPECT_EQ(got[k].position, GetParam().faults[k].position) << all;
        EXPECT_NE(got[k].problem.find(GetParam().faults[k].problem), std::string::npos)
            << "wanted: " << GetParam().faults[k].problem << "\ngot:\n" << all;
        // Ties the number to the record: the fault must point at the very instruction found at
        // that position.
        EXPECT_EQ(got[k].instr, p.at(got[k].position));
    }
}

// The last argument names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(Listings, Check, ::testing::ValuesIn(check_cases),
                         [](const ::testing::TestParamInfo<check_case> &i) { return i.param.name; });

// The whole report: procedure, position, C source line (or the nearest one
// before an instruction that has none), problem, printed line.
TEST(CheckReport, NamesProcedurePositionSourceAndLine)
{
    // The label is instruction 2, so the cpy is 3 and the jmp is 4.
    listing_reader p("\tldc  (s.32)\tt1 = 1\n"
                     "L1:\n"
                     "\tcpy  (s.32)\tr1 = t1\n"
                     "\tjmp \t\tL7\n");
    // Only instructions 2 and 3 get a source line. The jmp has none, so its fault falls back to
    // the line before it and says "near a.c:13".
    set_instr_source_line(p.at(2), "a.c", 12);
    set_instr_source_line(p.at(3), "a.c", 13);
    std::vector<simple_fault> got = simple_check(p.list, "main");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text,
              "main: instruction 3 (a.c:13): temporary t1 (defined by instruction 1) used across "
              "label L1 at instruction 2: a temporary lives only within its block\n"
              "\tcpy  (s.32)\tr1 = t1");
    EXPECT_EQ(got[1].where, "near a.c:13");
    EXPECT_EQ(got[1].listing, "\tjmp \t\tL7");
    // Source lines are kept outside the list, so they are dropped here to make the printed report
    // below come out without them. The faults in got keep the text they were built with.
    forget_all_source_lines();

    char *buf = nullptr;
    size_t size = 0;
    // The stream sets buf and size only when flushed or closed, so fclose must come before they
    // are read, and buf is then the caller's to free.
    FILE *fp = open_memstream(&buf, &size);
    EXPECT_EQ(simple_check_print(fp, p.list, "main"), 2u);
    fclose(fp);
    // The expected text is the first fault with its place cut out: the part before " (a.c", then
    // everything from the colon after the closing bracket, giving "main: instruction 3: temporary
    // t1 ...".
    EXPECT_EQ(std::string(buf, size), got[0].text.substr(0, got[0].text.find(" (a.c")) +
                                          got[0].text.substr(got[0].text.find("): ") + 1) + "\n" +
                                          "main: instruction 4: branch to label L7, which is never "
                                          "placed\n\tjmp \t\tL7\n");
    free(buf);
}

// Shapes the printer cannot print are reported, not printed.
TEST(CheckReport, MalformedInstructionsAreDescribed)
{
    listing_reader p("\tadd  (s.32)\tr1 = r2, r3\n"
                     "\tcpy  (s.32)\tr1 = r2\n"
                     "\tldc  (s.32)\tr4 = 1\n");
    // The sound records are damaged in place: the add loses a source it needs and the cpy gains
    // one it does not take.
    p.at(1)->u.base.src2 = nullptr;
    p.at(2)->u.base.src2 = p.reg("r3");
    // Prints as (s.32) like the real type but is a separate record, and the checker is expected to
    // call it unknown.
    simple_type hand_made{SIGNED_TYPE, 32, nullptr};
    p.at(3)->type = &hand_made;
    simple_instr bad = {};
    bad.opcode = (simple_op)40;
    p.at(3)->next = &bad;
    bad.prev = p.at(3);
    std::vector<simple_fault> got = simple_check(p.list, "p");
    // The extra record is a local destroyed before the reader, so it is unlinked first; otherwise
    // the list would end in a dangling pointer.
    p.at(3)->next = nullptr;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].problem, "second source missing");
    // A record with a missing operand is shown by its opcode name alone, and one with an unknown
    // opcode by its number.
    EXPECT_EQ(got[0].listing, "add  (malformed, not printed)");
    EXPECT_EQ(got[1].problem, "second source r3 given, but cpy  takes none");
    EXPECT_EQ(got[2].problem, "instruction has unknown type (s.32)");
    EXPECT_EQ(got[3].problem, "unknown opcode 40");
    EXPECT_EQ(got[3].listing, "opcode 40 (not printed)");
}

} // namespace
