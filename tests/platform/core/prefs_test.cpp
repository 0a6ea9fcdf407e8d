/*
 * Checks the preference store from memory to disk and back: typed reads, saving, damaged or
 * unusual files, failed writes and a process killed while saving. The store is static, so each
 * test opens it on its own temporary folder and closes it again before another test can use it.
 * Values set after Open live in memory until Save or engine shutdown writes prefs.json, and
 * several tests read that file directly to check the disk rather than the store.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "tests/support/special_files.h"
#include "tests/support/test_engine.h"

using namespace eng;

TEST(Prefs, StoresIntsAndStringsAndReadsTheOtherTypeAsTheDefault) {
    auto dir = sftest::TempDir("prefs");
    Prefs::Open(dir);
    EXPECT_EQ(Prefs::GetInt("Level_No", 0), 0);
    Prefs::SetInt("Level_No", 3);
    Prefs::SetString("Halyard_GameVersion", "1.0.0");
    // A number is not turned into text, nor text into a number: a read with the wrong type gives
    // the caller's default.
    EXPECT_EQ(Prefs::GetString("Level_No", "x"), "x");
    EXPECT_EQ(Prefs::GetInt("Halyard_GameVersion", 7), 7);
    ASSERT_TRUE(Prefs::Save());
    auto text = fs::ReadText(dir / "prefs.json");
    ASSERT_TRUE(text);
    auto j = nlohmann::json::parse(*text);
    EXPECT_EQ(j["Level_No"], 3);
    EXPECT_EQ(j["Halyard_GameVersion"], "1.0.0");
    // Closing and opening again makes the next read come from the file, not from values still in
    // memory.
    Prefs::Close();
    Prefs::Open(dir);
    EXPECT_EQ(Prefs::GetInt("Level_No", 0), 3);
    Prefs::Close();
}

TEST(Prefs, UnsavedValuesReachTheDiskWhenTheEngineShutsDown) {
    auto dir = sftest::TempDir("prefs-quit");
    {
        // The engine gets the folder and is destroyed at the end of this block, which is what
        // writes the value.
        sftest::TestEngine e(1, dir);
        Prefs::SetInt("Level_No", 5);  // no explicit save
    }
    Prefs::Open(dir);
    EXPECT_EQ(Prefs::GetInt("Level_No", 0), 5);
    Prefs::Close();
}

TEST(Prefs, ACorruptFileIsLoggedOnceReadAsEmptyAndKeptAsideBeforeTheNextSave) {
    auto dir = sftest::TempDir("prefs-bad");
    { std::ofstream(dir / "prefs.json.corrupt") << "older"; }
    { std::ofstream(dir / "prefs.json") << "{\"Level_No\": 3,,,"; }
    LogCapture log;
    Prefs::Open(dir);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("kept as " + (dir / "prefs.json.corrupt").string())) << log.Lines()[0].text;
    EXPECT_EQ(Prefs::GetInt("Level_No", 0), 0);
    // The damaged text has replaced the older copy already at Open, before anything is saved.
    EXPECT_EQ(*fs::ReadText(dir / "prefs.json.corrupt"), "{\"Level_No\": 3,,,");
    Prefs::SetInt("Level_No", 1);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(nlohmann::json::parse(*fs::ReadText(dir / "prefs.json"))["Level_No"], 1);
    EXPECT_EQ(*fs::ReadText(dir / "prefs.json.corrupt"), "{\"Level_No\": 3,,,") << "the save leaves the damaged one be";
    Prefs::Close();
}

TEST(Prefs, AStoreThatIsNoRegularFileOrTooLargeIsRefusedWithOneLineAndDoesNotBlock) {
    for (const auto& c : sftest::SpecialFiles(1u << 20)) {
        auto dir = sftest::TempDir("prefs-special");
        // Each case makes its own kind of file at the store's path and brings the words its log
        // line must contain.
        c.make(dir / "prefs.json");
        LogCapture log;
        Prefs::Open(dir);
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.name;
        EXPECT_TRUE(log.ContainsSubstring(c.said)) << c.name << ": " << log.Lines()[0].text;
        Prefs::SetInt("Level_No", 2);
        // Saving still works and leaves an ordinary file in that place, which the read below
        // confirms.
        EXPECT_TRUE(Prefs::Save()) << c.name;
        Prefs::Close();
        EXPECT_EQ(nlohmann::json::parse(*fs::ReadText(dir / "prefs.json"))["Level_No"], 2) << c.name;
    }
}

TEST(Prefs, IntegersBeyondThirtyTwoBitsReadAsTheDefault) {
    auto dir = sftest::TempDir("prefs-wide");
    { std::ofstream(dir / "prefs.json") << R"({"a": 2147483647, "b": -2147483648, "c": 2147483648, "d": -2147483649, "e": 18446744073709551615})"; }
    // The first two values are the limits of a 32-bit integer; c and d lie one beyond them. The
    // last is 2^64 - 1, which would read as -1 if it were simply cut to 32 bits.
    Prefs::Open(dir);
    EXPECT_EQ(Prefs::GetInt("a", 7), 2147483647);
    EXPECT_EQ(Prefs::GetInt("b", 7), -2147483647 - 1);
    for (const char* key : {"c", "d", "e"}) EXPECT_EQ(Prefs::GetInt(key, 7), 7) << key;
    Prefs::Close();
}

TEST(Prefs, SurviveAProcessKilledWhileSaving) {
    auto dir = sftest::TempDir("prefs-kill");
    Prefs::Open(dir);
    Prefs::SetInt("Level_No", 2);
    ASSERT_TRUE(Prefs::Save());
    Prefs::Close();
    // A child saves a large store over and over; kill it at a random moment.
    pid_t pid = fork();
    if (pid == 0) {
        Prefs::Open(dir);
        for (int i = 0; i < 2000; ++i) Prefs::SetString(std::to_string(i), std::string(200, 'x'));
        // The child never leaves this loop, so it cannot go on to run the remaining tests as a
        // second test process.
        for (;;) Prefs::Save();
    }
    usleep(30000);
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so nothing is writing while the file is read.
    waitpid(pid, &status, 0);
    auto text = fs::ReadText(dir / "prefs.json");
    ASSERT_TRUE(text);
    auto j = nlohmann::json::parse(*text);  // whole: either the old or a complete new file
    // Holds whichever file survived: the child opened the store with this value in it, so its
    // complete saves contain the value too.
    EXPECT_EQ(j["Level_No"], 2);
}

TEST(Prefs, ATemporaryLeftByAKilledSaveGoesWhenTheStoreOpensAndAFailedSaveNamesItsFile) {
    auto dir = sftest::TempDir("prefs-stale");
    { std::ofstream(dir / "prefs.json.tmp") << "{\"Level_No\": 9"; }
    Prefs::Open(dir);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
    Prefs::SetInt("Level_No", 4);
    LogCapture log;
    // The simulated error stays in force until it is set back to 0, so it must be cleared before
    // the test ends.
    fs::SimulateWriteFailure(ENOSPC);
    EXPECT_FALSE(Prefs::Save());
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    // The expected text stops after the dot, which matches a temporary file next to prefs.json
    // whatever its ending.
    EXPECT_TRUE(log.ContainsSubstring("cannot write " + (dir / "prefs.json.").string())) << log.Lines()[0].text;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "the same failure again is not said twice";
    fs::SimulateWriteFailure(0);
    // A save that works ends the silence about the repeated failure, so the next one is logged and
    // the count becomes 2.
    EXPECT_TRUE(Prefs::Save());
    fs::SimulateWriteFailure(ENOSPC);
    EXPECT_FALSE(Prefs::Save());
    fs::SimulateWriteFailure(0);
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << "a failure after a save that worked is said again";
    Prefs::Close();
}

TEST(Prefs, ADataFolderThatCannotBeMadeIsSaidAsSuch) {
    auto dir = sftest::TempDir("prefs-nofolder");
    { std::ofstream(dir / "file") << "x"; }
    // The parent of this folder is a regular file, so creating the folder must fail. The capture
    // starts later and sees just the lines from Save.
    Prefs::Open(dir / "file" / "data");
    Prefs::SetInt("Level_No", 1);
    LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("cannot create the folder " + (dir / "file" / "data").string())) << log.Lines()[0].text;
    // The message must name the folder, the real cause, and not a temporary file that could not be
    // written as a result.
    EXPECT_FALSE(log.ContainsSubstring(".tmp"));
    Prefs::Close();
}
