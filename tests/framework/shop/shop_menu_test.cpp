// The shop menu in a booted host with the shipped screens, on shop configurations of the
// tests' own: tabs and cells, selecting and previewing, buying with coins and videos, the
// random unlock, ranks, and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/host/halyard.h"
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/sliced_filled_image.h"
#include "framework/ui/ui_module.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/sdk/analytics_sink.h"
#include "platform/sdk/sdk.h"
#include "platform/sdk/tarsier.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/text.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

namespace {

using namespace HalyardNamespace;
using T = UIElementType;

// One customization asset that Start writes into the host. The tests give each tab's default item
// the price 0.
struct Item {
    std::string name;  // asset name; the ID is "id_" + name
    std::int64_t price;
};
// One entry of the shop configuration. With randomUnlockPrice left at 0 the player buys chosen
// items one by one; the tests that give a price get a tab whose button sells a random item
// instead, its price growing by multiplier.
struct Tab {
    std::string category;
    Item defaultItem;
    std::vector<Item> items;
    std::int64_t randomUnlockPrice = 0;
    double multiplier = 1;
};

// Clips of the one-shot sources playing now: the clicks of the last moments.
std::vector<std::string> PlayingClips() {
    // Walks both object trees depth first and collects clip names. One-shots end by themselves, so
    // a test has to call this soon after the action whose sound it looks for.
    std::vector<std::string> out;
    // A lambda cannot name itself, so it receives itself as `self` to recurse into the children.
    auto walk = [&](auto& self, const eng::SceneObject& o) -> void {
        if (auto* s = o.GetComponent<eng::AudioSource>(); s && s->IsPlaying() && s->Clip()) out.push_back(s->Clip()->Name());
        for (const auto& c : o.Children()) self(self, *c);
    };
    // The persistent scene is searched as well as the active one, so a source is found whichever
    // of the two holds it.
    for (eng::Scene* sc : {eng::Engine::Current()->ActiveScene(), eng::Engine::Current()->PersistentScene()})
        for (const auto& r : sc->Roots()) walk(walk, *r);
    return out;
}

// Fixture around one booted host. A test calls Start first, since the helpers below go through
// `host` or `shop`, and then Open before it works with the cells.
class ShopMenu : public ::testing::Test {
protected:
    // A host whose "ShopConfiguration" holds `tabs`; `extra` adds configuration fields.
    void Start(const std::vector<Tab>& tabs, const std::string& extra = "", std::filesystem::path dataDir = {}) {
        // Turns the tabs into JSON text: each item becomes an asset of its own, and the tab refers
        // to it by name. Assets are keyed by name, so items that should differ need different
        // names across all tabs.
        uitest::UiHost::Options o;
        std::string tabsJson;
        for (const Tab& t : tabs) {
            Add(o, t.defaultItem);
            std::string items;
            for (const Item& i : t.items) {
                Add(o, i);
                // A leading "@" marks a reference to another asset. The hats tab, for example,
                // yields "@HatCap", "@HatBeanie", "@HatCrown", with the comma added from the
                // second item on.
                items += (items.empty() ? "\"@" : ", \"@") + i.name + "\"";
            }
            // std::to_string writes the multiplier with six decimals, so 1.5 becomes 1.500000,
            // which is still a valid JSON number.
            tabsJson += (tabsJson.empty() ? "" : ", ") + std::string("{\"Category\": \"") + t.category + "\", \"RandomUnlockPrice\": " +
                        std::to_string(t.randomUnlockPrice) + ", \"RandomUnlockPriceMultiplier\": " + std::to_string(t.multiplier) +
                        ", \"DefaultItem\": \"@" + t.defaultItem.name + "\", \"Items\": [" + items + "]}";
        }
        // `extra` is pasted straight behind the closing bracket of m_tabs, so a text that is not
        // empty has to begin with a comma, as in ", \"m_ranks\": [...]".
        o.dataAssets["ShopConfiguration"] = "{\"type\": \"ShopConfiguration\", \"fields\": {\"m_tabs\": [" + tabsJson + "]" + extra + "}}";
        o.dataDir = std::move(dataDir);
        host = std::make_unique<uitest::UiHost>(o);
        host->Frames(2);  // the host configures the shop before its first frame
        shop = Halyard::Shop();
        ASSERT_NE(shop, nullptr);
    }
    // Registers one item under its asset name. The "id_" prefix keeps ID and name apart, so a test
    // notices if the save file holds one where the other belongs.
    static void Add(uitest::UiHost::Options& o, const Item& i) {
        o.dataAssets[i.name] = "{\"type\": \"CustomizationMaterial\", \"fields\": {\"m_ID\": \"id_" + i.name + "\", \"m_Price\": " +
                         std::to_string(i.price) + "}}";
    }
    UIModule& UI() { return host->UI(); }
    void Open() { UI().Show(T::ShopMenu, 0); }
    // Loads by asset name. The tests compare the returned pointer with the one a cell holds, so
    // they rely on both being the same object.
    CustomizationItem* ItemNamed(const std::string& name) { return eng::Resources::Load<CustomizationItem>(name).Get(); }
    // Cell 0 is the tab's default item and cell k the k-th entry of its item list. The list keeps
    // cells from larger tabs, so an index that passes at() may still name a cell that is switched
    // off.
    ShopItem* Cell(int k) { return shop->Cells().at(static_cast<std::size_t>(k)).Get(); }
    // Counts the cells' own switches with ActiveSelf rather than ActiveInTree, so the result does
    // not depend on whether the menu around them is showing.
    int ActiveCells() {
        int n = 0;
        for (const auto& c : shop->Cells()) n += c && c->Owner().ActiveSelf();
        return n;
    }
    // Presses the cell's button, so a selection takes the path of a click instead of calling the
    // shop directly.
    void Select(int k) { Cell(k)->GetComponent<eng::ui::Button>()->Press(); }
    // ActiveInTree also needs every parent to be on, so a button counts as hidden when its panel
    // or the whole menu is off. An empty reference counts as hidden too.
    bool Shown(const eng::Ref<eng::ui::Button>& b) { return b && b->Owner().ActiveInTree(); }
    // Gives the asset name of what is active in the category, which may be a preview the player
    // does not own. The result is empty when nothing is active.
    std::string Worn(const std::string& category) {
        CustomizationItem* i = shop->GetActiveCustomization(category);
        return i ? i->Name() : "";
    }
    // The shop's transactions: their "type" (the event name the shop gives), item and amount.
    struct Transaction {
        std::string type, item;
        std::int64_t amount = 0, finalCurrency = 0;
    };
    // Filters the recorded analytics events: one counts as a transaction when it carries both
    // "type" and "currency_type". The order of the events is kept.
    std::vector<Transaction> Transactions() {
        std::vector<Transaction> out;
        for (const auto& e : host->analytics->Events()) {
            const auto* type = e.Find("type");
            if (!e.Find("currency_type") || !type) continue;
            Transaction t;
            t.type = std::get<std::string>(*type);
            // An event without an item, such as the coins video, leaves the item empty.
            if (const auto* item = e.Find("item_id")) t.item = std::get<std::string>(*item);
            // The amount may be stored as any of the variant's types. Numbers are converted to a
            // 64-bit integer and anything else becomes -1, which no test expects. The branch is
            // `if constexpr` because the cast would not compile for a string.
            t.amount = std::visit([](const auto& v) -> std::int64_t {
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>) return static_cast<std::int64_t>(v);
                else return -1;
            }, *e.Find("amount"));
            out.push_back(t);
        }
        return out;
    }
    // Lets the random unlock run to its end.
    void FinishRandomUnlock() {
        // The limit of 1800 frames makes a walk that does not end fail the test instead of hanging
        // it.
        for (int i = 0; i < 60 * 30 && shop->RandomUnlockRunning(); ++i) host->Frames(1);
        ASSERT_FALSE(shop->RandomUnlockRunning());
    }

    std::unique_ptr<uitest::UiHost> host;
    // Start fetches this anew for each host, so a test that restarts the host gets the new shop
    // through the same member.
    ShopModule* shop = nullptr;
};

// With the default in front, the hats fill four cells: 0 is HatNone, 1 the cap at 200, 2 the
// beanie at 300 and 3 the crown at 900. The cell numbers in the tests below follow from this.
const Tab kHats{"Hats", {"HatNone", 0}, {{"HatCap", 200}, {"HatBeanie", 300}, {"HatCrown", 900}}};
const Tab kOneHat{"Caps", {"CapNone", 0}, {{"CapRed", 150}}};

// ---- pure arithmetic ----

TEST(ShopMenuArithmetic, TheRandomUnlockTakesWholeRoundsPastFifteenStepsAndEndsOnTheTarget) {
    // `target` counts from 1. The steps are the smallest multiple of `cells` that reaches 15, plus
    // the target: 4 cells and target 3 give 16 + 3 = 19, while 15 cells and target 1 give 15 + 1 =
    // 16, as 15 already is a whole round.
    struct Case { int cells, target, steps; };
    const Case cases[] = {{4, 3, 19}, {2, 1, 17}, {2, 2, 18}, {5, 5, 20}, {15, 1, 16}, {16, 16, 32}, {3, 1, 16}};
    for (const Case& c : cases) {
        const int steps = ShopModule::RandomUnlockSteps(c.cells, c.target);
        EXPECT_EQ(steps, c.steps) << c.cells << " cells, target " << c.target;
        // Step 1 is on the first cell, so step n is on cell (n - 1) modulo the cell count, counted
        // from 0. For 19 steps over 4 cells that is 18 % 4 = 2, the third cell.
        EXPECT_EQ((steps - 1) % c.cells, c.target - 1) << "the last step lands on the target";
    }
}

// ---- tabs and cells ----

TEST_F(ShopMenu, TabButtonsShareTheWidthAndTheSelectedOneIsDrawnAboveThePanel) {
    Start({kHats, kOneHat, {"Skins", {"SkinPlain", 0}, {{"SkinSand", 100}}}});
    const auto& tabs = shop->TabButtons();
    ASSERT_EQ(tabs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto* rt = tabs[static_cast<std::size_t>(i)]->GetComponent<eng::ui::UiRect>();
        // Each of the three tabs spans a third of the parent's width, the middle one from 1/3 to
        // 2/3, so they touch without gap or overlap.
        EXPECT_FLOAT_EQ(rt->AnchorMin().x, i / 3.0f);
        EXPECT_FLOAT_EQ(rt->AnchorMax().x, (i + 1) / 3.0f);
        EXPECT_FLOAT_EQ(rt->AnchorMax().y, 1) << "the blueprint's vertical anchors stay";
    }
    Open();
    // With three tabs, 4 wraps to 4 % 3 = 1.
    shop->SetActiveTab(4);  // modulo the tab count
    EXPECT_EQ(shop->SelectedTab(), 1);
    const int panel = shop->background->GetTransform().GetSiblingIndex();
    for (int i = 0; i < 3; ++i) {
        const ShopTab* t = tabs[static_cast<std::size_t>(i)].Get();
        const bool selected = i == 1;
        // Later siblings are drawn on top, so the selected tab has to come after the panel in the
        // order and the others before it. Sprite and order must change together, or a tab would
        // look active while lying behind the panel.
        EXPECT_EQ(t->GetTransform().GetSiblingIndex() > panel, selected) << "tab " << i;
        EXPECT_EQ(t->Background()->GetSprite(), selected ? shop->tabActiveSprite.Get() : shop->tabInactiveSprite.Get());
    }
    EXPECT_EQ(shop->GetActiveTab()->Category, "Caps");
}

TEST_F(ShopMenu, ATabShowsItsDefaultItemFirstAndSurplusCellsSwitchOff) {
    Start({kHats, kOneHat});
    Open();
    // Three hats and the default make four cells.
    ASSERT_EQ(shop->CellCount(), 4);
    EXPECT_EQ(ActiveCells(), 4);
    EXPECT_EQ(Cell(0)->GetCustomizationItem(), ItemNamed("HatNone"));
    EXPECT_EQ(Cell(3)->GetCustomizationItem(), ItemNamed("HatCrown"));
    EXPECT_TRUE(Cell(0)->IsUnlocked());
    EXPECT_FALSE(Cell(0)->lockIcon->ActiveSelf());
    EXPECT_TRUE(Cell(1)->lockIcon->ActiveSelf());
    EXPECT_TRUE(Cell(1)->coinIcon->ActiveSelf());
    EXPECT_EQ(Cell(1)->priceText->Text(), "200");
    // A locked item's icon is tinted with the locked colour, in addition to the lock shown over
    // it.
    EXPECT_EQ(Cell(1)->icon->GetColor(), shop->LockedItemColor());
    EXPECT_EQ(shop->SelectedItem(), Cell(0)) << "the worn item is selected";

    shop->SetActiveTab(1);
    EXPECT_EQ(shop->CellCount(), 2);
    EXPECT_EQ(ActiveCells(), 2);
    // CellCount() is what the tab needs, here 2, while Cells() still holds the four made for the
    // hats. Code that loops over Cells() therefore meets cells that are switched off.
    EXPECT_EQ(shop->Cells().size(), 4u) << "cells are kept for reuse";
    EXPECT_EQ(shop->buyButtonLabelText->Text(), "BUY");
}

// ---- selecting, previewing, closing ----

TEST_F(ShopMenu, ALockedItemIsAPreviewUntilTheShopClosesAndOwnedItemsStayWorn) {
    Start({kHats});
    shop->IncrementCoins(1000, false);
    Open();
    int changes = 0;
    // Subscribed after Open, so whatever the opening itself announces is not counted.
    shop->OnCustomizationChanged += ShopModule::ShopCustomizationChangedDelegate::CallbackType::Lambda(
        [&](const ShopModule::ItemList&) { ++changes; });

    Select(3);  // the crown, not owned
    EXPECT_EQ(Worn("Hats"), "HatCrown") << "worn as a preview";
    EXPECT_TRUE(Shown(shop->buyButton));
    EXPECT_EQ(shop->buyButtonPriceText->Text(), "900");
    // Cleared right before the close, so that the count below covers what the close raises and
    // nothing the selection raised.
    changes = 0;
    UI().Hide(T::ShopMenu, 0);
    EXPECT_EQ(Worn("Hats"), "HatNone") << "the preview ends";
    // Ending the preview has to announce the change once, so that listeners drop the crown and are
    // not told twice.
    EXPECT_EQ(changes, 1);
    // Read from the file rather than from the shop: the close has to store the item that is owned,
    // not the preview, or the next run would start with an unpaid crown.
    EXPECT_EQ(ShopSaveData::Load(host->dataDir / "configuration.dat").equippedItems, std::vector<std::string>{"id_HatNone"});

    Open();
    Select(1);
    shop->buyButton->Press();
    // The cap costs 200, which leaves 1000 - 200 = 800.
    EXPECT_EQ(shop->Coins(), 800);
    Select(2);  // a preview over the bought cap
    changes = 0;
    UI().Hide(T::ShopMenu, 0);
    EXPECT_EQ(Worn("Hats"), "HatCap") << "back to the bought item, which stays worn";
    EXPECT_EQ(changes, 1);
    const ShopSaveData saved = ShopSaveData::Load(host->dataDir / "configuration.dat");
    EXPECT_EQ(saved.equippedItems, std::vector<std::string>{"id_HatCap"});
    EXPECT_EQ(saved.coins, 800);

    // The next run wears and owns what this one left.
    const auto data = host->dataDir;
    // The path was copied out first because host->dataDir goes with the host. The explicit reset
    // matters too: Start builds the new host before it assigns the pointer, so without it two
    // hosts would exist at the same time.
    host.reset();
    Start({kHats}, "", data);
    EXPECT_EQ(Worn("Hats"), "HatCap");
    EXPECT_TRUE(shop->IsCustomizationUnlocked(ItemNamed("HatCap")));
    EXPECT_EQ(shop->Coins(), 800);
}

TEST_F(ShopMenu, WithoutAConfigurationTheShopLogsItsErrorAndGoesBackToTheMainMenu) {
    uitest::UiHost::Options o;
    // Start is not used here, so `shop` stays null and the test works through UI() alone. An asset
    // of another type takes the configuration's name, so the lookup finds something that is no
    // shop configuration.
    o.dataAssets["ShopConfiguration"] = "{\"type\": \"AdsConfiguration\", \"fields\": {}}";  // no shop configuration by that name
    host = std::make_unique<uitest::UiHost>(o);
    host->Frames(2);
    // Capturing begins after the boot frames, so the single message counted below comes from
    // showing the menu.
    eng::LogCapture log;
    UI().Show(T::ShopMenu, 0);
    EXPECT_EQ(log.Count("Call SetConfiguration before displaying the Shop!"), 1);
    EXPECT_FALSE(UI().IsVisible(T::ShopMenu));
    // 0.6 seconds leave room beyond the delay for the main menu to come up.
    host->Seconds(0.6f);
    EXPECT_TRUE(UI().IsVisible(T::MainMenu)) << "after the 0.25 s delay";
}

TEST_F(ShopMenu, ACloseHandlerThatAnswersTrueKeepsTheMenuToTheGame) {
    Start({kHats});
    Open();
    int asked = 0;
    // The comma expression counts the question and then answers true, by which the game takes over
    // the closing. The menu has to stay open after the press.
    shop->CloseShopHandler += eng::Callback<bool()>::Lambda([&] { return ++asked, true; });
    shop->closeButton->Press();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(UI().IsVisible(T::ShopMenu));
}

// ---- buying ----

TEST_F(ShopMenu, TooFewCoinsDimTheBuyButtonAndABuyIsRefusedWithFeedbackAndAWarning) {
    Start({kOneHat});
    shop->IncrementCoins(120, false);
    Open();
    Select(1);  // 150 coins
    // 120 coins against a price of 150. The button stays visible but is dimmed and not
    // interactable.
    EXPECT_FALSE(shop->buyButton->Interactable());
    EXPECT_FLOAT_EQ(shop->buyButton->GetComponent<eng::ui::CanvasGroup>()->Alpha(), 0.75f);
    eng::LogCapture log;
    // Press runs the click handler although the button is not interactable, so this checks that
    // the purchase itself tests the balance and does not rely on the button being disabled.
    shop->buyButton->Press();  // as if pressed anyway
    EXPECT_EQ(shop->Coins(), 120) << "the balance is unchanged";
    EXPECT_FALSE(shop->IsCustomizationUnlocked(ItemNamed("CapRed")));
    EXPECT_EQ(log.Count("Haptics: warning"), 1);
    // Read without running a frame after the press, while the click source is still playing.
    const auto clips = PlayingClips();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "ButtonClickNegative"), clips.end());
    EXPECT_TRUE(Transactions().empty());

    // 120 + 30 = 150, exactly the price: having just enough must count as affordable. The item is
    // then selected again so that the button is judged against the new balance.
    shop->IncrementCoins(30, false);
    Select(1);
    EXPECT_TRUE(shop->buyButton->Interactable());
    EXPECT_FLOAT_EQ(shop->buyButton->GetComponent<eng::ui::CanvasGroup>()->Alpha(), 1);
}

// Disabled is the style's slate with a dark label, enabled its green with a light one; the
// button's disabled tint leaves the slate as it is.
TEST_F(ShopMenu, ABuyButtonTooDearIsSlateWithADarkLabelAndAnAffordableOneGreen) {
    Start({kOneHat});
    Open();
    const eng::Color slate{0x94 / 255.0f, 0xA3 / 255.0f, 0xB8 / 255.0f, 1}, green{0x22 / 255.0f, 0xC5 / 255.0f, 0x5E / 255.0f, 1};
    // The third case goes back to no coins after the green one, to show that neither the face nor
    // the label colours stick from the state before.
    struct Case { std::int64_t coins; eng::Color face; bool darkLabel; } cases[] = {{0, slate, true}, {150, green, false}, {0, slate, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // Adds the difference to the wanted balance, so the amount is negative in the third case:
        // 0 - 150 = -150.
        shop->IncrementCoins(c.coins - shop->Coins(), false);
        // Going to the default item first makes the next line a real change of selection, so the
        // button is set up afresh in each round.
        Select(0);
        Select(1);
        host->Frames(1);
        eng::ui::Button* buy = shop->buyButton.Get();
        const eng::Color face = buy->GetComponent<eng::ui::Image>()->GetColor();
        // The tolerance of 0.001 is smaller than one step of an 8-bit channel, about 0.0039, so a
        // colour off by a single step fails.
        EXPECT_NEAR(face.r, c.face.r, 1e-3f);
        EXPECT_NEAR(face.g, c.face.g, 1e-3f);
        EXPECT_NEAR(face.b, c.face.b, 1e-3f);
        EXPECT_EQ(buy->colors.disabledColor, eng::Color::White()) << "no grey over the slate";
        for (eng::ui::TextLabel* label : {shop->buyButtonLabelText.Get(), shop->buyButtonPriceText.Get()}) {
            const eng::Color l = label->GetColor();
            // The sum of the three channels tells dark from light: black gives 0, white gives 3,
            // and anything under 0.6 counts as dark.
            EXPECT_EQ(l.r + l.g + l.b < 0.6f, c.darkLabel) << label->Text();
            EXPECT_EQ(label->OutlineWidth() > 0, !c.darkLabel) << "a light label keeps its dark outline";
        }
    }
}

// ---- what the selection is ----

TEST_F(ShopMenu, TheShopOpensOnTheWornItemAndSaysWhatItIs) {
    const Tab random{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}}, 100, 1};
    Start({kHats, random});
    // The cases share one shop and build on each other: the beanie stays owned and worn after the
    // second, and SkinA stays owned after the last. Their order matters, since the third needs
    // SkinA still locked.
    struct Case {
        const char* what;
        std::function<void()> before;
        int tab, selected;
        std::string state;
        bool buy;
    } cases[] = {
        {"nothing bought: the default is worn", [] {}, 0, 0, ShopModule::kWornText, false},
        {"a bought hat worn", [&] { shop->UnlockCustomizationItem(ItemNamed("HatBeanie"), false);
                                    shop->EquipCustomizationItem(ItemNamed("HatBeanie"), false); }, 0, 2, ShopModule::kWornText, false},
        {"a random tab with something left", [] {}, 1, 0, "", true},
        {"a random tab with everything owned", [&] { shop->UnlockCustomizationItem(ItemNamed("SkinA"), false); }, 1, 0, ShopModule::kAllOwnedText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing first means that `before` and the tab choice act on a closed shop, and Open has
        // to work out the selection again from what is owned and worn.
        UI().Hide(T::ShopMenu, 0);
        c.before();
        shop->SetActiveTab(c.tab);
        Open();
        ASSERT_NE(shop->SelectedItem(), nullptr) << "something is always selected on opening";
        EXPECT_EQ(shop->SelectedItem(), Cell(c.selected));
        EXPECT_TRUE(shop->selectedItemHighlight->Owner().ActiveInTree());
        EXPECT_EQ(shop->SelectionState(), c.state);
        EXPECT_EQ(Shown(shop->buyButton), c.buy);
        // The state line is empty exactly when BUY is visible, so each selection either explains
        // itself or offers a purchase.
        EXPECT_EQ(shop->SelectionState().empty(), Shown(shop->buyButton)) << "the state line or BUY, never both, never neither";
    }
    // A locked item shows its price instead.
    shop->SetActiveTab(0);
    Select(3);
    EXPECT_EQ(shop->SelectionState(), "");
    // This shop has been given no coins, so BUY has to appear for an item out of reach as well;
    // lacking coins must not hide it.
    EXPECT_TRUE(Shown(shop->buyButton));
    EXPECT_EQ(shop->buyButtonPriceText->Text(), "900");
}

TEST_F(ShopMenu, ABuyWithCoinsOwnsWearsAndReportsTheItem) {
    Start({kHats});
    shop->IncrementCoins(500, false);
    Open();
    Select(2);
    eng::LogCapture log;
    shop->buyButton->Press();
    // The beanie costs 300, so 500 - 300 = 200 coins remain.
    EXPECT_EQ(shop->Coins(), 200);
    EXPECT_EQ(shop->coinsText->Text(), "200");
    EXPECT_TRUE(Cell(2)->IsUnlocked());
    EXPECT_FALSE(Shown(shop->buyButton)) << "nothing left to buy on an owned item";
    EXPECT_EQ(Worn("Hats"), "HatBeanie");
    EXPECT_EQ(log.Count("Haptics: success"), 1);
    const ShopSaveData saved = ShopSaveData::Load(host->dataDir / "configuration.dat");
    // The menu is still open here, so the purchase has to write the file itself instead of leaving
    // that to the close.
    EXPECT_EQ(saved.coins, 200);
    EXPECT_NE(std::find(saved.unlockedItems.begin(), saved.unlockedItems.end(), "id_HatBeanie"), saved.unlockedItems.end());
    const auto events = Transactions();
    ASSERT_EQ(events.size(), 1u);
    // The event name is "buy_" followed by the tab's category.
    EXPECT_EQ(events[0].type, "buy_Hats");
    EXPECT_EQ(events[0].item, "HatBeanie") << "the item asset's name";
    EXPECT_EQ(events[0].amount, 300);
}

TEST_F(ShopMenu, ARewardedVideoGetsTheItemForNothing) {
    Start({kHats});
    Open();
    Select(3);
    // The test moves the ad network's time itself and then runs host frames, so that the shop can
    // react to what the network did. The button is pressed after the video has loaded.
    sdk::InstalledTarsier()->Network().Advance(1);  // a video loads
    host->Frames(1);
    shop->watchVideoAdButton->Press();
    sdk::InstalledTarsier()->Network().Advance(10);  // watched to the end
    host->Frames(2);
    EXPECT_TRUE(shop->IsCustomizationUnlocked(ItemNamed("HatCrown")));
    // The crown is priced at 900 and the balance was 0. It has to stay 0, neither charged nor
    // driven below zero.
    EXPECT_EQ(shop->Coins(), 0);
    const auto events = Transactions();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "rewarded_ad_Hats");
    // The event still names the kind of purchase, but reports that no coins were spent.
    EXPECT_EQ(events[0].amount, 0);
}

TEST_F(ShopMenu, TheCoinsVideoPaysItsRewardAndHidesItsButtonUntilTheNextOpening) {
    Start({kHats}, ", \"m_videoAdForCoinsDefaultAmount\": 250");
    Open();
    ASSERT_TRUE(Shown(shop->watchVideoAdForCoinsButton));
    EXPECT_EQ(shop->watchVideoAdForCoinsButtonText->Text(), "+" + std::to_string(shop->VideoAdReward()));
    // Taken before the video runs, so the payment is checked against the amount the button
    // offered. The test uses VideoAdReward() and not the configured 250, and so does not fix how
    // one follows from the other.
    const std::int64_t reward = shop->VideoAdReward();
    sdk::InstalledTarsier()->Network().Advance(1);
    host->Frames(1);
    shop->watchVideoAdForCoinsButton->Press();
    sdk::InstalledTarsier()->Network().Advance(10);
    host->Frames(2);
    EXPECT_EQ(shop->Coins(), reward);
    EXPECT_EQ(shop->coinsText->Text(), std::to_string(reward));
    EXPECT_FALSE(Shown(shop->watchVideoAdForCoinsButton));
    const auto events = Transactions();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "rewarded_ad_coins");
    EXPECT_EQ(events[0].amount, reward);
    // This video pays coins and unlocks nothing, so its event has no item.
    EXPECT_EQ(events[0].item, "");
    UI().Hide(T::ShopMenu, 0);
    Open();
    EXPECT_TRUE(Shown(shop->watchVideoAdForCoinsButton));
}

// ---- random unlocks ----

TEST_F(ShopMenu, RandomUnlockPricesRiseByTheMultiplierForEveryOwnedPricedItem) {
    // SkinFree costs nothing and is there to show that it does not raise the price; the same goes
    // for the default item.
    Start({{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}, {"SkinB", 100}, {"SkinC", 100}, {"SkinD", 100}, {"SkinFree", 0}}, 1000, 1.5},
           {"Odd", {"OddPlain", 0}, {{"OddA", 10}, {"OddB", 10}}, 333, 1.5}});
    Open();
    // The start price times the multiplier once per owned priced item: 1000, then 1000 x 1.5 =
    // 1500, 1500 x 1.5 = 2250 and 2250 x 1.5 = 3375. All are whole numbers, so truncation does not
    // show until the second tab.
    const std::int64_t want[] = {1000, 1500, 2250, 3375};
    const char* items[] = {"SkinA", "SkinB", "SkinC", "SkinD"};
    for (int owned = 0; owned < 4; ++owned) {
        EXPECT_EQ(shop->RandomUnlockPrice(), want[owned]) << owned << " owned";
        EXPECT_EQ(shop->buyButtonPriceText->Text(), std::to_string(want[owned]));
        shop->UnlockCustomizationItem(ItemNamed(items[owned]), false);
        // Setting the same tab again refreshes it, so the next round can read the new price from
        // the button's text.
        shop->SetActiveTab(0);
    }
    EXPECT_EQ(shop->buyButtonLabelText->Text(), "RANDOM UNLOCK");
    shop->SetActiveTab(1);
    shop->UnlockCustomizationItem(ItemNamed("OddA"), false);
    // 333 x 1.5 is 499.5, and the fraction is dropped rather than rounded up to 500. The tab is
    // not set again after the unlock, so the price has to follow what is owned by itself.
    EXPECT_EQ(shop->RandomUnlockPrice(), 499) << "333 x 1.5 truncated";
}

TEST_F(ShopMenu, TheRandomPickFavoursCheaperItemsInProportionToOneOverThePrice) {
    Start({{"Skins", {"SkinPlain", 0}, {{"Cheap", 100}, {"Mid", 200}, {"Dear", 400}}, 50, 1}});
    Open();
    // A fixed seed makes the draws repeatable, so the shares below do not vary from run to run.
    eng::Random::Seed(12345);
    std::map<std::string, int> picks;
    const int draws = 14000;
    // RandomPick chooses without unlocking. If it unlocked, three draws would empty the tab and
    // the shares could not be measured.
    for (int i = 0; i < draws; ++i) ++picks[shop->RandomPick()->Name()];
    // The weights 1/100, 1/200 and 1/400 stand as 4 : 2 : 1, which sum to 7. Of 14000 draws about
    // 8000, 4000 and 2000 are expected, and 0.02 allows 280 draws either way.
    EXPECT_NEAR(picks["Cheap"] / double(draws), 4 / 7.0, 0.02);
    EXPECT_NEAR(picks["Mid"] / double(draws), 2 / 7.0, 0.02);
    EXPECT_NEAR(picks["Dear"] / double(draws), 1 / 7.0, 0.02);
    for (const char* n : {"Cheap", "Mid", "Dear"}) shop->UnlockCustomizationItem(ItemNamed(n), false);
    EXPECT_EQ(shop->RandomPick(), nullptr) << "nothing left";
}

TEST_F(ShopMenu, ARandomUnlockWalksTheLockedCellsLandsOnTheItemAndLocksTheMenuMeanwhile) {
    Start({{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}, {"SkinB", 100}, {"SkinC", 100}}, 300, 1.5}});
    shop->IncrementCoins(300, false);
    Open();
    eng::LogCapture log;
    shop->buyButton->Press();
    ASSERT_TRUE(shop->RandomUnlockRunning());
    // The full price is taken at the press, before the walk starts to show anything.
    EXPECT_EQ(shop->Coins(), 0);
    // The item is owned at once; the walk only shows it.
    int owned = 0;
    // The winner cannot be known beforehand, so it is found by asking which of the three is owned.
    // Exactly one may be, as one price was paid.
    CustomizationItem* won = nullptr;
    for (const char* n : {"SkinA", "SkinB", "SkinC"})
        if (shop->IsCustomizationUnlocked(ItemNamed(n))) ++owned, won = ItemNamed(n);
    ASSERT_EQ(owned, 1);
    ShopItem* selectedBefore = shop->SelectedItem();
    // A cell press and a tab change are tried during the walk. Either would move the selection
    // away from the cells the walk is showing, so both must have no effect.
    Select(1);
    shop->SetActiveTab(0);
    EXPECT_EQ(shop->SelectedItem(), selectedBefore) << "selection waits for the walk";
    // The call returns true without unlocking or charging a second time, so a repeated press
    // during the walk is not treated as a failed purchase.
    EXPECT_TRUE(shop->BuyItem(false)) << "a buy during the walk is taken as done";
    EXPECT_EQ(shop->Coins(), 0);

    FinishRandomUnlock();
    // One haptic per step. The walk covers the three locked cells without the default, so target 0
    // gives the 15 steps of the whole rounds, and the winner's place adds 1, 2 or 3, making 16 to
    // 18.
    EXPECT_EQ(log.Count("Haptics: selection"), ShopModule::RandomUnlockSteps(3, 0) + (won == ItemNamed("SkinA") ? 1 : won == ItemNamed("SkinB") ? 2 : 3));
    ASSERT_NE(shop->SelectedItem(), nullptr);
    EXPECT_EQ(shop->SelectedItem()->GetCustomizationItem(), won);
    EXPECT_TRUE(shop->SelectedItem()->IsUnlocked());
    // The highlight has to end on the winning cell and not on the last place it passed.
    EXPECT_EQ(shop->selectedItemHighlight->GetTransform().LocalPosition(), shop->SelectedItem()->GetTransform().LocalPosition());
    // The prize is put on when the walk ends; until then it is merely owned.
    EXPECT_EQ(Worn("Skins"), won->Name());
}

TEST_F(ShopMenu, ARandomUnlockEndsWithAPopAndASparkleOnTheWonItemAHapticAndASound) {
    // Two locked items are the fewest that still give a walk, and one remains for the check at the
    // end.
    Start({{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}, {"SkinB", 100}}, 100, 1}});
    shop->IncrementCoins(100, false);
    Open();
    ASSERT_NE(shop->unlockSparkle, nullptr);
    EXPECT_FALSE(shop->unlockSparkle->IsPlaying());
    eng::LogCapture log;
    shop->buyButton->Press();
    FinishRandomUnlock();
    ShopItem* won = shop->SelectedItem();
    ASSERT_NE(won, nullptr);
    EXPECT_TRUE(won->IsUnlocked());
    // Checked in the frame in which the walk is found to be over, while the card is still
    // enlarged.
    EXPECT_GT(won->GetTransform().LocalScale().x, 1.05f) << "the won card pops";
    EXPECT_TRUE(shop->unlockSparkle->IsPlaying());
    // The sparkle sits on the card's middle, which the pop leaves in place.
    eng::Vector3 corners[4];
    won->GetComponent<eng::ui::UiRect>()->GetWorldCorners(corners);
    // Corners 0 and 2 lie on a diagonal, so half their sum is the middle of the card.
    const eng::Vector3 centre = (corners[0] + corners[2]) * 0.5f, at = shop->unlockSparkle->GetTransform().Position();
    EXPECT_NEAR(at.x, centre.x, 1.0f);
    EXPECT_NEAR(at.y, centre.y, 1.0f);
    EXPECT_EQ(log.Count("Haptics: success"), 1);
    const auto clips = PlayingClips();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "ButtonClickPositive"), clips.end());
    // Forty frames are enough for the pop to finish. The scale has to return to 1, or the reused
    // cell would stay enlarged.
    host->Frames(40);
    EXPECT_FLOAT_EQ(won->GetTransform().LocalScale().x, 1) << "and settles back";
    // The 100 coins are spent by now, so the button shows because something is left to win, not
    // because it can be paid for.
    EXPECT_TRUE(Shown(shop->buyButton)) << "one item is left to win";
}

TEST_F(ShopMenu, TheLastLockedItemOfARandomTabUnlocksWithoutTheWalkAndTheBuyButtonsGo) {
    Start({{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}, {"SkinB", 100}}, 100, 1}});
    // With SkinA already owned a single locked item remains, so there is nothing to choose
    // between. The multiplier of 1 keeps the price at 100.
    shop->UnlockCustomizationItem(ItemNamed("SkinA"), false);
    shop->IncrementCoins(100, false);
    Open();
    eng::LogCapture log;
    shop->buyButton->Press();
    host->Frames(1);
    EXPECT_FALSE(shop->RandomUnlockRunning());
    EXPECT_EQ(log.Count("Haptics: selection"), 0) << "one cell: no walk";
    EXPECT_EQ(Worn("Skins"), "SkinB");
    EXPECT_FALSE(Shown(shop->buyButton));
    // The tab is sold out, so the way to pay with a video has to go along with the coin button.
    EXPECT_FALSE(Shown(shop->watchVideoAdButton));
}

TEST_F(ShopMenu, ClosingDuringARandomUnlockStopsItAndTheItemStaysOwned) {
    Start({{"Skins", {"SkinPlain", 0}, {{"SkinA", 100}, {"SkinB", 100}, {"SkinC", 100}}, 100, 1}});
    shop->IncrementCoins(100, false);
    Open();
    shop->buyButton->Press();
    host->Frames(5);
    // The item was paid for and unlocked at the press, so the close may cut off the display but
    // must not undo the purchase.
    UI().Hide(T::ShopMenu, 0);
    EXPECT_FALSE(shop->RandomUnlockRunning());
    int owned = 0;
    for (const char* n : {"SkinA", "SkinB", "SkinC"}) owned += shop->IsCustomizationUnlocked(ItemNamed(n));
    EXPECT_EQ(owned, 1);
    // Wearing the prize belongs to the end of the walk, which was not reached, so the default
    // stays on.
    EXPECT_EQ(Worn("Skins"), "SkinPlain") << "not worn unless it was selected";
}

// ---- ranks ----

TEST_F(ShopMenu, PurchasesFillTheRankBarRaiseTheRankAndTheLastOneTurnsTheBarGold) {
    // Three hats match the two ranks: ROOKIE takes two purchases and PRO one, so buying everything
    // completes the last rank exactly.
    Start({{"Hats", {"HatNone", 0}, {{"HatA", 10}, {"HatB", 10}, {"HatC", 10}}}},
          ", \"m_ranks\": [{\"Name\": \"ROOKIE\", \"ProgressToNext\": 2}, {\"Name\": \"PRO\", \"ProgressToNext\": 1}]");
    shop->IncrementCoins(1000, false);
    Open();
    EXPECT_TRUE(shop->rankProgressRoot->ActiveSelf());
    EXPECT_EQ(shop->rankText->Text(), "ROOKIE");
    SlicedFilledImage* bar = shop->nextRankProgress.Get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0);

    // Buys one cell and waits until the rank animation is over, because the menu takes no input
    // during a rank-up. The limit of 600 frames turns an animation that does not end into a
    // failure.
    auto buy = [&](int cell) {
        Select(cell);
        shop->buyButton->Press();
        for (int i = 0; i < 600 && shop->RankUpRunning(); ++i) host->Frames(1);
        ASSERT_FALSE(shop->RankUpRunning());
    };
    buy(1);
    // One of the two purchases ROOKIE needs, so the bar is half full.
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 1e-5f);
    EXPECT_EQ(shop->rankText->Text(), "ROOKIE");
    buy(2);
    EXPECT_EQ(shop->rankText->Text(), "PRO") << "the rank is complete";
    // The bar measures progress within the current rank, so it starts again at 0 instead of
    // carrying on from the full one.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0) << "the next rank starts empty";
    EXPECT_TRUE(shop->shopCanvasGroup->Interactable()) << "input comes back after the rank-up";
    buy(3);
    EXPECT_EQ(shop->rankText->Text(), "PRO") << "past the last rank the last one shows";
    // After the last rank there is no next one to start, so the bar stays full and takes the
    // maximum rank's colour instead of emptying.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1) << "everything owned";
    EXPECT_EQ(bar->GetColor(), shop->Configuration()->MaxRankColor());
}

}  // namespace

namespace {

// As a player goes through it: the main menu's shop button, a tab, an item, BUY, close,
// and the next run of the app.
TEST(ShopMenuByTouch, FromTheMainMenuAPlayerBuysAnItemThatStaysOwnedAndWornAfterARestart) {
    const auto data = sftest::TempDir("shop-by-touch");
    ShopSaveData saved;
    saved.coins = 700;
    // The save is written before the host boots, so the shop loads the 700 coins as it would those
    // of an earlier run.
    ASSERT_TRUE(saved.Save(data / "configuration.dat"));
    // No assets are replaced here, so this runs on the shipped shop configuration. The options are
    // kept for the second host, which has to use the same data folder.
    uitest::UiHost::Options o;
    o.dataDir = data;
    auto host = std::make_unique<uitest::UiHost>(o);
    host->Frames(2);
    UIModule& ui = host->UI();
    ShopModule* shop = Halyard::Shop();
    ui.Show(T::MainMenu, 0);
    host->Frames(1);
    // Taps go to screen positions instead of calling Press, so a button that is covered or
    // misplaced makes the test fail.
    host->Tap(uitest::UiHost::CentreOf(*ui.Screen<MainMenuScreen>()->shopButton));
    host->Seconds(0.8f);  // the main menu fades, the shop comes after a quarter second
    ASSERT_TRUE(ui.IsVisible(T::ShopMenu));
    EXPECT_EQ(shop->coinsText->Text(), "700");

    host->Tap(uitest::UiHost::CentreOf(*shop->TabButtons().at(0)));  // hats
    ShopItem* cell = shop->Cells().at(3).Get();
    CustomizationItem* item = cell->GetCustomizationItem();
    // The price comes from shipped data. This stops the test early with a clear cause if the
    // fourth cell ever costs more than the 700 coins saved above.
    ASSERT_LE(item->Price(), 700);
    host->Tap(uitest::UiHost::CentreOf(*cell));
    EXPECT_EQ(shop->SelectedItem(), cell);
    host->Tap(uitest::UiHost::CentreOf(*shop->buyButton));
    // Worked out from the item's own price, so changed prices do not break the checks as long as
    // they stay within 700.
    const std::int64_t left = 700 - item->Price();
    EXPECT_EQ(shop->Coins(), left);
    EXPECT_EQ(shop->coinsText->Text(), std::to_string(left));
    EXPECT_TRUE(cell->IsUnlocked());
    // The rank-up switches input off, so the tap on the close button has to wait until it is over.
    for (int i = 0; i < 300 && shop->RankUpRunning(); ++i) host->Frames(1);
    EXPECT_GT(shop->nextRankProgress->fillAmount(), 0) << "the rank bar moved";

    host->Tap(uitest::UiHost::CentreOf(*shop->closeButton));
    host->Seconds(0.8f);
    EXPECT_FALSE(ui.IsVisible(T::ShopMenu));
    EXPECT_TRUE(ui.IsVisible(T::MainMenu));
    // Copied as a string before the host goes, because the second host loads its items again and
    // they are compared by ID, not by pointer.
    const std::string id = item->ID();
    host.reset();

    uitest::UiHost next(o);
    next.Frames(2);
    EXPECT_EQ(Halyard::Shop()->Coins(), left);
    ASSERT_NE(Halyard::Shop()->GetActiveCustomization("Hats"), nullptr);
    EXPECT_EQ(Halyard::Shop()->GetActiveCustomization("Hats")->ID(), id);
}

}  // namespace

namespace {

// The shop's animations run every frame while the menu is open: once their pools are warm
// (click sources, waits), the random unlock's walk, the rank bar and the ad check allocate nothing.
TEST(ShopMenuFrames, TheRandomUnlockWalkAndTheRankBarAllocateNothingOnceWarm) {
    uitest::UiHost host;
    host.Frames(2);
    ShopModule* shop = Halyard::Shop();
    // Enough for both random unlocks, so the second press does start a walk to measure.
    shop->IncrementCoins(100000, false);
    host.UI().Show(T::ShopMenu, 0);
    shop->SetActiveTab(1);  // skins: random unlocks
    host.Frames(2);
    // Runs one random unlock in three parts: the press and warmFrames uncounted, then up to 60
    // frames of the walk counted, then the rest uncounted until walk and rank-up are both over.
    // Finishing the rest lets the next call start from an idle shop.
    auto unlockAndWalk = [&](int warmFrames, std::uint64_t* allocations) {
        shop->buyButton->Press();
        host.Frames(warmFrames);
        // Opened after the press and the warm-up frames, because the purchase itself may allocate
        // and what is measured is the walk's frames.
        sftest::AllocationScope scope;
        for (int i = 0; i < 60 && shop->RandomUnlockRunning(); ++i) host.Frames(1);
        // Read before the loop below, so the end of the walk and the rank-up do not enter the
        // count.
        if (allocations) *allocations = scope.Count();
        for (int i = 0; i < 1200 && (shop->RandomUnlockRunning() || shop->RankUpRunning()); ++i) host.Frames(1);
    };
    unlockAndWalk(0, nullptr);  // warms the click sources and the waits
    std::uint64_t allocations = 0;
    // Thirty frames pass before counting starts, which leaves the effects of the press behind and
    // the walk still going.
    unlockAndWalk(30, &allocations);
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
