// The autoplay report: its totals come from the per-battle rows, so the reports of shards
// of one run, read back from their files and merged, are the report of the whole run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "battle/autoplay/autoplay_report.h"

namespace {

using Battle = AutoplayReport::Battle;

// Builds autoplay reports from made-up battles and checks that they survive being written, read
// back and merged. Row derives a battle's figures from its index, so a battle is identical
// whichever shard holds it, and Shard gathers a range of rows and tallies them. Merged shards can
// therefore be compared directly with one report of the whole range, while the failing cases check
// the exact reason given.
Battle Row(int index, const char* winner, double seconds) {
    Battle b;
    b.index = index;
    b.winner = winner;
    b.seconds = seconds;
    b.playerThrows = 3 + index;
    b.aiThrows = index % 3;
    b.soldiers = 10 + index;
    b.level = 1 + index % 4;
    b.itemsBought = index % 2;
    b.releases = 3 + index;
    b.endButtonMissed = index == 4;
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    b.coinsEarned = winner == std::string("player") ? 50 : 0;
    b.coinsBalance = 100 + index;
    b.frames = 1800 + 10 * index;
    b.soldiersByGun = {{"Pistol", 8 + index}, {"Minigun", 2}};
    if (index % 2) b.weaponsTaken = {{"NinjaStar", 1}};
    return b;
}

// Battles first .. first + count - 1 of one run, as a run of that shard reports them.
AutoplayReport Shard(int first, int count, double wall = 1.5) {
    // The battle's own index picks its winner and duration, modulo 7, so battle 5 is "cut short"
    // in Shard(5, 2) as well as in Shard(0, 7).
    const char* winners[] = {"player", "ai", "player", "stuck", "player", "cut short", "ai"};
    const double seconds[] = {31.26, 18.04, 44.96, 600.0, 27.5, 12.3, 33.33};
    AutoplayReport r;
    r.seed = 9;
    r.device = "phone";
    r.wallSeconds = wall;
    for (int i = first; i < first + count; ++i) r.perBattle.push_back(Row(i, winners[i % 7], seconds[i % 7]));
    // Has to come after the rows are added, since the totals are computed from them.
    r.Tally();
    return r;
}

// The file's figures, apart from how long the run took.
nlohmann::json Figures(const AutoplayReport& r) {
    nlohmann::json j = nlohmann::json::parse(r.Json());
    // Both timings are dropped because merging adds up the shards' wall times: three shards of 1.5
    // seconds give 4.5, where the whole run has 1.5.
    j.erase("wall_seconds");
    j.erase("speedup");
    return j;
}

AutoplayReport Read(const AutoplayReport& r) {
    std::string error;
    std::optional<AutoplayReport> back = AutoplayReport::FromJson(r.Json(), &error);
    EXPECT_TRUE(back) << error;
    // A report that can't be read fails the check above, and an empty one is returned so that the
    // caller can carry on without touching an empty optional.
    return back.value_or(AutoplayReport());
}

TEST(AutoplayReport, ShardsReadBackFromTheirFilesMergeIntoTheWholeRunsReport) {
    const AutoplayReport whole = Shard(0, 7);
    EXPECT_EQ(whole.playerWins, 3);
    EXPECT_EQ(whole.aiWins, 2);
    EXPECT_EQ(whole.stuck, 1);
    EXPECT_EQ(whole.cutShort, 1);
    // The ended battles are the ones with a winner: 18.04, 27.5, 31.26, 33.33 and 44.96 seconds.
    // The middle one, 31.26, rounds to 31.3.
    EXPECT_DOUBLE_EQ(whole.medianSeconds, 31.3) << "of the five ended battles, to a tenth as the file keeps them";

    // Given in any order; shards of one battle and of several.
    std::string error;
    // The shards hold battles 5 to 6, 0, and 1 to 4: together 0 to 6, each once, which a merge
    // requires.
    const std::optional<AutoplayReport> merged = MergeReports({Read(Shard(5, 2)), Read(Shard(0, 1)), Read(Shard(1, 4))}, {}, &error);
    ASSERT_TRUE(merged) << error;
    EXPECT_EQ(Figures(*merged), Figures(whole));
    EXPECT_DOUBLE_EQ(merged->wallSeconds, 4.5) << "the shards' wall times added up";

    // A shard that does not start at 0 keeps its first battle.
    const AutoplayReport tail = Read(Shard(3, 4));
    // Shard doesn't set firstBattle itself, so the 3 has to come from the rows.
    EXPECT_EQ(tail.firstBattle, 3);
    EXPECT_EQ(Figures(tail), Figures(Shard(3, 4)));
}

TEST(AutoplayReport, ReportsOfOtherRunsOrWithMissingOrDoubledBattlesAreNotMerged) {
    // Starts from battles 2 and 3, which follow Shard(0, 2) without a gap, so the changed setting
    // is the only reason left to refuse the merge.
    auto with = [](auto change) {
        AutoplayReport r = Shard(2, 2);
        change(r);
        return r;
    };
    struct Case {
        std::vector<AutoplayReport> reports;
        const char* error;
    };
    // Shard takes a first battle and a count: Shard(0, 3) and Shard(2, 2) both hold battle 2,
    // while Shard(0, 1) and Shard(4, 1) leave out 1 to 3.
    const Case cases[] = {
        {{Shard(0, 2), with([](AutoplayReport& r) { r.seed = 10; })}, "b.json was run with --seed 10, a.json with 9: their battles are not one run's"},
        {{Shard(0, 2), with([](AutoplayReport& r) { r.device = "tablet"; })}, "b.json was run with --device tablet, a.json with phone"},
        {{Shard(0, 2), with([](AutoplayReport& r) { r.levelOption = 3; })}, "b.json was run with --level 3, a.json with the stored level"},
        {{Shard(0, 2), with([](AutoplayReport& r) { r.ads = "fill=0.5"; })}, "b.json was run with --ads \"fill=0.5\", a.json with \"\""},
        {{Shard(0, 3), Shard(2, 2)}, "battle 2 is in both a.json and b.json"},
        {{Shard(0, 1), Shard(2, 2)}, "battle 1 is in none of the reports"},
        {{Shard(0, 1), Shard(4, 1)}, "battles 1 to 3 are in none of the reports"},
        {{}, "no reports to merge"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MergeReports(c.reports, {"a.json", "b.json"}, &error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(AutoplayReport, AFileThatIsNotAReportSaysWhatIsWrongWithIt) {
    nlohmann::json noWinner = nlohmann::json::parse(Shard(0, 2).Json());
    // Rows are counted from 0 in the message, so removing the second row's winner is reported as
    // row 1.
    noWinner["per_battle"][1].erase("winner");
    nlohmann::json textSeed = nlohmann::json::parse(Shard(0, 2).Json());
    textSeed["seed"] = "nine";
    const std::pair<std::string, const char*> cases[] = {
        {"", "not JSON"},
        {"{\"seed\": 1,", "not JSON"},
        {"[1, 2]", "not an autoplay report (no \"per_battle\" rows)"},
        {"{\"seed\": 1}", "not an autoplay report (no \"per_battle\" rows)"},
        {noWinner.dump(), "not an autoplay report (no usable per_battle row 1: \"winner\")"},
        {textSeed.dump(), "not an autoplay report (no usable \"seed\")"},
    };
    for (const auto& [text, why] : cases) {
        std::string error;
        EXPECT_FALSE(AutoplayReport::FromJson(text, &error)) << text;
        EXPECT_EQ(error, why) << text;
    }
}

}  // namespace
