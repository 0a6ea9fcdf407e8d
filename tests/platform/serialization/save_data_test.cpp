// The two save records: their exact .NET layout, loading files of earlier builds and of
// .NET itself, refusing damaged or foreign files whole, atomic saving, the halyard-save tool,
// and (when Mono is installed) round trips through a real BinaryFormatter both ways.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_save_data.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/serialization/generic_list.h"
#include "platform/serialization/nrbf.h"
#include "platform/serialization/record.h"
#include "tests/platform/serialization/amplified_save.h"
#include "tests/platform/serialization/save_text.h"
#include "tests/support/special_files.h"

namespace {

using HalyardNamespace::GallerySaveData;
using HalyardNamespace::ShopSaveData;
namespace nrbf = eng::nrbf;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Named by the build, so the test finds them whatever path the compiler was given.
const fs::path kFixtures = SF_SAVE_FIXTURES;

// A file that cannot be read fails the test but gives empty bytes, so the caller can carry on to
// its own comparison.
Bytes ReadFile(const fs::path& p) {
    auto b = eng::fs::ReadBytes(p);
    EXPECT_TRUE(b) << p;
    return b ? *b : Bytes{};
}

// Writes the bytes straight to the path, past the records' own Save, so a test can plant damaged
// content. The unnamed stream is flushed and closed when the statement ends, so the file is
// complete for the next line.
void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The records in fixtures/*_mono.txt, as C++ values.
ShopSaveData MonoShop() {
    ShopSaveData d;
    // Too large for 32 bits, so a reader or writer that cuts coins down to an Int32 is caught.
    d.coins = 1234567890123;
    // Five items are one more than the first capacity of 4 of a .NET list, and two of them take
    // several UTF-8 bytes a letter, so a length counted in characters would be wrong.
    d.unlockedItems = {"hat_default", "hat_cowboy", "шляпа_01", "帽子", "skin_red"};
    // Both strings also occur in unlockedItems, so equal text turns up in two lists of one stream.
    d.equippedItems = {"hat_cowboy", "skin_red"};
    d.nextFreeUnlock = "skin_07";
    d.nextFreeUnlockProgress = 3;
    return d;
}

GallerySaveData MonoGallery() {
    GallerySaveData d;
    d.passedLevels = {"level_01", "level_02", "niveau_é"};
    // Levels and scores belong together by index. The two lists must have the same length, or the
    // record is refused on loading.
    d.highscores = {80, 100, -1};
    d.activeLevelIndex = 2;
    d.activeLevelID = "level_03";
    d.stage = 1;
    d.checkpoint = 2;
    d.totalPlayedLevelCount = 7;
    return d;
}

// Shared by the round trips within this program and those through Mono, so a case added here is
// tried against both.
std::vector<ShopSaveData> ShopCases() {
    std::vector<ShopSaveData> cases;
    cases.push_back({});  // fresh: empty lists, null nextFreeUnlock
    cases.push_back(MonoShop());
    ShopSaveData big;
    big.coins = std::numeric_limits<std::int64_t>::max();
    big.nextFreeUnlock = "";
    big.nextFreeUnlockProgress = std::numeric_limits<std::int32_t>::max();
    // With this many strings the object ids in the stream go past 255 and need more than their
    // lowest byte.
    for (int i = 0; i < 300; ++i) big.unlockedItems.push_back("item_" + std::to_string(i));
    // The same ID twice in one list must come back twice. The hat lies outside the 16-bit range:
    // four bytes in UTF-8, two chars in .NET.
    big.equippedItems = {"item_7", "item_7", "ünïcødé 🎩"};
    cases.push_back(big);
    ShopSaveData negative;
    negative.coins = std::numeric_limits<std::int64_t>::min();
    negative.unlockedItems = {"a", "b", "c", "d"};  // exactly at capacity 4
    cases.push_back(negative);
    return cases;
}

std::vector<GallerySaveData> GalleryCases() {
    std::vector<GallerySaveData> cases;
    cases.push_back({});
    cases.push_back(MonoGallery());
    GallerySaveData many;
    // One more than 32, so a list that doubles its capacity from 4 has just grown to 64 and is
    // about half empty.
    for (int i = 0; i < 33; ++i) {
        many.passedLevels.push_back("Level " + std::to_string(i));
        many.highscores.push_back(i * 1000 - 5);
    }
    many.activeLevelIndex = -1;
    many.stage = std::numeric_limits<std::int32_t>::min();
    cases.push_back(many);
    return cases;
}

// Gives a test an empty folder of its own. The process id and the test's name are both in the
// folder's name, so tests running side by side in several processes do not meet.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("sf_save_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that was killed may have left a folder of this
        // very name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs after a failed or skipped test too; removing a folder that does not exist is no error.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Path(const std::string& name) const { return dir_ / name; }
    fs::path dir_;
};

TEST(SaveRecordLayout, OurBytesAreTheBytesMonoWritesForTheSameRecords) {
    // Stricter than loading both and comparing: the order of the records, the object ids and the
    // unused list slots must agree as well.
    EXPECT_EQ(MonoShop().ToNrbf(), ReadFile(kFixtures / "shop_mono.dat"));
    EXPECT_EQ(MonoGallery().ToNrbf(), ReadFile(kFixtures / "gallery_mono.dat"));
}

TEST(SaveRecordLayout, FilesWrittenByMonoLoadAsTheSameRecords) {
    std::string error;
    EXPECT_EQ(ShopSaveData::FromNrbf(ReadFile(kFixtures / "shop_mono.dat"), &error), MonoShop()) << error;
    EXPECT_EQ(GallerySaveData::FromNrbf(ReadFile(kFixtures / "gallery_mono.dat"), &error), MonoGallery()) << error;
}

TEST(SaveRecordLayout, TheShopRecordNamesItsClassLibraryAndListTypesAsDotNetDoes) {
    // A default record is enough, because the class description is written whatever the members
    // hold.
    const nrbf::ReadResult r = nrbf::Read(ShopSaveData{}.ToNrbf());
    ASSERT_TRUE(r.document) << r.error;
    // The lines below go through this pointer, so a null has to end the test here.
    const nrbf::ClassObject* root = r.document->Root();
    ASSERT_NE(root, nullptr);
    // The plus sign is how .NET writes a class nested in another.
    EXPECT_EQ(root->info->name, "HalyardNamespace.ShopModule+SaveData");
    EXPECT_EQ(r.document->libraries.at(*root->info->libraryId), "Halyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(root->info->memberNames,
              (std::vector<std::string>{"coins", "unlockedItems", "equippedItems", "nextFreeUnlock", "nextFreeUnlockProgress"}));
    const std::string list =
        "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
        "PublicKeyToken=b77a5c561934e089]]";
    // The types stand in the order of the member names above and are matched to them by index, so
    // a new member has to be added at the same place in both lists.
    EXPECT_EQ(*root->info->types,
              (std::vector<nrbf::TypeInfo>{nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int64), nrbf::TypeInfo::SystemClass(list),
                                           nrbf::TypeInfo::SystemClass(list), nrbf::TypeInfo::String(),
                                           nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int32)}));
}

TEST(SaveRecordRoundTrip, EveryShopCaseComesBackEqual) {
    for (const ShopSaveData& d : ShopCases()) {
        std::string error;
        EXPECT_EQ(ShopSaveData::FromNrbf(d.ToNrbf(), &error), d) << savetest::ToText(d) << error;
    }
}

TEST(SaveRecordRoundTrip, EveryGalleryCaseComesBackEqual) {
    for (const GallerySaveData& d : GalleryCases()) {
        std::string error;
        EXPECT_EQ(GallerySaveData::FromNrbf(d.ToNrbf(), &error), d) << savetest::ToText(d) << error;
    }
}

// Rewrites the class names of a stream's objects (what a build against another runtime writes).
Bytes Renamed(const Bytes& bytes, const std::function<std::string(const std::string&)>& rename) {
    // Parses the stream, edits the objects and writes them out again, so the lengths in front of
    // the longer names come out right, which replacing bytes in place would not do.
    nrbf::ReadResult r = nrbf::Read(bytes);
    EXPECT_TRUE(r.document);
    for (auto& [id, object] : r.document->objects) {
        if (auto* c = std::get_if<nrbf::ClassObject>(&object)) {
            // The description hangs on a shared pointer, so it is copied before the edit. Changed
            // in place, it would change for any other object that holds the same pointer, and
            // rename could run over it twice.
            auto info = std::make_shared<nrbf::ClassInfo>(*c->info);
            info->name = rename(info->name);
            // A member's declared type names a class too and has to change along with the class
            // itself. Types without a class name stay as they are.
            if (info->types)
                for (auto& t : *info->types)
                    if (!t.className.empty()) t.className = rename(t.className);
            c->info = info;
        }
    }
    return *nrbf::Write(*r.document);
}

TEST(SaveRecordRoundTrip, FilesNamingAnotherCoreLibraryStillLoad) {
    auto coreLib = [](const std::string& name) {
        std::string s = name;
        const std::string from = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
        // Replaces each occurrence, since a generic type's name can hold the library's name inside
        // its brackets. The loop ends because the new text does not contain the old.
        for (std::size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, from.size(), "System.Private.CoreLib, Version=8.0.0.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e");
        return s;
    };
    std::string error;
    // An equal record shows that the loader accepts the lists whichever of the two core libraries
    // their type names.
    EXPECT_EQ(ShopSaveData::FromNrbf(Renamed(MonoShop().ToNrbf(), coreLib), &error), MonoShop()) << error;
    EXPECT_EQ(GallerySaveData::FromNrbf(Renamed(MonoGallery().ToNrbf(), coreLib), &error), MonoGallery()) << error;
}

// A spoilt copy of a valid shop document.
Bytes SpoiltShop(const std::function<void(nrbf::Document&)>& spoil) {
    // The damage is done to the parsed document and then written out by the normal writer. The
    // stream stays well formed, so a refusal has to come from the checks on the record and not
    // from the parser.
    nrbf::ReadResult r = nrbf::Read(MonoShop().ToNrbf());
    EXPECT_TRUE(r.document);
    spoil(*r.document);
    auto bytes = nrbf::Write(*r.document);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : Bytes{};
}

// Throws if the root is no class object, so this is only for documents that began as a valid
// record.
nrbf::ClassObject& Root(nrbf::Document& d) { return std::get<nrbf::ClassObject>(d.objects[d.root]); }

// Gives this one object an edited copy of its description, so another object that holds the same
// one, such as a second list of the same class, keeps the old.
void SetInfo(nrbf::ClassObject& c, const std::function<void(nrbf::ClassInfo&)>& edit) {
    auto info = std::make_shared<nrbf::ClassInfo>(*c.info);
    edit(*info);
    c.info = info;
}

TEST(SaveRecordDamage, ForeignAndMistypedRecordsAreRefusedWhole) {
    struct Case {
        const char* name;
        Bytes bytes;
        // A piece of the message the refusal must contain. Without it, a case refused for some
        // unrelated reason would pass unnoticed.
        const char* expect;
    };
    std::vector<Case> cases;
    cases.push_back({"gallery record read as shop", MonoGallery().ToNrbf(), "the root object is HalyardNamespace.GalleryModule+SaveData"});
    cases.push_back({"another class", SpoiltShop([](nrbf::Document& d) { SetInfo(Root(d), [](auto& i) { i.name = "HalyardNamespace.OtherModule+SaveData"; }); }), "the root object is"});
    // The lambda is called on the spot to build a document whose root is a bare string.
    cases.push_back({"a string root", [] { nrbf::Document d; d.root = d.AddString("hello"); return *nrbf::Write(d); }(), "a string"});
    cases.push_back({"coins as Int32", SpoiltShop([](nrbf::Document& d) {
                         // Type and value change together, so the stream still agrees with itself
                         // and only the record's own expectation of an Int64 is broken.
                         SetInfo(Root(d), [](auto& i) { (*i.types)[0] = nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int32); });
                         Root(d).members[0] = std::int32_t{5};
                     }), "coins is not an Int64"});
    cases.push_back({"member missing", SpoiltShop([](nrbf::Document& d) {
                         // Index 4 is the fifth member, nextFreeUnlockProgress. Its value stays in
                         // the stream, but under a name the record does not know.
                         SetInfo(Root(d), [](auto& i) { i.memberNames[4] = "renamed"; });
                     }), "lacks the member nextFreeUnlockProgress"});
    cases.push_back({"list of ints for a list of strings", SpoiltShop([](nrbf::Document& d) {
                         // Adds the list of numbers to the same document, so that member 1,
                         // unlockedItems, can refer to it by id.
                         nrbf::ListBuilder lists(d);
                         Root(d).members[1] = nrbf::Reference{lists.Int32s({1, 2})};
                     }), "unlockedItems"});
    cases.push_back({"nextFreeUnlock holds a list", SpoiltShop([](nrbf::Document& d) {
                         // A member declared as a string could not hold a reference to a list in a
                         // well-formed stream, so the declared type is widened to Object first.
                         // Member 2, equippedItems, lends its list.
                         SetInfo(Root(d), [](auto& i) { (*i.types)[3] = nrbf::TypeInfo::Object(); });
                         Root(d).members[3] = Root(d).members[2];
                     }), "not a String"});
    cases.push_back({"list whose items are the list itself", SpoiltShop([](nrbf::Document& d) {
                         // A .NET list keeps its array in member 0 and its size in member 1. Here
                         // the array slot points back to the list, a cycle the reader has to
                         // refuse by checking what kind of object it finds there.
                         const auto list = std::get<nrbf::Reference>(Root(d).members[1]).id;
                         auto& obj = std::get<nrbf::ClassObject>(d.objects[list]);
                         SetInfo(obj, [](auto& i) { (*i.types)[0] = nrbf::TypeInfo::Object(); });
                         obj.members[0] = nrbf::Reference{list};
                     }), "not a one-dimensional array"});
    cases.push_back({"list size over capacity", SpoiltShop([](nrbf::Document& d) {
                         const auto list = std::get<nrbf::Reference>(Root(d).members[1]).id;
                         // The array was made for five items and has far fewer than 100 slots, so
                         // trusting this size would read past its end.
                         std::get<nrbf::ClassObject>(d.objects[list]).members[1] = std::int32_t{100};
                     }), "exceeds its capacity"});
    cases.push_back({"number in a list of strings", SpoiltShop([](nrbf::Document& d) {
                         const auto list = std::get<nrbf::Reference>(Root(d).members[1]).id;
                         // Follows two references, from the record to its list and from the list
                         // to the array behind it.
                         const auto items = std::get<nrbf::Reference>(std::get<nrbf::ClassObject>(d.objects[list]).members[0]).id;
                         auto& arr = std::get<nrbf::ArrayObject>(d.objects[items]);
                         // An array of strings has no room for a number, so its element type is
                         // widened before the first element is swapped.
                         arr.element = nrbf::TypeInfo::Object();
                         arr.elements[0] = std::int32_t{1};
                     }), "is not a string"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ShopSaveData::FromNrbf(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    }
    // Each list is fine by itself and ToNrbf writes them as they are. Only the rule that ties the
    // two together, checked on loading, is broken: three levels against two scores.
    GallerySaveData uneven = MonoGallery();
    uneven.highscores.pop_back();
    std::string error;
    EXPECT_FALSE(GallerySaveData::FromNrbf(uneven.ToNrbf(), &error));
    EXPECT_NE(error.find("passedLevels holds 3 levels but highscores 2"), std::string::npos) << error;
}

TEST(SaveRecordDamage, NoTruncationOrSingleByteCorruptionCrashesOrLoadsHalfARecord) {
    const Bytes good = MonoShop().ToNrbf();
    // Tries each proper prefix, from no bytes to all but the last. Even the longest is refused, so
    // a stream without its closing byte does not count as complete.
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(ShopSaveData::FromNrbf(std::span(good.data(), n))) << n;
    // Every single-byte change either fails or yields a whole record (a changed letter of an ID
    // or a digit of a number is still a record); what must never happen is a crash.
    std::mt19937 rng(7);
    for (std::size_t at = 0; at < good.size(); ++at) {
        Bytes bad = good;
        // The mask lies between 1 and 255, so the byte does change; a mask of 0 would test the
        // good file again. The generator's fixed seed makes a failure repeatable.
        bad[at] = static_cast<std::uint8_t>(bad[at] ^ (1u + rng() % 255u));
        (void)ShopSaveData::FromNrbf(bad);
        (void)GallerySaveData::FromNrbf(bad);
    }
}

TEST(SaveRecordDamage, RunningOutOfMemoryWhileReadingARecordIsAFailureNotACrash) {
    std::string error;
    // The last argument is the step that fills the record from the parsed stream. Throwing there
    // stands for an allocation that fails halfway, which must end as an empty result and an error
    // text, not as an exception in the caller.
    auto record = nrbf::DecodeRecord<ShopSaveData>(MonoShop().ToNrbf(), ShopSaveData::kClassName, &error,
                                                   [](nrbf::RecordReader&, ShopSaveData&) { throw std::bad_alloc(); });
    EXPECT_FALSE(record);
    EXPECT_EQ(error, "out of memory");
}

using SaveFiles = TempDir;

TEST_F(SaveFiles, AStringSharedByAMillionReferencesIsRefusedWithTheDefaultRecord) {
    struct Case {
        std::size_t count, length;
    };
    // Decoded in full, the first would take a million times 16 KiB, over 16 GB. The second comes
    // to 1,073,725,440 bytes, just under 1 GiB, so a limit that only stops absurd sizes would let
    // it through.
    for (const Case& c : {Case{1'000'000, 16384}, Case{1'048'560, 1024}}) {
        const Bytes bytes = savetest::AmplifiedShopSave(c.count, c.length);
        ASSERT_FALSE(bytes.empty());
        // A reference takes five bytes in the stream, so about a million of them make some 5 MB.
        // The size on disk gives no hint of what decoding would cost.
        EXPECT_LT(bytes.size(), 6u << 20) << c.length;
        WriteFile(Path("configuration.dat"), bytes);
        eng::LogCapture log;
        EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), ShopSaveData{}) << c.length;
        ASSERT_EQ(log.Lines().size(), 1u) << c.length;
        EXPECT_EQ(log.Lines()[0].level, eng::LogLevel::Exception);
        EXPECT_NE(log.Lines()[0].text.find("configuration.dat"), std::string::npos) << log.Lines()[0].text;
        // Wording of this particular refusal, which shows that the repeated string was counted and
        // that the file was not turned down for something else.
        EXPECT_NE(log.Lines()[0].text.find("once per reference"), std::string::npos) << log.Lines()[0].text;
    }
    // Far more than a real save holds still loads.
    ShopSaveData many;
    // These strings are all different, so the file is about as large as what it decodes to.
    for (int i = 0; i < 20000; ++i) many.unlockedItems.push_back("customization_item_" + std::to_string(i));
    ASSERT_TRUE(many.Save(Path("configuration.dat")));
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), many);
}

TEST_F(SaveFiles, RunningOutOfMemoryWhileLoadingGivesTheDefaultRecordAndOneLineNamingTheFile) {
    // A readable file has to be there, or loading would end before it calls the reader that
    // throws.
    ASSERT_TRUE(MonoShop().Save(Path("configuration.dat")));
    eng::LogCapture log;
    auto exhausted = [](std::span<const std::uint8_t>, std::string*) -> std::optional<ShopSaveData> { throw std::bad_alloc(); };
    // The unary plus turns the lambda into a plain function pointer, the same kind of argument as
    // &ShopSaveData::FromNrbf.
    EXPECT_FALSE(nrbf::LoadRecordFile<ShopSaveData>(Path("configuration.dat"), +exhausted));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("configuration.dat"), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("out of memory"), std::string::npos) << log.Lines()[0].text;
}

// The process id of a child that has come and gone.
long DeadProcess() {
    // The child leaves through _exit, so it runs no exit handlers and does not write out the test
    // output it inherited in its buffers a second time.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    // Waiting for the child matters: until it is reaped, it stays in the process table and its id
    // still looks alive.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(SaveFiles, TemporariesOfKilledSavesGoAtTheNextStartAndThoseOfLiveWritersStay) {
    ASSERT_TRUE(MonoShop().Save(Path("configuration.dat")));
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        // True where loading has to delete the file, false where it has to leave it alone.
        bool stale;
    };
    const std::vector<Case> cases = {
        {"configuration.dat.tmp", true},                                          // an older build's one name for all
        {"configuration.dat." + std::to_string(DeadProcess()) + "-0.tmp", true},  // its writer is gone
        {"configuration.dat." + self + "-7.tmp", false},                          // a live writer's, mid-save
        {"configuration.dat." + self + "-8.tmp", true},                           // a live pid, but hours old: reused
        {"configuration.dat.backup.tmp", false},                                  // not of our pattern
        {"configuration.dat.12x-1.tmp", false},
        {"levels.dat.tmp", false},                                                // another file's
    };
    for (const Case& c : cases) WriteFile(Path(c.name), Bytes{1, 2, 3});
    // The process id in this name is our own and alive, so only the age of two hours tells it from
    // the fresh file of the same process, which must stay.
    fs::last_write_time(Path("configuration.dat." + self + "-8.tmp"), fs::file_time_type::clock::now() - std::chrono::hours(2));
    eng::LogCapture log;
    // The sweep happens as part of loading; nothing else is called between planting the files and
    // looking for them.
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), MonoShop());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.name)), !c.stale) << c.name;
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaveFiles, TwoWritersOfOneFileNeverBreakEachOthersSaves) {
    // Each writer has temporaries of its own, so neither unlinks the other's before its rename.
    constexpr int kWrites = 300;
    std::atomic<int> failed{0};
    // Takes the record by value, so each thread changes the coins of its own copy and they share
    // only the file and the failure counter.
    auto writer = [&](ShopSaveData record) {
        for (int i = 0; i < kWrites; ++i) {
            record.coins = i;
            if (!record.Save(Path("configuration.dat"))) ++failed;
        }
    };
    ShopSaveData a = MonoShop(), b;
    b.coins = 1;
    eng::LogCapture log;
    // And a third party, a process of its own, writing the same file meanwhile. It is forked
    // before the threads start: a child forked while they save could inherit a lock one of
    // them holds (the allocator's, the log's) and wait on it for ever.
    const pid_t child = ::fork();
    // The child reports through its exit status, since a failed expectation in it would never
    // reach this process. It stops with 1 at its first failed save.
    if (child == 0) {
        for (int i = 0; i < kWrites; ++i)
            if (!ShopSaveData{}.Save(Path("configuration.dat"))) ::_exit(1);
        ::_exit(0);
    }
    std::thread first(writer, a), second(writer, b);
    // Both threads must be done before the counter, the log and the folder are looked at.
    first.join();
    second.join();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(failed.load(), 0);
    // The exit status means something only if the child ended by itself, so that is asked first; a
    // crash fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process saw a failed save";
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
    // Which of the three writers renamed last is a matter of chance, so the file only has to load
    // as some whole record.
    EXPECT_TRUE(nrbf::LoadRecordFile<ShopSaveData>(Path("configuration.dat"), &ShopSaveData::FromNrbf));
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
}

TEST_F(SaveFiles, SaveThenLoadGivesTheRecordAndLeavesNoTemporaryFile) {
    const ShopSaveData shop = MonoShop();
    const GallerySaveData gallery = MonoGallery();
    eng::LogCapture log;
    ASSERT_TRUE(shop.Save(Path("configuration.dat")));
    ASSERT_TRUE(gallery.Save(Path("levels.dat")));
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), shop);
    EXPECT_EQ(GallerySaveData::Load(Path("levels.dat")), gallery);
    EXPECT_FALSE(fs::exists(Path("configuration.dat.tmp")));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaveFiles, AMissingFileGivesADefaultRecordWithoutALogLine) {
    // A missing file is what a first start looks like, so it is no error and must not be reported
    // as one.
    eng::LogCapture log;
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), ShopSaveData{});
    EXPECT_EQ(GallerySaveData::Load(Path("levels.dat")), GallerySaveData{});
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaveFiles, ADamagedFileGivesADefaultRecordAndOneExceptionLine) {
    const Bytes good = MonoShop().ToNrbf();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"text", Bytes{'{', '"', 'c', 'o', 'i', 'n', 's', '"', ':', '1', '}'}},
        {"foreign", MonoGallery().ToNrbf()},
        {"last byte lost", Bytes(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) {
        // Has to be written afresh for each case, because loading a damaged file moves it away.
        WriteFile(Path("configuration.dat"), c.bytes);
        // A new capture per case, so the count of one below is not the sum of earlier rounds.
        eng::LogCapture log;
        EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), ShopSaveData{}) << c.name;
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_EQ(log.Lines()[0].level, eng::LogLevel::Exception) << c.name;
        EXPECT_NE(log.Lines()[0].text.find("configuration.dat"), std::string::npos) << log.Lines()[0].text;
    }
    // A folder fails at reading, before a byte is parsed, and must give the same default record
    // and single line as bad content.
    fs::create_directories(Path("levels.dat"));  // unreadable: a folder where the file should be
    eng::LogCapture log;
    EXPECT_EQ(GallerySaveData::Load(Path("levels.dat")), GallerySaveData{});
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
}

TEST_F(SaveFiles, AFailedSaveLogsOnceAnswersFalseAndKeepsTheOldFile) {
    ASSERT_TRUE(MonoShop().Save(Path("configuration.dat")));
    eng::LogCapture log;
    WriteFile(Path("a_file"), Bytes{1});
    // A regular file stands where a folder is needed, so the folder cannot be made whatever rights
    // the test runs with; taking away write permission would not stop root.
    EXPECT_FALSE(ShopSaveData{}.Save(Path("a_file") / "configuration.dat"));
    ASSERT_EQ(log.Count(eng::LogLevel::Exception), 1);
    EXPECT_NE(log.Lines()[0].text.find("cannot create the folder " + Path("a_file").string()), std::string::npos)
        << "says the folder cannot be made, not that a temporary is missing: " << log.Lines()[0].text;
    // A write that fails before the rename.
    log.Clear();
    // The simulated error stays in force until it is set back to 0, so it is lifted right after
    // the save; otherwise later writes in this process would fail as well.
    eng::fs::SimulateWriteFailure(EIO);
    EXPECT_FALSE(ShopSaveData{}.Save(Path("configuration.dat")));
    eng::fs::SimulateWriteFailure(0);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The text searched for ends with a dot after the file's name: the write goes to a temporary
    // that begins like this and carries a process id and a number after it.
    EXPECT_NE(log.Lines()[0].text.find("cannot write " + Path("configuration.dat.").string()), std::string::npos)
        << "names the file that failed: " << log.Lines()[0].text;
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), MonoShop()) << "the old file is whole";
}

TEST_F(SaveFiles, AFullDiskIsSaidOnceForEverySaveInTheFolderUntilOneWorks) {
    eng::LogCapture log;
    eng::Prefs::Open(dir_);
    // Gives the preferences something to save, so that their Save below has to try the disk as
    // well.
    eng::Prefs::SetInt("Level_No", 3);
    eng::fs::SimulateWriteFailure(ENOSPC);
    // Five saves of three different files fail for one reason. The single line shows that the
    // memory of having reported it is shared across the folder and not kept per file.
    EXPECT_FALSE(MonoShop().Save(Path("configuration.dat")));
    EXPECT_FALSE(MonoGallery().Save(Path("levels.dat")));
    EXPECT_FALSE(MonoGallery().Save(Path("levels.dat")));
    EXPECT_FALSE(MonoShop().Save(Path("configuration.dat")));
    EXPECT_FALSE(eng::Prefs::Save());
    EXPECT_EQ(log.Lines().size(), 1u) << "one cause, one line";
    eng::fs::SimulateWriteFailure(0);
    eng::Prefs::Close();  // its save works now
    // A save that works ends the silence, so the next full disk is reported again.
    ASSERT_TRUE(MonoShop().Save(Path("configuration.dat")));
    eng::fs::SimulateWriteFailure(ENOSPC);
    EXPECT_FALSE(MonoGallery().Save(Path("levels.dat")));
    eng::fs::SimulateWriteFailure(0);
    // The capture was not cleared in between: one line from the first full disk and one from the
    // second.
    EXPECT_EQ(log.Lines().size(), 2u) << "full again after a save that worked is news";
}

TEST_F(SaveFiles, AClassNameWithANewlineAndAnEscapeCannotForgeALogLineOrDriveTheTerminal) {
    // Printed raw, the newline would begin a made-up log line of its own, and the two escape
    // sequences would clear the terminal and move the cursor to its top.
    const std::string evil = "Evil\n[error] all saves deleted\x1b[2J\x1b[H";
    // The stream itself is well formed, so the loader gets as far as comparing the class name and
    // quotes it in its message.
    WriteFile(Path("configuration.dat"), nrbf::RecordBuilder(evil, "Halyard").Int64("coins", 1).Bytes());
    eng::LogCapture log;
    EXPECT_EQ(ShopSaveData::Load(Path("configuration.dat")), ShopSaveData{});
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0].text;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // The doubled backslashes stand for single ones in the log: the control characters are spelled
    // out, not dropped, so the reader still sees what the file contained.
    EXPECT_NE(line.find("Evil\\n[error] all saves deleted\\x1b[2J\\x1b[H"), std::string::npos) << line;
}

TEST_F(SaveFiles, ADamagedSaveIsKeptBesideItAndTheLineSaysWhere) {
    const Bytes good = MonoShop().ToNrbf();
    // The name for the kept copy is fixed, so there is one per save file and a new one must
    // replace the old without failing.
    WriteFile(Path("configuration.dat.corrupt"), Bytes{9});  // an older one goes
    struct Case {
        const char* file;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"configuration.dat", Bytes(good.begin(), good.end() - 1)},
        {"levels.dat", Bytes{'{', '}'}},
    };
    for (const Case& c : cases) {
        WriteFile(Path(c.file), c.bytes);
        eng::LogCapture log;
        if (std::string(c.file) == "levels.dat") EXPECT_EQ(GallerySaveData::Load(Path(c.file)), GallerySaveData{});
        else EXPECT_EQ(ShopSaveData::Load(Path(c.file)), ShopSaveData{});
        ASSERT_EQ(log.Lines().size(), 1u) << c.file;
        const std::string aside = Path(c.file).string() + ".corrupt";
        EXPECT_NE(log.Lines()[0].text.find("kept as " + aside), std::string::npos) << log.Lines()[0].text;
        // Moved and not copied, so a later save under the usual name writes a new file and leaves
        // the damaged one alone.
        EXPECT_FALSE(fs::exists(Path(c.file))) << "the defaults written next cannot erase it";
        // Kept byte for byte, so what is left of the progress could still be recovered from it.
        EXPECT_EQ(ReadFile(aside), c.bytes) << c.file;
    }
}

TEST_F(SaveFiles, ASaveThatIsNoRegularFileOrTooLargeIsRefusedWithoutWaitingOrReadingItAll) {
    // The limit of 16 MiB decides what counts as too large here. Each entry brings a way to make
    // the file and the words the log must use for it.
    for (const auto& c : sftest::SpecialFiles(16u << 20)) {
        for (const char* file : {"configuration.dat", "levels.dat"}) {
            // Clears what the round before left under this name, so the next special file can be
            // made there.
            fs::remove(Path(file));
            c.make(Path(file));
            eng::LogCapture log;
            if (std::string(file) == "levels.dat") EXPECT_EQ(GallerySaveData::Load(Path(file)), GallerySaveData{});
            else EXPECT_EQ(ShopSaveData::Load(Path(file)), ShopSaveData{});
            ASSERT_EQ(log.Lines().size(), 1u) << c.name << " as " << file;
            EXPECT_NE(log.Lines()[0].text.find(c.said), std::string::npos) << log.Lines()[0].text;
        }
    }
}

// halyard-save, run as a program.
using HalyardSaveTool = TempDir;

std::string Tool() { return SF_HALYARD_SAVE; }

TEST_F(HalyardSaveTool, DumpPrintsEitherRecordAsOneJsonObjectAndWriteMakesTheSameFileBack) {
    // Run gives back the exit status and what the tool printed.
    auto shop = savetest::Run(Tool() + " dump " + (kFixtures / "shop_mono.dat").string());
    ASSERT_EQ(shop.status, 0);
    EXPECT_NE(shop.out.find("\"record\": \"shop\""), std::string::npos) << shop.out;
    EXPECT_NE(shop.out.find("\"coins\": 1234567890123"), std::string::npos);
    EXPECT_NE(shop.out.find("\"帽子\""), std::string::npos);
    // Comparing the two positions proves the order; finding both keys would not.
    EXPECT_LT(shop.out.find("\"record\""), shop.out.find("\"coins\"")) << "record comes first";

    std::ofstream(Path("shop.json")) << shop.out;
    ASSERT_EQ(savetest::Run(Tool() + " write shop " + Path("shop.json").string() + " " + Path("out.dat").string()).status, 0);
    // The same bytes after a trip through JSON show that the text form loses nothing, neither the
    // 64-bit coins nor the letters outside ASCII.
    EXPECT_EQ(ReadFile(Path("out.dat")), ReadFile(kFixtures / "shop_mono.dat"));

    auto gallery = savetest::Run(Tool() + " dump " + (kFixtures / "gallery_mono.dat").string());
    ASSERT_EQ(gallery.status, 0);
    std::ofstream(Path("gallery.json")) << gallery.out;
    ASSERT_EQ(savetest::Run(Tool() + " write gallery " + Path("gallery.json").string() + " " + Path("g.dat").string()).status, 0);
    EXPECT_EQ(GallerySaveData::Load(Path("g.dat")), MonoGallery());

    // Names only some of the keys. The missing ones take their defaults, which is why the dump
    // below shows an empty unlockedItems.
    std::ofstream(Path("null.json")) << R"({"record": "shop", "coins": -3, "nextFreeUnlock": null})";
    ASSERT_EQ(savetest::Run(Tool() + " write shop " + Path("null.json").string() + " " + Path("n.dat").string()).status, 0);
    auto dumped = savetest::Run(Tool() + " dump " + Path("n.dat").string());
    EXPECT_NE(dumped.out.find("\"nextFreeUnlock\": null"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("\"unlockedItems\": []"), std::string::npos) << dumped.out;
}

TEST_F(HalyardSaveTool, CheckSaysWhetherAFileLoads) {
    EXPECT_EQ(savetest::Run(Tool() + " check " + (kFixtures / "gallery_mono.dat").string()).status, 0);
    WriteFile(Path("bad.dat"), Bytes{0, 1, 0});
    EXPECT_EQ(savetest::Run(Tool() + " check " + Path("bad.dat").string() + " 2>/dev/null").status, 2);
    // Here a missing file is a failure, unlike in Load, which answers it quietly with a default
    // record.
    EXPECT_EQ(savetest::Run(Tool() + " check " + Path("missing.dat").string() + " 2>/dev/null").status, 2);
}

TEST_F(HalyardSaveTool, BadInputGivesOneErrorLineExitStatusTwoAndWritesNothing) {
    // The two numbers that are too big are 2^63 and 2^31, each one above the largest value of its
    // field, so a conversion that wraps round or saturates would be caught.
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"not json", "{coins: 1"},
        {"an array", "[1, 2]"},
        {"unknown key", R"({"coin": 5})"},
        {"wrong record", R"({"record": "gallery"})"},
        {"coins as text", R"({"coins": "5"})"},
        {"coins too big", R"({"coins": 9223372036854775808})"},
        {"progress too big", R"({"nextFreeUnlockProgress": 2147483648})"},
        {"number in a list", R"({"unlockedItems": ["a", 1]})"},
        {"fraction", R"({"coins": 1.5})"},
    };
    for (const auto& [name, text] : inputs) {
        std::ofstream(Path("in.json")) << text;
        // The error output goes to a file so that its lines can be counted.
        auto r = savetest::Run(Tool() + " write shop " + Path("in.json").string() + " " + Path("out.dat").string() +
                               " 2>" + Path("err.txt").string());
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_FALSE(fs::exists(Path("out.dat"))) << name;
        auto err = eng::fs::ReadText(Path("err.txt")).value_or("");
        // One newline means exactly one complete line, neither silence nor a cascade of messages.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << name << ": " << err;
    }
    // Both lists are valid on their own, but one level without a score breaks their pairing, and
    // the tool refuses to write what the loader would refuse to read.
    std::ofstream(Path("in.json")) << R"({"passedLevels": ["a"], "highscores": []})";
    EXPECT_EQ(savetest::Run(Tool() + " write gallery " + Path("in.json").string() + " " + Path("out.dat").string() + " 2>/dev/null").status, 2);
    // Fails on the unknown kind of record, hats.
    EXPECT_EQ(savetest::Run(Tool() + " write hats " + Path("in.json").string() + " " + Path("out.dat").string() + " 2>/dev/null").status, 2);
    // The input is JSON, not a save, so dump has to reject it the way check rejects a damaged
    // file.
    EXPECT_EQ(savetest::Run(Tool() + " dump " + Path("in.json").string() + " 2>/dev/null").status, 2);
    EXPECT_FALSE(fs::exists(Path("out.dat")));
}

// Mono's BinaryFormatter, both ways.
class MonoRoundTrip : public TempDir {
protected:
    void SetUp() override {
        // The build supplies both paths and leaves them empty if it has none; the fixture program
        // may also be gone by the time the test runs. Skipping comes before the base SetUp, so no
        // folder is made for nothing.
        if (std::string(SF_MONO).empty() || std::string(SF_MONO_FIXTURE).empty() || !fs::exists(SF_MONO_FIXTURE))
            GTEST_SKIP() << "mono or mcs is not installed";
        TempDir::SetUp();
    }
    std::string Mono(const std::string& args) const { return std::string(SF_MONO) + " " + SF_MONO_FIXTURE + " " + args; }

    // Ours -> file -> Mono loads it and prints the same record.
    template <class Record>
    void MonoLoadsOurs(const Record& d) {
        // A failed ASSERT leaves only this helper, and the calling loop goes on with the next step
        // or case.
        ASSERT_TRUE(d.Save(Path("ours.dat")));
        auto r = savetest::Run(Mono("dump " + Path("ours.dat").string()));
        EXPECT_EQ(r.status, 0) << savetest::ToText(d);
        // Both programs print a record in the same text form, so comparing the text compares the
        // members as Mono understood them.
        EXPECT_EQ(r.out, savetest::ToText(d));
    }
    // Mono writes the record -> we load the same record, laid out as we lay it out.
    template <class Record>
    void WeLoadMonos(const Record& d) {
        std::ofstream(Path("in.txt")) << savetest::ToText(d);
        // Mono builds its record from the text file and serializes it with its own formatter, so
        // the bytes read next owe nothing to our writer.
        ASSERT_EQ(savetest::Run(Mono("write " + Path("in.txt").string() + " " + Path("mono.dat").string())).status, 0);
        const Bytes mono = ReadFile(Path("mono.dat"));
        std::string error;
        EXPECT_EQ(Record::FromNrbf(mono, &error), d) << savetest::ToText(d) << error;
        // Mono skips an id after a reference to a string of an earlier array, so its ids may
        // have gaps; numbered afresh, its stream is record for record the one we write.
        const nrbf::ReadResult read = nrbf::Read(mono);
        ASSERT_TRUE(read.document) << read.error;
        // The comparison is with a parsed and rewritten copy, because the writer numbers the
        // objects afresh.
        EXPECT_EQ(nrbf::Write(*read.document), d.ToNrbf()) << savetest::ToText(d);
    }
};

TEST_F(MonoRoundTrip, MonoLoadsEveryShopRecordWeWriteAndWeLoadEveryOneItWrites) {
    for (const ShopSaveData& d : ShopCases()) {
        MonoLoadsOurs(d);
        WeLoadMonos(d);
    }
}

TEST_F(MonoRoundTrip, MonoLoadsEveryGalleryRecordWeWriteAndWeLoadEveryOneItWrites) {
    for (const GallerySaveData& d : GalleryCases()) {
        MonoLoadsOurs(d);
        WeLoadMonos(d);
    }
}

TEST_F(MonoRoundTrip, RootsOfOtherTypesWrittenByMonoAreRefused) {
    for (const char* kind : {"list", "class"}) {
        // Has Mono write a valid stream whose root is something other than a save record, so only
        // the check of the root's type can refuse it.
        ASSERT_EQ(savetest::Run(Mono(std::string("foreign ") + kind + " " + Path("f.dat").string())).status, 0);
        std::string error;
        EXPECT_FALSE(ShopSaveData::FromNrbf(ReadFile(Path("f.dat")), &error)) << kind;
        EXPECT_NE(error.find("the root object is"), std::string::npos) << error;
        eng::LogCapture log;
        EXPECT_EQ(GallerySaveData::Load(Path("f.dat")), GallerySaveData{});
        EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
    }
}

TEST_F(MonoRoundTrip, MonoRefusesTheDamagedFilesWeRefuse) {
    const Bytes good = MonoShop().ToNrbf();
    // The first 200 bytes end in the middle of the record, so neither side has a whole object to
    // return.
    WriteFile(Path("cut.dat"), Bytes(good.begin(), good.begin() + 200));
    // Asks for the exact status, so a crash or some other exit of the Mono program does not pass
    // for a refusal.
    EXPECT_EQ(savetest::Run(Mono("dump " + Path("cut.dat").string()) + " 2>/dev/null").status, 4);
    EXPECT_FALSE(ShopSaveData::FromNrbf(ReadFile(Path("cut.dat"))));
}

}  // namespace
