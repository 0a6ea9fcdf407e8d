/*
 * Exercises the file helpers against real temporary folders: capped reads, atomic writes, scratch
 * folders, setting damaged files aside, and folder locks. Failures are checked by both their
 * result and their message, since callers show that text. The lock test also forks, because a lock
 * has to hold between processes as well as between two objects in one.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "tests/support/special_files.h"
#include "tests/support/test_engine.h"

using namespace eng;

TEST(Files, OnlyRegularFilesWithinTheCapAreReadAndTheRestSayWhyWithoutBlocking) {
    const auto dir = sftest::TempDir("fs-read");
    // An empty message in a case means the read must succeed; otherwise it is the exact error
    // expected.
    std::vector<sftest::SpecialFile> cases = sftest::SpecialFiles(64);
    cases.push_back({"a folder", [](const auto& p) { std::filesystem::create_directories(p); }, "not a regular file"});
    cases.push_back({"nothing", [](const auto&) {}, "No such file or directory"});
    cases.push_back({"a small file", [](const auto& p) { std::ofstream(p) << "0123456789"; }, ""});
    // The cap is inclusive: 64 bytes still read under a cap of 64.
    cases.push_back({"exactly the cap", [](const auto& p) { std::ofstream(p) << std::string(64, 'x'); }, ""});
    int n = 0;
    for (const auto& c : cases) {
        // Numbered names (f0, f1, ...) give each case its own path, so no case finds the file of
        // another.
        const fs::Path p = dir / ("f" + std::to_string(n++));
        c.make(p);
        std::string error;
        const auto text = fs::ReadText(p, &error, 64);
        // Passing null for the error must work too: the result alone tells whether the read
        // failed.
        const auto bytes = fs::ReadBytes(p, nullptr, 64);
        EXPECT_EQ(text.has_value(), c.said.empty()) << c.name;
        EXPECT_EQ(bytes.has_value(), c.said.empty()) << c.name;
        EXPECT_EQ(error, c.said) << c.name;
    }
}

TEST(Files, EveryWriteUsesATemporaryOfItsOwnAndLeavesNone) {
    const auto dir = sftest::TempDir("fs-write");
    ASSERT_TRUE(fs::WriteAtomic(dir / "a.dat", std::string_view("one")));
    ASSERT_TRUE(fs::WriteAtomic(dir / "a.dat", std::string_view("two")));
    EXPECT_EQ(*fs::ReadText(dir / "a.dat"), "two");
    // The second write replaced the first, so one entry is right; a temporary left behind would
    // make it two.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, OnlyPathsWithinAMarkedScratchFolderSkipTheFlushAndWritesThereStayAtomic) {
    const auto dir = sftest::TempDir("fs-scratch");
    // The folder does not exist yet and is spelled with a trailing dot, so marking may depend
    // neither on its presence nor on its exact spelling.
    fs::MarkScratchFolder(dir / "run" / ".");
    const struct {
        std::filesystem::path path;
        bool scratch;
    } cases[] = {
        {dir / "run" / "prefs.json", true},
        {dir / "run" / "nested" / "levels.dat", true},
        {dir / "run" / ".." / "run" / "a.dat", true},
        {dir / "run", false},               // the folder itself is no file within it
        {dir / "runner" / "a.dat", false},  // a sibling sharing the name's start
        {dir / "a.dat", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fs::InScratchFolder(c.path), c.scratch) << c.path;

    std::filesystem::create_directories(dir / "run");
    ASSERT_TRUE(fs::WriteAtomic(dir / "run" / "a.dat", std::string_view("one")));
    ASSERT_TRUE(fs::WriteAtomic(dir / "run" / "a.dat", std::string_view("two")));
    EXPECT_EQ(*fs::ReadText(dir / "run" / "a.dat"), "two");
    // Writes under the mark must still replace the file whole and leave no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "run"), {}), 1);

    // The mark was set as "run/." and is lifted as "run"; both have to name the same folder.
    fs::UnmarkScratchFolder(dir / "run");
    EXPECT_FALSE(fs::InScratchFolder(dir / "run" / "prefs.json"));
}

TEST(Files, ADamagedFileKeptAsideReplacesAnOlderOne) {
    const auto dir = sftest::TempDir("fs-aside");
    std::ofstream(dir / "levels.dat.corrupt") << "old";
    std::ofstream(dir / "levels.dat") << "new";
    EXPECT_EQ(fs::KeepAside(dir / "levels.dat"), dir / "levels.dat.corrupt");
    EXPECT_FALSE(fs::Exists(dir / "levels.dat"));
    EXPECT_EQ(*fs::ReadText(dir / "levels.dat.corrupt"), "new");
    std::string error;
    // The first call moved the file away, so there is nothing left to keep and the call reports
    // that instead of touching the copy.
    EXPECT_FALSE(fs::KeepAside(dir / "levels.dat", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(FolderLocks, ASecondHolderInThisOrAnotherProcessIsToldTheFolderIsInUseUntilTheFirstLetsGo) {
    const auto dir = sftest::TempDir("fs-lock") / "data";  // made by the lock
    fs::FolderLock first;
    std::string error;
    ASSERT_EQ(fs::FolderLock::Take(dir, first, &error), fs::FolderLock::Outcome::Taken) << error;
    EXPECT_TRUE(first.Held());

    fs::FolderLock second;
    EXPECT_EQ(fs::FolderLock::Take(dir, second, &error), fs::FolderLock::Outcome::InUse);
    EXPECT_EQ(error, "in use by process " + std::to_string(::getpid()));
    EXPECT_FALSE(second.Held());

    // The child has its own process id but inherits the parent's memory. It leaves through _exit
    // so that the test framework's cleanup and the inherited objects' destructors do not run
    // twice, and it hands its verdict back as the exit code.
    const pid_t child = ::fork();
    if (child == 0) {
        fs::FolderLock theirs;
        ::_exit(fs::FolderLock::Take(dir, theirs, nullptr) == fs::FolderLock::Outcome::InUse ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is refused too";

    // Assigning an empty lock over the held one releases it, and the object refused earlier can
    // then be used to take the folder.
    first = fs::FolderLock();
    EXPECT_EQ(fs::FolderLock::Take(dir, second, &error), fs::FolderLock::Outcome::Taken) << error;
}

TEST(FolderLocks, AFolderThatCannotBeMadeIsSaidAsSuch) {
    const auto dir = sftest::TempDir("fs-lockfile");
    // A regular file stands where a parent folder would be needed, so creating "file/data" must
    // fail.
    std::ofstream(dir / "file") << "x";
    fs::FolderLock lock;
    std::string error;
    EXPECT_EQ(fs::FolderLock::Take(dir / "file" / "data", lock, &error), fs::FolderLock::Outcome::Failed);
    // rfind with position 0 tests for a prefix: the path is fixed, while the system's reason after
    // the colon is left open.
    EXPECT_EQ(error.rfind("cannot create the folder " + (dir / "file" / "data").string() + ": ", 0), 0u) << error;
}
