// Register numbering: the rules the lowering relies on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <vector>

#include "simple/regmap.h"

namespace {

simple_reg *reg(int n)
{
    return new simple_reg{PSEUDO_REG, n, nullptr};
}

TEST(RegMap, NumbersContinueAboveEnteredOnes)
{
    reg_map m(100);
    EXPECT_EQ(m.next_num(), 1);
    EXPECT_EQ(m.next_num(), 2);
    m.set_reg(7, reg(7));
    EXPECT_EQ(m.next_num(), 8);
    m.set_reg(3, reg(3));          // below nxt: numbering unchanged
    EXPECT_EQ(m.next_num(), 9);
}

TEST(RegMap, FindsEveryNumberAndForgetsOnEmpty)
{
    reg_map m(100);
    // 5 and 105 share a bucket of a 100-bucket table; a huge number from a
    // file must not make the map allocate in proportion to it.
    const int nums[] = {5, 105, 1, 99999, 2000000000};
    for (int n : nums)
        m.set_reg(n, reg(n));
    for (int n : nums) {
        ASSERT_NE(m.get_reg(n), nullptr) << n;
        EXPECT_EQ(m.get_reg(n)->num, n);
    }
    EXPECT_EQ(m.get_reg(6), nullptr);
    EXPECT_EQ(m.get_reg(-1), nullptr);
    m.empty();
    for (int n : nums)
        EXPECT_EQ(m.get_reg(n), nullptr) << n;
    EXPECT_EQ(m.next_num(), 1);
}

TEST(RegMap, ScatteredNumbersDoNotGrowTheMap)
{
    // Each number four times the last: growing the dense array to twice
    // each number in turn would fill 1 GB by the end.
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    reg_map m(100);
    std::vector<int> nums;
    for (int n = 4000; n < (1 << 26); n *= 4)
        nums.push_back(n);
    for (int n : nums)
        m.set_reg(n, reg(n));
    for (int n : nums)
        EXPECT_EQ(m.get_reg(n)->num, n);
    EXPECT_EQ(m.next_num(), nums.back() + 1);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);  // in KB
}

TEST(RegMap, ManyTemporaries)
{
    reg_map m(100);
    for (int i = 0; i < 100000; i++) {
        int n = m.next_num();
        m.set_reg(n, reg(n));
    }
    EXPECT_EQ(m.get_reg(54321)->num, 54321);
    EXPECT_EQ(m.next_num(), 100001);
}

// A file lists a procedure's variables before its temporaries: a high
// number read first goes to the hash table, and the dense array then grows
// past it as the temporaries are entered. It must still be found, and
// still count as taken.
TEST(RegMap, NumberEnteredBeforeTheArrayGrewPastIt)
{
    reg_map m(100);
    m.set_reg(5000, reg(5000));
    for (int n = 1; n < 5000; n++)
        m.set_reg(n, reg(n));
    for (int n = 5001; n < 6000; n++)
        m.set_reg(n, reg(n));
    ASSERT_NE(m.get_reg(5000), nullptr);
    EXPECT_EQ(m.get_reg(5000)->num, 5000);
    EXPECT_EQ(m.next_num(), 6000);
    EXPECT_EXIT(m.set_reg(5000, reg(5000)), ::testing::ExitedWithCode(255),
                "Error: duplicate register in register table");
}

TEST(RegMapDeathTest, DuplicateNumber)
{
    EXPECT_EXIT(
        {
            reg_map m(100);
            m.set_reg(3, reg(3));
            m.set_reg(3, reg(3));
        },
        ::testing::ExitedWithCode(255),
        "Error: duplicate register in register table \\(.*regmap.cc:[0-9]+\\)");
}

} // namespace
