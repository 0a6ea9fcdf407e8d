#pragma once
// The shop's designer data: tabs of items, random-unlock prices, collector ranks,
// free-unlock intervals, the coin reward of a rewarded video and the optional shop scene.
// Loaded from the built-in data asset "ShopConfiguration".
#include <cstdint>
#include <string>
#include <vector>

#include "framework/shop/customization_item.h"
#include "platform/core/math.h"
#include "platform/core/resources.h"

namespace HalyardNamespace {

class ShopConfiguration : public eng::Asset {
public:
    struct TabHolder {
        std::string Category;                    // stamped on the tab's items
        std::int64_t RandomUnlockPrice = 0;      // > 0: a random-unlock tab with this base price
        double RandomUnlockPriceMultiplier = 1;  // per priced item of the tab already owned
        eng::Ref<eng::ui::Sprite> Icon;
        eng::Ref<CustomizationItem> DefaultItem;  // worn when nothing else is; always owned
        std::vector<eng::Ref<CustomizationItem>> Items;
        void Fields(eng::Archive& ar);
    };
    struct RankData {
        std::string Name;
        eng::Ref<eng::ui::Sprite> Icon;
        std::int32_t ProgressToNext = 0;  // purchases that complete this rank
        void Fields(eng::Archive& ar);
    };

    const std::vector<TabHolder>& Tabs() const { return m_tabs; }
    float ShopItemWidth() const { return m_shopItemWidth; }
    const std::vector<RankData>& Ranks() const { return m_ranks; }
    eng::Color MaxRankColor() const { return m_maxRankColor; }
    [[nodiscard]] bool AutoSaveFreeUnlockProgress() const { return m_autoSaveFreeUnlockProgress; }
    // The shop scene, tested once against the build list: a name that is not there is
    // reported once and read as no shop scene (empty).
    const std::string& ShopScene();
    const std::string& VideoAdForCoinsRemoteKey() const { return m_videoAdForCoinsAmountRemoteKey; }
    std::int32_t VideoAdForCoinsDefaultAmount() const { return m_videoAdForCoinsDefaultAmount; }

    // Sets the price of every tab's j-th item (not the default item) to prices[j].
    void UpdatePrices(const std::vector<std::int64_t>& prices);
    // Splits lifetime free-unlock progress into progress within the current interval.
    void GetFreeUnlockProgress(std::int32_t totalFreeUnlockProgress, std::int32_t& unlockProgressCurrent,
                               std::int32_t& unlockProgressTotal) const;

    void Fields(eng::Archive& ar) override;

    // Test and tool access to the designer values.
    std::vector<TabHolder>& MutableTabs() { return m_tabs; }
    std::vector<RankData>& MutableRanks() { return m_ranks; }
    std::vector<std::int32_t> freeUnlockIntervals{4, 8, 12};  // the last value repeats

private:
    std::vector<TabHolder> m_tabs;
    float m_shopItemWidth = 150;
    std::vector<RankData> m_ranks;
    eng::Color m_maxRankColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    bool m_autoSaveFreeUnlockProgress = true;
    std::string m_shopScene;
    bool shopSceneValidated = false;  // not stored
    std::string m_videoAdForCoinsAmountRemoteKey = "shop_reward";
    std::int32_t m_videoAdForCoinsDefaultAmount = 500;

public:
    void SetShopSceneForTest(std::string name) { m_shopScene = std::move(name); shopSceneValidated = false; }
    void SetAutoSaveFreeUnlockProgress(bool on) { m_autoSaveFreeUnlockProgress = on; }
};

}  // namespace HalyardNamespace
