// A battle played a second time in one process finds the block pool warm: clones,
// routines, waits and animation jobs reuse the blocks the first one gave back, and only
// a few frames allocate (the saves, the analytics lines, a roster growing past its room).
// A source that allocates every frame, or on every throw or clone, shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/autoplay/autoplay.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/battle_engines.h"
#include "tests/support/test_engine.h"

namespace {

struct FrameCounts {
    std::vector<std::uint64_t> perFrame;  // allocations of each frame after the engine's first
};

FrameCounts PlayCounted(const std::filesystem::path& data, std::uint32_t seed) {
    AutoplayOptions o;
    o.battles = 1;
    o.seed = seed;
    o.progress = false;
    o.device = "phone";
    FrameCounts counts;
    const eng::Engine* engine = nullptr;
    std::uint64_t mark = 0;
    o.afterFrame = [&] {
        const std::uint64_t now = sftest::AllocationCount();
        if (engine == eng::Engine::Current()) counts.perFrame.push_back(now - mark);
        engine = eng::Engine::Current();
        mark = sftest::AllocationCount();
    };
    EXPECT_EQ(RunAutoplayBattles(&sftest::MakeHeadlessBattleEngine, data, o), 0);
    return counts;
}

TEST(AutoplayAllocations, AWarmBattleAllocatesInFewFrames) {
    eng::Log::SetQuiet(true);
    const auto data = sftest::TempDir("autoplay-alloc");
    PlayCounted(data, 3);  // the pool's blocks for this battle, given back when its engine goes
    const FrameCounts warm = PlayCounted(data, 3);
    eng::Log::SetQuiet(false);

    ASSERT_GT(warm.perFrame.size(), 600u) << "a whole battle was played";
    std::string allocating;
    std::size_t frames = 0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < warm.perFrame.size(); ++i)
        if (warm.perFrame[i] > 0) {
            ++frames;
            total += warm.perFrame[i];
            allocating += " " + std::to_string(i) + ":" + std::to_string(warm.perFrame[i]);
        }
    // Today 25 of 1,605 frames, 394 allocations, most at the end card's saves.
    EXPECT_LE(frames * 50, warm.perFrame.size()) << "frames that allocate (frame:allocations):" << allocating;
    EXPECT_LE(total, 600u) << "frames that allocate (frame:allocations):" << allocating;
}

}  // namespace
