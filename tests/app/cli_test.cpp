// The shieldfall command line: every flag error is one clear message naming the flag, and
// a non-zero exit, before anything runs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/fs.h"
#include "platform/render/renderer.h"
#include "tests/app/cli_run.h"
#include "tests/support/test_engine.h"

namespace {

using sftest::Command;
using sftest::Count;
using sftest::Figures;
using sftest::Outcome;
using sftest::RunCommand;
using sftest::Shieldfall;

struct Case {
    const char* args;
    const char* message;
};

TEST(CommandLine, EveryBadFlagExitsNonZeroWithOneMessageNamingIt) {
    const Case cases[] = {
        {"--headless --autoplay --battles -1", "--battles: must be a whole number from 1 to 2147483647, not -1"},
        {"--headless --autoplay --battles 0", "--battles: must be a whole number from 1 to 2147483647, not 0"},
        {"--headless --autoplay --battles many", "--battles: must be a whole number from 1 to 2147483647, not many"},
        {"--headless --frames -5", "--frames: must be a whole number from 0 to 2147483647, not -5"},
        {"--headless --seconds -1", "--seconds: must be a number of seconds of at least 0, not -1"},
        {"--offscreen --frames-out frames --every 0", "--every: must be a number of seconds more than 0, not 0"},
        {"--headless --seed -3", "--seed: must be a whole number from 0 to 4294967295, not -3"},
        {"--headless --level -2", "--level: must be a whole number from 0 to 2147483647, not -2"},
        {"--headless --device moon", "unknown device \"moon\""},
        {"--headless --ads fill=2", "--ads:"},
        {"--headless --offscreen", "--headless excludes --offscreen"},
        {"--headless --screenshot x.png", "--screenshot needs a renderer: not with --headless"},
        {"--headless --frames-out frames", "--frames-out needs a renderer: not with --headless"},
        {"--headless --report r.json", "--report writes the autoplay's closing table: it needs --autoplay"},
        {"--headless --battles 3", "--battles counts autoplay battles: it needs --autoplay"},
        {"--headless --autoplay --report /proc/r.json", "--report: cannot write /proc/r.json"},
        {"--headless --autoplay --report /no/such/folder/r.json", "--report: cannot write /no/such/folder/r.json: there is no folder /no/such/folder"},
        {"--offscreen --frames-out /proc/fr", "--frames-out: cannot make the folder /proc/fr"},
        {"--offscreen --screenshot /proc/shot.png", "--screenshot: cannot write /proc/shot.png"},
        {"--headless --autoplay --jobs 0", "--jobs: must be a whole number from 1 to 1024, not 0"},
        {"--headless --jobs 2", "--jobs runs autoplay battles in worker processes: it needs --autoplay"},
        {"--offscreen --autoplay --jobs 2", "--jobs 2: worker processes play headless, not with --offscreen (use --jobs 1)"},
        {"--headless --autoplay --jobs 2 --seconds 5", "--jobs 2: --seconds and --frames stop the run as one process plays it (use --jobs 1)"},
        {"--headless --autoplay --seed-range 3:3", "--seed-range: must be A:B, two whole numbers with A < B, not 3:3"},
        {"--headless --autoplay --seed-range 7", "--seed-range: must be A:B, two whole numbers with A < B, not 7"},
        {"--headless --autoplay --seed-range -1:2", "--seed-range: must be A:B, two whole numbers with A < B, not -1:2"},
        {"--headless --seed-range 0:2", "--seed-range picks autoplay battles: it needs --autoplay"},
        {"--headless --autoplay --seed-range 0:2 --battles 2", "--seed-range and --battles both say which battles to play: give one"},
        {"--merge-reports /no/such.json", "--merge-reports: cannot read /no/such.json: there is no such file"},
        {"--merge-reports /no/such.json --autoplay", "--merge-reports only merges reports: not with --autoplay"},
        {"--merge-reports /no/such.json --report /no/such/folder/r.json", "--report: cannot write /no/such/folder/r.json"},
    };
    for (const Case& c : cases) {
        const Outcome r = Shieldfall(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, c.message), 1) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("terminate"), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(CommandLine, AWindowWithoutADisplayIsRefusedInsteadOfQuittingQuietly) {
    if (eng::Renderer::DisplayAvailable()) GTEST_SKIP() << "a display is there: --window would open one";
    const Outcome r = Shieldfall("--window --frames 1");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "--window: there is no display to open a window on"), 1) << r.output;
}

TEST(CommandLine, GoodFlagsRunAndExitZero) {
    const Outcome headless = Shieldfall("--headless --frames 3 --seed 4");
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_NE(headless.output.find("done: 3 frames"), std::string::npos) << headless.output;
}

// Runs started side by side, as balance runs are, write into one folder.
TEST(CommandLine, RunsStartedTogetherAllTakeTheOutputFolderTheyShare) {
    const std::string out = sftest::TempDir("cli-shared").string();
    const std::string data = sftest::TempDir("cli-shared-data").string();
    std::string command = "(";
    for (int i = 0; i < 8; ++i)
        command += std::string(SF_SHIELDFALL) + " --headless --autoplay --frames 1 --data-dir " + data + "/" + std::to_string(i) +
                   " --report " + out + "/r" + std::to_string(i) + ".json >/dev/null 2>&1 || echo refused & ";
    command += "wait) 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    ::pclose(pipe);
    EXPECT_EQ(Count(output, "refused"), 0) << output;
}

// Without a variant the level-complete card waits on its buttons, as after a won battle,
// rather than going straight on to the next level ("Level_No" stays where it was).
TEST(CommandLine, ShowingTheLevelCompleteCardDoesNotMoveOnToTheNextLevel) {
    const std::string data = sftest::TempDir("cli-show").string();
    const std::string command = std::string(SF_SHIELDFALL) + " --headless --frames 120 --show LevelCompletedMenu --data-dir " + data + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buf;
    std::string output;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    std::ifstream prefs(data + "/prefs.json");
    const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("\"Level_No\": 1"), std::string::npos) << text;
}

TEST(CommandLine, WorkerProcessesAndMergedShardsGiveTheReportOfOneProcess) {
    const auto dir = sftest::TempDir("cli-shards");
    auto report = [&](const char* name) { return (dir / name).string(); };
    const std::string run = "--headless --autoplay --seed 6 ";
    ASSERT_EQ(Shieldfall(run + "--battles 3 --jobs 1 --report " + report("one.json")).exitCode, 0);
    const Outcome two = Shieldfall(run + "--battles 3 --jobs 2 --report " + report("two.json"));
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_EQ(Count(two.output, "autoplay\n"), 1) << "one closing table, the workers' merged\n" << two.output;
    EXPECT_EQ(Count(two.output, "battle 3/3: "), 1) << two.output;
    ASSERT_EQ(Shieldfall(run + "--seed-range 0:1 --report " + report("a.json")).exitCode, 0);
    ASSERT_EQ(Shieldfall(run + "--seed-range 1:3 --report " + report("b.json")).exitCode, 0);
    const Outcome merge = Shieldfall("--merge-reports " + report("b.json") + " " + report("a.json") + " --report " + report("merged.json"));
    ASSERT_EQ(merge.exitCode, 0) << merge.output;

    const nlohmann::json one = Figures(report("one.json"));
    ASSERT_TRUE(one.is_object());
    EXPECT_EQ(one["per_battle"].size(), 3u);
    EXPECT_EQ(Figures(report("two.json")), one);
    EXPECT_EQ(Figures(report("merged.json")), one);
    EXPECT_EQ(Figures(report("a.json"))["per_battle"][0], one["per_battle"][0]);
}

TEST(CommandLine, ReportsThatAreNotShardsOfOneRunAreNotMerged) {
    const auto dir = sftest::TempDir("cli-merge");
    auto report = [&](const char* name) { return (dir / name).string(); };
    ASSERT_EQ(Shieldfall("--headless --autoplay --seed 6 --seed-range 0:1 --report " + report("a.json")).exitCode, 0);
    ASSERT_EQ(Shieldfall("--headless --autoplay --seed 7 --seed-range 2:3 --report " + report("c.json")).exitCode, 0);
    std::ofstream(dir / "notes.txt") << "battle notes\n";
    const Case cases[] = {
        {"c.json a.json", "a.json was run with --seed 6, "},
        {"a.json a.json", "battle 0 is in both "},
        {"notes.txt", "notes.txt: not JSON"},
    };
    for (const Case& c : cases) {
        std::string files;
        for (std::size_t at = 0, end; at < std::strlen(c.args); at = end + 1) {
            end = std::string(c.args).find(' ', at);
            if (end == std::string::npos) end = std::strlen(c.args);
            files += " " + (dir / std::string(c.args + at, c.args + end)).string();
        }
        const Outcome r = Shieldfall("--merge-reports" + files + " --report " + report("merged.json"));
        EXPECT_NE(r.exitCode, 0) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, c.message), 1) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, "\n"), 1) << "one line\n" << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "merged.json"));
}

// Battles done, per second and time left: on a terminal, redrawn in place; nothing of it
// in a log.
TEST(CommandLine, TheProgressLineShowsOnATerminalOnly) {
    const std::string args = "--headless --autoplay --battles 2 --jobs 1 --seed 3";
    const Outcome piped = Shieldfall(args);
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(Count(piped.output, "per second"), 0) << piped.output;
    EXPECT_EQ(Count(piped.output, "\r"), 0) << piped.output;

    const Outcome terminal = RunCommand("script -qec '" + Command(args) + "' /dev/null 2>&1");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.output;
    EXPECT_EQ(Count(terminal.output, "1/2 battles, "), 1) << terminal.output;
    EXPECT_EQ(Count(terminal.output, "2/2 battles, "), 1) << terminal.output;
    EXPECT_NE(terminal.output.find(" per second, "), std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find(" s left"), std::string::npos) << terminal.output;
}

// Offscreen, with the sound library free to look for a device as a player's run does.
TEST(CommandLine, TheConsoleStaysQuietWithoutVerbose) {
    const Outcome r = Shieldfall("--offscreen --autoplay --battles 1 --seconds 60 --seed 1", "env -u ALSOFT_DRIVERS");
    if (r.exitCode != 0 && r.output.find("EGL") != std::string::npos) GTEST_SKIP() << "no EGL device for offscreen rendering";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* noise : {"Has Killed the enemy", "Losed Team", "ALSA lib", "AL lib"})
        EXPECT_EQ(r.output.find(noise), std::string::npos) << noise << "\n" << r.output;
    EXPECT_LE(Count(r.output, "sound"), 1) << r.output;
}

// A second game on a data folder would overwrite the first one's progress; autoplay plays
// on copies of it and may run beside it.
TEST(CommandLine, ASecondGameOnADataFolderInUseSaysSoInOneLineAndExitsTwo) {
    const std::string data = sftest::TempDir("cli-lock").string();
    eng::fs::FolderLock held;
    ASSERT_EQ(eng::fs::FolderLock::Take(data, held, nullptr), eng::fs::FolderLock::Outcome::Taken);
    const std::string game = std::string(SF_SHIELDFALL) + " --headless --frames 3 --data-dir " + data + " 2>&1";
    const Outcome second = RunCommand(game);
    EXPECT_EQ(second.exitCode, 2) << second.output;
    EXPECT_EQ(second.output, "shieldfall: the data folder " + data + " is in use by process " + std::to_string(::getpid()) +
                                 ": another game is running on it\n");
    const Outcome autoplay = RunCommand(std::string(SF_SHIELDFALL) + " --headless --autoplay --frames 1 --data-dir " + data + " 2>&1");
    EXPECT_EQ(autoplay.exitCode, 0) << autoplay.output;
    held = eng::fs::FolderLock();
    const Outcome alone = RunCommand(game);
    EXPECT_EQ(alone.exitCode, 0) << alone.output;
}

}  // namespace
