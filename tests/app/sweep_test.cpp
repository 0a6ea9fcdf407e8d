// The README's sweep across machines with GNU parallel, on this machine only: two shards
// played by parallel, merged, give the report one process writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/cli_run.h"

namespace {

// Plays the same four battles in different splits through the shell and checks that the split
// leaves no trace in the results. The first test compares the merged report of two shards with
// that of a single process; the second compares the analytics files written beside the reports.
// Both fix the seed and leave out values that depend on the clock.
TEST(Sweeps, ShardsPlayedByGnuParallelMergeIntoTheReportOfOneProcess) {
    // The version text is searched, not the exit code, because another program called parallel can
    // be installed in its place.
    if (sftest::RunCommand("parallel --version 2>/dev/null").output.find("GNU parallel") == std::string::npos)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup installs it)";
    const auto dir = sftest::TempDir("sweep");
    const std::string exe = SF_SHIELDFALL, d = dir.string();
    // Shared by the shards and the single run, so that they differ only in which battles they play
    // and where they report.
    const std::string run = "--headless --autoplay --seed 6 --jobs 1 --data-dir " + d + "/fresh";
    // As in the README, with ":" (this machine) as the only host.
    const sftest::Outcome shards = sftest::RunCommand("cd " + d + " && seq 0 2 2 | parallel --will-cite --sshlogin : " + exe + " " + run +
                                                      " --seed-range {}:{= '$_+=2' =} --report shard-{}.json '>' /dev/null 2>&1");
    ASSERT_EQ(shards.exitCode, 0) << shards.output;
    // seq 0 2 2 prints 0 and 2, and the replacement adds 2 to each, so the shards played the
    // ranges 0:2 and 2:4. The end is exclusive: battles 0 and 1 are in shard-0.json, 2 and 3 in
    // shard-2.json.
    const sftest::Outcome merge =
        sftest::RunCommand(exe + " --merge-reports " + d + "/shard-0.json " + d + "/shard-2.json --report " + d + "/sweep.json 2>&1");
    ASSERT_EQ(merge.exitCode, 0) << merge.output;
    const sftest::Outcome one = sftest::RunCommand(exe + " " + run + " --battles 4 --report " + d + "/one.json 2>&1");
    ASSERT_EQ(one.exitCode, 0) << one.output;

    const nlohmann::json expected = sftest::Figures(dir / "one.json");
    // Guards the comparison below: two reports that both failed to load could otherwise count as
    // equal.
    ASSERT_TRUE(expected.is_object());
    EXPECT_EQ(expected["per_battle"].size(), 4u);
    EXPECT_EQ(sftest::Figures(dir / "sweep.json"), expected);
}

}  // namespace

namespace {

// Each analytics line without its wall-clock time.
std::vector<std::string> Events(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a line that isn't JSON becomes a discarded value. It still adds an
        // entry to the list, so a broken line shows up as a difference instead of vanishing.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object()) j.erase("time");
        out.push_back(j.dump());
    }
    return out;
}

TEST(Sweeps, ABattlesAnalyticsGoBesideTheReportInBattleOrderWhateverTheJobs) {
    const auto dir = sftest::TempDir("sweep-analytics");
    const std::string exe = SF_SHIELDFALL, d = dir.string();
    const std::string run = exe + " --headless --autoplay --seed 6 --data-dir " + d + "/start";
    ASSERT_EQ(sftest::RunCommand(run + " --battles 4 --jobs 1 --report " + d + "/one.json").exitCode, 0);
    ASSERT_EQ(sftest::RunCommand(run + " --battles 4 --jobs 2 --report " + d + "/two.json").exitCode, 0);
    // The later shard is played first and also named first in the merge, so the merged file can be
    // in battle order only if the merge sorts it.
    ASSERT_EQ(sftest::RunCommand(run + " --seed-range 2:4 --report " + d + "/b.json").exitCode, 0);
    ASSERT_EQ(sftest::RunCommand(run + " --seed-range 0:2 --report " + d + "/a.json").exitCode, 0);
    ASSERT_EQ(sftest::RunCommand(exe + " --merge-reports " + d + "/b.json " + d + "/a.json --report " + d + "/merged.json").exitCode, 0);

    const std::vector<std::string> one = Events(dir / "one.analytics.jsonl");
    int started = 0;
    for (const std::string& e : one) started += e.find("\"level_started\"") != std::string::npos;
    // Events returns an empty list for a file that doesn't exist, so this count also keeps the
    // comparisons below from passing on nothing.
    EXPECT_EQ(started, 4) << "one start per battle";
    EXPECT_EQ(Events(dir / "two.analytics.jsonl"), one);
    EXPECT_EQ(Events(dir / "merged.analytics.jsonl"), one);
    EXPECT_FALSE(std::filesystem::exists(dir / "start" / "analytics.jsonl")) << "the starting folder is only read";
}

}  // namespace
