// The shop inside a booted framework host: configured by the host from the data asset
// "ShopConfiguration", and reporting a free unlock to analytics.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "platform/sdk/sdk.h"
#include "tests/framework/services/services_fixture.h"
#include "tests/support/test_engine.h"

namespace {

using HalyardNamespace::ShopModule;
using HalyardNamespace::ShopSaveData;

// The shop module is optional in a host and is wired through the "#shop" reference; only with it
// does Halyard::Shop() have something to return.
constexpr const char* kHostWithShop = R"({"name": "Halyard",
  "components": [{"type": "Halyard", "uiModule": "#ui", "shopModule": "#shop"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
               {"id": "shop", "name": "Shop", "components": [{"type": "ShopModule"}]}]})";

TEST(ShopInTheHost, TheHostConfiguresTheShopAndAFreeUnlockIsReportedToAnalytics) {
    const auto assets = svc::MakeAssets(kHostWithShop);
    // The asset names differ from the IDs (HatCrown and hat_crown) so that the checks below can
    // tell which of the two a value came from.
    std::ofstream(assets / "data" / "HatNone.json") << R"({"type": "CustomizationSceneObject", "fields": {"m_ID": "hat_none"}})";
    std::ofstream(assets / "data" / "HatCrown.json") << R"({"type": "CustomizationSceneObject", "fields": {"m_ID": "hat_crown", "m_Price": 900}})";
    std::ofstream(assets / "data" / "ShopConfiguration.json")
        << R"({"type": "ShopConfiguration", "fields": {"m_tabs": [{"Category": "Hats", "DefaultItem": "@HatNone", "Items": ["@HatCrown"]}]}})";
    const auto data = sftest::TempDir("shop-data");
    // A saved game with the crown as the next free unlock and progress already at 3, so that a
    // single call below is enough to win it.
    ShopSaveData saved;
    saved.coins = 42;
    saved.nextFreeUnlock = "hat_crown";
    saved.nextFreeUnlockProgress = 3;
    ASSERT_TRUE(saved.Save(data / "configuration.dat"));

    svc::StandIns sdk = svc::InstallStandIns(svc::ManualAds(), assets / "data" / "remote_config.json", 0);
    {
        // The inner scope destroys the host before the SDK is shut down.
        svc::Host host(assets, "", data);
        host.Frames(2);
        ShopModule* shop = Halyard::Shop();
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(shop->Configuration(), nullptr) << "the host handed over the configuration";
        EXPECT_EQ(shop->Coins(), 42);
        std::int32_t current = 0, total = 0;
        // Passing true makes the call advance the unlock; the item comes back only when the
        // progress is complete.
        auto* won = shop->GetNextFreeCustomizationItem(true, current, total);
        ASSERT_NE(won, nullptr);
        EXPECT_EQ(won->ID(), "hat_crown");
        const auto events = sdk.sink->Events();  // a copy: the sink may be written from its thread
        ASSERT_FALSE(events.empty());
        // The unlock was the latest thing to happen, so its event is the last in the sink.
        const auto& e = events.back();
        const auto* content = e.Find("content");
        ASSERT_NE(content, nullptr) << e.name;
        EXPECT_EQ(std::get<std::string>(*content), "Hats_HatCrown") << "category, '_', the item asset's name";
        // Reading the file back shows that the unlock was saved at once. The default item is
        // listed too, although the save written above named no unlocked items.
        EXPECT_EQ(ShopSaveData::Load(data / "configuration.dat").unlockedItems,
                  (std::vector<std::string>{"hat_none", "hat_crown"}));
    }
    sdk::Shutdown();
}

}  // namespace
