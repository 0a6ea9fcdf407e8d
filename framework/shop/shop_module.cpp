/*
 * Keeps the player's coins, owned items and worn items in memory and writes them to disk through
 * one save record. Loading fills the record and rebuilds a lookup set of owned ids;
 * SetConfiguration then matches those ids against the tabs to work out what is worn and how many
 * items are owned, so the record must be loaded first. Later changes edit the record and the live
 * lists together, and most of them leave the choice of writing to the caller. Free unlocks also go
 * through the record, which remembers the promised item and the progress towards it.
 */
#include "framework/shop/shop_module.h"

#include <algorithm>
#include <limits>

#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "platform/core/log.h"

namespace HalyardNamespace {
namespace {

bool SameCategory(const eng::Ref<CustomizationItem>& r, const std::string& category) {
    const CustomizationItem* i = r.Get();
    return !i || i->Category() == category;  // gone items drop out too
}

}  // namespace

std::int32_t ShopModule::AnalyticsLevel() {
    const GalleryModule* gallery = Halyard::Gallery();
    return gallery ? gallery->ActiveLevelIndex() : 0;
}

ShopModule::ShopModule() {
    activePlayerCustomizations.reserve(4);
    cachedPlayerCustomizations.reserve(4);
}

eng::fs::Path ShopModule::SavePath() { return eng::fs::Join(eng::Application::DataPath(), ShopSaveData::kFileName); }

void ShopModule::SaveSettingsInternal(const SaveData& data) { data.Save(SavePath()); }

ShopModule::SaveData ShopModule::LoadSettingsInternal() { return SaveData::Load(SavePath()); }

void ShopModule::LoadSettings() {
    saveData = LoadSettingsInternal();
    RebuildUnlockedSet();
}

// The vector in the record is what gets saved; the set only answers lookups. Code that replaces
// the vector wholesale must call this, or ownership checks go on using the old ids.
void ShopModule::RebuildUnlockedSet() {
    unlockedItemsSet.clear();
    unlockedItemsSet.insert(saveData.unlockedItems.begin(), saveData.unlockedItems.end());
}

void ShopModule::ResetSettings() {
    eng::fs::Remove(SavePath());
    LoadSettings();
}

void ShopModule::IncrementCoins(std::int64_t amount, bool saveChanges) {
    if (amount == 0) return;
    std::int64_t sum = 0;
    // On overflow the balance saturates at the largest value for a gain and becomes 0 for a loss.
    // The clamp below handles ordinary overspending: 30 coins with an amount of -50 gives -20,
    // stored as 0.
    if (__builtin_add_overflow(saveData.coins, amount, &sum)) sum = amount > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    saveData.coins = std::max<std::int64_t>(sum, 0);
    SaveIf(saveChanges);
}

bool ShopModule::IsCustomizationUnlocked(const CustomizationItem* item) const {
    if (!item) return false;
    // A price of 0 or less counts as owned without any id in the set, so UnlockCustomizationItem
    // records nothing for such items.
    return item->Price() <= 0 || unlockedItemsSet.contains(item->ID());
}

void ShopModule::UnlockCustomizationItem(CustomizationItem* item, bool saveSettings) {
    if (!item || IsCustomizationUnlocked(item)) return;
    saveData.unlockedItems.push_back(item->ID());
    unlockedItemsSet.insert(item->ID());
    SaveIf(saveSettings);
}

void ShopModule::UnlockAllCustomizationItems() {
    // Starting from an empty list keeps ids that were already owned from being listed twice.
    saveData.unlockedItems.clear();
    if (ShopConfiguration* c = configuration.Get()) {
        for (const auto& tab : c->Tabs())
            for (const auto& item : tab.Items)
                if (item) saveData.unlockedItems.push_back(item->ID());
    }
    RebuildUnlockedSet();
    SaveSettings();
}

void ShopModule::EquipCustomizationItem(CustomizationItem* item, bool saveChanges) {
    if (!item) return;
    const std::string category = item->Category();
    for (ItemList* list : {&cachedPlayerCustomizations, &activePlayerCustomizations}) {
        // Clearing the category before adding leaves one worn item per category in both lists.
        std::erase_if(*list, [&](const eng::Ref<CustomizationItem>& r) { return SameCategory(r, category); });
        list->push_back(eng::Ref<CustomizationItem>(item));
    }
    // Without saving, the record keeps its previous equipped ids, and a later SaveSettings writes
    // those rather than this item.
    if (!saveChanges) return;
    saveData.equippedItems.clear();
    for (const auto& r : activePlayerCustomizations)
        if (r) saveData.equippedItems.push_back(r->ID());
    SaveSettings();
}

CustomizationItem* ShopModule::GetActiveCustomization(std::string_view category) const {
    for (const auto& r : activePlayerCustomizations)
        if (r && r->Category() == category) return r.Get();
    return nullptr;
}

ShopModule::ItemList ShopModule::GetAllCustomizations(std::string_view category) const {
    ItemList out;
    const ShopConfiguration* c = configuration.Get();
    if (!c) return out;
    for (const auto& tab : c->Tabs()) {
        if (tab.Category != category) continue;
        out.push_back(tab.DefaultItem);
        out.insert(out.end(), tab.Items.begin(), tab.Items.end());
    }
    return out;
}

CustomizationItem* ShopModule::GetCustomizationByID(std::string_view id) const {
    const ShopConfiguration* c = configuration.Get();
    if (!c) return nullptr;
    for (const auto& tab : c->Tabs())
        for (const auto& item : tab.Items)
            if (item && item->ID() == id) return item.Get();
    return nullptr;
}

void ShopModule::RefreshCustomization() { OnCustomizationChanged.Invoke(activePlayerCustomizations); }

void ShopModule::SetConfiguration(ShopConfiguration* config) {
    // The first configuration stays for good: null and any later call are ignored.
    if (!config || configuration) return;
    activePlayerCustomizations.clear();
    purchasedItemCount = 0;
    totalPurchasableItemCount = 0;
    configuration = eng::Ref<ShopConfiguration>(config);
    const std::unordered_set<std::string> equipped(saveData.equippedItems.begin(), saveData.equippedItems.end());
    for (const auto& tab : config->Tabs()) {
        CustomizationItem* defaultItem = tab.DefaultItem.Get();
        // Items get their category from the tab here; equipping and GetActiveCustomization compare
        // by it.
        if (defaultItem) defaultItem->m_Category = tab.Category;
        CustomizationItem* worn = nullptr;
        for (const auto& r : tab.Items) {
            CustomizationItem* item = r.Get();
            if (!item) continue;
            item->m_Category = tab.Category;
            // If several saved ids fall in one tab, the first in tab order is worn. With no match
            // the tab's default is used, if it has one.
            if (!worn && equipped.contains(item->ID())) worn = item;
            if (unlockedItemsSet.contains(item->ID())) ++purchasedItemCount;
        }
        if (!worn) worn = defaultItem;
        if (worn) activePlayerCustomizations.push_back(eng::Ref<CustomizationItem>(worn));
        totalPurchasableItemCount += static_cast<std::int32_t>(tab.Items.size());
        // The default item is always owned; it reaches the file with the next write.
        if (defaultItem && !unlockedItemsSet.contains(defaultItem->ID())) {
            saveData.unlockedItems.push_back(defaultItem->ID());
            unlockedItemsSet.insert(defaultItem->ID());
        }
    }
    cachedPlayerCustomizations = activePlayerCustomizations;
    BuildTabs();
}

const std::string& ShopModule::ShopScene() const {
    static const std::string none;
    ShopConfiguration* c = configuration.Get();
    return c ? c->ShopScene() : none;
}

bool ShopModule::AutoSaveFreeUnlockProgress() const {
    const ShopConfiguration* c = configuration.Get();
    return c && c->AutoSaveFreeUnlockProgress();
}

// Spends the purchase count rank by rank. With steps of 3 and 5, 4 purchases give rank 1 with 1
// left over, and 10 give rank 2, past the last rank, with 2 left over.
void ShopModule::GetRankProgress(std::int32_t& rankIndex, std::int32_t& rankProgress) const {
    rankIndex = 0;
    rankProgress = purchasedItemCount;
    const ShopConfiguration* c = configuration.Get();
    if (!c) return;
    const auto& ranks = c->Ranks();
    while (rankIndex < static_cast<std::int32_t>(ranks.size()) && rankProgress >= ranks[rankIndex].ProgressToNext) {
        rankProgress -= ranks[rankIndex].ProgressToNext;
        ++rankIndex;
    }
}

CustomizationItem* ShopModule::GetNextFreeCustomizationItem(bool shouldProgress, std::int32_t& current, std::int32_t& total) {
    ShopConfiguration* c = configuration.Get();
    if (!c) {
        eng::Log::Error("Call SetConfiguration before displaying the Shop!");
        return nullptr;
    }
    // A positive total from the caller is kept along with its current value; only a total of 0 or
    // less asks the configuration for both.
    if (total <= 0) c->GetFreeUnlockProgress(saveData.nextFreeUnlockProgress, current, total);

    CustomizationItem* item = nullptr;
    // An earlier promise is kept until its item is owned, so the player sees the same reward
    // between calls.
    if (saveData.nextFreeUnlock && !saveData.nextFreeUnlock->empty() && !unlockedItemsSet.contains(*saveData.nextFreeUnlock))
        item = GetCustomizationByID(*saveData.nextFreeUnlock);

    bool promiseChanged = false;
    const auto& tabs = c->Tabs();
    if (!item && !tabs.empty()) {
        const int count = static_cast<int>(tabs.size());
        const int start = eng::Random::Range(0, count);
        // Walks the tabs in a circle and stops at the first with a locked item: with 3 tabs and a
        // start of 2 the order is 2, 0, 1. Returning to the start means nothing is left to
        // promise.
        int i = start;
        do {
            for (const auto& r : tabs[i].Items) {
                CustomizationItem* candidate = r.Get();
                if (!candidate || IsCustomizationUnlocked(candidate)) continue;
                // Picks the cheapest locked item of the tab, with a coin toss at each tie.
                if (!item || candidate->Price() < item->Price() ||
                    (candidate->Price() == item->Price() && eng::Random::Value() < 0.5f))
                    item = candidate;
            }
            i = (i + 1) % count;
        } while (!item && i != start);
        if (item) {
            saveData.nextFreeUnlock = item->ID();
            promiseChanged = true;
        }
    }
    if (!item) return nullptr;

    if (shouldProgress) {
        ++saveData.nextFreeUnlockProgress;
        // Here current is the progress before this step, so with a total of 5 the item unlocks
        // when current is 4. The counter is raised first so that a save made by the unlock
        // includes it.
        if (current + 1 >= total) {
            UnlockCustomizationItem(item, AutoSaveFreeUnlockProgress());
            if (AnalyticsModule* analytics = Halyard::Analytics())
                analytics->ContentUnlockedEvent(item->Category() + "_" + item->Name(), -1, AnalyticsLevel());
            return item;
        }
        SaveIf(AutoSaveFreeUnlockProgress());
        return item;
    }
    // Merely looking at the promise writes nothing unless a new item was just chosen.
    SaveIf(promiseChanged && AutoSaveFreeUnlockProgress());
    return item;
}

}  // namespace HalyardNamespace
