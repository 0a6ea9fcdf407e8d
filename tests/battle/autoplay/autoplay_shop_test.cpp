// The scripted player's visits to the shop between battles: through the main menu, by
// touches, an affordable item bought, counted in the report and kept in the save file.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "battle/runtime.h"
#include "battle/autoplay/autoplay.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/shop/shop_save_data.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "tests/support/test_engine.h"

namespace {

using HalyardNamespace::ShopSaveData;

TEST(AutoplayShop, BetweenBattlesThePlayerBuysWhatItCanAffordAndTheReportCountsIt) {
    const auto data = sftest::TempDir("autoplay-shop");
    // The save goes to disk before the engine is built on the same folder, so the run starts from
    // this balance.
    ShopSaveData saved;
    saved.coins = 5000;
    ASSERT_TRUE(saved.Save(data / "configuration.dat"));
    sftest::TestEngine e(7, data, sftest::SourceAssets());
    eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400});
    GameRuntime runtime;
    runtime.mode = RunMode::Test;
    InstallGame(*e, runtime);
    ASSERT_TRUE(e->Boot());

    AutoplayOptions o;
    o.battles = 3;
    o.seed = 2;  // its shopper visits before the third battle
    o.progress = false;
    o.reportFile = (data / "report.json").string();
    AutoplayReport report;
    ASSERT_EQ(RunAutoplay(*e, o, &report), 0);
    // The one purchase is read from the report struct, from the JSON total and from the JSON rows,
    // where index 2 is the third battle. The default of -1 makes a missing key fail, even where 0
    // is expected.
    EXPECT_EQ(report.itemsBought, 1);
    const nlohmann::json json = nlohmann::json::parse(std::ifstream(o.reportFile));
    EXPECT_EQ(json.value("items_bought", -1), 1);
    ASSERT_EQ(json["per_battle"].size(), 3u);
    EXPECT_EQ(json["per_battle"][2].value("items_bought", -1), 1) << "bought before the third battle";
    EXPECT_EQ(json["per_battle"][1].value("items_bought", -1), 0);

    const ShopSaveData after = ShopSaveData::Load(data / "configuration.dat");
    const HalyardNamespace::ShopModule* shop = Halyard::Shop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->PurchasedItemCount(), 1) << "bought through the menu, so the rank counted it";
    // A purchase lowers the balance and a win raises it, so no exact sum is asked for, only that
    // the file holds less than 6000.
    EXPECT_LT(after.coins, 5000 + 1000) << "paid for it (wins may have paid in too)";
    EXPECT_FALSE(Halyard::UI()->IsVisible(UIElementType::ShopMenu));
    EXPECT_FALSE(Halyard::UI()->IsVisible(UIElementType::MainMenu)) << "back in the battle";
    // The run was driven by touches, and input is reached through static calls, so it is cleared
    // before another test can meet it.
    eng::Input::Reset();
}

}  // namespace
