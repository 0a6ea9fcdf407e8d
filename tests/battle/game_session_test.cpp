// One game's state belongs to its engine: a battle played after others in the process
// plays exactly as it did the first time, frame by frame, and a new engine starts from
// nothing that an earlier one left.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/game_session.h"
#include "battle/level_end.h"
#include "battle/level_manager.h"
#include "battle/runtime.h"
#include "battle/autoplay/autoplay.h"
#include "framework/host/halyard.h"
#include "framework/shop/coins.h"
#include "platform/input/input.h"
#include "platform/sdk/sdk.h"
#include "tests/support/battle_engines.h"
#include "tests/support/test_engine.h"

namespace {

// The state hash after every frame of battle `index` of the seed-1 run, up to `frames`.
std::vector<std::uint64_t> Hashes(int index, int frames) {
    AutoplayOptions o;
    o.seed = 1;
    o.firstBattle = index;
    o.battles = 1;
    o.progress = false;
    o.maxBattleSeconds = frames / 60.0;  // cut short: the frames asked for are enough
    std::vector<std::uint64_t> hashes;
    o.afterFrame = [&] {
        if (hashes.size() < static_cast<std::size_t>(frames)) hashes.push_back(GameStateHash());
    };
    const auto data = sftest::TempDir("game-session");
    EXPECT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o), 0);
    return hashes;
}

}  // namespace

TEST(GameSession, ABattlePlayedAgainAfterAnotherHashesTheSameEveryFrame) {
    const std::vector<std::uint64_t> first = Hashes(2, 900);
    const std::vector<std::uint64_t> other = Hashes(5, 900);
    const std::vector<std::uint64_t> again = Hashes(2, 900);
    ASSERT_EQ(first.size(), 900u);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t f = 0; f < first.size(); ++f) ASSERT_EQ(again[f], first[f]) << "frames part at " << f + 1;
    EXPECT_NE(other, first) << "the hash tells battles apart";
    EXPECT_NE(first[100], first[600]) << "and moves as a battle plays";
}

// Changes that move same-seed battles on purpose update this value, and say so.
TEST(GameSession, BattleZeroOfSeedOneHashesToItsKnownValueAtFrameSixHundred) {
    const std::vector<std::uint64_t> hashes = Hashes(0, 600);
    ASSERT_EQ(hashes.size(), 600u);
    EXPECT_EQ(hashes[599], 0x63ab215968e25975ull) << std::hex << "now 0x" << hashes[599];
}

// What the win card shows (here, how many coins fly from it to the counter, and so how
// long its effects run and when their coins go back to the pool) changes nothing of the
// battle still playing behind it: capsules opening there draw what they drew before.
TEST(GameSession, TheWinCardsCoinFlightLeavesTheBattleBehindItAlone) {
    struct Run {
        std::vector<std::uint64_t> hashes;
        AutoplayReport::Battle row;
    };
    auto play = [](std::int32_t coins) {
        Run run;
        AutoplayOptions o;
        o.seed = 1;
        o.firstBattle = 1;  // a win with capsules still opening behind the card
        o.battles = 1;
        o.progress = false;
        o.afterFrame = [&run, coins] {
            if (LevelManager* lm = LevelManager::Instance(); lm && lm->continueGame)
                if (auto* card = lm->continueGame->GetComponent<LevelEndScreen>()) card->flyingCoins = coins;
            run.hashes.push_back(GameStateHash());
        };
        o.afterBattle = [&run](const AutoplayReport::Battle& row) { run.row = row; };
        const auto data = sftest::TempDir("game-session-card");
        EXPECT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o), 0);
        return run;
    };
    const Run many = play(30), one = play(1);
    ASSERT_EQ(many.row.winner, "player");
    ASSERT_GT(many.row.coinsEarned, 0) << "the card paid, and its coins flew";
    EXPECT_EQ(one.row.soldiers, many.row.soldiers);
    EXPECT_EQ(one.row.soldiersByGun, many.row.soldiersByGun);
    EXPECT_EQ(one.row.frames, many.row.frames);
    ASSERT_EQ(one.hashes.size(), many.hashes.size());
    for (std::size_t f = 0; f < many.hashes.size(); ++f) ASSERT_EQ(one.hashes[f], many.hashes[f]) << "frames part at " << f + 1;
}

TEST(GameSession, AnEngineMadeAfterAnotherStartsFromNothingTheFirstLeft) {
    const auto data = sftest::TempDir("game-session-fresh");
    {
        auto e = sftest::MakeHeadlessBattleEngine({0, 3, data});
        ASSERT_TRUE(e);
        e->RunFrames(30, 1.0f / 60.0f);
        ASSERT_TRUE(GameManager::Instance());
        ASSERT_TRUE(Halyard::Shop());
        ASSERT_TRUE(sdk::InstalledTarsier()) << "the game's publisher stand-in, made at start-up";
        GameSession& s = GameSession::Current();
        s.throwing.throws[0] = 4;
        s.levelEndCoins = 50;
        s.weaponPickedFrame = 9;
        GameFlow::SetMainMenuOnNextLoad(false);
        eng::Input::FeedTouchDown(0, {10, 10});
        e->RunFrames(1, 1.0f / 60.0f);
        ASSERT_EQ(eng::Input::TouchCount(), 1);
    }
    eng::Engine fresh(eng::EngineConfig{});
    const GameSession& s = GameSession::Current();
    EXPECT_EQ(s.throwing.throws[0], 0);
    EXPECT_EQ(s.levelEndCoins, 0);
    EXPECT_EQ(s.weaponPickedFrame, 0u);
    EXPECT_TRUE(GameFlow::MainMenuOnNextLoad()) << "the first load shows the main menu, as in a fresh process";
    EXPECT_EQ(eng::Input::TouchCount(), 0);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(Halyard::Shop(), nullptr);
    EXPECT_EQ(Halyard::UI(), nullptr);
    EXPECT_EQ(sdk::InstalledTarsier(), nullptr) << "no ad loaded or timer running from the last engine";
    EXPECT_EQ(sdk::InstalledMediation(), nullptr);
    EXPECT_EQ(HalyardNamespace::CurrencyIconHolder::InstanceCount(), 0u);
}
