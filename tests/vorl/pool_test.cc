// The record pools: blocks of every size are aligned, do not overlap while
// they live, go back to the list of their own size, and a size the pools
// do not keep is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vorl/pool.h"

TEST(PoolTest, BlocksOfEverySizeAreAlignedAndApart)
{
    std::vector<std::pair<unsigned char *, size_t>> live;
    for (int round = 0; round < 3; round++)
        for (size_t size = 1; size <= pool_max_size; size += 7) {
            unsigned char *p = static_cast<unsigned char *>(pool_alloc(size));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            memset(p, static_cast<int>(live.size() & 0xFF), size);
            live.push_back({p, size});
        }
    // Every block still holds its own pattern: none was handed out twice or
    // overlaps another.
    for (size_t k = 0; k < live.size(); k++)
        for (size_t i = 0; i < live[k].second; i++)
            ASSERT_EQ(live[k].first[i], k & 0xFF) << "block " << k << " byte " << i;
    for (auto &b : live)
        pool_free(b.first);
    pool_free(nullptr);
}

TEST(PoolTest, FreedBlocksComeBackForTheirOwnSizeOnly)
{
    void *small = pool_alloc(24);
    void *large = pool_alloc(200);
    pool_free(small);
    pool_free(large);
    EXPECT_EQ(pool_alloc(200), large);   // the 193..208 list, not the 17..32 one
    EXPECT_EQ(pool_alloc(20), small);    // same class as 24
    pool_free(small);
    pool_free(large);
}

TEST(PoolDeathTest, SizesBeyondThePoolsAreRefused)
{
    EXPECT_DEATH(pool_alloc(pool_max_size + 1), "False expression");
    EXPECT_DEATH(pool_alloc(0), "False expression");
}
