// Whole battles in the real scene, played through scripted touches from the first throw
// to a fallen shield.
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "battle/arsenal.h"
#include "battle/force_shield.h"
#include "battle/level_manager.h"
#include "battle/autoplay/autoplay.h"
#include "battle/throwing/player_shoot.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "tests/support/battle_scene.h"

namespace {

// Plays complete battles with the scripted player and compares three accounts of them: the
// autoplay report, the state of the game objects and the analytics events. Play fixes the options
// and returns the report, Events reads back what was logged, and IndexOf finds an event so that
// order and absence can be checked. The scene must have booted before a battle is played. Runs
// that end normally, are cut short or pass the time limit are covered.
class ScenarioTest : public sftest::BattleScene {
protected:
    // The events of the analytics file, in order.
    std::vector<nlohmann::json> Events() {
        std::vector<nlohmann::json> out;
        for (const std::string& l : AnalyticsLines()) {
            // With exceptions turned off, a line that is not valid JSON comes back as discarded
            // and is skipped, so indices count the parsed events and not the lines of the file.
            auto j = nlohmann::json::parse(l, nullptr, false);
            if (!j.is_discarded()) out.push_back(j);
        }
        return out;
    }
    // Plays `battles` battles with the scripted player.
    AutoplayReport Play(int battles, double maxBattleSeconds = 600, std::function<void()> afterFrame = {}) {
        AutoplayOptions o;
        o.battles = battles;
        o.maxBattleSeconds = maxBattleSeconds;
        o.progress = false;
        // A fixed seed and device give each run the same starting options; the JSON check further
        // down expects these two values back.
        o.seed = 42;
        o.device = "phone-small";
        o.afterFrame = std::move(afterFrame);
        AutoplayReport report;
        EXPECT_EQ(RunAutoplay(*e, o, &report), 0);
        return report;
    }
    static int IndexOf(const std::vector<nlohmann::json>& events, const std::string& name) {
        // Finds the first match and gives -1 when there is none. An event without the key reads as
        // an empty name instead of raising an error.
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].value("event", "") == name) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(ScenarioTest, ABattlePlayedThroughTouchesRunsFromTheFirstThrowToAFallenShield) {
    ASSERT_TRUE(booted);
    EXPECT_EQ(IndexOf(Events(), "level_started"), -1);  // nothing before the first throw

    AutoplayReport report = Play(1);
    ASSERT_EQ(report.battles, 1);
    EXPECT_EQ(report.stuck, 0);
    EXPECT_GT(report.throws, 1);

    GameManager* gm = Game();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->isGameOver);
    ASSERT_TRUE(gm->LoserTeam().has_value());
    // The game stores the loser, so the player has won when the enemy is named. The shield,
    // buttons and events expected below follow from this one value, and the test holds for either
    // outcome.
    const bool playerWon = *gm->LoserTeam() == Team::Enemy;
    EXPECT_EQ(report.playerWins, playerWon ? 1 : 0);
    ForceShield* fallen = playerWon ? gm->EnemyShieldComponent() : gm->PlayerShieldComponent();
    ASSERT_NE(fallen, nullptr);
    EXPECT_LE(fallen->Health(), 0.0f);
    EXPECT_FALSE(fallen->CanTargeted());
    LevelManager* lm = LevelManager::Instance();
    EXPECT_EQ(lm->continueGame->ActiveSelf(), playerWon);
    EXPECT_EQ(lm->retryButton->ActiveSelf(), !playerWon);
    EXPECT_GT(report.battleSeconds.at(0), 5.0);

    // level_started at the first throw, then the result, both for level 0.
    std::vector<nlohmann::json> events = Events();
    const int started = IndexOf(events, "level_started");
    const int ended = IndexOf(events, playerWon ? "level_completed" : "level_failed");
    ASSERT_GE(started, 0) << AnalyticsLines().size() << " lines";
    // Also covers a missing result: its index of -1 cannot exceed a start index that is at least
    // 0.
    ASSERT_GT(ended, started);
    EXPECT_EQ(IndexOf(events, playerWon ? "level_failed" : "level_completed"), -1);
    EXPECT_EQ(events[static_cast<std::size_t>(started)]["params"]["level"], 0);
    EXPECT_EQ(events[static_cast<std::size_t>(ended)]["params"]["level"], 0);

    // The launchers stand still after the end.
    PlayerShoot* shooter = Find<PlayerShoot>("PlayerCatapult");
    // The scene keeps running for two seconds after the result, long enough for a launcher that
    // was still active to show its aimer or line again.
    Seconds(2);
    EXPECT_FALSE(shooter->aimer->ActiveSelf());
    EXPECT_FALSE(shooter->Thrower()->Line()->Enabled());
}

TEST_F(ScenarioTest, BattlesRunBackToBackThroughTheEndButtonsAndReportEveryKey) {
    ASSERT_TRUE(booted);
    AutoplayReport first = Play(3);
    EXPECT_EQ(first.battles, 3);
    // A battle falls into one of the three groups, so a sum other than 3 means one was lost or
    // counted twice.
    EXPECT_EQ(first.playerWins + first.aiWins + first.stuck, 3);
    EXPECT_EQ(first.fallbackClicks, 0);  // Continue and Retry took the taps
    ASSERT_EQ(first.results.size(), 3u);
    // Continue raises the level after a win, Retry keeps it.
    std::vector<int> levels;
    for (const auto& ev : Events())
        if (ev.value("event", "") == "level_started") levels.push_back(ev["params"]["level"].get<int>());
    ASSERT_EQ(levels.size(), 3u);
    // Rebuilds the level from the results. For "PAP" the battles must start at levels 0, 1 and 1:
    // the win raises it, the loss leaves it.
    int level = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(levels[i], level) << i;
        if (first.results[i] == 'P') ++level;
    }
    auto j = nlohmann::json::parse(first.Json());
    for (const char* key : {"battles", "player_wins", "ai_wins", "stuck", "median_seconds", "soldiers_by_gun", "weapons_taken", "speedup"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["soldiers_by_gun"].size(), arsenal::kCarried) << "every gun a squad carries, the spear once one came out";
    EXPECT_EQ(j["weapons_taken"].size(), arsenal::kWeapons);
    // The run's seed and device, numbers to a tenth, and one row per battle that adds up.
    EXPECT_EQ(j["seed"], 42);
    EXPECT_EQ(j["device"], "phone-small");
    // A value with one decimal survives the rounding, one with more does not: 12.3 stays 12.3,
    // while 12.34 turns into 12.3 and fails.
    for (double v : {j["median_seconds"].get<double>(), j["speedup"].get<double>()}) EXPECT_DOUBLE_EQ(v, std::round(v * 10) / 10);
    ASSERT_EQ(j["per_battle"].size(), 3u);
    int soldiers = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& row = j["per_battle"][i];
        EXPECT_EQ(row["winner"], first.results[i] == 'P' ? "player" : first.results[i] == 'A' ? "ai" : "stuck") << i;
        // The row is rounded to a tenth, so it may differ from the raw length by half a step,
        // 0.05.
        EXPECT_NEAR(row["seconds"].get<double>(), first.battleSeconds[i], 0.05) << i;
        EXPECT_GT(row["player_throws"].get<int>(), 0) << i;
        EXPECT_GT(row["ai_throws"].get<int>(), 0) << i;
        soldiers += row["soldiers"].get<int>();
    }
    int byGun = 0;
    for (const auto& [gun, n] : first.soldiersByGun) byGun += n;
    // The same soldiers are added up twice, by battle and by gun; the sums part if one is credited
    // to no battle or to two.
    EXPECT_EQ(soldiers, byGun) << "every soldier counted in the battle it came out in";
}

TEST_F(ScenarioTest, ABattleTheRunCutsShortIsSaidSoAndLeftOutOfTheMedian) {
    ASSERT_TRUE(booted);
    const double stopAt = eng::Time::Now() + 12;
    AutoplayReport r = Play(2, 600, [&] {
        // The hook runs during the battle and asks the engine to quit once 12 s of game time have
        // passed.
        if (eng::Time::Now() >= stopAt) e->RequestQuit();
    });
    // Two battles were asked for, but the quit falls in the first, so the second is not begun. The
    // unfinished one counts as a battle yet belongs to neither side and is not stuck.
    EXPECT_EQ(r.battles, 1);
    EXPECT_EQ(r.cutShort, 1);
    EXPECT_EQ(r.playerWins + r.aiWins + r.stuck, 0);
    EXPECT_EQ(r.results, "C");
    // The padding is part of the text searched for, so a change to the table's column width has to
    // be made here too.
    EXPECT_NE(r.Table().find("battles cut short             1"), std::string::npos) << r.Table();
    EXPECT_NE(r.Table().find("median battle length          none"), std::string::npos) << r.Table();
    auto j = nlohmann::json::parse(r.Json());
    EXPECT_TRUE(j["median_seconds"].is_null());
    EXPECT_EQ(j["per_battle"][0]["winner"], "cut short");
}

TEST_F(ScenarioTest, ABattlePastTheTimeLimitIsReportedStuckAndTheNextOneStillRuns) {
    ASSERT_TRUE(booted);
    // The first test expects a finished battle to last more than 5 s, so a limit of 4 s stops both
    // before a shield falls.
    AutoplayReport r = Play(2, /*maxBattleSeconds*/ 4);
    EXPECT_EQ(r.battles, 2);
    EXPECT_EQ(r.stuck, 2);
    EXPECT_EQ(r.results, "SS");
    EXPECT_EQ(r.medianSeconds, 0.0);  // only finished battles count
    // The second battle was a fresh load of the scene: it started with a new first throw.
    int starts = 0;
    // One start per battle is expected; a second battle that carried on from the first would log
    // no new first throw and leave the count at 1.
    for (const auto& ev : Events()) starts += ev.value("event", "") == "level_started" ? 1 : 0;
    EXPECT_EQ(starts, 2);
}

}  // namespace
