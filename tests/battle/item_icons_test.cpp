// Shop item icons drawn from the items at start-up: one per item, none blank, no two alike,
// and the skins and capsules show the player's side marker as the battle does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/item_icons.h"
#include "battle/runtime.h"
#include "framework/shop/shop_configuration.h"
#include "framework/ui/ui_kit.h"
#include "platform/render/renderer.h"
#include "platform/ui/sprite.h"
#include "tests/support/test_engine.h"

namespace {

using HalyardNamespace::ShopConfiguration;

// Share of the icon's pixels that are drawn (alpha above one half), and its mean colour.
struct Coverage {
    double drawn = 0;
    eng::Color mean{0, 0, 0, 0};
};
Coverage Measure(const eng::ui::Sprite& s) {
    Coverage c;
    const eng::Texture& t = *s.texture.Get();
    int n = 0;
    for (int y = 0; y < static_cast<int>(s.rect.height); ++y)
        for (int x = 0; x < static_cast<int>(s.rect.width); ++x) {
            const eng::Color p = t.GetPixel(static_cast<int>(s.rect.x) + x, static_cast<int>(s.rect.y) + y);
            if (p.a < 0.5f) continue;
            ++n;
            c.mean.r += p.r;
            c.mean.g += p.g;
            c.mean.b += p.b;
        }
    c.drawn = static_cast<double>(n) / (s.rect.width * s.rect.height);
    if (n) c.mean = {c.mean.r / n, c.mean.g / n, c.mean.b / n, 1};
    return c;
}
// Share of the icon's pixels in the player's blue (the side ring and band, lit or not).
double SideBlue(const eng::ui::Sprite& s) {
    int n = 0;
    for (int y = 0; y < static_cast<int>(s.rect.height); ++y)
        for (int x = 0; x < static_cast<int>(s.rect.width); ++x) {
            const eng::Color p = s.texture->GetPixel(static_cast<int>(s.rect.x) + x, static_cast<int>(s.rect.y) + y);
            if (p.a > 0.5f && p.b > 0.35f && p.b > p.r * 1.8f && p.b > p.g * 1.3f) ++n;
        }
    return static_cast<double>(n) / (s.rect.width * s.rect.height);
}
// Pixels that differ between two icons by more than a small step in any channel.
double Difference(const eng::ui::Sprite& a, const eng::ui::Sprite& b) {
    int differ = 0;
    const int w = static_cast<int>(a.rect.width), h = static_cast<int>(a.rect.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const eng::Color p = a.texture->GetPixel(static_cast<int>(a.rect.x) + x, static_cast<int>(a.rect.y) + y);
            const eng::Color q = b.texture->GetPixel(static_cast<int>(b.rect.x) + x, static_cast<int>(b.rect.y) + y);
            if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) + std::fabs(p.a - q.a) > 0.15f) ++differ;
        }
    return static_cast<double>(differ) / (w * h);
}

TEST(ItemIcons, EveryShopItemGetsADrawnIconUnlikeAnyOtherAndEveryTabOne) {
    sftest::TestEngine e(1, {}, sftest::SourceAssets());
    RegisterGameTypes();
    HalyardNamespace::InstallUiKit();  // the shop's ranks show the kit's icons
    eng::RenderConfig rc;
    rc.mode = eng::RenderConfig::Mode::Offscreen;
    rc.width = 108;
    rc.height = 240;
    auto renderer = eng::Renderer::Create(rc);
    if (!renderer) GTEST_SKIP() << "no EGL device for offscreen rendering";
    e->AddSubsystem(std::move(renderer));

    ShopConfiguration* config = eng::Resources::Load<ShopConfiguration>("ShopConfiguration").Get();
    ASSERT_NE(config, nullptr);
    std::vector<CustomizationItem*> items;
    for (const auto& tab : config->Tabs()) {
        items.push_back(tab.DefaultItem.Get());
        for (const auto& i : tab.Items) items.push_back(i.Get());
    }
    // One per item, and the skins tab's own bust.
    EXPECT_EQ(ItemIcons::RenderMissing(*config), static_cast<int>(items.size()) + 1);
    EXPECT_EQ(ItemIcons::RenderMissing(*config), 0) << "items that have an icon keep it";

    for (const auto& tab : config->Tabs()) EXPECT_NE(tab.Icon.Get(), nullptr) << tab.Category;
    // Every tab shows a bust: the skins tab not its first skin's whole small figure, but a
    // picture that fills its square about as the hats tab's does.
    const ShopConfiguration::TabHolder* hats = nullptr;
    for (const auto& tab : config->Tabs())
        if (tab.Category == "Hats") hats = &tab;
    ASSERT_NE(hats, nullptr);
    for (const auto& tab : config->Tabs()) {
        if (tab.Category != "Skins") continue;
        const eng::ui::Sprite* whole = tab.Items.front()->Icon();
        ASSERT_NE(whole, nullptr);
        EXPECT_NE(tab.Icon.Get(), whole);
        const double bust = Measure(*tab.Icon.Get()).drawn;
        EXPECT_GT(bust, 0.6 * Measure(*hats->Icon.Get()).drawn);
        EXPECT_GT(bust, 1.5 * Measure(*whole).drawn);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const eng::ui::Sprite* icon = items[i]->Icon();
        ASSERT_NE(icon, nullptr) << items[i]->Name();
        EXPECT_EQ(icon->rect.width, ItemIcons::kSize);
        const Coverage c = Measure(*icon);
        EXPECT_GT(c.drawn, 0.05) << items[i]->Name() << " is not blank";
        EXPECT_LT(c.drawn, 0.9) << items[i]->Name() << " is not a filled square";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(Difference(*icon, *items[j]->Icon()), 0.01) << items[i]->Name() << " looks like " << items[j]->Name();
    }
    // A desert skin or a red capsule still shows the player's blue ring or band.
    for (const auto& tab : config->Tabs()) {
        if (tab.Category == "Hats") continue;
        for (const auto& i : tab.Items) EXPECT_GT(SideBlue(*i->Icon()), 0.01) << i->Name() << " shows no side marker";
    }
}

}  // namespace
