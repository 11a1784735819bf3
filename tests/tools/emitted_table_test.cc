// vorl-to-c's table of emitted instructions: every instruction entered is
// found again with its own temporary, whatever its number (the run of
// numbers the table was made for, none, one taken by another instruction,
// one beyond the table), and one never entered is not found, also when it
// shares a number with one that was.
#include <gtest/gtest.h>

#include <vector>

#include "tools/vorl-to-c/emitted_table.h"
#include "vorl/vorl.h"

namespace {

class EmittedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (lexicon == nullptr) {
            static char name[] = "emitted_table_test";
            static char *argv[] = {name, nullptr};
            int argc = 1;
            init_vorl(argc, argv);
        }
    }
    void TearDown() override
    {
        for (instruction *i : made) delete i;
    }
    std::vector<instruction *> made;
    instruction *numbered(unsigned n)
    {
        instruction *i = new in_rrr(io_nop, type_void);
        i->set_number(n);
        made.push_back(i);
        return i;
    }
};

TEST_F(EmittedTable, FindsEachInstructionWithItsOwnTemporary)
{
    emitted_table t;
    t.expect_numbers(100, 100);
    std::vector<instruction *> in, out;
    for (unsigned n = 1; n <= 100; n++) in.push_back(numbered(n));
    in.push_back(numbered(0));           // no number
    in.push_back(numbered(7));           // a number another one holds
    in.push_back(numbered(100000));      // beyond the table
    for (unsigned n = 0; n < 3000; n++)  // enough to grow the hashed part
        in.push_back(numbered(n % 3 == 0 ? 0 : 50));
    out.push_back(numbered(7));          // never entered: shares a number
    out.push_back(numbered(0));
    out.push_back(numbered(101));
    for (instruction *i : in) {
        ASSERT_EQ(t.find(i), nullptr);
        t.enter(i);
    }
    unsigned k = 1;
    for (instruction *i : in) {
        unsigned *temp = t.find(i);
        ASSERT_NE(temp, nullptr);
        EXPECT_EQ(*temp, 0u);
        *temp = k++;
    }
    k = 1;
    for (instruction *i : in) EXPECT_EQ(*t.find(i), k++);
    for (instruction *i : out) EXPECT_EQ(t.find(i), nullptr);
}

TEST_F(EmittedTable, OddNumbersMakeNoTableOfTheirSize)
{
    // A file may number a short procedure's instructions in the billions:
    // the table then is the hashed one only, and still finds them.
    emitted_table t;
    t.expect_numbers(4000000000u, 2);
    instruction *a = numbered(4000000000u), *b = numbered(3999999999u);
    t.enter(a);
    t.enter(b);
    ASSERT_NE(t.find(a), nullptr);
    *t.find(b) = 9;
    EXPECT_EQ(*t.find(a), 0u);
    EXPECT_EQ(*t.find(b), 9u);
}

}  // namespace
