/*
 * Takes a tally of the blocks one object allocates and uses it to stock the pool for several more
 * like it. Blocks are counted by size class, so requests for 100 and 128 bytes draw on the same
 * free blocks, and a second identical request must add nothing.
 */
#include "platform/core/block_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace eng;

TEST(BlockPool, ReserveMakesRoomForMoreOfATalliedKind) {
    if (!pool::Pooling()) GTEST_SKIP() << "sanitizer builds hand out heap blocks";
    pool::Tally one;
    {
        // One "object": two 100-byte blocks and a 40-byte one, the smaller inside a tally
        // of its own that hands its count on.
        void* a = pool::Allocate(100);
        void* b = pool::Allocate(100);
        void* c = nullptr;
        {
            pool::Tally inner;
            c = pool::Allocate(40);
            EXPECT_EQ(inner.blocks[1], 1u);
        }
        pool::Free(a, 100);
        pool::Free(b, 100);
        pool::Free(c, 40);
    }
    EXPECT_EQ(one.blocks[2], 2u) << "100 bytes take a 128-byte block";
    EXPECT_EQ(one.blocks[1], 1u) << "the inner tally's block counts for the outer";

    pool::Reserve(one, 5);
    // Five objects at two 100-byte blocks each need 10 free blocks. The check is "at least"
    // because the pool may already hold more.
    EXPECT_GE(pool::FreeBlocks(100), 10u);
    EXPECT_GE(pool::FreeBlocks(40), 5u);
    const std::size_t before = pool::FreeBlocks(100);
    pool::Reserve(one, 5);
    EXPECT_EQ(pool::FreeBlocks(100), before) << "blocks already free count: no second fill";

    std::vector<void*> taken;
    // Asks for 128 bytes, not 100, to show both sizes share a class.
    for (int i = 0; i < 10; ++i) taken.push_back(pool::Allocate(128));
    EXPECT_EQ(pool::FreeBlocks(128), before - 10) << "the reserved blocks are handed out";
    for (void* p : taken) pool::Free(p, 128);
    EXPECT_EQ(pool::FreeBlocks(128), before);
    EXPECT_EQ(pool::FreeBlocks(1 << 20), 0u) << "large sizes are no class of the pool";
}

}  // namespace
