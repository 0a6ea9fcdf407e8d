#pragma once
// The shop module's state: the coin balance, owned items, the item worn in each category
// and free-unlock progress, kept in "configuration.dat" in the data folder. The shop menu
// (tabs, item grid, buying) builds on this class.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/shop/customization_item.h"
#include "framework/shop/shop_configuration.h"
#include "framework/shop/shop_save_data.h"
#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/core/fs.h"

namespace HalyardNamespace {

class ShopModule : public eng::Component {
public:
    using SaveData = ShopSaveData;
    using ItemList = std::vector<eng::Ref<CustomizationItem>>;
    // Argument: the worn items (the module's own list: read it, do not keep it).
    using ShopCustomizationChangedDelegate = eng::MulticastDelegate<void(const ItemList&)>;

    ShopModule();

    ShopCustomizationChangedDelegate OnCustomizationChanged;

    std::int64_t Coins() const { return saveData.coins; }
    // Adds amount (may be negative); the balance never goes below 0 (nor overflows).
    void IncrementCoins(std::int64_t amount, bool saveChanges);

    bool IsCustomizationUnlocked(const CustomizationItem* item) const;  // free, or owned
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
    // The UI module calls these as it shows and hides the shop menu.
    void OnShopOpening();
    void OnShopClosing();
    const std::string& ShopScene() const;
    bool AutoSaveFreeUnlockProgress() const;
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

    void OnCreated() override;

private:
    void RebuildUnlockedSet();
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
};

}  // namespace HalyardNamespace
