// The shop's state: configuration arithmetic, coins, ownership, equipping, ranks, free
// unlocks and the save file, on configurations loaded from data files the way the game
// loads "ShopConfiguration".
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_kit.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/ui/sprite.h"
#include "tests/support/test_engine.h"

namespace HalyardNamespace {
// Called by the fixture's Build and by the shipped-data test before either of them loads a
// configuration.
void RegisterShopTypes();
}

namespace {

using namespace HalyardNamespace;
namespace fs = std::filesystem;

// One row of test input. WriteItem turns {"HatCap", 100} into data/HatCap.json with the ID
// "hatcap" and the price 100, so the spelling of the name matters twice: as given for loading, in
// lower case for save files.
struct ItemData {
    std::string name;  // asset name; the ID is the name in lower case
    std::int64_t price;
};
// One tab of the generated configuration. The default item gets an asset file like the others but
// is referenced apart from the list, which is why the tests count it separately from the
// purchasable items.
struct TabData {
    std::string category;
    ItemData defaultItem;
    std::vector<ItemData> items;
};

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a signed char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A temporary assets folder holding a "ShopConfiguration" and its items, and an engine on it.
class Shop : public ::testing::Test {
protected:
    // Writes the item files and the configuration that refers to them, then starts the engine on
    // the finished folder. The extra text is pasted in right after the m_tabs array, so it must
    // begin with a comma to keep the JSON valid. A test passes dataDir to keep the save file of an
    // earlier engine.
    void Build(const std::vector<TabData>& tabs, const std::string& extra = "", const fs::path& dataDir = {}) {
        RegisterShopTypes();
        assets_ = sftest::TempDir("shop-assets");
        fs::create_directories(assets_ / "data");
        std::string tabsJson;
        for (const TabData& t : tabs) {
            WriteItem(t.defaultItem);
            std::string items;
            for (const ItemData& i : t.items) {
                WriteItem(i);
                // Builds a list of references such as "@HatCap", "@HatCrown", with a separator
                // before each entry except the first. Names go in unescaped, so they must not
                // contain quotes or backslashes.
                items += (items.empty() ? "" : ", ") + std::string("\"@") + i.name + "\"";
            }
            tabsJson += (tabsJson.empty() ? "" : ", ") + std::string("{\"Category\": \"") + t.category +
                        "\", \"DefaultItem\": \"@" + t.defaultItem.name + "\", \"Items\": [" + items + "]}";
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine starts.
        std::ofstream(assets_ / "data" / "ShopConfiguration.json")
            << "{\"type\": \"ShopConfiguration\", \"fields\": {\"m_tabs\": [" << tabsJson << "]" << extra << "}}";
        // The new engine is constructed before the assignment destroys the previous one, so
        // dataDir may refer to the old engine's own path.
        engine_ = std::make_unique<sftest::TestEngine>(7, dataDir, assets_);
    }
    // Writes just the ID and the price. The category is left out on purpose of the format here:
    // the module stamps it on the item when it receives the configuration.
    void WriteItem(const ItemData& i) {
        std::ofstream(assets_ / "data" / (i.name + ".json"))
            << "{\"type\": \"CustomizationMaterial\", \"fields\": {\"m_ID\": \"" << Lower(i.name) << "\", \"m_Price\": " << i.price << "}}";
    }
    // The tests change the configuration through this pointer and compare items by address, so
    // they rely on repeated loads of one name giving the same object.
    ShopConfiguration* Config() { return eng::Resources::Load<ShopConfiguration>("ShopConfiguration").Get(); }
    CustomizationItem* Item(const std::string& name) { return eng::Resources::Load<CustomizationItem>(name).Get(); }
    // A module on a fresh object: it reads the save file as it is created.
    ShopModule* NewModule(bool configure = true) {
        // A save file meant for this module must be on disk before this call; one written later is
        // not picked up by the module's start-up read.
        ShopModule* m = (*engine_)->CreateObject("Shop")->AddComponent<ShopModule>();
        if (configure) m->SetConfiguration(Config());
        return m;
    }
    // Needs a built engine, since the path lies in that engine's data folder.
    fs::path SaveFile() const { return engine_->dataDir / "configuration.dat"; }
    // A failed ASSERT inside a helper leaves just the helper; the calling test is marked as failed
    // but carries on.
    void WriteSave(const ShopSaveData& d) { ASSERT_TRUE(d.Save(SaveFile())); }
    // Reads from disk and not from the module, which lets a test tell what was written from what
    // the module merely holds in memory.
    ShopSaveData ReadSave() const { return ShopSaveData::Load(SaveFile()); }

    // Five priced items and two free defaults. HatCap and HatViking share the price 100, so a
    // search for the cheapest hat has a tie once both are unowned.
    static std::vector<TabData> TwoTabs() {
        return {{"Hats", {"HatNone", 0}, {{"HatCap", 100}, {"HatCrown", 300}, {"HatViking", 100}}},
                {"Skins", {"SkinClassic", 0}, {{"SkinDesert", 50}, {"SkinNight", 500}}}};
    }

    fs::path assets_;
    // Declared after the folder path, so it is destroyed first.
    std::unique_ptr<sftest::TestEngine> engine_;
};

TEST_F(Shop, FreeUnlockProgressSplitsIntoTheCurrentIntervalWithTheLastOneRepeating) {
    Build(TwoTabs());
    ShopConfiguration* c = Config();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->freeUnlockIntervals, (std::vector<std::int32_t>{4, 8, 12})) << "the default intervals";
    // Each row is total, progress in the interval, interval length. The intervals end at 4, 12 and
    // 24, then 12 repeats: 30 - 4 - 8 - 12 leaves 6 of 12, and 1000000 - 12 = 999988 leaves a
    // remainder of 4 when divided by 12.
    const std::vector<std::array<std::int32_t, 3>> cases = {
        {0, 0, 4}, {3, 3, 4}, {4, 0, 8}, {11, 7, 8}, {12, 0, 12}, {30, 6, 12}, {36, 0, 12}, {1000000, 4, 12}};
    for (const auto& [total, current, needed] : cases) {
        // Starting from -1, a value no row expects, shows up an output that was never set.
        std::int32_t cur = -1, need = -1;
        c->GetFreeUnlockProgress(total, cur, need);
        EXPECT_EQ(cur, current) << total;
        EXPECT_EQ(need, needed) << total;
    }
    // Subtracting intervals of zero or less would never use up the total. The check asks for a
    // needed count of 1, so a caller dividing by it still has a positive number.
    c->freeUnlockIntervals = {0, -3};  // broken data must not hang the game
    std::int32_t cur = 0, need = 0;
    c->GetFreeUnlockProgress(5, cur, need);
    EXPECT_EQ(need, 1);
}

TEST_F(Shop, UpdatePricesSetsTheSamePositionInEveryTabAndLeavesTheRest) {
    std::vector<TabData> tabs;
    for (const char* cat : {"A", "B"}) {
        TabData t{cat, {std::string(cat) + "Default", 0}, {}};
        for (int i = 0; i < 5; ++i) t.items.push_back({std::string(cat) + "Item" + std::to_string(i), 1000});
        tabs.push_back(t);
    }
    Build(tabs);
    // Three prices for five items: positions 0 to 2 become 1, 2 and 3 in both tabs, while
    // positions 3 and 4 keep 1000. The default item has no position and stays free.
    Config()->UpdatePrices({1, 2, 3});
    for (const char* cat : {"A", "B"}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Item(std::string(cat) + "Item" + std::to_string(i))->Price(), i < 3 ? i + 1 : 1000) << cat << i;
        EXPECT_EQ(Item(std::string(cat) + "Default")->Price(), 0);
    }
}

TEST_F(Shop, AShopSceneMissingFromTheBuildListIsReportedOnceAndReadAsNone) {
    Build(TwoTabs(), ", \"m_shopScene\": \"ShopRoom\"");
    // Capturing starts after Build, so lines logged while the engine starts do not count towards
    // the totals below.
    eng::LogCapture log;
    EXPECT_EQ(Config()->ShopScene(), "");
    // The second read has to give the same empty answer without logging again.
    EXPECT_EQ(Config()->ShopScene(), "");
    EXPECT_EQ(log.Count("Halyard.UI has the following 'Shop Scene' but it is not added to the Build Settings: ShopRoom"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(Shop, AShopSceneInTheBuildListIsKept) {
    Build(TwoTabs(), ", \"m_shopScene\": \"ShopRoom\"");
    // The list holds paths with an extension while the configuration holds a bare name, so
    // "scenes/ShopRoom.json" has to match "ShopRoom".
    std::ofstream(assets_ / "build.json") << R"({"scenes": ["scenes/Battle.json", "scenes/ShopRoom.json"]})";
    // Build has already started an engine without this list, so a fresh one is started on the same
    // folder now that the file exists.
    engine_.reset();
    engine_ = std::make_unique<sftest::TestEngine>(7, fs::path{}, assets_);
    eng::LogCapture log;
    EXPECT_EQ(NewModule()->ShopScene(), "ShopRoom");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Shop, CoinsNeverGoBelowZeroAndZeroChangesNothing) {
    Build(TwoTabs());
    ShopSaveData d;
    d.coins = 200;
    WriteSave(d);
    ShopModule* shop = NewModule();
    EXPECT_EQ(shop->Coins(), 200);
    // With the file gone, its reappearance is proof of a write. The module keeps its 200 coins in
    // memory.
    fs::remove(SaveFile());
    shop->IncrementCoins(0, true);
    EXPECT_FALSE(fs::exists(SaveFile())) << "IncrementCoins(0, true) writes nothing";
    shop->IncrementCoins(-500, true);
    EXPECT_EQ(shop->Coins(), 0);
    EXPECT_EQ(ReadSave().coins, 0) << "and the file was written";
    // Brings the balance from 0 to the largest 64-bit value, so the next 10 coins would overflow
    // if they were simply added.
    shop->IncrementCoins(std::numeric_limits<std::int64_t>::max(), false);
    shop->IncrementCoins(10, false);
    EXPECT_EQ(shop->Coins(), std::numeric_limits<std::int64_t>::max()) << "no wrap-around";
    EXPECT_EQ(ReadSave().coins, 0) << "without the save switch the file stays";
}

TEST_F(Shop, SetConfigurationStampsCategoriesWearsTheFirstEquippedItemInTabOrderAndOwnsDefaults) {
    Build(TwoTabs());
    ShopSaveData d;
    d.unlockedItems = {"hatviking", "hatcap", "retired_item"};
    d.equippedItems = {"hatviking", "hatcap"};  // two of one tab: the first in the tab's order wins
    WriteSave(d);
    ShopModule* shop = NewModule();
    // One worn item for each tab, in tab order. No skin is listed as equipped, so that tab falls
    // back to its default.
    ASSERT_EQ(shop->GetActiveCustomizations().size(), 2u);
    EXPECT_EQ(shop->GetActiveCustomizations()[0], Item("HatCap"));
    EXPECT_EQ(shop->GetActiveCustomizations()[1], Item("SkinClassic"));
    EXPECT_EQ(Item("HatCrown")->Category(), "Hats");
    EXPECT_EQ(Item("SkinClassic")->Category(), "Skins");
    // The two hats count. The two defaults and "retired_item", which no tab contains, are owned
    // but are not purchases.
    EXPECT_EQ(shop->PurchasedItemCount(), 2);
    EXPECT_EQ(shop->TotalPurchasableItemCount(), 5);
    // An ID unknown to the configuration is kept, so it survives the next write. The defaults are
    // appended in tab order after what the file held.
    EXPECT_EQ(shop->Data().unlockedItems,
              (std::vector<std::string>{"hatviking", "hatcap", "retired_item", "hatnone", "skinclassic"}));
    EXPECT_EQ(ReadSave().unlockedItems.size(), 3u) << "default items reach the file with the next write";
    EXPECT_TRUE(shop->IsCustomizationUnlocked(Item("HatViking")));
    EXPECT_FALSE(shop->IsCustomizationUnlocked(Item("HatCrown")));
}

TEST_F(Shop, EquippingReplacesTheItemOfItsCategoryMovesItLastAndSavesTheWornList) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    int raised = 0;
    // Records the length of the list passed, not the number of calls, so 0 means not raised and 2
    // means raised with both worn items.
    shop->OnCustomizationChanged += eng::Callback<void(const ShopModule::ItemList&)>::Lambda([&](const ShopModule::ItemList& l) {
        raised = static_cast<int>(l.size());
    });
    // The list goes from HatNone, SkinClassic to SkinClassic, HatCrown: the old hat leaves and the
    // new one joins at the end. The item has not been unlocked, and equipping it goes through all
    // the same.
    shop->EquipCustomizationItem(Item("HatCrown"), false);
    EXPECT_EQ(raised, 0) << "equipping raises nothing by itself";
    ASSERT_EQ(shop->GetActiveCustomizations().size(), 2u);
    EXPECT_EQ(shop->GetActiveCustomizations()[0], Item("SkinClassic"));
    EXPECT_EQ(shop->GetActiveCustomizations()[1], Item("HatCrown"));
    EXPECT_FALSE(fs::exists(SaveFile()));
    shop->EquipCustomizationItem(Item("SkinNight"), true);
    // The hat equipped earlier without saving reaches the file too, because a save writes the
    // whole worn list.
    EXPECT_EQ(ReadSave().equippedItems, (std::vector<std::string>{"hatcrown", "skinnight"}));
    EXPECT_EQ(shop->GetActiveCustomization("Skins"), Item("SkinNight"));
    EXPECT_EQ(shop->GetActiveCustomization("Shoes"), nullptr);
    shop->RefreshCustomization();
    EXPECT_EQ(raised, 2);
}

TEST_F(Shop, QueriesFindItemsByCategoryAndByIdWithoutDefaultItems) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    const auto hats = shop->GetAllCustomizations("Hats");
    // The default comes first, followed by the three priced hats in configuration order.
    ASSERT_EQ(hats.size(), 4u);
    EXPECT_EQ(hats[0], Item("HatNone"));
    EXPECT_EQ(hats[3], Item("HatViking"));
    EXPECT_EQ(shop->GetCustomizationByID("skindesert"), Item("SkinDesert"));
    EXPECT_EQ(shop->GetCustomizationByID("hatnone"), nullptr) << "default items are not found by ID";
    EXPECT_TRUE(shop->GetAllCustomizations("Nothing").empty());
}

TEST_F(Shop, UnlockingOwnsOnceSavesOnRequestAndUnlockAllOwnsEveryTabItem) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    // Unlocked in memory alone. The repeat below has no effect, so this item waits for the next
    // real unlock to be written.
    shop->UnlockCustomizationItem(Item("HatCrown"), false);
    shop->UnlockCustomizationItem(Item("HatCrown"), true);  // already owned: no effect, no write
    EXPECT_FALSE(fs::exists(SaveFile()));
    shop->UnlockCustomizationItem(Item("HatNone"), true);  // free: counts as unlocked already
    EXPECT_FALSE(fs::exists(SaveFile()));
    shop->UnlockCustomizationItem(Item("SkinDesert"), true);
    // The order is that of gaining them: the defaults when the configuration was set, then the two
    // unlocks.
    EXPECT_EQ(ReadSave().unlockedItems, (std::vector<std::string>{"hatnone", "skinclassic", "hatcrown", "skindesert"}));
    shop->UnlockAllCustomizationItems();
    // Unlocking everything rebuilds the list from the tabs' priced items in configuration order.
    // The default IDs drop out, which costs nothing because free items count as unlocked without
    // being listed.
    EXPECT_EQ(ReadSave().unlockedItems, (std::vector<std::string>{"hatcap", "hatcrown", "hatviking", "skindesert", "skinnight"}));
    EXPECT_TRUE(shop->IsCustomizationUnlocked(Item("SkinNight")));
}

TEST_F(Shop, ResetSettingsDeletesTheFileAndForgetsEveryPricedItem) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    shop->UnlockAllCustomizationItems();
    shop->IncrementCoins(50, true);
    shop->ResetSettings();
    EXPECT_FALSE(fs::exists(SaveFile()));
    EXPECT_EQ(shop->Coins(), 0);
    for (const char* name : {"HatCap", "HatCrown", "HatViking", "SkinDesert", "SkinNight"})
        EXPECT_FALSE(shop->IsCustomizationUnlocked(Item(name))) << name;
    // Ownership of a free item does not depend on the record that was just cleared.
    EXPECT_TRUE(shop->IsCustomizationUnlocked(Item("HatNone")));
}

TEST_F(Shop, RanksCountPurchasesThroughTheThresholds) {
    // This first engine supplies the data folder that the first save is written to; the loop then
    // carries that folder from one engine to the next.
    Build(TwoTabs(), R"(, "m_ranks": [{"Name": "A", "ProgressToNext": 3}, {"Name": "B", "ProgressToNext": 5}, {"Name": "C", "ProgressToNext": 8}])");
    struct Case {
        int purchases, rank, progress;
    };
    // The thresholds 3, 5 and 8 add up to 3, 8 and 16. Four purchases give rank 1 with 4 - 3 = 1
    // towards the next; 20 give rank 3, past the last threshold, with 20 - 16 = 4 still counted.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 0, 2}, Case{3, 1, 0}, Case{4, 1, 1}, Case{16, 3, 0}, Case{20, 3, 4}}) {
        ShopSaveData d;
        for (int i = 0; i < c.purchases; ++i) d.unlockedItems.push_back(std::string("x").append(std::to_string(i)));
        WriteSave(d);
        // Purchases count tab items only: give the tabs enough items with those IDs.
        std::vector<TabData> tabs = {{"T", {"Def", 0}, {}}};
        // Twenty items cover the largest case. Their IDs become "x0" to "x19" in lower case,
        // matching the IDs in the save.
        for (int i = 0; i < 20; ++i) tabs[0].items.push_back({std::string("X").append(std::to_string(i)), 10});
        // Passing the current data folder keeps the save just written visible to the new engine.
        Build(tabs, R"(, "m_ranks": [{"Name": "A", "ProgressToNext": 3}, {"Name": "B", "ProgressToNext": 5}, {"Name": "C", "ProgressToNext": 8}])",
              engine_->dataDir);
        std::int32_t rank = -1, progress = -1;
        NewModule()->GetRankProgress(rank, progress);
        EXPECT_EQ(rank, c.rank) << c.purchases;
        EXPECT_EQ(progress, c.progress) << c.purchases;
    }
}

TEST_F(Shop, AFreeUnlockThatCompletesItsIntervalUnlocksThePromisedItemThenANewOneIsPromised) {
    Build(TwoTabs());
    ShopSaveData d;
    // At 300 this is the dearest hat, so winning it shows that a saved promise is honoured instead
    // of a cheaper item being picked again.
    d.nextFreeUnlock = "hatcrown";
    d.nextFreeUnlockProgress = 3;
    WriteSave(d);
    ShopModule* shop = NewModule();
    std::int32_t current = 0, total = 0;
    // The step takes the progress from 3 to 4 and so completes the first interval. The reported
    // value is the one before the step, which is why 3 of 4 is expected while the file already
    // holds 4.
    CustomizationItem* won = shop->GetNextFreeCustomizationItem(true, current, total);
    EXPECT_EQ(won, Item("HatCrown"));
    EXPECT_EQ(current, 3);
    EXPECT_EQ(total, 4);
    EXPECT_TRUE(shop->IsCustomizationUnlocked(Item("HatCrown")));
    EXPECT_EQ(ReadSave().nextFreeUnlockProgress, 4);
    EXPECT_EQ(shop->GetActiveCustomization("Hats"), Item("HatNone")) << "winning does not equip";

    current = total = 0;
    // Without a step, this call just asks for the next item. A total of 4 is the start of the
    // second interval, hence 0 of 8.
    CustomizationItem* next = shop->GetNextFreeCustomizationItem(false, current, total);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, Item("HatCrown"));
    EXPECT_FALSE(shop->IsCustomizationUnlocked(next));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(ReadSave().nextFreeUnlock, next->ID()) << "the new promise is saved";
    // The cheapest item not owned of the tab it came from: HatCap or HatViking (100), or SkinDesert (50).
    EXPECT_TRUE(next == Item("HatCap") || next == Item("HatViking") || next == Item("SkinDesert")) << next->ID();
}

TEST_F(Shop, AFreeUnlockStepShortOfTheIntervalOnlyAdvancesTheProgress) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    std::int32_t current = 0, total = 0;
    // There is no save yet, so this call both chooses a promise and counts one step, and writes
    // the two together.
    CustomizationItem* promised = shop->GetNextFreeCustomizationItem(true, current, total);
    ASSERT_NE(promised, nullptr);
    EXPECT_FALSE(shop->IsCustomizationUnlocked(promised));
    EXPECT_EQ(ReadSave().nextFreeUnlockProgress, 1);
    EXPECT_EQ(ReadSave().nextFreeUnlock, promised->ID());
    current = 1;  // the caller advances its own copy
    // The second step makes 2 of 4, still short of the interval, so the promised item must not be
    // drawn anew.
    EXPECT_EQ(shop->GetNextFreeCustomizationItem(true, current, total), promised) << "the promise holds";
}

TEST_F(Shop, AFreeUnlockWithEverythingOwnedGivesNothingAndChangesNothing) {
    Build(TwoTabs());
    ShopModule* shop = NewModule();
    shop->UnlockAllCustomizationItems();
    // The whole record is compared afterwards, so a change to any compared field shows, not just
    // to the progress.
    const ShopSaveData before = ReadSave();
    std::int32_t current = 0, total = 0;
    EXPECT_EQ(shop->GetNextFreeCustomizationItem(true, current, total), nullptr);
    EXPECT_EQ(shop->Data().nextFreeUnlockProgress, 0);
    EXPECT_EQ(ReadSave(), before);
}

TEST_F(Shop, AForeignSaveFileGivesADefaultRecordAndOneLogLine) {
    Build(TwoTabs());
    GallerySaveData other;
    other.passedLevels = {"a"};
    other.highscores = {1};
    // Writes a well-formed save of another type to the path the shop reads, so the load meets the
    // wrong kind of record and not a damaged file.
    ASSERT_TRUE(other.Save(SaveFile()));
    eng::LogCapture log;
    ShopModule* shop = NewModule();
    EXPECT_EQ(shop->Coins(), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
}

TEST(ShopData, TheShippedConfigurationLoadsWithFreeDefaultsAndUniqueIds) {
    HalyardNamespace::RegisterShopTypes();
    const char* assets = std::getenv("SHIELDFALL_ASSETS");
    // Stops here when the variable is unset, because building a path from a null pointer is
    // undefined.
    ASSERT_NE(assets, nullptr);
    sftest::TestEngine engine(1, {}, assets);
    eng::RegisterRenderAssets();
    eng::ui::RegisterUiTypes();
    HalyardNamespace::InstallUiKit();  // the ranks show the kit's icons
    // Starts after the registrations, so the final count covers loading the configuration and
    // everything it refers to.
    eng::LogCapture log;
    ShopConfiguration* c = eng::Resources::Load<ShopConfiguration>("ShopConfiguration").Get();
    ASSERT_NE(c, nullptr);
    ASSERT_GE(c->Tabs().size(), 3u);
    // One set for all the tabs: saves and the lookup by ID use the bare ID without a category, so
    // an ID must be unique across the whole shop.
    std::set<std::string> ids;
    for (const auto& tab : c->Tabs()) {
        ASSERT_TRUE(tab.DefaultItem) << tab.Category;
        // A price of zero or less makes the default free and therefore wearable from the start.
        EXPECT_LE(tab.DefaultItem->Price(), 0) << tab.Category;
        EXPECT_TRUE(ids.insert(tab.DefaultItem->ID()).second);
        EXPECT_GE(tab.Items.size(), 4u) << tab.Category;
        for (const auto& item : tab.Items) {
            ASSERT_TRUE(item) << tab.Category;
            EXPECT_GT(item->Price(), 0) << item->ID();
            EXPECT_TRUE(ids.insert(item->ID()).second) << item->ID();
            // What the item puts on a soldier is there too.
            if (auto* hat = dynamic_cast<CustomizationSceneObject*>(item.Get())) {
                EXPECT_NE(hat->Blueprint(), nullptr) << item->ID();
            }
            if (auto* look = dynamic_cast<CustomizationMaterial*>(item.Get())) {
                EXPECT_NE(look->Material(), nullptr) << item->ID();
            }
        }
    }
    EXPECT_EQ(c->VideoAdForCoinsRemoteKey(), "shop_reward");
    EXPECT_EQ(c->VideoAdForCoinsDefaultAmount(), 500);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}

}  // namespace
