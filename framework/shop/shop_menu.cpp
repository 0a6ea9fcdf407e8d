// The shop menu: tab buttons, the item grid, selection (wearing or previewing), buying,
// the random unlock, coins for a video and the collector rank.
#include <algorithm>
#include <cmath>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/integer_text.h"
#include "framework/ui/sliced_filled_image.h"
#include "framework/ui/ui_kit.h"
#include "framework/ui/ui_module.h"
#include "framework/ui/ui_screen.h"
#include "framework/util/better_wait_for_seconds.h"
#include "framework/util/extension_functions.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/sdk/haptics.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/text.h"
#include "platform/tween/tween.h"

namespace HalyardNamespace {
namespace {

using ButtonState = AudioModule::ButtonState;

constexpr float kRankUpSpeed = 1.5313935f;  // progress units per second of the rank bar
constexpr float kAdCheckInterval = 0.5f;
constexpr float kRevealScale = 1.25f, kRevealSeconds = 0.4f;

void Click(ButtonState state) {
    if (AudioModule* audio = Halyard::Audio()) audio->PlayButtonClickAudio(state);
}

bool RewardedAdAvailable() {
    AdsModule* ads = Halyard::Ads();
    return ads && ads->IsRewardedAdAvailable();
}

// Switches the button's whole scene object, so its labels and face go with it. An unset reference
// is ignored, which lets a screen leave out optional buttons.
void SetActive(const eng::Ref<eng::ui::Button>& b, bool on) {
    if (eng::ui::Button* button = b.Get()) button->Owner().SetActive(on);
}

// Compares by identity, not by ID. An empty reference in the list would match a null item, so the
// caller tests the item for null first.
bool Contains(const ShopModule::ItemList& list, const CustomizationItem* item) {
    return std::any_of(list.begin(), list.end(), [&](const eng::Ref<CustomizationItem>& r) { return r.Get() == item; });
}

}  // namespace

// ---- scene data ----

void ShopModule::Fields(eng::Archive& ar) {
    eng::Field(ar, "shopTabBlueprint", shopTabBlueprint);
    eng::Field(ar, "shopItemBlueprint", shopItemBlueprint);
    eng::Field(ar, "background", background);
    eng::Field(ar, "itemsScrollView", itemsScrollView);
    eng::Field(ar, "tabsHolder", tabsHolder);
    eng::Field(ar, "itemsHolder", itemsHolder);
    eng::Field(ar, "closeButton", closeButton);
    eng::Field(ar, "buyButton", buyButton);
    eng::Field(ar, "watchVideoAdButton", watchVideoAdButton);
    eng::Field(ar, "watchVideoAdForCoinsButton", watchVideoAdForCoinsButton);
    eng::Field(ar, "watchVideoAdForCoinsButtonText", watchVideoAdForCoinsButtonText);
    eng::Field(ar, "coinsText", coinsText);
    eng::Field(ar, "buyButtonLabelText", buyButtonLabelText);
    eng::Field(ar, "buyButtonPriceText", buyButtonPriceText);
    eng::Field(ar, "selectedItemHighlight", selectedItemHighlight);
    eng::Field(ar, "tabActiveSprite", tabActiveSprite);
    eng::Field(ar, "tabInactiveSprite", tabInactiveSprite);
    eng::Field(ar, "lockedItemColor", lockedItemColor);
    eng::Field(ar, "randomUnlockSwapCurve", randomUnlockSwapCurve);
    eng::Field(ar, "rankProgressRoot", rankProgressRoot);
    eng::Field(ar, "rankIcon", rankIcon);
    eng::Field(ar, "rankText", rankText);
    eng::Field(ar, "nextRankProgress", nextRankProgress);
    eng::Field(ar, "rankUpAnim", rankUpAnim);
    eng::Field(ar, "shopCanvasGroup", shopCanvasGroup);
    eng::Field(ar, "selectionStateText", selectionStateText);
    eng::Field(ar, "unlockSparkle", unlockSparkle);
}

// ---- lifecycle ----

void ShopModule::OnCreated() {
    shopItems.reserve(32);
    // The menu's references live in its screen file.
    if (UIModule* ui = Halyard::UI()) ApplyScreenBindings(*this, ui->Owner(), "ShopModule");
    // The designer's colours are read here because PaintBuyButton later overwrites them with the
    // negative look and needs these copies to restore the normal one.
    if (eng::ui::Button* b = buyButton.Get()) {
        auto* group = b->Owner().GetComponent<eng::ui::CanvasGroup>();
        buyButtonCanvasGroup = eng::Ref<eng::ui::CanvasGroup>(group ? group : b->Owner().AddComponent<eng::ui::CanvasGroup>());
        if (const eng::ui::Image* face = b->Owner().GetComponent<eng::ui::Image>()) buyFaceColor_ = face->GetColor();
        auto look = [](const eng::Ref<eng::ui::TextLabel>& label, LabelLook& out) {
            if (const eng::ui::TextLabel* t = label.Get()) out = {t->GetColor(), t->OutlineColor(), t->OutlineWidth()};
        };
        look(buyButtonLabelText, buyLabelLook_);
        look(buyButtonPriceText, buyPriceLook_);
        b->onClick.Add(eng::Callback<void()>::Bind<&ShopModule::OnBuyButtonClicked>(this));
    }
    if (eng::ui::Button* b = watchVideoAdButton.Get()) {
        b->onClick.Add(eng::Callback<void()>::Bind<&ShopModule::OnVideoButtonClicked>(this));
        // The button's active state in the scene serves as the designer's switch for this offer.
        // It has to be read now, before the menu starts showing and hiding the button itself.
        useNormalVideoAdButton = b->Owner().ActiveSelf();
    }
    if (eng::ui::Button* b = watchVideoAdForCoinsButton.Get()) {
        b->onClick.Add(eng::Callback<void()>::Bind<&ShopModule::OnVideoForCoinsButtonClicked>(this));
        useVideoAdForCoinsButton = b->Owner().ActiveSelf();
    }
    if (eng::ui::Button* b = closeButton.Get()) b->onClick.Add(eng::Callback<void()>::Bind<&ShopModule::OnCloseButtonClicked>(this));
    LoadSettings();
}

// Reads the ad setting once. The flag then decides whether the video buttons are shown and whether
// the availability poll is started on opening.
void ShopModule::OnStart() {
    const AdsModule* ads = Halyard::Ads();
    rewardedAdsEnabled = ads && ads->AdsEnabled();
}

// ---- tabs ----

void ShopModule::BuildTabs() {
    // Removes the buttons of an earlier build together with their scene objects, so the tabs can
    // be built again without doubling.
    for (const auto& t : shopTabs)
        if (ShopTab* tab = t.Get()) eng::Destroy(&tab->Owner());
    shopTabs.clear();
    const ShopConfiguration* c = configuration.Get();
    if (!c) return;
    const auto& tabs = c->Tabs();
    const int n = static_cast<int>(tabs.size());
    for (int i = 0; i < n; ++i) {
        // Takes the cell proportions from the first item's icon; when several tabs have a usable
        // icon, the last one wins. The width test avoids a division by zero. An icon 100 wide and
        // 150 high gives 1.5. OnShopOpening reads the ratio on the first opening, so a later build
        // does not resize the cells.
        if (const CustomizationItem* first = tabs[i].Items.empty() ? nullptr : tabs[i].Items.front().Get())
            if (const eng::ui::Sprite* icon = first->Icon(); icon && icon->rect.width > 0) itemAspectRatio = icon->rect.height / icon->rect.width;
        const ShopTab* blueprint = shopTabBlueprint.Get();
        eng::ui::UiRect* holder = tabsHolder.Get();
        if (!blueprint || !holder) continue;
        ShopTab* tab = eng::Instantiate(*blueprint, &holder->GetTransform(), false);
        if (!tab) continue;
        tab->Owner().SetActive(true);
        if (eng::ui::Image* icon = tab->Icon()) icon->SetSprite(tabs[i].Icon.Get());
        // The index is captured by value, so each button keeps its own tab number after the loop
        // has moved on.
        if (eng::ui::Button* b = tab->Button())
            b->onClick.Add(eng::Callback<void()>::Lambda([this, i] {
                OnTabClicked(i);
                Click(ButtonState::Neutral);
            }));
        // Later tabs go in front of earlier ones in sibling order, so they are drawn behind them.
        // Horizontal places come from the anchors below and do not depend on this order.
        tab->GetTransform().SetAsFirstSibling();
        if (auto* rt = tab->GetComponent<eng::ui::UiRect>()) {
            // Shares the holder's width equally and keeps the blueprint's vertical anchors. With
            // four tabs, tab 1 runs from 0.25 to 0.5.
            rt->SetAnchorMin({static_cast<float>(i) / n, rt->AnchorMin().y});
            rt->SetAnchorMax({static_cast<float>(i + 1) / n, rt->AnchorMax().y});
        }
        shopTabs.push_back(eng::Ref<ShopTab>(tab));
    }
}

// Wraps an index outside the range instead of refusing it. The remainder of a negative number is
// negative in C++, hence the added n: with four tabs, -1 becomes 3 and 5 becomes 1.
void ShopModule::SetActiveTab(std::int32_t tabIndex) {
    const ShopConfiguration* c = configuration.Get();
    if (!c || c->Tabs().empty()) return;
    const auto n = static_cast<std::int32_t>(c->Tabs().size());
    OnTabClicked(((tabIndex % n) + n) % n);
}

// The result points into the configuration's own tab list, so it must not be kept across a change
// of that list. Null means no configuration or a selection outside its tabs.
const ShopConfiguration::TabHolder* ShopModule::GetActiveTab() const {
    const ShopConfiguration* c = configuration.Get();
    if (!c || selectedTab < 0 || selectedTab >= static_cast<std::int32_t>(c->Tabs().size())) return nullptr;
    return &c->Tabs()[static_cast<std::size_t>(selectedTab)];
}

bool ShopModule::IsRandomUnlockTab() const {
    const ShopConfiguration::TabHolder* tab = GetActiveTab();
    return tab && tab->RandomUnlockPrice > 0;
}

// Cells are pooled across tabs, so an index below the pool's size may still belong to a hidden
// cell; shopItemCount marks how many the current tab uses. Null also covers a cell whose object is
// gone.
ShopItem* ShopModule::Cell(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(shopItems.size())) return nullptr;
    return shopItems[static_cast<std::size_t>(index)].Get();
}

ShopItem* ShopModule::SelectedItem() const { return selectedItem.Get(); }

// ---- opening and closing ----

void ShopModule::ShowCoins() {
    if (eng::ui::TextLabel* t = coinsText.Get()) LBL_IntegerText::SetText(*t, saveData.coins);
}

void ShopModule::OnShopOpening() {
    const ShopConfiguration* c = configuration.Get();
    if (!c) {
        eng::Log::Error("Call SetConfiguration before displaying the Shop!");
        ReturnToMainMenu();
        return;
    }
    ShowCoins();
    // Taken before anything can be previewed. OnShopClosing looks here for what to put back when a
    // previewed item was not bought.
    cachedPlayerCustomizations = activePlayerCustomizations;
    if (!initialized) {
        initialized = true;
        // With the default width of 150 and a ratio of 1.5 the cell is 150 by 225. The highlight
        // gets the same size so that it frames a cell exactly.
        const eng::Vector2 cell(c->ShopItemWidth(), c->ShopItemWidth() * itemAspectRatio);
        if (eng::ui::GridLayout* grid = itemsHolder.Get()) grid->SetCellSize(cell);
        if (eng::ui::UiRect* h = selectedItemHighlight.Get()) h->SetSizeOffset(cell);
        AnalyticsModule* analytics = Halyard::Analytics();
        // The reward is fixed on the first opening, so the amount on the button and the amount
        // paid out in OnVideoCoinsRewarded are the same number.
        videoAdReward = analytics ? analytics->GetRemoteIntValue(c->VideoAdForCoinsRemoteKey(), c->VideoAdForCoinsDefaultAmount())
                                  : c->VideoAdForCoinsDefaultAmount();
        if (eng::ui::TextLabel* t = watchVideoAdForCoinsButtonText.Get()) LBL_IntegerText::SetText(*t, videoAdReward, "+", "");
        if (eng::SceneObject* root = rankProgressRoot.Get()) {
            root->SetActive(!c->Ranks().empty());
            // The full rank display is set here on the first opening only; afterwards
            // RankUpSequence moves the bar as purchases are made.
            if (!c->Ranks().empty()) UpdateRank(true);
        }
    } else {
        // The coins offer comes back once per opening.
        SetActive(watchVideoAdForCoinsButton, rewardedAdsEnabled && useVideoAdForCoinsButton);
    }
    if (rewardedAdsEnabled) {
        // Ends a poll left from an earlier opening, so that two loops never run side by side.
        StopRoutine(videoAdCheckAvailabilitySequence);
        videoAdCheckAvailabilitySequence = StartRoutine(VideoAdCheckAvailabilitySequence());
    }
    // Comes last because it lays out the grid and places the highlight, which need the cell size
    // set above. The index is unchanged, so OnActiveTabChanged is not raised.
    OnTabClicked(selectedTab);
}

void ShopModule::OnShopClosing() {
    // A random unlock stopped here loses its walk and the wearing at its end, but not the item:
    // BuyItem has already taken the coins and unlocked it.
    StopRoutine(randomUnlockSequence);
    StopRoutine(videoAdCheckAvailabilitySequence);
    randomUnlockSequence = {};
    videoAdCheckAvailabilitySequence = {};

    // Previews end: each worn item not owned goes back to what was worn when the shop opened.
    bool changed = false;
    // Runs from the back so that an erase does not shift the entries still to be visited. Empty
    // references are dropped on the way.
    for (std::size_t i = activePlayerCustomizations.size(); i-- > 0;) {
        CustomizationItem* worn = activePlayerCustomizations[i].Get();
        if (worn && IsCustomizationUnlocked(worn)) continue;
        changed = true;
        CustomizationItem* cached = nullptr;
        if (worn)
            for (const auto& r : cachedPlayerCustomizations)
                if (r && r->Category() == worn->Category()) {
                    cached = r.Get();
                    break;
                }
        // If the snapshot has nothing of that category, the entry is removed and the category is
        // left without a worn item; OnTabClicked then marks the default cell.
        if (cached) activePlayerCustomizations[i] = eng::Ref<CustomizationItem>(cached);
        else activePlayerCustomizations.erase(activePlayerCustomizations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Written after the previews are gone, so the saved IDs do not include an item that was only
    // tried on.
    saveData.equippedItems.clear();
    for (const auto& r : activePlayerCustomizations)
        if (r) saveData.equippedItems.push_back(r->ID());
    if (changed) RefreshCustomization();
    SaveSettings();
}

void ShopModule::ReturnToMainMenu() {
    // A handler that answers true has taken over the closing, and nothing below runs. Without a
    // handler, or when it answers false, the standard way back is used.
    if (!CloseShopHandler.Empty() && CloseShopHandler.Invoke()) return;
    UIModule* ui = Halyard::UI();
    if (!ui) return;
    const std::string& shopScene = ShopScene();
    const eng::Scene* active = eng::Scenes::Active();
    // When the shop runs in its own scene, leaving means fading to the scene that came before it.
    // Otherwise the shop is a menu over the current scene and is swapped for the main menu.
    if (!shopScene.empty() && active && active->Name() == shopScene) {
        ui->Hide(UIElementType::ShopMenu, 0.25f, 0);
        ui->FadeToScene(ui->ShopPrecedingSceneIndex(), 0.25f);
        return;
    }
    ui->Hide(UIElementType::ShopMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0);
    ui->Show(UIElementType::MainMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f, 0);
}

// ---- selection ----

void ShopModule::OnTabClicked(std::int32_t index) {
    // The unlock walk steps over the current tab's cells, so they must not be filled with other
    // items until it has finished.
    if (RandomUnlockRunning()) return;
    const ShopConfiguration* c = configuration.Get();
    if (!c || index < 0 || index >= static_cast<std::int32_t>(c->Tabs().size())) return;
    const std::int32_t previous = selectedTab;
    selectedTab = index;
    const ShopConfiguration::TabHolder& tab = c->Tabs()[static_cast<std::size_t>(index)];
    // Raised only on a real change. Opening the shop, or pressing the tab already selected,
    // refreshes the cells without notifying listeners.
    if (selectedTab != previous) OnActiveTabChanged.Invoke(tab);

    // The selected tab button is drawn above the panel, the others behind it.
    if (eng::ui::UiRect* panel = background.Get()) {
        for (std::size_t i = 0; i < shopTabs.size(); ++i) {
            ShopTab* t = shopTabs[i].Get();
            if (!t) continue;
            const bool active = static_cast<std::int32_t>(i) == index;
            if (eng::ui::Image* bg = t->Background()) bg->SetSprite(active ? tabActiveSprite.Get() : tabInactiveSprite.Get());
            // Read again for each tab because moving a sibling can shift the panel's own index.
            // The lower bound of 0 covers a panel that is already first.
            const int panelIndex = panel->GetTransform().GetSiblingIndex();
            t->GetTransform().SetSiblingIndex(active ? panelIndex + 1 : std::max(0, panelIndex - 1));
        }
    }

    // Clears the old selection before the cells get new items. selectedTab is already the new one
    // here, so the buttons are treated by the new tab's rules.
    OnShopItemClicked(nullptr);

    // One extra cell for the default item: cell 0 shows it and cell k shows Items[k - 1]. A tab
    // with three items uses four cells.
    shopItemCount = static_cast<std::int32_t>(tab.Items.size()) + 1;
    eng::ui::GridLayout* grid = itemsHolder.Get();
    // The pool grows to the largest tab seen and is not shrunk; cells beyond the current count are
    // hidden and reused. The click handler is therefore added once, at creation, and reads the
    // cell's item when pressed.
    while (static_cast<std::int32_t>(shopItems.size()) < shopItemCount && shopItemBlueprint && grid) {
        ShopItem* cell = eng::Instantiate(*shopItemBlueprint.Get(), &grid->GetTransform(), false);
        if (!cell) break;
        if (auto* b = cell->GetComponent<eng::ui::Button>()) {
            eng::Ref<ShopItem> ref(cell);
            b->onClick.Add(eng::Callback<void()>::Lambda([this, ref] {
                OnShopItemClicked(ref.Get());
                Click(ButtonState::Neutral);
            }));
        }
        shopItems.push_back(eng::Ref<ShopItem>(cell));
    }
    for (std::size_t k = static_cast<std::size_t>(shopItemCount); k < shopItems.size(); ++k)
        if (ShopItem* cell = shopItems[k].Get()) cell->Owner().SetActive(false);

    const bool randomTab = tab.RandomUnlockPrice > 0;
    ShopItem* worn = nullptr;
    for (std::int32_t k = 0; k < shopItemCount; ++k) {
        ShopItem* cell = Cell(k);
        if (!cell) continue;
        CustomizationItem* item = k == 0 ? tab.DefaultItem.Get() : tab.Items[static_cast<std::size_t>(k - 1)].Get();
        cell->Owner().SetActive(true);
        // Items of a random tab are not sold one by one, so their cells show no price.
        cell->Initialize(item, IsCustomizationUnlocked(item), !randomTab);
        if (item && Contains(activePlayerCustomizations, item)) worn = cell;
    }
    // The cells' places (and the grid's height) at once: the highlight and the scroll read them.
    auto* gridRect = grid ? grid->GetComponent<eng::ui::UiRect>() : nullptr;
    if (worn) {
        if (gridRect) eng::ui::LayoutPass::ForceRebuildLayoutImmediate(*gridRect);
        // Goes through the normal click path, which sets the buttons, the state text and the
        // highlight. The item is taken out of the worn list and added again, so it stays there
        // once.
        OnShopItemClicked(worn);
    } else if (ShopItem* plain = Cell(0); plain && plain->GetCustomizationItem() && plain->IsUnlocked()) {
        // Nothing of this category worn: the default look is what the soldiers wear.
        if (gridRect) eng::ui::LayoutPass::ForceRebuildLayoutImmediate(*gridRect);
        // Selects the cell directly instead of through OnShopItemClicked, so the default item is
        // shown as worn without being added to activePlayerCustomizations.
        selectedItem = eng::Ref<ShopItem>(plain);
        PlaceHighlight(plain);
        if (!randomTab) ShowSelectionState(kWornText);
    }
    if (eng::ui::TextLabel* label = buyButtonLabelText.Get()) label->SetText(randomTab ? "RANDOM UNLOCK" : "BUY");
    // Does nothing on an ordinary tab, where the selection above has already set the buttons. On a
    // random tab this is what shows, hides and prices them.
    RefreshBuyButtons();
    // Covers the case in which neither branch above forced the layout, so the scroll position
    // below is set against the new height.
    if (gridRect && !selectedItem) eng::ui::LayoutPass::ForceRebuildLayoutImmediate(*gridRect);
    if (eng::ui::ScrollView* scroll = itemsScrollView.Get()) scroll->SetVerticalNormalizedPosition(1);
}

// Selects a cell and puts its item on the player, or clears the selection when given null. On a
// random tab the buttons and the state text are left alone, because they belong to the whole tab
// and RefreshBuyButtons sets them.
void ShopModule::OnShopItemClicked(ShopItem* item) {
    if (RandomUnlockRunning()) return;
    const bool randomTab = IsRandomUnlockTab();
    if (!item) {
        selectedItem.Reset();
        if (!randomTab) {
            SetActive(buyButton, false);
            SetActive(watchVideoAdButton, false);
            ShowSelectionState({});
        }
        PlaceHighlight(nullptr);
        return;
    }
    selectedItem = eng::Ref<ShopItem>(item);
    CustomizationItem* customization = item->GetCustomizationItem();
    if (!randomTab) {
        const bool owned = IsCustomizationUnlocked(customization);
        SetActive(buyButton, !owned);
        SetActive(watchVideoAdButton, !owned && rewardedAdsEnabled && useNormalVideoAdButton);
        if (!owned && customization) SetBuyButtonPrice(customization->Price());
        // Selecting an owned item wears it.
        ShowSelectionState(owned ? kWornText : "");
    }
    PlaceHighlight(item);
    // Worn at once: an item not owned is a preview until the shop closes.
    if (customization) {
        const std::string& category = customization->Category();
        // Keeps one worn item per category: whatever shares the category goes out before the new
        // one is added. Empty references are cleared in the same pass.
        std::erase_if(activePlayerCustomizations, [&](const eng::Ref<CustomizationItem>& r) { return !r || r->Category() == category; });
        activePlayerCustomizations.push_back(eng::Ref<CustomizationItem>(customization));
        RefreshCustomization();
    }
}

// ---- buy buttons ----

void ShopModule::RefreshBuyButtons() {
    // Past this test GetActiveTab cannot be null, which is why it is dereferenced without a check.
    if (!IsRandomUnlockTab()) return;
    const ShopConfiguration::TabHolder& tab = *GetActiveTab();
    // The default item is not part of this test. A tab with an empty item list counts as all
    // owned, so it offers nothing to buy.
    const bool allOwned = std::all_of(tab.Items.begin(), tab.Items.end(),
                                      [&](const eng::Ref<CustomizationItem>& r) { return IsCustomizationUnlocked(r.Get()); });
    ShowSelectionState(allOwned ? kAllOwnedText : "");
    if (allOwned) {
        SetActive(buyButton, false);
        SetActive(watchVideoAdButton, false);
        return;
    }
    SetActive(buyButton, true);
    SetActive(watchVideoAdButton, rewardedAdsEnabled && useNormalVideoAdButton);
    // The price depends on how many items are owned, so it is worked out again after a purchase.
    SetBuyButtonPrice(RandomUnlockPrice());
}

// Having exactly the price is enough. This sets the button's look and whether it can be pressed;
// BuyItem compares the coins again before it takes them.
void ShopModule::SetBuyButtonPrice(std::int64_t price) {
    if (eng::ui::TextLabel* t = buyButtonPriceText.Get()) LBL_IntegerText::SetText(*t, price);
    const bool affordable = saveData.coins >= price;
    if (eng::ui::Button* b = buyButton.Get()) b->SetInteractable(affordable);
    if (eng::ui::CanvasGroup* g = buyButtonCanvasGroup.Get()) g->SetAlpha(affordable ? 1.0f : 0.75f);
    PaintBuyButton(affordable);
}

// Switches between the colours captured in OnCreated and the negative style. The outline width
// drops to 0 when disabled and comes back from the captured look.
void ShopModule::PaintBuyButton(bool enabled) {
    eng::ui::Button* b = buyButton.Get();
    if (!b) return;
    if (eng::ui::Image* face = b->Owner().GetComponent<eng::ui::Image>()) face->SetColor(enabled ? buyFaceColor_ : ui_style::kNegative);
    auto paint = [enabled](const eng::Ref<eng::ui::TextLabel>& label, const LabelLook& look) {
        if (eng::ui::TextLabel* t = label.Get()) {
            t->SetColor(enabled ? look.color : palette::kNegativeText);
            t->SetOutline(look.outline, enabled ? look.outlineWidth : 0);
        }
    };
    paint(buyButtonLabelText, buyLabelLook_);
    paint(buyButtonPriceText, buyPriceLook_);
}

// Answers what the player can see: a label hidden by itself or by a parent gives an empty string,
// whatever text it still holds.
std::string ShopModule::SelectionState() const {
    const eng::ui::TextLabel* t = selectionStateText.Get();
    return t && t->Owner().ActiveInTree() ? std::string(t->Text()) : std::string();
}

// Empty text hides the label, so callers clear the state by passing an empty string.
void ShopModule::ShowSelectionState(std::string_view text) {
    eng::ui::TextLabel* t = selectionStateText.Get();
    if (!t) return;
    t->SetText(text);
    t->Owner().SetActive(!text.empty());
}

// Copies the cell's local position, so the two match only when their parents share the same space,
// and only after the grid has been laid out. As last sibling the highlight is drawn over its
// siblings.
void ShopModule::PlaceHighlight(ShopItem* item) {
    eng::ui::UiRect* highlight = selectedItemHighlight.Get();
    if (!highlight) return;
    highlight->Owner().SetActive(item != nullptr);
    if (!item) return;
    highlight->GetTransform().SetLocalPosition(item->GetTransform().LocalPosition());
    highlight->GetTransform().SetAsLastSibling();
}

// The won item pops (grown, then eased back with an overshoot) under a sparkle.
void ShopModule::PlayUnlockReveal(ShopItem& cell) {
    eng::Transform& t = cell.GetTransform();
    // A reveal still running would go on changing the scale. It is ended and the scale reset
    // first, so the corners below are those of the cell at normal size.
    eng::Tween::Kill(t);
    t.SetLocalScale(eng::Vector3(1));
    if (eng::ParticleSystem* sparkle = unlockSparkle.Get())
        if (const auto* rt = cell.GetComponent<eng::ui::UiRect>()) {
            eng::Vector3 corners[4];
            rt->GetWorldCorners(corners);
            // Corners 0 and 2 lie opposite each other, so their midpoint is the cell's centre
            // wherever its pivot is.
            sparkle->GetTransform().SetPosition((corners[0] + corners[2]) * 0.5f);
            sparkle->Owner().SetActive(true);
            sparkle->Clear();
            sparkle->Play();
        }
    t.SetLocalScale(eng::Vector3(kRevealScale, kRevealScale, 1));
    // Runs on unscaled time, so the pop keeps its length when the game's time scale is changed.
    eng::Tween::Scale(t, eng::Vector3(1), kRevealSeconds).SetEase(eng::Ease::OutBack).SetUnscaled();
}

// Multiplies the base price once for each owned item with a price above 0; free items do not raise
// it. Base 500 and multiplier 1.5 give 1125 with two owned, and with three 1687.5, cut to 1687.
std::int64_t ShopModule::RandomUnlockPrice() const {
    const ShopConfiguration::TabHolder* tab = GetActiveTab();
    if (!tab) return 0;
    double price = static_cast<double>(tab->RandomUnlockPrice);
    for (const auto& r : tab->Items)
        if (const CustomizationItem* item = r.Get(); item && item->Price() > 0 && IsCustomizationUnlocked(item))
            price *= tab->RandomUnlockPriceMultiplier;
    return static_cast<std::int64_t>(std::trunc(price));
}

// Draws from the tab's items not yet owned, or answers null when none is left. Both passes must
// skip the same items, or the sum would not match the weights walked. Prices 100 and 300 weigh
// 0.01 and 0.0033, so the first comes up three times in four.
CustomizationItem* ShopModule::RandomPick() const {
    const ShopConfiguration::TabHolder* tab = GetActiveTab();
    if (!tab) return nullptr;
    // Cheaper items are proportionally more likely: weight 1 / price.
    float sum = 0;
    CustomizationItem* last = nullptr;
    for (const auto& r : tab->Items)
        if (CustomizationItem* item = r.Get(); item && !IsCustomizationUnlocked(item)) {
            sum += 1.0f / static_cast<float>(item->Price());
            last = item;
        }
    if (!last) return nullptr;
    float pick = eng::Random::Range(0.0f, sum);
    for (const auto& r : tab->Items) {
        CustomizationItem* item = r.Get();
        if (!item || IsCustomizationUnlocked(item)) continue;
        const float weight = 1.0f / static_cast<float>(item->Price());
        // Walks the weights until the drawn value falls inside one. With prices 100 and 300, a
        // draw of 0.012 passes the first, leaves 0.002, and stops at the second.
        if (weight >= pick) return item;
        pick -= weight;
    }
    // Rounding in the subtractions can leave a tiny rest after the final item, so that item is the
    // answer.
    return last;
}

// Whole laps until at least 15 steps are made, then on to the target. Four cells and target
// position 3 give 16 + 3 = 19 steps; the last index is 18, and 18 % 4 = 2 is the third cell.
int ShopModule::RandomUnlockSteps(int cells, int targetPosition) {
    int steps = 0;
    while (cells > 0 && steps < 15) steps += cells;
    return steps + targetPosition;
}

// Answers false when there is no configuration, tab, selection or not enough coins, and the buy
// button then plays the negative click. True also covers cases where nothing is bought: an unlock
// still running, an item already owned, or no item left to draw.
bool ShopModule::BuyItem(bool viaVideoAd) {
    if (RandomUnlockRunning()) return true;
    const ShopConfiguration* c = configuration.Get();
    const ShopConfiguration::TabHolder* tab = GetActiveTab();
    if (!c || !tab) return false;
    const bool randomTab = tab->RandomUnlockPrice > 0;
    CustomizationItem* item = nullptr;
    if (randomTab) {
        item = RandomPick();
        if (!item) return true;
    } else {
        ShopItem* cell = selectedItem.Get();
        if (!cell) return false;
        item = cell->GetCustomizationItem();
        if (!item || IsCustomizationUnlocked(item)) return true;
    }

    // Must be worked out before the item is unlocked, because RandomUnlockPrice would otherwise
    // count the new item and charge the next, higher price. A rewarded video makes the purchase
    // cost 0.
    const std::int64_t price = viaVideoAd ? 0 : randomTab ? RandomUnlockPrice() : item->Price();
    if (saveData.coins < price) {
        if (eng::ui::Button* b = buyButton.Get()) ExtensionFunctions::ButtonNotFunctionalFeedback(*b);
        sdk::Haptics::Warning();
        return false;
    }
    saveData.coins -= price;
    ShowCoins();

    // Read before the unlock and the count below, so a purchase made when the total was already
    // reached does not move the rank.
    const bool everythingOwnedBefore = purchasedItemCount >= totalPurchasableItemCount;
    UnlockCustomizationItem(item, true);

    if (randomTab) {
        StopRoutine(randomUnlockSequence);
        // Wearing the item and showing its cell as owned are left to the routine, so the result is
        // not given away before the highlight arrives.
        randomUnlockSequence = StartRoutine(UnlockRandomItemSequence(eng::Ref<CustomizationItem>(item)));
    } else {
        EquipCustomizationItem(item, false);
        if (ShopItem* cell = selectedItem.Get()) {
            cell->Initialize(item, true, true);
            // Selecting the cell again, now owned, hides the buy buttons and shows the item as
            // worn.
            OnShopItemClicked(cell);
        }
        sdk::Haptics::Success();
    }

    if (!c->Ranks().empty() && !everythingOwnedBefore) {
        std::int32_t rankIndex = 0, rankProgress = 0;
        // Read before the count goes up, so the bar starts from the old progress. A rankIndex
        // equal to the number of ranks means they are all complete, and no animation is started.
        GetRankProgress(rankIndex, rankProgress);
        ++purchasedItemCount;
        if (rankIndex < static_cast<std::int32_t>(c->Ranks().size())) {
            StopRoutine(rankUpSequence);
            rankUpSequence = StartRoutine(RankUpSequence(rankProgress, c->Ranks()[static_cast<std::size_t>(rankIndex)].ProgressToNext));
        }
    }

    // The amount is negative because coins are spent, and the balance passed is the one after the
    // purchase. A video purchase reports 0.
    if (AnalyticsModule* analytics = Halyard::Analytics())
        analytics->TransactionEventInternal("shop", "coin", AnalyticsLevel(), -price, saveData.coins,
                                            (viaVideoAd ? "rewarded_ad_" : "buy_") + item->Category(), item->Name(), true);
    return true;
}

// ---- buttons ----

void ShopModule::OnBuyButtonClicked() {
    const bool randomTab = IsRandomUnlockTab();
    if (!BuyItem(false)) Click(ButtonState::Negative);
    else if (!randomTab) Click(ButtonState::Positive);  // a random unlock plays its own sounds
    RefreshBuyButtons();
}

void ShopModule::ShowRewardedVideo(eng::ui::Button* pressed, AdsModule::RewardedAdCallback reward, std::string_view placement) {
    AdsModule* ads = Halyard::Ads();
    // Tested again at the press, since the poll refreshes the buttons only twice a second and an
    // ad may have gone in between. The reward is given by the callback, not here.
    if (ads && ads->IsRewardedAdAvailable()) {
        if (!IsRandomUnlockTab()) Click(ButtonState::Neutral);
        ads->ShowRewardedAd(reward, placement);
        return;
    }
    if (pressed) ExtensionFunctions::ButtonNotFunctionalFeedback(*pressed);
    Click(ButtonState::Negative);
}

void ShopModule::OnVideoButtonClicked() {
    ShowRewardedVideo(watchVideoAdButton.Get(), AdsModule::RewardedAdCallback::Bind<&ShopModule::OnVideoPurchaseRewarded>(this),
                      "rewarded_shop_purchase");
}

void ShopModule::OnVideoPurchaseRewarded(const AdsModule::RewardedAdReward&) {
    BuyItem(true);
    RefreshBuyButtons();
}

void ShopModule::OnVideoForCoinsButtonClicked() {
    ShowRewardedVideo(watchVideoAdForCoinsButton.Get(), AdsModule::RewardedAdCallback::Bind<&ShopModule::OnVideoCoinsRewarded>(this),
                      "rewarded_shop_coin");
}

void ShopModule::OnVideoCoinsRewarded(const AdsModule::RewardedAdReward&) {
    // The offer stays hidden until the shop is opened again, when OnShopOpening shows it once
    // more.
    SetActive(watchVideoAdForCoinsButton, false);
    IncrementCoins(videoAdReward, true);
    ShowCoins();
    // More coins can make a price affordable. This call updates a random tab, and selecting the
    // current cell again updates an ordinary one.
    RefreshBuyButtons();
    OnShopItemClicked(selectedItem.Get());
    if (AnalyticsModule* analytics = Halyard::Analytics())
        analytics->TransactionEventInternal("shop", "coin", AnalyticsLevel(), videoAdReward, saveData.coins, "rewarded_ad_coins", {}, true);
}

void ShopModule::OnCloseButtonClicked() {
    UIModule* ui = Halyard::UI();
    if (!ui || !ui->IsVisible(UIElementType::ShopMenu)) return;
    ReturnToMainMenu();
    Click(ButtonState::Neutral);
}

// ---- routines ----

eng::Routine ShopModule::VideoAdCheckAvailabilitySequence() {
    // Has no end of its own; OnShopClosing stops it. The buttons are touched only when
    // availability differs from the purchase button's state, and the coins button follows that
    // one. References are read again after each wait because their objects may have gone.
    for (;;) {
        const bool available = RewardedAdAvailable();
        eng::ui::Button* video = watchVideoAdButton.Get();
        if (video && video->Interactable() != available) {
            video->SetInteractable(available);
            if (eng::ui::Button* coins = watchVideoAdForCoinsButton.Get()) coins->SetInteractable(available);
        }
        co_await *BetterWaitForSeconds::Wait(kAdCheckInterval);
    }
}

// The reference is taken by value because the routine outlives the call that starts it; a
// parameter by reference could dangle after the first wait.
eng::Routine ShopModule::UnlockRandomItemSequence(eng::Ref<CustomizationItem> unlockedItem) {
    // The cells the highlight walks over: the target and every cell shown as not owned.
    eng::Ref<ShopItem> path[32];
    int size = 0;
    int target = 0;  // 1-based position of the unlocked item's cell; 0: none
    for (std::int32_t k = 0; k < shopItemCount && size < 32; ++k) {
        ShopItem* cell = Cell(k);
        if (!cell || !cell->Owner().ActiveInTree()) continue;
        // The item is already unlocked, but its cell still shows the state of its last Initialize.
        // It is therefore matched by item, and the other cells by the lock they display.
        if (cell->GetCustomizationItem() == unlockedItem.Get()) {
            path[size++] = eng::Ref<ShopItem>(cell);
            target = size;
        } else if (!cell->IsUnlocked()) {
            path[size++] = eng::Ref<ShopItem>(cell);
        }
    }
    eng::ui::UiRect* grid = itemsHolder ? itemsHolder->GetComponent<eng::ui::UiRect>() : nullptr;
    const float gridHeight = grid ? grid->Size().y : 0;
    // Rows lie at negative local y, so the factor is negative to give a positive share. In a grid
    // 1000 high, y = -250 gives 0.25, and the scroll goes to 0.75, where 1 is the top.
    const float scrollFactor = gridHeight > 0 ? -1.0f / gridHeight : 0;

    // With a single candidate there is nothing to walk over, and the reveal follows at once.
    // Without a target cell the item is still worn, but no cell is revealed.
    if (target > 0 && size >= 2) {
        eng::ui::UiRect* highlight = selectedItemHighlight.Get();
        if (highlight) {
            highlight->Owner().SetActive(true);
            highlight->GetTransform().SetAsLastSibling();
        }
        const int steps = RandomUnlockSteps(size, target);
        eng::ui::ScrollView* scroll = itemsScrollView.Get();
        for (int i = 0; i < steps; ++i) {
            ShopItem* cell = path[i % size].Get();
            highlight = selectedItemHighlight.Get();
            if (highlight && cell) highlight->GetTransform().SetLocalPosition(cell->GetTransform().LocalPosition());
            Click(ButtonState::Neutral);
            sdk::Haptics::Selection();
            if (highlight && scroll) {
                const eng::Vector3 p = highlight->GetTransform().Position();
                auto* view = scroll->GetComponent<eng::ui::UiRect>();
                // Scrolls only when the highlight has left the visible part, so the list stays
                // still while the walk remains in view.
                if (view && !view->ContainsScreenPoint(eng::ui::UiRectPoints::WorldToScreenPoint(p)))
                    scroll->SetVerticalNormalizedPosition(1 - eng::math::Clamp01(highlight->GetTransform().LocalPosition().y * scrollFactor));
            }
            // The designer's curve sets the rhythm over the walk's progress: a value of 0 waits
            // 0.1 seconds, 0.5 waits 0.3, and 1 waits 0.5.
            const float curve = randomUnlockSwapCurve.Evaluate(static_cast<float>(i) / static_cast<float>(steps));
            co_await *BetterWaitForSeconds::Wait(eng::math::Lerp(0.1f, 0.5f, curve));
        }
    }

    // Cleared before the cell is selected below, because OnShopItemClicked returns at once while a
    // random unlock is running.
    randomUnlockSequence = {};
    CustomizationItem* item = unlockedItem.Get();
    if (item) EquipCustomizationItem(item, false);
    if (target > 0)
        if (ShopItem* cell = path[target - 1].Get()) {
            cell->Initialize(item, true, false);
            OnShopItemClicked(cell);
            PlayUnlockReveal(*cell);
        }
    sdk::Haptics::Success();
    Click(ButtonState::Positive);
    if (UIModule* ui = Halyard::UI()) ui->PlayCelebrationParticles();
}

void ShopModule::UpdateRank(bool updateRankProgressbar) {
    const ShopConfiguration* c = configuration.Get();
    if (!c || c->Ranks().empty()) return;
    std::int32_t rankIndex = 0, rankProgress = 0;
    GetRankProgress(rankIndex, rankProgress);
    // Once the last rank is complete the index lies one past the list, so the last rank stays on
    // display.
    const auto& rank = c->Ranks()[static_cast<std::size_t>(std::min<std::int32_t>(rankIndex, static_cast<std::int32_t>(c->Ranks().size()) - 1))];
    if (eng::ui::Image* icon = rankIcon.Get()) icon->SetSprite(rank.Icon.Get());
    if (eng::ui::TextLabel* text = rankText.Get()) text->SetText(rank.Name);
    const bool allOwned = purchasedItemCount >= totalPurchasableItemCount;
    SlicedFilledImage* bar = nextRankProgress.Get();
    if (!bar) return;
    if (allOwned) bar->SetColor(c->MaxRankColor());
    // RankUpSequence passes false because it drives the fill itself. Three of four purchases fill
    // 0.75; the lower bound of 1 avoids dividing by zero for a rank without a target.
    if (updateRankProgressbar)
        bar->SetFillAmount(allOwned ? 1.0f : static_cast<float>(rankProgress) / static_cast<float>(std::max(1, rank.ProgressToNext)));
}

// Moves the bar by one purchase and, if that completes the rank, plays the change to the next.
// progressCurrent is the value before the purchase. The shop takes no input until the end, so the
// block here and its release below must stay paired.
eng::Routine ShopModule::RankUpSequence(std::int32_t progressCurrent, std::int32_t progressTotal) {
    if (eng::ui::CanvasGroup* g = shopCanvasGroup.Get()) {
        g->SetBlocksRaycasts(false);
        g->SetInteractable(false);
    }
    if (eng::ui::TextLabel* t = rankText.Get()) t->Owner().SetActive(true);
    if (eng::Animation* a = rankUpAnim.Get()) a->Owner().SetActive(false);

    const float total = static_cast<float>(std::max(1, progressTotal));
    float p = static_cast<float>(progressCurrent);
    const float next = static_cast<float>(std::min(progressCurrent + 1, progressTotal));
    SlicedFilledImage* bar = nextRankProgress.Get();
    if (bar) bar->SetFillAmount(p / total);
    // Two of five purchases start at 0.4 and run to 0.6. The last frame may stop short of or pass
    // the goal, so the exact value is set after the loop.
    while (p < next) {
        if ((bar = nextRankProgress.Get())) bar->SetFillAmount(p / total);
        co_await eng::NextFrame();
        p += kRankUpSpeed * eng::Time::Delta();
    }
    if ((bar = nextRankProgress.Get())) bar->SetFillAmount(next / total);

    if (next >= static_cast<float>(progressTotal)) {
        if ((bar = nextRankProgress.Get())) bar->SetFillAmount(1);
        if (eng::ui::TextLabel* t = rankText.Get()) t->Owner().SetActive(false);
        if (eng::Animation* a = rankUpAnim.Get()) {
            a->Owner().SetActive(true);
            a->Play();
        }
        // BuyItem raised the count before starting this routine, so the icon and name are already
        // those of the new rank, while the bar stays full behind the animation.
        UpdateRank(false);
        if (UIModule* ui = Halyard::UI()) ui->PlayCelebrationParticles();
        co_await *BetterWaitForSeconds::WaitRealtime(1.0f);
        if (eng::ui::TextLabel* t = rankText.Get()) t->Owner().SetActive(true);
        if (eng::Animation* a = rankUpAnim.Get()) a->Owner().SetActive(false);
        // The next rank starts with an empty bar. When everything is owned it stays full, in the
        // colour UpdateRank gave it.
        if (purchasedItemCount < totalPurchasableItemCount)
            if ((bar = nextRankProgress.Get())) bar->SetFillAmount(0);
    }
    if (eng::ui::CanvasGroup* g = shopCanvasGroup.Get()) {
        g->SetBlocksRaycasts(true);
        g->SetInteractable(true);
    }
    rankUpSequence = {};
}

}  // namespace HalyardNamespace
