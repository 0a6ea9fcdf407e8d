/*
 * Plays a shop visit with scripted touches. The list of affordable purchases decides whether a
 * visit is due, and the visit builds that list again to draw one purchase from it. Taps are only
 * scheduled, so after each one the visit runs frames through the caller's callback before the
 * screens can react. The result comes from how much the unlocked-items list has grown, not from
 * the taps.
 */
#include "battle/autoplay/autoplay_shop.h"

#include <vector>

#include "framework/host/halyard.h"
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui.h"

namespace {

using HalyardNamespace::ShopModule;
using HalyardNamespace::UIModule;

constexpr int kFinger = 1;
constexpr float kVisitChance = 0.5f;

// A purchase the balance allows: a tab, and on a buy-what-you-pick tab the cell to select.
struct Choice {
    int tab = -1;
    int cell = -1;  // -1: RANDOM UNLOCK
};

// A tab with a positive random price offers at most one choice, its random unlock; other tabs
// offer one choice for each locked item within the balance. Without a configuration the list is
// empty.
std::vector<Choice> Affordable(const ShopModule& shop) {
    std::vector<Choice> out;
    const auto* config = shop.Configuration();
    if (!config) return out;
    const auto& tabs = config->Tabs();
    for (int t = 0; t < static_cast<int>(tabs.size()); ++t) {
        const auto& tab = tabs[static_cast<std::size_t>(t)];
        bool anyLocked = false;
        double randomPrice = static_cast<double>(tab.RandomUnlockPrice);
        for (int k = 0; k < static_cast<int>(tab.Items.size()); ++k) {
            const CustomizationItem* item = tab.Items[static_cast<std::size_t>(k)].Get();
            // An empty slot still uses up its index, so the cells after it keep their numbers.
            if (!item) continue;
            if (shop.IsCustomizationUnlocked(item)) {
                // Each owned item with a price multiplies the random price once: from 100 with a
                // multiplier of 1.5, two of them give 225.
                if (item->Price() > 0) randomPrice *= tab.RandomUnlockPriceMultiplier;
                continue;
            }
            anyLocked = true;
            if (tab.RandomUnlockPrice <= 0 && item->Price() <= shop.Coins()) out.push_back({t, k + 1});  // cell 0 is the default item
        }
        // The price is cut to whole coins first, so 337.5 can be bought with 337.
        if (tab.RandomUnlockPrice > 0 && anyLocked && static_cast<std::int64_t>(randomPrice) <= shop.Coins()) out.push_back({t, -1});
    }
    return out;
}

std::size_t Owned(const ShopModule& shop) { return shop.Data().unlockedItems.size(); }

// A finger down and up on the middle of an object's rectangle, over the next frames.
void Tap(eng::Engine& engine, const eng::Component* target) {
    if (!target) return;
    auto* rt = target->Owner().GetComponent<eng::ui::UiRect>();
    if (!rt) return;
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect r = rt->ScreenRect();
    const eng::Vector2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    // With the frame counter at 100, the finger goes down at 101 and up at 103.
    const std::uint64_t frame = engine.FrameCount() + 1;
    eng::Input::Script().TouchDown(kFinger, c, eng::ScriptTime::AtFrame(frame));
    eng::Input::Script().TouchUp(kFinger, c, eng::ScriptTime::AtFrame(frame + 2));
}

}  // namespace

bool AutoplayShopper::Due() {
    const ShopModule* shop = Halyard::Shop();
    if (!shop || Affordable(*shop).empty()) return false;
    // The generator is drawn from only when something is affordable, so other calls leave its
    // sequence where it was.
    return std::uniform_real_distribution<float>(0, 1)(rng_) < kVisitChance;
}

int AutoplayShopper::Visit(eng::Engine& engine, const std::function<void()>& frame, float frameTime) {
    ShopModule* shop = Halyard::Shop();
    UIModule* ui = Halyard::UI();
    if (!shop || !ui || !ui->Screen<HalyardNamespace::MainMenuScreen>()->shopButton) return 0;
    const std::vector<Choice> choices = Affordable(*shop);
    if (choices.empty()) return 0;
    const Choice choice = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_)];
    const std::size_t ownedBefore = Owned(*shop);
    auto wait = [&](float seconds) {
        // Time advances by frameTime, not by a clock, so frameTime must be above zero: at 0.25,
        // one second is four frames.
        for (float t = 0; t < seconds && !engine.QuitRequested(); t += frameTime) frame();
    };
    // Tests the condition before each frame and simply returns at the limit, so the visit carries
    // on either way.
    auto waitFor = [&](auto&& done, float limit) {
        for (float t = 0; t < limit && !done() && !engine.QuitRequested(); t += frameTime) frame();
    };

    // From the main menu (the game shows it before a battle; between battles it is called
    // up), once the new level has faded in and set its screens.
    wait(1.0f);
    if (!ui->IsVisible(UIElementType::MainMenu)) {
        ui->Show(UIElementType::MainMenu);
        wait(0.5f);
    }
    Tap(engine, ui->Screen<HalyardNamespace::MainMenuScreen>()->shopButton.Get());
    waitFor([&] { return ui->IsVisible(UIElementType::ShopMenu); }, 2);
    wait(0.5f);
    if (choice.tab < static_cast<int>(shop->TabButtons().size())) Tap(engine, shop->TabButtons()[static_cast<std::size_t>(choice.tab)].Get());
    wait(0.3f);
    if (choice.cell >= 0 && choice.cell < static_cast<int>(shop->Cells().size())) {
        Tap(engine, shop->Cells()[static_cast<std::size_t>(choice.cell)].Get());
        wait(0.3f);
    }
    Tap(engine, shop->buyButton.Get());
    // Lets the tap land first: otherwise the next wait could find nothing running yet and end at
    // once.
    wait(0.2f);
    waitFor([&] { return !shop->RandomUnlockRunning() && !shop->RankUpRunning(); }, 20);
    wait(0.5f);
    // Back to the main menu, where the player presses PLAY.
    Tap(engine, shop->closeButton.Get());
    waitFor([&] { return ui->IsVisible(UIElementType::MainMenu); }, 2);
    wait(0.5f);
    eng::Input::Script().Clear();
    return static_cast<int>(Owned(*shop) - ownedBefore);
}
