/*
 * Follows an analytics event from its values to the disk: a ParamDict gathers them in insertion
 * order, and JsonLinesSink appends the event to a file as one line of JSON. Callers clear and
 * reuse one dictionary between events, so the tests check that nothing is left over and that
 * refilling costs no allocation. The written lines are parsed again to see that types and order
 * survived.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/sdk/analytics_sink.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

using namespace sdk;

namespace {
// A file that can't be opened gives an empty list, and the newline at the end adds no entry, so
// the size is the number of events written.
std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}
}  // namespace

TEST(ParamDict, KeepsInsertionOrderAndReplacesARepeatedKeyInPlace) {
    ParamDict d(16);
    d.Set("level", 3);
    d.Set("source", "shop");
    // The repeated key keeps its place at index 0 but takes the type of the new value, 64-bit
    // here.
    d.Set("level", std::int64_t{9});
    ASSERT_EQ(d.Size(), 2u);
    EXPECT_EQ(d.At(0).first, "level");
    EXPECT_EQ(std::get<std::int64_t>(d.At(0).second), 9);
    EXPECT_EQ(std::get<std::string>(*d.Find("source")), "shop");
    d.Clear();
    EXPECT_TRUE(d.Empty());
    EXPECT_EQ(d.Find("level"), nullptr);
}

TEST(ParamDict, ReusedForTheSameEventStopsAllocating) {
    ParamDict d(16);
    auto fill = [&] {
        d.Clear();
        d.Set("source", "shop");
        d.Set("currency_type", "coin");
        d.Set("final_currency", std::int64_t{1} << 40);
        d.Set("type", "rewarded_ad_coins_for_a_long_name");
    };
    // This first fill pays for the storage. The ten inside the scope must reuse it, even for the
    // long text.
    fill();
    sftest::AllocationScope scope;
    for (int i = 0; i < 10; ++i) fill();
    EXPECT_EQ(scope.Count(), 0u);
}

TEST(JsonLinesSink, AppendsOneFlushedLinePerEventWithTypesKept) {
    auto dir = sftest::TempDir("sink") / "nested";  // the folder is made on first write
    auto file = dir / "analytics.jsonl";
    JsonLinesSink sink(file);
    ParamDict d;
    d.Set("level", 0);
    // Too large for 32 bits, so any narrowing on the way would show.
    d.Set("amount", std::int64_t{5000000000});
    d.Set("ratio", 0.5);
    d.Set("name", "Boss-2");
    sink.Write("currency_gain", d);
    // Readable before the sink closes: nothing waits in a buffer.
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 1u);
    // ordered_json keeps the keys as they stand in the file; the plain json type sorts them and
    // would hide a wrong order.
    auto j = nlohmann::ordered_json::parse(lines[0]);
    EXPECT_EQ(j["event"], "currency_gain");
    // "2026-01-31T12:34:56.789Z": each 'd' a digit, everything else as it stands.
    const std::string time = j["time"].get<std::string>(), shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    ASSERT_EQ(time.size(), shape.size()) << time;
    for (std::size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == shape[i]) << time;
    EXPECT_TRUE(j["params"]["level"].is_number_integer());
    EXPECT_EQ(j["params"]["amount"].get<std::int64_t>(), 5000000000);
    EXPECT_TRUE(j["params"]["ratio"].is_number_float());
    EXPECT_EQ(j["params"]["name"], "Boss-2");
    std::vector<std::string> keys;
    for (auto& [k, v] : j["params"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"level", "amount", "ratio", "name"}));

    // An event without values must still carry an empty object, not null and not a missing key.
    d.Clear();
    sink.Write("open_menu", d);
    lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["params"], nlohmann::json::object());
}

// Each sink is closed before the next opens; the second must add to the file, not truncate it.
TEST(JsonLinesSink, AppendsToAnExistingFileAcrossRuns) {
    auto file = sftest::TempDir("sink") / "analytics.jsonl";
    ParamDict d;
    { JsonLinesSink a(file); a.Write("one", d); }
    { JsonLinesSink b(file); b.Write("two", d); }
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["event"], "two");
}

TEST(JsonLinesSink, AnUnwritableFileLogsOneErrorAndDropsEvents) {
    auto dir = sftest::TempDir("sink");
    auto file = dir / "analytics.jsonl";
    std::filesystem::create_directories(file);  // a folder where the file should be
    eng::LogCapture log;
    JsonLinesSink sink(file);
    ParamDict d;
    sink.Write("a", d);
    sink.Write("b", d);
    // Two failed writes but one error: a lasting failure doesn't flood the log with a line per
    // event.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}
