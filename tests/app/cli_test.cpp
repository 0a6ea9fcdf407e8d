// The shieldfall command line: every flag error is one clear message naming the flag, and
// a non-zero exit, before anything runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

// The game with `args` on a fresh data folder, keeping only what goes to stderr.
Outcome ShieldfallErrors(const std::string& args) { return RunCommand(Command(args) + " 2>&1 >/dev/null"); }

// Each search starts again at the front of the text, so `with` must not contain `what`, or the
// loop would not end. Replacing {dir} by /tmp/x turns "{dir}/fr" into "/tmp/x/fr"; text without
// the placeholder comes back unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
    return text;
}

// One refused command line and the text expected for it. The usage test takes `message` as the
// start of the line after "shieldfall: ", while the merge test looks for it anywhere in the output
// and takes `args` as bare report names.
struct Case {
    const char* args;
    const char* message;
};

// Every refused command line: exactly one line on stderr, "shieldfall: <flag>: <what is
// wrong>", and exit code 2, before anything runs. {dir} is a folder, {file} a file in it.
TEST(CommandLine, EveryUsageErrorIsOneLineOnStderrInOneStyleWithExitCodeTwo) {
    const std::filesystem::path dir = sftest::TempDir("cli-usage");
    // {file} has to exist and be a regular file, so that the cases naming it as a folder fail for
    // that reason and not because nothing is there.
    std::ofstream(dir / "file.txt") << "not a folder\n";
    // A message that ends in ": " leaves out the system's own reason, as for /proc/r.json, because
    // only the start of the line is compared. The quoted '' reaches the game as an empty argument,
    // since the shell splits the command line.
    const Case cases[] = {
        // the parser's own errors
        {"--headless --nonsense", "--nonsense: no such flag (--help lists them)"},
        {"--headless stray", "stray: is neither a flag nor the value of one (--help lists the flags)"},
        {"--headless --level", "--level: needs a value"},
        {"--headless --offscreen", "--headless: not with --offscreen"},
        {"--headless --frames 3 --frames 4", "--frames: given too many values"},
        // ranges
        {"--headless --autoplay --battles -1", "--battles: must be a whole number from 1 to 2147483647, not -1"},
        {"--headless --autoplay --battles 0", "--battles: must be a whole number from 1 to 2147483647, not 0"},
        {"--headless --autoplay --battles many", "--battles: must be a whole number from 1 to 2147483647, not many"},
        {"--headless --frames -5", "--frames: must be a whole number from 1 to 2147483647, not -5"},
        {"--headless --frames 0", "--frames: must be a whole number from 1 to 2147483647, not 0"},
        {"--headless --seconds -1", "--seconds: must be a number of seconds more than 0, not -1"},
        {"--headless --seconds 0", "--seconds: must be a number of seconds more than 0, not 0"},
        {"--offscreen --frames-out {dir}/fr --every 0", "--every: must be a number of seconds more than 0, not 0"},
        {"--headless --seed -3", "--seed: must be a whole number from 0 to 4294967295, not -3"},
        {"--headless --level -2", "--level: must be a whole number from 0 to 2147483647, not -2"},
        {"--headless --autoplay --level 10", "--level: must be a whole number from 0 to 9 (the game has 10 levels), not 10"},
        {"--headless --autoplay --level 23", "--level: must be a whole number from 0 to 9 (the game has 10 levels), not 23"},
        {"--headless --level 2147483647", "--level: must be a whole number from 0 to 9 (the game has 10 levels), not 2147483647"},
        {"--headless --device moon", "--device: unknown device \"moon\" (known: phone, phone-small, tablet)"},
        {"--headless --ads fill=2", "--ads: ads option 'fill': bad value '2' (a number from 0 to 1)"},
        {"--headless --autoplay --jobs 0", "--jobs: must be a whole number from 1 to 1024, not 0"},
        {"--headless --autoplay --seed-range 3:3", "--seed-range: must be A:B, two whole numbers with A < B, not 3:3"},
        {"--headless --autoplay --seed-range 7", "--seed-range: must be A:B, two whole numbers with A < B, not 7"},
        {"--headless --autoplay --seed-range -1:2", "--seed-range: must be A:B, two whole numbers with A < B, not -1:2"},
        // flags the mode cannot use, or that do nothing in it
        {"--headless --screenshot x.png", "--screenshot: needs a renderer: not with --headless"},
        {"--headless --frames-out frames", "--frames-out: needs a renderer: not with --headless"},
        {"--headless --show MainMenu", "--show: shows UI elements on screen: not with --headless"},
        {"--headless --fps", "--fps: shows the frame rate on screen: not with --headless"},
        {"--offscreen --every 3", "--every: sets the time between --frames-out frames: it needs --frames-out"},
        {"--headless --autoplay --every 3", "--every: sets the time between --frames-out frames: it needs --frames-out"},
        {"--headless --report r.json", "--report: writes the autoplay's closing table: it needs --autoplay"},
        {"--headless --battles 3", "--battles: counts autoplay battles: it needs --autoplay"},
        {"--headless --jobs 2", "--jobs: runs autoplay battles in worker processes: it needs --autoplay"},
        {"--offscreen --autoplay --jobs 2", "--jobs: 2 worker processes play headless, not with --offscreen (use --jobs 1)"},
        {"--headless --autoplay --jobs 2 --seconds 5", "--jobs: 2 worker processes cannot stop after --seconds or --frames of the run (use --jobs 1)"},
        {"--headless --seed-range 0:2", "--seed-range: picks autoplay battles: it needs --autoplay"},
        {"--headless --autoplay --seed-range 0:2 --battles 2", "--seed-range: it and --battles both say which battles to play: give one"},
        // outputs, all checked before the run
        {"--headless --autoplay --report ''", "--report: needs a file name, not an empty one"},
        {"--offscreen --screenshot ''", "--screenshot: needs a file name, not an empty one"},
        {"--headless --data-dir ''", "--data-dir: needs a folder name, not an empty one"},
        {"--offscreen --frames-out ''", "--frames-out: needs a folder name, not an empty one"},
        {"--offscreen --screenshot {dir}", "--screenshot: {dir} is a folder, not a file"},
        {"--headless --autoplay --report {dir}", "--report: {dir} is a folder, not a file"},
        {"--headless --autoplay --report /dev/full", "--report: cannot write /dev/full: it is no regular file"},
        {"--headless --autoplay --report /proc/r.json", "--report: cannot write /proc/r.json: "},
        {"--headless --autoplay --report /no/such/folder/r.json", "--report: cannot write /no/such/folder/r.json: there is no folder /no/such/folder"},
        {"--offscreen --frames-out /proc/fr", "--frames-out: cannot make the folder /proc/fr: "},
        {"--offscreen --frames-out {file} --every 1", "--frames-out: {file} is not a folder"},
        {"--offscreen --screenshot /proc/shot.png", "--screenshot: cannot write /proc/shot.png: "},
        {"--headless --data-dir {file}", "--data-dir: {file} is not a folder"},
        {"--headless --autoplay --data-dir {file}", "--data-dir: {file} is not a folder"},
        {"--headless --data-dir /proc/sf", "--data-dir: cannot make the data folder /proc/sf: No such file or directory"},
        // merging
        {"--merge-reports /no/such.json", "--merge-reports: cannot read /no/such.json: there is no such file"},
        {"--merge-reports /no/such.json --autoplay", "--merge-reports: only merges reports: not with --autoplay"},
        {"--merge-reports /no/such.json --report /no/such/folder/r.json", "--report: cannot write /no/such/folder/r.json: there is no folder /no/such/folder"},
        {"--merge-reports --report m.json", "--merge-reports: no report file given before --report"},
        {"--merge-reports '' --report m.json", "--merge-reports: needs report file names, not an empty one"},
    };
    for (const Case& c : cases) {
        // The messages quote the path they complain about, so the placeholders are filled in on
        // both sides with the same names.
        const std::string args = Replace(Replace(c.args, "{dir}", dir.string()), "{file}", (dir / "file.txt").string());
        const std::string message = Replace(Replace(c.message, "{dir}", dir.string()), "{file}", (dir / "file.txt").string());
        const Outcome r = ShieldfallErrors(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        // rfind with position 0 can match only at the very start, so this is a "starts with" check
        // and nothing may be printed before the message.
        EXPECT_EQ(r.output.rfind("shieldfall: " + message, 0), 0u) << args << "\n" << r.output;
        // The prefix check leaves the rest of the output open; counting the line ends is what
        // rules out a second line, such as a usage text after the message.
        EXPECT_EQ(Count(r.output, "\n"), 1) << "one line\n" << args << "\n" << r.output;
    }
}

// A folder of its own mounted for the run, in a mount namespace of its own (gone with it).
// Empty when this machine lets no process do that.
std::string InMountNamespace(const std::string& mountOptions, const std::string& folder, const std::string& then) {
    // Probed once per process and kept. Plain unshare needs privileges; with -r it maps the user
    // to root in a new user namespace, which lets an ordinary user mount where the system permits
    // it.
    static const bool can = RunCommand("unshare -m true 2>/dev/null").exitCode == 0 || RunCommand("unshare -rm true 2>/dev/null").exitCode == 0;
    if (!can) return {};
    const char* unshare = RunCommand("unshare -m true 2>/dev/null").exitCode == 0 ? "unshare -m" : "unshare -rm";
    // The whole script stands in single quotes, so neither `folder` nor `then` may contain one.
    // The redirections work in order: stderr goes to the pipe first, then stdout alone is thrown
    // away, which leaves the error line to compare.
    return std::string(unshare) + " sh -c 'mount -t tmpfs -o " + mountOptions + " tmpfs " + folder + " && " + then + "' 2>&1 >/dev/null";
}

// The real cause, named for the flag that set the place: a read-only data folder is not a
// missing screenshot, and a full disk fails the report before the battles, not after them.
TEST(CommandLine, AReadOnlyOrFullPlaceIsRefusedBeforeTheRunWithItsRealCause) {
    const std::string mnt = sftest::TempDir("cli-mount").string();
    const std::string game = SF_SHIELDFALL;
    // Holds strings rather than the char pointers of Case, because the commands are put together
    // at run time from the game's path.
    struct MountCase {
        std::string mountOptions, command, message;
    };
    // In the full-disk case dd tries to write 64 KiB into a file system of 8 KiB and so fills it.
    // It fails in doing so, which is why a semicolon and not && stands before the game: with &&
    // the game would not start.
    const MountCase cases[] = {
        // no mode flag and no display: one offscreen battle, its last frame in the data folder
        {"ro", "env -u DISPLAY -u WAYLAND_DISPLAY " + game + " --data-dir {mnt}/sf", "--data-dir: cannot make the data folder {mnt}/sf: Read-only file system"},
        {"ro", game + " --headless --frames 3 --data-dir {mnt}", "--data-dir: cannot write into the data folder {mnt}: Read-only file system"},
        {"size=8k", "dd if=/dev/zero of={mnt}/fill bs=1k count=64 2>/dev/null; " + game + " --headless --autoplay --battles 1 --data-dir {mnt}/none --report {mnt}/r.json",
         "--report: cannot write {mnt}/r.json: No space left on device"},
    };
    for (const MountCase& c : cases) {
        // The mount point is an ordinary empty folder to this process. The mount is seen only
        // inside the command's namespace, so each case starts from the same folder and nothing
        // needs unmounting.
        const std::string command = InMountNamespace(c.mountOptions, mnt, Replace(c.command, "{mnt}", mnt));
        if (command.empty()) GTEST_SKIP() << "no mount namespace for a read-only or full folder";
        const Outcome r = RunCommand(command);
        EXPECT_EQ(r.exitCode, 2) << command << "\n" << r.output;
        // The whole output is compared here, reason and line end included, so any extra line fails
        // the case. dd's own complaint is discarded inside the command.
        EXPECT_EQ(r.output, "shieldfall: " + Replace(c.message, "{mnt}", mnt) + "\n") << command;
    }
}

// The check for a display runs in the test process, and the game inherits the same environment, so
// both look for the same display. The exit code need only differ from zero here, while the message
// must appear exactly once.
TEST(CommandLine, AWindowWithoutADisplayIsRefusedInsteadOfQuittingQuietly) {
    if (eng::Renderer::DisplayAvailable()) GTEST_SKIP() << "a display is there: --window would open one";
    const Outcome r = Shieldfall("--window --frames 1");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "--window: there is no display to open a window on"), 1) << r.output;
}

TEST(CommandLine, GoodFlagsRunAndExitZero) {
    const Outcome headless = Shieldfall("--headless --frames 3 --seed 4");
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
    // The closing line has to name the 3 frames asked for, which shows that the run reached its
    // --frames limit and did not merely end without an error.
    EXPECT_NE(headless.output.find("done: 3 frames"), std::string::npos) << headless.output;
}

// Runs started side by side, as balance runs are, write into one folder.
TEST(CommandLine, RunsStartedTogetherAllTakeTheOutputFolderTheyShare) {
    const std::string out = sftest::TempDir("cli-shared").string();
    const std::string data = sftest::TempDir("cli-shared-data").string();
    // The parentheses put all eight runs in one subshell, so that its wait covers them and the
    // redirection after it catches what the shell itself prints.
    std::string command = "(";
    // Only the report folder is shared: run 0 has data folder /0 and r0.json, run 7 has /7 and
    // r7.json. The & sends the whole "game || echo refused" list to the background, so each run
    // that exits non-zero adds one "refused", and the game's own output is dropped.
    for (int i = 0; i < 8; ++i)
        command += std::string(SF_SHIELDFALL) + " --headless --autoplay --frames 1 --data-dir " + data + "/" + std::to_string(i) +
                   " --report " + out + "/r" + std::to_string(i) + ".json >/dev/null 2>&1 || echo refused & ";
    // Without the wait the subshell could end while runs are still going.
    command += "wait) 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    ::pclose(pipe);
    // The exit status of the pipe says nothing about the single runs, so the word printed for a
    // failed one is what gets counted.
    EXPECT_EQ(Count(output, "refused"), 0) << output;
}

// Without a variant the level-complete card waits on its buttons, as after a won battle,
// rather than going straight on to the next level ("Level_No" stays where it was).
TEST(CommandLine, ShowingTheLevelCompleteCardDoesNotMoveOnToTheNextLevel) {
    // The folder is named here, rather than left to Command, so that the test can open prefs.json
    // in it after the run.
    const std::string data = sftest::TempDir("cli-show").string();
    // Shown on screen, so offscreen (the UI runs as in a window).
    const Outcome r = Shieldfall("--offscreen --frames 120 --show LevelCompletedMenu --data-dir " + data);
    // Skipped only if the run failed and its output mentions EGL; a failure for another reason
    // still fails the test below.
    if (r.exitCode != 0 && r.output.find("EGL") != std::string::npos) GTEST_SKIP() << "no EGL device for offscreen rendering";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A prefs.json that does not exist reads as empty text, so a run that stored no preferences
    // passes too.
    std::ifstream prefs(data + "/prefs.json");
    const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("\"Level_No\": 1"), std::string::npos) << text;
}

// Plays the same three battles in three ways: in one process, with two workers, and as two shards
// merged afterwards. The report of the single process is the reference, and Figures drops the
// timing values, which differ between runs.
TEST(CommandLine, WorkerProcessesAndMergedShardsGiveTheReportOfOneProcess) {
    const auto dir = sftest::TempDir("cli-shards");
    auto report = [&](const char* name) { return (dir / name).string(); };
    const std::string run = "--headless --autoplay --seed 6 ";
    ASSERT_EQ(Shieldfall(run + "--battles 3 --jobs 1 --report " + report("one.json")).exitCode, 0);
    const Outcome two = Shieldfall(run + "--battles 3 --jobs 2 --report " + report("two.json"));
    ASSERT_EQ(two.exitCode, 0) << two.output;
    // The line "autoplay" heads the closing table, so a table printed by each worker as well would
    // raise the count.
    EXPECT_EQ(Count(two.output, "autoplay\n"), 1) << "one closing table, the workers' merged\n" << two.output;
    EXPECT_EQ(Count(two.output, "battle 3/3: "), 1) << two.output;
    // A range leaves out its end: 0:1 is battle 0 and 1:3 is battles 1 and 2, which together are
    // the battles of --battles 3.
    ASSERT_EQ(Shieldfall(run + "--seed-range 0:1 --report " + report("a.json")).exitCode, 0);
    ASSERT_EQ(Shieldfall(run + "--seed-range 1:3 --report " + report("b.json")).exitCode, 0);
    // The later shard is given first, so a merge that kept the order of its arguments would put
    // the rows in the wrong order and differ from the reference.
    const Outcome merge = Shieldfall("--merge-reports " + report("b.json") + " " + report("a.json") + " --report " + report("merged.json"));
    ASSERT_EQ(merge.exitCode, 0) << merge.output;

    const nlohmann::json one = Figures(report("one.json"));
    ASSERT_TRUE(one.is_object());
    EXPECT_EQ(one["per_battle"].size(), 3u);
    EXPECT_EQ(Figures(report("two.json")), one);
    EXPECT_EQ(Figures(report("merged.json")), one);
    // A battle played alone in a shard must give the same row as in the full run, so its result
    // may not depend on the battles around it.
    EXPECT_EQ(Figures(report("a.json"))["per_battle"][0], one["per_battle"][0]);
}

// Three real reports supply the raw material: a.json holds battle 0 of seed 6, c.json battle 2 of
// seed 7 and d.json battle 3 of seed 6. The other inputs are a text file and copies of a.json with
// one thing changed, so that each case has a single reason to be refused.
TEST(CommandLine, ReportsThatAreNotShardsOfOneRunAreNotMerged) {
    const auto dir = sftest::TempDir("cli-merge");
    auto report = [&](const std::string& name) { return (dir / name).string(); };
    ASSERT_EQ(Shieldfall("--headless --autoplay --seed 6 --seed-range 0:1 --report " + report("a.json")).exitCode, 0);
    ASSERT_EQ(Shieldfall("--headless --autoplay --seed 7 --seed-range 2:3 --report " + report("c.json")).exitCode, 0);
    ASSERT_EQ(Shieldfall("--headless --autoplay --seed 6 --seed-range 3:4 --report " + report("d.json")).exitCode, 0);
    std::ofstream(dir / "notes.txt") << "battle notes\n";
    // a.json with one value of its row changed.
    auto damaged = [&](const char* name, const char* key, const nlohmann::json& value) {
        // Each copy starts from a.json as it is on disk, so changes do not pile up from one file
        // to the next.
        nlohmann::json j = nlohmann::json::parse(std::ifstream(dir / "a.json"));
        // "per_battle" stands at the top of the report and is replaced whole, which makes the
        // empty list possible; any other key is set in the first row.
        if (std::string(key) == "per_battle") j["per_battle"] = value;
        else j["per_battle"][0][key] = value;
        std::ofstream(dir / name) << j.dump(2);
    };
    damaged("frames.json", "frames", -5);
    // This is 2 to the power 63, one more than a signed 64-bit integer can hold. The message has
    // to show the number itself, not a negative one it wrapped to.
    damaged("coins.json", "coins_earned", 9223372036854775808ull);
    damaged("balance.json", "coins_balance", -1);
    // Still a finite double, so it is written as an ordinary JSON number and it is the range check
    // that has to refuse it.
    damaged("seconds.json", "seconds", 1e308);
    damaged("winner.json", "winner", "nobody");
    damaged("guns.json", "soldiers_by_gun", nlohmann::json{{"Catapult", 2}});
    damaged("rows.json", "per_battle", nlohmann::json::array());
    // The order of the names matters in the first case: c.json sets the seed, so a.json is the one
    // reported as different. The gaps follow from the battle numbers: d.json alone lacks 0 to 2,
    // and a.json with d.json lacks 1 to 2.
    const Case cases[] = {
        {"c.json a.json", "a.json was run with --seed 6, "},
        {"a.json a.json", "battle 0 is in both "},
        {"notes.txt", "notes.txt: not JSON"},
        {"d.json", "--merge-reports: battles 0 to 2 are in none of the reports"},
        {"a.json d.json", "--merge-reports: battles 1 to 2 are in none of the reports"},
        {"frames.json", "frames.json: per_battle row 0: \"frames\" is -5, not a whole number from 0 to 1000000000"},
        {"coins.json", "coins.json: per_battle row 0: \"coins_earned\" is 9223372036854775808, not a whole number from 0 to 1000000000000"},
        {"balance.json", "balance.json: per_battle row 0: \"coins_balance\" is -1, not a whole number from 0 to 1000000000000"},
        {"seconds.json", "seconds.json: per_battle row 0: \"seconds\" is 1e+308, not a number of seconds from 0 to 10000000"},
        {"winner.json", "winner.json: per_battle row 0: \"winner\" is \"nobody\", not \"player\", \"ai\", \"stuck\" or \"cut short\""},
        {"guns.json", "guns.json: per_battle row 0: \"soldiers_by_gun\" names \"Catapult\", which is none of its kinds"},
        {"rows.json", "rows.json: no battles in it (\"per_battle\" is empty)"},
        {"a.json --report {a.json}", "--report: {a.json} is one of the reports being merged: it would be overwritten"},
    };
    for (const Case& c : cases) {
        // By default the merge would write merged.json, a file that no case may bring into being;
        // only a case with its own --report replaces this.
        std::string files, rest = " --report " + report("merged.json");
        const std::string args = c.args;
        // Splits at single spaces. For the last word `end` becomes the size of the text, so the
        // next `at` lies beyond it and the loop stops.
        for (std::size_t at = 0, end; at < args.size(); at = end + 1) {
            end = args.find(' ', at);
            if (end == std::string::npos) end = args.size();
            const std::string word = args.substr(at, end - at);
            if (word == "--report") {
                // Cuts the name out of its braces: `end` is the space after --report, so the name
                // starts two further on, and the closing brace is left off. In "a.json --report
                // {a.json}" `end` is 15 and the size 24, which gives 6 characters from 17,
                // "a.json". Nothing after it is read.
                rest = " --report " + report(args.substr(end + 2, args.size() - end - 3));
                break;
            }
            files += " " + report(word);
        }
        const Outcome r = ShieldfallErrors("--merge-reports" + files + rest);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        // The expected text may stand anywhere in the line, since several messages have the path
        // of the folder before the bare file name. {a.json} is filled in with the full path
        // because the game was given that.
        EXPECT_EQ(Count(r.output, Replace(c.message, "{a.json}", report("a.json"))), 1) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, "\n"), 1) << "one line\n" << r.output;
    }
    // Checked once after all cases: a refused merge may not leave even a partly written report
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "merged.json"));
    EXPECT_EQ(Figures(report("a.json"))["per_battle"].size(), 1u) << "an input named as the report is left as it was";
}

// The report's "level" is the level as the game shows it ("LEVEL n", from 1), at the top as
// in the rows; the table's values stand in one column, the longest names too.
TEST(CommandLine, TheReportCountsLevelsFromOneAndTheTableKeepsItsColumns) {
    const auto dir = sftest::TempDir("cli-level");
    // --level counts from 0, so 2 is the level the game shows as 3, the number expected in all
    // three places below.
    const Outcome r = Shieldfall("--headless --autoplay --seed 2 --battles 1 --level 2 --report " + (dir / "r.json").string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const nlohmann::json j = Figures(dir / "r.json");
    EXPECT_EQ(j["level"], 3);
    EXPECT_EQ(j["per_battle"][0]["level"], 3);
    EXPECT_EQ(j["levels_reached"], 3);
    std::size_t column = 0;
    int rows = 0;
    // Starts at the table's heading and goes line by line to the end of the output. If there is no
    // heading the body does not run at all, and the row count at the end catches that.
    for (std::size_t at = r.output.find("autoplay\n"); at != std::string::npos && at < r.output.size();) {
        const std::size_t end = r.output.find('\n', at);
        const std::string line = r.output.substr(at, end - at);
        // Without a final line end `end` is npos; keeping it ends the loop, while adding one would
        // wrap to 0 and start again from the front.
        at = end == std::string::npos ? end : end + 1;
        // Rows are indented by two spaces; the heading and other lines are passed over.
        if (line.rfind("  ", 0) != 0) continue;
        // The first double space after the indent ends the name, so names may contain single
        // spaces. In "  coins  12" it is found at 7 and the value at 9. A row without such a gap
        // counts as 0, which fails once a column is known, so a name that runs up to its value is
        // noticed.
        const std::size_t value = line.find("  ", 2) == std::string::npos ? 0 : line.find_first_not_of(' ', line.find("  ", 2));
        // The first row sets the column that the later rows are held to.
        if (!column) column = value;
        EXPECT_EQ(value, column) << line;
        ++rows;
    }
    // Guards against a loop that met few rows or none, in which case the column check would have
    // proved nothing.
    EXPECT_GT(rows, 15) << r.output;
}

// A run with worker processes prints its battles' lines in the run's order, as one process
// does, whichever worker finishes first.
TEST(CommandLine, WorkerProcessesPrintTheBattlesInTheirOrder) {
    // Eight battles over four workers leave several running at once, so they can finish in another
    // order than the one they were given.
    const Outcome r = Shieldfall("--headless --autoplay --seed 4 --battles 8 --jobs 4");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::size_t last = 0;
    for (int i = 1; i <= 8; ++i) {
        const std::size_t at = r.output.find("battle " + std::to_string(i) + "/8: ");
        // This has to come before the order check: npos is the largest position there is, so a
        // missing line would count as coming after the one before it.
        ASSERT_NE(at, std::string::npos) << i << "\n" << r.output;
        EXPECT_GE(at, last) << "battle " << i << " after the one before it\n" << r.output;
        last = at;
    }
}

// Each damaged starting file is said once, under the name the player knows, not per battle
// under a scratch copy's name; the battles start as if it were missing.
TEST(CommandLine, DamagedStartingFilesAreSaidOnceUnderTheirOwnNames) {
    // The same check with one process and with two workers, each on a newly damaged folder,
    // because several readers of the same files could each complain.
    for (const char* jobs : {"1", "2"}) {
        const std::filesystem::path data = sftest::TempDir("cli-damaged");
        std::ofstream(data / "configuration.dat") << "garbage";
        std::ofstream(data / "levels.dat") << "zzz";
        std::ofstream(data / "prefs.json") << "{bad";
        const Outcome r = Shieldfall("--headless --autoplay --seed 3 --battles 2 --jobs " + std::string(jobs) + " --data-dir " + data.string());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        for (const char* name : {"configuration.dat", "levels.dat", "prefs.json"}) {
            // The pattern ends at the opening bracket, so the reason given for the damage is left
            // open while the player's own path is fixed.
            const std::string line = "autoplay: " + (data / name).string() + " is damaged (";
            EXPECT_EQ(Count(r.output, line), 1) << jobs << " " << name << "\n" << r.output;
        }
        EXPECT_EQ(Count(r.output, "every battle starts as if it were missing"), 3) << r.output;
        // Three damaged files make three errors in all. With the counts above this leaves no room
        // for another error under a different wording.
        EXPECT_EQ(Count(r.output, "[error]"), 3) << "nothing else\n" << r.output;
        EXPECT_EQ(Count(r.output, "shieldfall-"), 0) << "no scratch path\n" << r.output;
    }
}

// Runs a command in the background; its pid and a way to read its stdout line by line.
struct Background {
    // Owned by this struct from the constructor until Finish, which closes it and waits for the
    // child. WaitFor and Finish read through the same buffered stream, so text read ahead by one
    // is still there for the other.
    FILE* pipe = nullptr;
    // Stays -1 if the command could not be started or printed no first line, so it must be checked
    // before it is used with kill.
    pid_t pid = -1;
    explicit Background(const std::string& command) {
        // The inner shell prints its own process id and then becomes the command through exec,
        // which keeps the id. A signal sent to `pid` therefore reaches the game and not a shell
        // around it. The command stands in single quotes and may not contain any.
        pipe = ::popen(("sh -c 'echo $$; exec " + command + "' 2>&1").c_str(), "r");
        char line[64];
        // Reading the first line here keeps the process id out of the output that the caller
        // collects.
        if (pipe && std::fgets(line, sizeof line, pipe)) pid = static_cast<pid_t>(std::atol(line));
    }
    // Reads lines until one starts with `prefix`; false at the end of the output.
    bool WaitFor(const std::string& prefix, std::string& output) {
        // A line longer than the buffer arrives in pieces, and the prefix is tested against each
        // piece. The caller gets every piece in `output`, the matching line included.
        char line[4096];
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            output += line;
            if (std::string(line).rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // The rest of the output, then the exit code.
    int Finish(std::string& output) {
        // Reads to the end before closing, so the child can write its last lines without blocking
        // on a full pipe or losing its reader. The pipe must be open, so this is called once.
        std::array<char, 4096> buf;
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
        const int status = ::pclose(pipe);
        pipe = nullptr;
        // A death by signal shows up either as the signal itself or as a shell's exit status of
        // 128 plus its number. Both come out the same here: SIGTERM, 15, gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Autoplay copies the player data into scratch folders under $TMPDIR; none is left after a
// run, with workers or without, nor after one stopped by SIGTERM (which writes no report).
TEST(CommandLine, AutoplayLeavesNothingInTheTemporaryFolder) {
    // Only the child gets this folder as TMPDIR, and the reports go to another one, so whatever is
    // found in it afterwards was left by the game.
    const std::filesystem::path tmp = sftest::TempDir("cli-tmpdir");
    const std::filesystem::path out = sftest::TempDir("cli-tmpdir-out");
    const std::string env = "env TMPDIR=" + tmp.string() + " ";
    // Returns the names rather than a count, so that a failure shows what was left; an empty
    // string means an empty folder.
    auto leftovers = [&] {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(tmp)) names += e.path().filename().string() + " ";
        return names;
    };
    for (const char* run : {"--battles 1 --jobs 1", "--battles 3 --jobs 2"}) {
        const Outcome r = Shieldfall("--headless --autoplay --seed 5 " + std::string(run) + " --report " + (out / "r.json").string(), env);
        EXPECT_EQ(r.exitCode, 0) << run << "\n" << r.output;
        EXPECT_EQ(leftovers(), "") << run;
    }
    // Stopped after its first battle; battle numbers near the largest a run can have.
    for (const char* run : {"--seed-range 2147483000:2147483647 --jobs 1", "--seed-range 2147483000:2147483647 --jobs 3"}) {
        // The range holds 647 battles, so many are still to come when the signal is sent after the
        // first. Printed numbers count from 1, so battle 2147483000 appears as 2147483001 and the
        // end as 2147483647, the largest signed 32-bit value.
        const std::filesystem::path report = out / "stopped.json";
        Background b(env + Command("--headless --autoplay --seed 5 " + std::string(run) + " --report " + report.string()));
        // Must stop the test here: kill with -1 would signal every process this user may signal,
        // and with 0 the test's own process group.
        ASSERT_GT(b.pid, 0);
        std::string output;
        // Waiting for a finished battle makes sure that the signal arrives in the middle of the
        // play and not during the start.
        ASSERT_TRUE(b.WaitFor("battle 2147483001/2147483647: ", output)) << run << "\n" << output;
        ::kill(b.pid, SIGTERM);
        const int rc = b.Finish(output);
        EXPECT_EQ(rc, 128 + SIGTERM) << run << "\n" << output;
        EXPECT_EQ(Count(output, "shieldfall: stopped by SIGTERM after "), 1) << output;
        EXPECT_EQ(Count(output, "no report written"), 1) << output;
        EXPECT_FALSE(std::filesystem::exists(report)) << run;
        // The analytics file takes its name from the report, stopped.json giving
        // stopped.analytics.jsonl, and must be as absent as the report itself.
        EXPECT_FALSE(std::filesystem::exists(out / "stopped.analytics.jsonl")) << run;
        EXPECT_EQ(leftovers(), "") << run;
    }
    // Its reader gone after the first battle's line (a pipe into head): it stops the same way.
    for (const char* run : {"--seed-range 2147483000:2147483647 --jobs 1", "--seed-range 2147483000:2147483647 --jobs 3"}) {
        // A pipeline returns the status of its last command, here head, so the game's own exit
        // code is written to a file inside the brackets. Its stderr goes to a file too, because
        // stdout has no reader left when it reports the stop.
        const std::filesystem::path rc = out / "rc", err = out / "err";
        // head leaves after one line, and a later write by the game then meets a closed pipe and
        // raises SIGPIPE.
        const Outcome r = RunCommand("( " + env + Command("--headless --autoplay --seed 5 " + std::string(run)) + " 2>" + err.string() +
                                     "; echo $? >" + rc.string() + " ) | head -n 1");
        EXPECT_EQ(Count(r.output, "battle 2147483001/2147483647: "), 1) << run << "\n" << r.output;
        // SIGPIPE is 13, so the file should hold 141 and a line end. A file that cannot be read
        // counts as empty and fails the comparison.
        EXPECT_EQ(eng::fs::ReadText(rc).value_or(""), std::to_string(128 + SIGPIPE) + "\n") << run;
        EXPECT_EQ(Count(eng::fs::ReadText(err).value_or(""), "shieldfall: stopped by SIGPIPE after "), 1) << run;
        EXPECT_EQ(leftovers(), "") << run;
    }
}

// Battles done, per second and time left: on a terminal, redrawn in place; nothing of it
// in a log.
TEST(CommandLine, TheProgressLineShowsOnATerminalOnly) {
    const std::string args = "--headless --autoplay --battles 2 --jobs 1 --seed 3";
    // RunCommand reads through a pipe, so this run has no terminal. The absence of any carriage
    // return shows that nothing was redrawn.
    const Outcome piped = Shieldfall(args);
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(Count(piped.output, "per second"), 0) << piped.output;
    EXPECT_EQ(Count(piped.output, "\r"), 0) << piped.output;

    // script runs the command on a terminal of its own: -e passes on the exit code, -q drops
    // script's own messages, and /dev/null takes the recording, while the output still reaches the
    // pipe.
    const Outcome terminal = RunCommand("script -qec '" + Command(args) + "' /dev/null 2>&1");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.output;
    // Each state of the count may be drawn only once, so a redraw that repeats "1/2 battles" fails
    // here.
    EXPECT_EQ(Count(terminal.output, "1/2 battles, "), 1) << terminal.output;
    EXPECT_EQ(Count(terminal.output, "2/2 battles, "), 1) << terminal.output;
    EXPECT_NE(terminal.output.find(" per second, "), std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find(" s left"), std::string::npos) << terminal.output;
}

// Offscreen, with the sound library free to look for a device as a player's run does.
TEST(CommandLine, TheConsoleStaysQuietWithoutVerbose) {
    // The variable is removed for this child only. If the test environment sets it, the sound
    // library's usual choice of driver would otherwise be replaced. --seconds puts a limit on the
    // run.
    const Outcome r = Shieldfall("--offscreen --autoplay --battles 1 --seconds 60 --seed 1", "env -u ALSOFT_DRIVERS");
    // As above, only a failed run that mentions EGL is skipped.
    if (r.exitCode != 0 && r.output.find("EGL") != std::string::npos) GTEST_SKIP() << "no EGL device for offscreen rendering";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* noise : {"Has Killed the enemy", "Losed Team", "ALSA lib", "AL lib"})
        EXPECT_EQ(r.output.find(noise), std::string::npos) << noise << "\n" << r.output;
    // One mention of sound is allowed, but not a message repeated through the battle.
    EXPECT_LE(Count(r.output, "sound"), 1) << r.output;
}

// A second game on a data folder would overwrite the first one's progress; autoplay plays
// on copies of it and may run beside it.
TEST(CommandLine, ASecondGameOnADataFolderInUseSaysSoInOneLineAndExitsTwo) {
    const std::string data = sftest::TempDir("cli-lock").string();
    // The test process itself plays the part of the first game by holding the lock, so no second
    // game has to be kept running. It is also why the message must name this process's own id.
    eng::fs::FolderLock held;
    ASSERT_EQ(eng::fs::FolderLock::Take(data, held, nullptr), eng::fs::FolderLock::Outcome::Taken);
    const std::string game = std::string(SF_SHIELDFALL) + " --headless --frames 3 --data-dir " + data + " 2>&1";
    const Outcome second = RunCommand(game);
    EXPECT_EQ(second.exitCode, 2) << second.output;
    // The whole output is compared, so the refusal must be this one line and nothing else.
    EXPECT_EQ(second.output, "shieldfall: the data folder " + data + " is in use by process " + std::to_string(::getpid()) +
                                 ": another game is running on it\n");
    // Run while the lock is still held, on the very folder just refused to an ordinary game.
    const Outcome autoplay = RunCommand(std::string(SF_SHIELDFALL) + " --headless --autoplay --frames 1 --data-dir " + data + " 2>&1");
    EXPECT_EQ(autoplay.exitCode, 0) << autoplay.output;
    // Assigning an empty lock gives up the one held. The same command that was refused now has to
    // succeed, which shows that the lock alone was the cause and that the refused run left nothing
    // in the way.
    held = eng::fs::FolderLock();
    const Outcome alone = RunCommand(game);
    EXPECT_EQ(alone.exitCode, 0) << alone.output;
}

}  // namespace
