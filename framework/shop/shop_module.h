#pragma once
// The shop module: the coin balance, owned items, the item worn in each category and
// free-unlock progress, kept in "configuration.dat" in the data folder; and the shop menu
// on top of them: tab buttons, a grid of item cells, selecting (wearing or previewing),
// buying with coins or a rewarded video, the animated random unlock, coins for a video
// and the collector rank. The state half is in shop_module.cpp, the menu in shop_menu.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/services/ads_module.h"
#include "framework/shop/customization_item.h"
#include "framework/shop/shop_configuration.h"
#include "framework/shop/shop_save_data.h"
#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/routine.h"

namespace eng {
class Animation;
class ParticleSystem;
}
namespace eng::ui {
class Button;
class CanvasGroup;
class GridLayout;
class Image;
class UiRect;
class ScrollView;
class Sprite;
class TextLabel;
}  // namespace eng::ui

namespace HalyardNamespace {

class ShopItem;
class ShopTab;
class SlicedFilledImage;

class ShopModule : public eng::Component {
public:
    using SaveData = ShopSaveData;
    using ItemList = std::vector<eng::Ref<CustomizationItem>>;
    // Argument: the worn items (the module's own list: read it, do not keep it).
    using ShopCustomizationChangedDelegate = eng::MulticastDelegate<void(const ItemList&)>;

    using ShopActiveTabChangedDelegate = eng::MulticastDelegate<void(const ShopConfiguration::TabHolder&)>;
    // True when the game has handled the closing of the shop itself.
    using CloseShopHandlerDelegate = eng::MulticastDelegate<bool()>;

    static constexpr eng::Color kDefaultLockedItemColor{0.58f, 0.64f, 0.72f, 1};

    ShopModule();

    ShopCustomizationChangedDelegate OnCustomizationChanged;
    ShopActiveTabChangedDelegate OnActiveTabChanged;
    CloseShopHandlerDelegate CloseShopHandler;

    std::int64_t Coins() const { return saveData.coins; }
    // Adds amount (may be negative); the balance never goes below 0 (nor overflows).
    void IncrementCoins(std::int64_t amount, bool saveChanges);

    [[nodiscard]] bool IsCustomizationUnlocked(const CustomizationItem* item) const;  // free, or owned
    void UnlockCustomizationItem(CustomizationItem* item, bool saveSettings);
    void UnlockAllCustomizationItems();  // every tab item, then saves
    // Makes item the worn item of its category (framework use).
    void EquipCustomizationItem(CustomizationItem* item, bool saveChanges);

    const ItemList& GetActiveCustomizations() const { return activePlayerCustomizations; }
    CustomizationItem* GetActiveCustomization(std::string_view category) const;
    ItemList GetAllCustomizations(std::string_view category) const;  // default item, then the items, per tab
    CustomizationItem* GetCustomizationByID(std::string_view id) const;  // tab items only, tabs in order
    void RefreshCustomization();  // raises OnCustomizationChanged

    void SaveSettings() { SaveSettingsInternal(saveData); }
    void ResetSettings();  // deletes the file, starts from a default record
    void SetConfiguration(ShopConfiguration* configuration);
    ShopConfiguration* Configuration() const { return configuration.Get(); }

    // Framework use.
    const std::string& ShopScene() const;
    [[nodiscard]] bool AutoSaveFreeUnlockProgress() const;
    // The item promised as the next free unlock, or none; with shouldProgress, one step of
    // progress (unlocking the item when the step completes the interval).
    CustomizationItem* GetNextFreeCustomizationItem(bool shouldProgress, std::int32_t& unlockProgressCurrent,
                                                    std::int32_t& unlockProgressTotal);
    // Collector rank from the purchased count: rank index (== rank count past the last rank)
    // and the purchases counted into it.
    void GetRankProgress(std::int32_t& rankIndex, std::int32_t& rankProgress) const;
    std::int32_t PurchasedItemCount() const { return purchasedItemCount; }
    std::int32_t TotalPurchasableItemCount() const { return totalPurchasableItemCount; }
    const SaveData& Data() const { return saveData; }

    static eng::fs::Path SavePath();
    static void SaveSettingsInternal(const SaveData& data);  // logs a failure; never throws
    static SaveData LoadSettingsInternal();                  // a default record when missing or bad

    // ---- the menu ----
    // The UI module calls these as it shows and hides the shop menu.
    void OnShopOpening();
    void OnShopClosing();
    void SetActiveTab(std::int32_t tabIndex);  // modulo the tab count; with a configuration only
    const ShopConfiguration::TabHolder* GetActiveTab() const;
    eng::Color LockedItemColor() const { return lockedItemColor; }
    // Price of the next random unlock on the selected tab: the base price times the
    // multiplier once per owned priced item, truncated.
    std::int64_t RandomUnlockPrice() const;
    // A not-owned item of the selected tab drawn with weight 1 / price; none when all are owned.
    CustomizationItem* RandomPick() const;
    // Steps of the random unlock's highlight over `cells` cells: whole rounds until at least
    // 15, then on to the target's 1-based position, so the last step lands on it.
    static int RandomUnlockSteps(int cells, int targetPosition);
    // Buys the selected item (or a random unlock); false when refused.
    bool BuyItem(bool viaVideoAd);
    bool RandomUnlockRunning() const { return randomUnlockSequence.IsRunning(); }
    bool RankUpRunning() const { return rankUpSequence.IsRunning(); }
    // Read access for tests and the game.
    std::int32_t SelectedTab() const { return selectedTab; }
    ShopItem* SelectedItem() const;
    const std::vector<eng::Ref<ShopItem>>& Cells() const { return shopItems; }
    std::int32_t CellCount() const { return shopItemCount; }
    const std::vector<eng::Ref<ShopTab>>& TabButtons() const { return shopTabs; }
    std::int32_t VideoAdReward() const { return videoAdReward; }

    void OnCreated() override;
    void OnStart() override;
    void Fields(eng::Archive& ar) override;

    // Scene data of the menu.
    eng::Ref<ShopTab> shopTabBlueprint;
    eng::Ref<ShopItem> shopItemBlueprint;
    eng::Ref<eng::ui::UiRect> background;  // between active and inactive tab buttons in drawing order
    eng::Ref<eng::ui::ScrollView> itemsScrollView;
    eng::Ref<eng::ui::UiRect> tabsHolder;
    eng::Ref<eng::ui::GridLayout> itemsHolder;
    eng::Ref<eng::ui::Button> closeButton;  // optional
    eng::Ref<eng::ui::Button> buyButton;
    eng::Ref<eng::ui::Button> watchVideoAdButton;
    eng::Ref<eng::ui::Button> watchVideoAdForCoinsButton;
    eng::Ref<eng::ui::TextLabel> watchVideoAdForCoinsButtonText;
    eng::Ref<eng::ui::TextLabel> coinsText;
    eng::Ref<eng::ui::TextLabel> buyButtonLabelText;
    eng::Ref<eng::ui::TextLabel> buyButtonPriceText;
    eng::Ref<eng::ui::UiRect> selectedItemHighlight;
    eng::Ref<eng::ui::Sprite> tabActiveSprite, tabInactiveSprite;
    eng::Color lockedItemColor = kDefaultLockedItemColor;
    eng::AnimationCurve randomUnlockSwapCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    eng::Ref<eng::SceneObject> rankProgressRoot;
    eng::Ref<eng::ui::Image> rankIcon;
    eng::Ref<eng::ui::TextLabel> rankText;
    eng::Ref<SlicedFilledImage> nextRankProgress;
    eng::Ref<eng::Animation> rankUpAnim;
    eng::Ref<eng::ui::CanvasGroup> shopCanvasGroup;
    // Optional: where the buy button stands when there is nothing to buy, what the selection
    // is ("WORN", "ALL OWNED"); and the sparkle over the item a random unlock wins.
    eng::Ref<eng::ui::TextLabel> selectionStateText;
    eng::Ref<eng::ParticleSystem> unlockSparkle;

    // What the state line says for the current selection; empty while it is hidden.
    std::string SelectionState() const;

    static constexpr const char* kWornText = "WORN";
    static constexpr const char* kAllOwnedText = "ALL OWNED";

private:
    // Menu steps.
    void BuildTabs();
    void ReturnToMainMenu();
    void OnTabClicked(std::int32_t index);
    void OnShopItemClicked(ShopItem* item);
    void RefreshBuyButtons();
    void SetBuyButtonPrice(std::int64_t price);
    // Paints the buy button as the style's enabled (green) or disabled (slate) button.
    void PaintBuyButton(bool enabled);
    // Shows the state line where the buy button stands (empty text hides it).
    void ShowSelectionState(std::string_view text);
    // The highlight on a cell (none: hidden), as the selection shows.
    void PlaceHighlight(ShopItem* item);
    void PlayUnlockReveal(ShopItem& cell);
    void ShowCoins();
    void UpdateRank(bool updateRankProgressbar);
    bool IsRandomUnlockTab() const;
    ShopItem* Cell(std::int32_t index) const;
    void OnBuyButtonClicked();
    void OnVideoButtonClicked();
    void OnVideoForCoinsButtonClicked();
    void OnCloseButtonClicked();
    // A rewarded video for `placement` when one is ready; otherwise the refusal on `pressed`.
    void ShowRewardedVideo(eng::ui::Button* pressed, AdsModule::RewardedAdCallback reward, std::string_view placement);
    void OnVideoPurchaseRewarded(const AdsModule::RewardedAdReward& reward);
    void OnVideoCoinsRewarded(const AdsModule::RewardedAdReward& reward);
    eng::Routine VideoAdCheckAvailabilitySequence();
    eng::Routine UnlockRandomItemSequence(eng::Ref<CustomizationItem> unlockedItem);
    eng::Routine RankUpSequence(std::int32_t progressCurrent, std::int32_t progressTotal);

    void LoadSettings();
    void RebuildUnlockedSet();
    // The level the shop's analytics events carry: the gallery's active level, 0 without a gallery.
    static std::int32_t AnalyticsLevel();
    void SaveIf(bool save) {
        if (save) SaveSettings();
    }

    eng::Ref<ShopConfiguration> configuration;
    SaveData saveData;
    std::unordered_set<std::string> unlockedItemsSet;
    ItemList activePlayerCustomizations;
    ItemList cachedPlayerCustomizations;
    std::int32_t purchasedItemCount = 0;
    std::int32_t totalPurchasableItemCount = 0;

    // Menu state.
    eng::Ref<eng::ui::CanvasGroup> buyButtonCanvasGroup;
    // The buy button's labels as the screen file draws them (the enabled look).
    struct LabelLook {
        eng::Color color{1, 1, 1, 1}, outline{0, 0, 0, 0};
        float outlineWidth = 0;
    };
    LabelLook buyLabelLook_, buyPriceLook_;
    eng::Color buyFaceColor_{1, 1, 1, 1};
    bool initialized = false;
    float itemAspectRatio = 1;
    std::vector<eng::Ref<ShopTab>> shopTabs;
    bool rewardedAdsEnabled = false;
    bool useNormalVideoAdButton = false;
    bool useVideoAdForCoinsButton = false;
    std::int32_t videoAdReward = 0;
    std::vector<eng::Ref<ShopItem>> shopItems;
    std::int32_t shopItemCount = 0;
    std::int32_t selectedTab = 0;
    eng::Ref<ShopItem> selectedItem;
    eng::RoutineHandle videoAdCheckAvailabilitySequence;
    eng::RoutineHandle randomUnlockSequence;
    eng::RoutineHandle rankUpSequence;
};

}  // namespace HalyardNamespace
