// Replays: a recorded battle plays back the same in every mode; a replay of another build, a
// damaged one, or one that parts from what it recorded is told apart with one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/replay.h"
#include "platform/render/renderer.h"
#include "tests/app/cli_run.h"

namespace {

using sftest::Count;
using sftest::Outcome;
using sftest::Shieldfall;

// Runs the game's command line as a child program and checks how it records a battle, plays it
// back and refuses what it can't play. The fixture records one battle; its tests read that file,
// or save altered copies of its bytes, and judge the game by exit code and printed lines. Exit
// code 0 goes with a match, 2 with a refused file or flag, 3 with a playback that parted from its
// recording. Other tests need no recording: they list a data folder, play in a window, or pass
// conflicting flags.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that can't be opened yields an empty vector, not an error, so tests that index into
    // the bytes check the size or the hash count first.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is closed, and the file complete, when the statement ends, so the
// game can be started right after. Opening truncates, so a file saved twice under one name holds
// just the later bytes, and an empty vector leaves an empty file.
void Save(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// "replay matched: 2653 frames, 44 of 44 state hashes as recorded, ..." -> 44.
int HashesMatched(const std::string& output) {
    const std::size_t at = output.find(" frames, ");
    // The 9 is the length of " frames, ", so atoi starts at the first digit and stops at the space
    // before "of". Without that text the result is -1, which fails the callers' lower bounds.
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 9);
}

// The tests share one recording, made once for the suite because playing a battle is slow work to
// repeat. Treat battle.replay as read-only: a changed copy goes under another name, or the tests
// that run later would play the change.
class Replays : public ::testing::Test {
protected:
    // One scripted battle, recorded headless (coins to spend, so its shop visit is in it).
    static void SetUpTestSuite() {
        dir_ = new std::filesystem::path(sftest::TempDir("replays"));
        const Outcome r = Shieldfall("--headless --autoplay --battles 1 --jobs 1 --seed 4 --record " + File("battle.replay"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(Count(r.output, "replay: " + File("battle.replay")), 1) << r.output;
    }
    static void TearDownTestSuite() { delete dir_; }
    static std::string File(const char* name) { return (*dir_ / name).string(); }
    // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite, so File
    // may be called only between the two.
    static inline std::filesystem::path* dir_ = nullptr;
};

TEST_F(Replays, ARecordedBattlePlaysBackTheSameHeadlessAndOffscreen) {
    const Outcome headless = Shieldfall("--headless --replay " + File("battle.replay"));
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    const int hashes = HashesMatched(headless.output);
    EXPECT_GT(hashes, 10) << headless.output;
    EXPECT_EQ(Count(headless.output, "replay matched: "), 1) << headless.output;
    EXPECT_EQ(Count(headless.output, " won"), 1) << "the battle ran to its end\n" << headless.output;

    const Outcome offscreen = Shieldfall("--offscreen --replay " + File("battle.replay") + " --frames-out " + File("frames") + " --every 5");
    // A machine without EGL can't render offscreen. Only a failed run whose output mentions EGL is
    // skipped; another failure still reaches the assertion below.
    if (offscreen.exitCode != 0 && offscreen.output.find("EGL") != std::string::npos) GTEST_SKIP() << "no EGL device for offscreen rendering";
    ASSERT_EQ(offscreen.exitCode, 0) << offscreen.output;
    // Takes the headless result from "replay matched: " to the end of its line and looks for the
    // same text in the offscreen output, so frame and hash counts must agree between the two
    // modes, not just the verdict.
    const std::string line = headless.output.substr(headless.output.find("replay matched: "));
    EXPECT_NE(offscreen.output.find(line.substr(0, line.find('\n'))), std::string::npos) << offscreen.output;
    EXPECT_TRUE(std::filesystem::exists(*dir_ / "frames" / "frame_00001.png"));
}

TEST_F(Replays, APlaybackThatPartsFromTheRecordingSaysAtWhichFrame) {
    const std::vector<std::uint8_t> bytes = Bytes(File("battle.replay"));
    const Outcome good = Shieldfall("--headless --replay " + File("battle.replay"));
    const int hashes = HashesMatched(good.output);
    // The offset below counts back from the end by hashes - 1 entries, so a failed playback, which
    // gives -1, has to stop the test here.
    ASSERT_GT(hashes, 2) << good.output;
    // The file ends with the hashes (frame, hash: 8 bytes each) and the frame count.
    std::vector<std::uint8_t> second = bytes;
    // An entry is 16 bytes and the frame count after the entries is 8. Going back 8 + 16 * (hashes
    // - 1) lands on the second entry, and + 8 steps over its frame number to its hash. With 44
    // hashes that is size - 8 - 688 + 8, or size - 688. Flipping one bit leaves the file well
    // formed, so the playback runs and fails only at that comparison.
    second[bytes.size() - 8 - 16 * static_cast<std::size_t>(hashes - 1) + 8] ^= 1;
    Save(File("diverged.replay"), second);
    const Outcome r = Shieldfall("--headless --replay " + File("diverged.replay"));
    // Code 3 keeps a playback that diverged apart from a file that was refused, which exits with
    // 2.
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_EQ(Count(r.output, "replay diverged at frame 120\n"), 1) << r.output;
}

TEST(ReplayFiles, ARecordingHoldsThePlayersSavesAndPreferencesOnly) {
    const auto data = sftest::TempDir("replay-data");
    for (const char* name : {"prefs.json", "configuration.dat", "analytics.jsonl", "instance.lock", "shot.png", "old.replay", "x.tmp"})
        std::ofstream(data / name) << name;
    const std::vector<ReplayFile::File> files = ReadPlayerData(data);
    std::vector<std::string> names;
    for (const ReplayFile::File& f : files) names.push_back(f.name);
    // The comparison covers order as well as content: prefs.json is created first, yet
    // configuration.dat has to be listed first.
    EXPECT_EQ(names, (std::vector<std::string>{"configuration.dat", "prefs.json"}));
}

TEST_F(Replays, AReplayOfAnotherBuildIsRefusedWithOneLine) {
    std::vector<std::uint8_t> bytes = Bytes(File("battle.replay"));
    ASSERT_GT(bytes.size(), 17u);
    // Swapping one digit for another keeps the version's length, so the rest of the file stays
    // where it was and only the version differs. The choice between '8' and '9' makes sure the
    // byte really changes.
    bytes[16] = bytes[16] == '9' ? '8' : '9';  // the version's first character (after "SFREPLAY", the format, its length)
    Save(File("other-build.replay"), bytes);
    const Outcome r = Shieldfall("--headless --replay " + File("other-build.replay"));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_EQ(Count(r.output, File("other-build.replay") + " was recorded by version "), 1) << r.output;
    // A single newline in the whole output means that nothing but the refusal was printed.
    EXPECT_EQ(Count(r.output, "\n"), 1) << r.output;
}

TEST_F(Replays, ADamagedReplayIsRefusedWithOneLineNamingTheFileAndTheOffset) {
    const std::vector<std::uint8_t> good = Bytes(File("battle.replay"));
    ASSERT_GT(good.size(), 100u);
    // Keeps the first n bytes; n must not exceed the recording's size. The size check above also
    // covers the fixed positions 10 and 15 used in the cases.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto with = [&](std::size_t at, std::uint8_t v) {
        std::vector<std::uint8_t> b = good;
        b[at] = v;
        return b;
    };
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    const std::string text = "not a replay at all\n";
    // The says text is a fragment of the expected message. Where the offset depends on how long
    // the recording came out, as for "half" and "one short", the fragment stops before the number.
    struct Damage {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // The offset named is where the unreadable field starts, not where the bytes run out: 10 bytes
    // hold the 8-byte mark and part of the format, so the message says 8. Byte 15 is the last byte
    // of the version's length, which starts at 12, so that case reports 12.
    const Damage cases[] = {
        {"empty", {}, "damaged at offset 0 (the file ends inside the header)"},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "damaged at offset 0 (not a replay)"},
        {"header only", cut(10), "damaged at offset 8 (the file ends inside the format)"},
        {"half", cut(good.size() / 2), "damaged at offset "},
        {"one short", cut(good.size() - 1), "damaged at offset "},
        {"one more", longer, "(bytes after the end)"},
        {"huge version", with(15, 0x7f), "damaged at offset 12 (a version of "},
    };
    for (const Damage& d : cases) {
        const std::string file = File("damaged.replay");
        Save(file, d.bytes);
        const Outcome r = Shieldfall("--headless --replay " + file);
        EXPECT_EQ(r.exitCode, 2) << d.name << "\n" << r.output;
        EXPECT_EQ(Count(r.output, "replay " + file + ": "), 1) << d.name << "\n" << r.output;
        EXPECT_EQ(Count(r.output, d.says), 1) << d.name << "\n" << r.output;
        EXPECT_EQ(Count(r.output, "\n"), 1) << d.name << "\n" << r.output;
    }
    const Outcome missing = Shieldfall("--headless --replay " + File("none.replay"));
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_EQ(Count(missing.output, "replay " + File("none.replay") + ": no such file"), 1) << missing.output;
}

}  // namespace

namespace {

// A game in a window keeps its last battle's replay in the data folder; it plays back
// headless as it was played.
TEST(WindowReplays, AGameInAWindowKeepsItsLastBattlesReplay) {
    if (!eng::Renderer::DisplayAvailable()) GTEST_SKIP() << "no display to open a window on";
    const auto data = sftest::TempDir("window-replay");
    // No --record is given, so the replay checked below has to be one the game wrote into its data
    // folder by itself.
    const Outcome played = sftest::RunCommand(std::string(SF_SHIELDFALL) + " --window --frames 200 --data-dir " + data.string() + " 2>&1");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    ASSERT_TRUE(std::filesystem::exists(data / "last-battle.replay"));
    const Outcome back = Shieldfall("--headless --replay " + (data / "last-battle.replay").string());
    EXPECT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(Count(back.output, "replay matched: "), 1) << back.output;
}

}  // namespace

namespace {

TEST(ReplayFlags, FlagsThatDoNotFitARecordingOrACampaignAreRefusedWithOneLine) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The test never creates r.replay, so the --replay rows also need the flag conflict to be
    // reported instead of a missing file. The /proc row relies on Linux refusing new files there,
    // even to root.
    const Case cases[] = {
        {"--headless --autoplay --battles 2 --record r.replay", "--record: writes one battle's replay: with --autoplay give --battles 1"},
        {"--headless --autoplay --campaign --record r.replay", "--record: writes one battle's replay: not with --campaign"},
        {"--headless --record /proc/r.replay", "--record: cannot write /proc/r.replay"},
        {"--headless --replay r.replay --seed 3", "--replay: plays what its file recorded: not with --seed"},
        {"--headless --replay r.replay --autoplay", "--replay: plays what its file recorded: not with --autoplay"},
        {"--headless --campaign", "--campaign: is a scripted player's career: it needs --autoplay"},
        {"--headless --autoplay --campaign --jobs 2", "--campaign: is one player playing in order: not with --jobs 2"},
        {"--headless --autoplay --campaign --seed-range 0:2", "--campaign: plays one career from its first battle: not with --seed-range"},
    };
    for (const Case& c : cases) {
        const Outcome r = Shieldfall(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, c.message), 1) << c.args << "\n" << r.output;
        EXPECT_EQ(Count(r.output, "\n"), 1) << c.args << "\n" << r.output;
    }
}

}  // namespace
