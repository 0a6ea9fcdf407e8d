/*
 * Archives the shop's designer data and answers the questions that need work on it: whether the
 * shop scene can be loaded, what each item costs after a price update, and how far the player is
 * within the current free-unlock interval.
 */
#include "framework/shop/shop_configuration.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/ui/sprite.h"

namespace HalyardNamespace {

void ShopConfiguration::TabHolder::Fields(eng::Archive& ar) {
    eng::Field(ar, "Category", Category);
    eng::Field(ar, "RandomUnlockPrice", RandomUnlockPrice);
    eng::Field(ar, "RandomUnlockPriceMultiplier", RandomUnlockPriceMultiplier);
    eng::Field(ar, "Icon", Icon);
    eng::Field(ar, "DefaultItem", DefaultItem);
    eng::Field(ar, "Items", Items);
}

void ShopConfiguration::RankData::Fields(eng::Archive& ar) {
    eng::Field(ar, "Name", Name);
    eng::Field(ar, "Icon", Icon);
    eng::Field(ar, "ProgressToNext", ProgressToNext);
}

void ShopConfiguration::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_tabs", m_tabs);
    eng::Field(ar, "m_shopItemWidth", m_shopItemWidth);
    eng::Field(ar, "m_ranks", m_ranks);
    eng::Field(ar, "m_maxRankColor", m_maxRankColor);
    eng::Field(ar, "freeUnlockIntervals", freeUnlockIntervals);
    eng::Field(ar, "m_autoSaveFreeUnlockProgress", m_autoSaveFreeUnlockProgress);
    eng::Field(ar, "m_shopScene", m_shopScene);
    eng::Field(ar, "m_videoAdForCoinsAmountRemoteKey", m_videoAdForCoinsAmountRemoteKey);
    eng::Field(ar, "m_videoAdForCoinsDefaultAmount", m_videoAdForCoinsDefaultAmount);
}

const std::string& ShopConfiguration::ShopScene() {
    if (shopSceneValidated) return m_shopScene;
    // Set before the test, so a missing scene is logged once and later calls return the cleared
    // name directly.
    shopSceneValidated = true;
    if (m_shopScene.empty()) return m_shopScene;
    const eng::Engine* engine = eng::Engine::Current();
    // Build list entries are compared by file name without folder and extension:
    // "Scenes/Shop.scene" matches the scene name "Shop".
    const bool listed = engine && std::any_of(engine->BuildList().begin(), engine->BuildList().end(), [&](const std::string& s) {
                            return std::filesystem::path(s).stem().string() == m_shopScene;
                        });
    if (!listed) {
        eng::Log::Error("Halyard.UI has the following 'Shop Scene' but it is not added to the Build Settings: " + m_shopScene);
        m_shopScene.clear();
    }
    return m_shopScene;
}

// The shorter list decides: with 3 prices, a tab of 5 items keeps the old prices of its last two.
// Empty references are skipped but still use up their index.
void ShopConfiguration::UpdatePrices(const std::vector<std::int64_t>& prices) {
    for (TabHolder& tab : m_tabs) {
        for (std::size_t j = 0; j < tab.Items.size() && j < prices.size(); ++j)
            if (CustomizationItem* item = tab.Items[j].Get()) item->UpdatePrice(prices[j]);
    }
}

// With intervals 4, 8, 12 a total of 30 loses 4, 8 and 12 and gives 6 of 12. A total of 50 leaves
// 26 after the same three steps, and the remainder by 12 gives 2 of 12. A total equal to a
// boundary starts the next interval at 0.
void ShopConfiguration::GetFreeUnlockProgress(std::int32_t total, std::int32_t& current, std::int32_t& needed) const {
    // Intervals below 1 would never be passed (and loop for ever): they count as 1.
    auto interval = [&](std::size_t i) { return i < freeUnlockIntervals.size() ? std::max(1, freeUnlockIntervals[i]) : 1; };
    // No intervals at all act as a single repeating interval of 1.
    const std::size_t last = freeUnlockIntervals.empty() ? 0 : freeUnlockIntervals.size() - 1;
    current = total;
    std::size_t i = 0;
    while (current >= interval(i)) {
        current -= interval(i);
        if (i < last) ++i;
        else if (current >= interval(i)) {  // the last interval repeats: skip whole repeats at once
            current %= interval(i);
        }
    }
    needed = interval(i);
}

}  // namespace HalyardNamespace
