// The record pools: blocks of every size are aligned, do not overlap while
// they live, go back to the list of their own size, a slab emptied by one
// size is taken by another (and by whole-slab users) while a slab with a
// live block is not, and a size the pools do not keep is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "vorl/pool.h"

TEST(PoolTest, BlocksOfEverySizeAreAlignedAndApart)
{
    std::vector<std::pair<unsigned char *, size_t>> live;
    for (int round = 0; round < 3; round++)
        for (size_t size = 1; size <= pool_max_size; size += 7) {
            unsigned char *p = static_cast<unsigned char *>(pool_alloc(size));
            // what needs 16 has a size that is a multiple of 16
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size % 16 == 0 ? 16 : 8), 0u)
                << size;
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
    EXPECT_EQ(pool_alloc(200), large);   // the 193..200 list, not the 17..24 one
    EXPECT_EQ(pool_alloc(20), small);    // same class as 24
    pool_free(small);
    pool_free(large);
}

namespace {

uintptr_t slab_address(const void *p)
{
    return reinterpret_cast<uintptr_t>(pool_slab_of(p));
}

/* Enough blocks of `size` to fill `slabs` slabs, whatever the blocks of
 * that size other tests left free. */
std::vector<void *> fill_slabs(size_t size, size_t slabs)
{
    std::vector<void *> blocks;
    size_t count = slabs * (pool_slab_size / size);
    for (size_t k = 0; k < count; k++)
        blocks.push_back(pool_alloc(size));
    return blocks;
}

}  // namespace

TEST(PoolTest, SlabsFreedByOneSizeAreTakenByAnother)
{
    std::vector<void *> small = fill_slabs(32, 4);
    std::set<uintptr_t> small_slabs;
    for (void *p : small)
        small_slabs.insert(slab_address(p));
    for (void *p : small)
        pool_free(p);
    size_t slabs_before = pool_usage_now().slabs;

    std::vector<void *> large = fill_slabs(208, 3);
    size_t in_small_slabs = 0;
    for (void *p : large)
        in_small_slabs += small_slabs.count(slab_address(p));
    // Three slabs' worth of large blocks fit in the slabs the small ones
    // left (all but the one the small size keeps): no new slab was needed.
    EXPECT_GE(in_small_slabs, 2 * (pool_slab_size / 208) - 1);
    EXPECT_LE(pool_usage_now().slabs, slabs_before + 1);

    // A whole-slab user takes an emptied slab as well.
    for (void *p : large)
        pool_free(p);
    void *whole = pool_take_slab();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(whole) % pool_slab_size, 0u);
    EXPECT_LE(pool_usage_now().slabs, slabs_before + 1);
    memset(whole, 0x5a, pool_slab_size);
    pool_give_slab(whole);
}

TEST(PoolTest, ARecordOfThreePointersTakesTwentyFourBytes)
{
    // Twelve slabs' worth of 24-byte blocks fill 13 slabs, and one more a
    // test before may have begun; rounded to 32 bytes they would take 17.
    std::vector<void *> blocks = fill_slabs(24, 12);
    std::set<uintptr_t> slabs;
    for (void *p : blocks)
        slabs.insert(slab_address(p));
    EXPECT_LE(slabs.size(), 14u);
    for (void *p : blocks)
        pool_free(p);
}

TEST(PoolTest, EmptySlabsBeyondAFewGiveTheirPagesBack)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    if (page >= pool_slab_size)
        GTEST_SKIP() << "a slab is one page";
    std::vector<void *> blocks = fill_slabs(48, 64);
    std::set<uintptr_t> slabs;
    for (void *p : blocks) {
        memset(p, 0x5c, 48);
        slabs.insert(slab_address(p));
    }
    for (void *p : blocks)
        pool_free(p);
    // All but a few of the emptied slabs keep only their first page.
    std::vector<unsigned char> in_core((pool_slab_size - page) / page);
    size_t released = 0;
    for (uintptr_t slab : slabs) {
        ASSERT_EQ(mincore(reinterpret_cast<void *>(slab + page), pool_slab_size - page,
                          in_core.data()),
                  0);
        size_t resident = 0;
        for (unsigned char c : in_core)
            resident += c & 1;
        released += resident == 0;
    }
    EXPECT_GE(released, slabs.size() - 20);
    // They serve again, as any empty slab does.
    std::vector<void *> again = fill_slabs(48, 64);
    for (void *p : again)
        memset(p, 0x3d, 48);
    for (void *p : again)
        ASSERT_EQ(static_cast<unsigned char *>(p)[47], 0x3d);
    for (void *p : again)
        pool_free(p);
}

TEST(PoolTest, APartlyFreedSlabKeepsItsLiveBlocks)
{
    std::vector<void *> blocks = fill_slabs(48, 3);
    // Keep one block of a slab in the middle; free everything else.
    void *kept = blocks[blocks.size() / 2];
    uintptr_t kept_slab = slab_address(kept);
    memset(kept, 0xa7, 48);
    size_t freed_there = 0;
    for (void *p : blocks)
        if (p != kept) {
            freed_there += slab_address(p) == kept_slab;
            pool_free(p);
        }
    ASSERT_GT(freed_there, 0u);

    // Another size fills slabs: none of its blocks lands in the kept slab.
    std::vector<void *> other = fill_slabs(96, 4);
    for (void *p : other) {
        ASSERT_NE(slab_address(p), kept_slab);
        memset(p, 0x11, 96);
    }
    for (size_t i = 0; i < 48; i++)
        ASSERT_EQ(static_cast<unsigned char *>(kept)[i], 0xa7) << i;

    // The freed blocks of that slab still serve their own size.
    std::vector<void *> again = fill_slabs(48, 2);
    size_t back_there = 0;
    for (void *p : again)
        back_there += slab_address(p) == kept_slab;
    EXPECT_EQ(back_there, freed_there);
    for (void *p : again)
        pool_free(p);
    for (void *p : other)
        pool_free(p);
    pool_free(kept);
}

TEST(PoolDeathTest, SizesBeyondThePoolsAreRefused)
{
    EXPECT_DEATH(pool_alloc(pool_max_size + 1), "False expression");
    EXPECT_DEATH(pool_alloc(0), "False expression");
}
