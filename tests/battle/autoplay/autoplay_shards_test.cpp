// Autoplay battles each on an engine of their own: battle i is the same whichever battles
// ran before it in the process, and the player data the run started from stays as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "battle/game_flow.h"
#include "battle/runtime.h"
#include "battle/autoplay/autoplay.h"
#include "framework/shop/shop_save_data.h"
#include "platform/core/fs.h"
#include "platform/navigation/navigation.h"
#include "tests/support/battle_engines.h"
#include "tests/support/test_engine.h"

namespace {

// The report's rows, apart from how long the run took.
nlohmann::json Rows(const AutoplayReport& r) { return nlohmann::json::parse(r.Json())["per_battle"]; }

TEST(AutoplayShards, ABattleIsTheSameAfterOtherBattlesInTheProcessAsOnItsOwn) {
    // Coins to spend, so that the shop visits before a battle are part of what must repeat.
    const auto data = sftest::TempDir("autoplay-shards");
    HalyardNamespace::ShopSaveData saved;
    saved.coins = 5000;
    ASSERT_TRUE(saved.Save(data / "configuration.dat"));
    const auto savedBytes = eng::fs::ReadBytes(data / "configuration.dat");

    AutoplayOptions o;
    o.seed = 11;
    o.progress = false;
    o.firstBattle = 2;
    o.battles = 1;
    AutoplayReport all, last;
    ASSERT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o, &last), 0);
    o.firstBattle = 0;
    o.battles = 3;
    ASSERT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o, &all), 0);

    ASSERT_EQ(all.perBattle.size(), 3u);
    ASSERT_EQ(last.perBattle.size(), 1u);
    EXPECT_EQ(Rows(last)[0], Rows(all)[2]);
    EXPECT_NE(Rows(all)[0], Rows(all)[1]) << "each battle has seeds of its own";
    EXPECT_GT(all.itemsBought, 0) << "the shop was visited: seed 11 buys before some battle";
    for (const AutoplayReport::Battle& b : all.perBattle) {
        // Every battle starts from the run's 5000 coins.
        if (b.itemsBought) EXPECT_LT(b.coinsBalance, 5000 + b.coinsEarned) << b.index;
        else EXPECT_EQ(b.coinsBalance, 5000 + b.coinsEarned) << b.index;
    }

    // What the battles won and bought is reported, not kept.
    EXPECT_EQ(eng::fs::ReadBytes(data / "configuration.dat"), savedBytes);
    std::error_code ec;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data, ec), {}), 1) << "nothing written beside it";
}

// The bake cache files of `folder`.
std::vector<std::string> BakeCaches(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (eng::NavigationSystem::IsBakeCache(entry.path())) names.push_back(entry.path().filename().string());
    return names;
}

TEST(AutoplayShards, BattlesStartFromTheBakesTheStartingFolderCachesAndLeaveItAsItWas) {
    // A bake of the battle's arena, made by an engine of its own.
    const auto baked = sftest::TempDir("autoplay-baked");
    {
        BattleEngineSetup setup;
        setup.dataDir = baked;
        auto engine = sftest::MakeHeadlessBattleEngine(setup);
        ASSERT_TRUE(engine);
        for (int i = 0; i < 3; ++i) engine->Tick(1.0f / 60.0f);
    }
    const std::vector<std::string> caches = BakeCaches(baked);
    ASSERT_EQ(caches.size(), 1u);
    const auto data = sftest::TempDir("autoplay-start");
    std::filesystem::copy_file(baked / caches[0], data / caches[0]);

    AutoplayOptions o;
    o.seed = 3;
    o.progress = false;
    o.battles = 2;
    std::vector<int> bakes;
    o.afterBattle = [&](const AutoplayReport::Battle&) { bakes.push_back(eng::NavigationSystem::Current()->BakeCount()); };
    ASSERT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o), 0);
    EXPECT_EQ(bakes, (std::vector<int>{0, 0}));
    EXPECT_EQ(BakeCaches(data), caches);
    std::error_code ec;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data, ec), {}), 1) << "nothing written beside it";

    // Worker processes start from a copy that holds it too.
    const auto copy = sftest::TempDir("autoplay-copy") / "player-data";
    ASSERT_TRUE(CopyStartingPlayerData(data, copy));
    EXPECT_EQ(BakeCaches(copy), caches);
}

}  // namespace
