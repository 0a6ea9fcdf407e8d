// --campaign: one scripted player's career in one process, written into the data folder as
// a player's would be, and the same career again from the same seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/shop/shop_save_data.h"
#include "tests/app/cli_run.h"

namespace {

// The bytes are read unchanged, so equality of two results means equality of the files. A file
// that cannot be opened gives an empty string, which is why the test asserts that a file exists
// before comparing it.
std::string Text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Campaign, ThirtyBattlesFromAFreshFolderRiseThroughTheLevelsAndBuy) {
    const auto dir = sftest::TempDir("campaign");
    auto run = [&](const char* name) {
        // Each run gets a data folder and a report named after it: "a" plays in a/ and reports to
        // a.json beside it. The second career therefore finds none of the first one's progress.
        const std::string cmd = std::string(SF_SHIELDFALL) + " --headless --autoplay --campaign --battles 30 --seed 1 --data-dir " +
                                (dir / name).string() + " --report " + (dir / name).string() + ".json 2>&1";
        return sftest::RunCommand(cmd);
    };
    const sftest::Outcome first = run("a");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const sftest::Outcome second = run("b");
    ASSERT_EQ(second.exitCode, 0) << second.output;

    const nlohmann::json report = sftest::Figures(dir / "a.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(sftest::Figures(dir / "b.json"), report) << "same seed, same career";
    for (const char* file : {"configuration.dat", "levels.dat", "prefs.json"}) {
        ASSERT_TRUE(std::filesystem::exists(dir / "a" / file)) << file;
        EXPECT_EQ(Text(dir / "a" / file), Text(dir / "b" / file)) << file << " byte for byte";
    }
    EXPECT_GE(report["levels_reached"].get<int>(), 5);
    EXPECT_GE(report["items_bought"].get<int>(), 1);
    // The balance is read back from the save file, so the report is checked against what was
    // stored and not only against itself.
    const HalyardNamespace::ShopSaveData saved = HalyardNamespace::ShopSaveData::Load(dir / "a" / "configuration.dat");
    EXPECT_EQ(report["coins_balance"].get<std::int64_t>(), saved.coins) << "the balance the player's save holds";
    ASSERT_EQ(report["per_battle"].size(), 30u);
    // Starting from 0 lets the first battle report level 0 or 1. After that 1, 1, 2 passes, while
    // 1, 3 and 2, 1 fail. Taking over the level even after a mismatch makes one jump fail once,
    // not on each later row.
    int previous = 0;
    for (const nlohmann::json& b : report["per_battle"]) {
        const int level = b["level"].get<int>();
        EXPECT_TRUE(level == previous || level == previous + 1) << "a win moves one level on, a loss plays it again: " << b.dump();
        previous = level;
    }
    EXPECT_GT(Text(dir / "a" / "analytics.jsonl").size(), 0u) << "the career's analytics, as a window's game writes them";
    EXPECT_NE(Text(dir / "a" / "levels.dat"), "") << "the gallery's scores";
}

}  // namespace
