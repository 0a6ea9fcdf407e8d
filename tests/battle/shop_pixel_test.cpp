// The shop as the game draws it: on the real battle scene with the shipped screens and
// the item icons drawn at start-up, every tab's cells show as many distinct, non-blank
// icons as the tab holds items; the opened shop fills its panel, keeps prices off the
// icons, and draws a BUY it cannot afford in readable slate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/runtime.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"
#include "platform/ui/text.h"
#include "framework/ui/screens/main_menu_screen.h"
#include "framework/ui/ui_module.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace {

using HalyardNamespace::ShopModule;

// Frame::At uses kW as its row stride, so these must match the size of the picture that ReadPixels
// fills.
constexpr int kW = 1080, kH = 2400;
constexpr int kGrid = 8;  // an icon's signature: the mean colour of 8 x 8 blocks

// One picture read back from the renderer, four bytes to a pixel and row after row. At does no
// range check, so callers keep x and y inside the screen; pixel (1, 2) starts at byte (2 * 1080 +
// 1) * 4 = 8644. The stored alpha is ignored and reported as 1.
struct Frame {
    std::vector<std::uint8_t> rgba;
    eng::Color At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    }
};

// Block means of the pixels inside `r` (screen pixels, origin bottom-left).
std::vector<eng::Color> Signature(const Frame& f, const eng::Rect& r) {
    std::vector<eng::Color> s(kGrid * kGrid, eng::Color{0, 0, 0, 0});
    std::vector<int> n(kGrid * kGrid, 0);
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x) {
            // In a rectangle 80 pixels wide, a pixel 25 from the left falls at 25 / 80 * 8 = 2.5,
            // so in block 2. The clamp keeps a result rounded up to 8 inside the last block.
            const int bx = std::min(kGrid - 1, static_cast<int>((x - r.x) / r.width * kGrid));
            const int by = std::min(kGrid - 1, static_cast<int>((y - r.y) / r.height * kGrid));
            const eng::Color c = f.At(x, y);
            eng::Color& b = s[static_cast<std::size_t>(by * kGrid + bx)];
            b.r += c.r, b.g += c.g, b.b += c.b;
            ++n[static_cast<std::size_t>(by * kGrid + bx)];
        }
    // Sums become means here. A rectangle under 8 pixels wide or high leaves some blocks without
    // pixels; they stay zero instead of being divided by zero.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (n[i]) s[i] = {s[i].r / n[i], s[i].g / n[i], s[i].b / n[i], 1};
    return s;
}

// Sums the channel differences of each block and averages them over the blocks, so the result runs
// from 0 to 3. One block of 64 that differs by 0.64 in red alone gives 0.01. Both signatures must
// have the same length, since `b` is indexed by the size of `a`.
float Distance(const std::vector<eng::Color>& a, const std::vector<eng::Color>& b) {
    float d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b);
    return d / static_cast<float>(a.size());
}

// How far the blocks stray from their mean: a blank square has none.
float Spread(const std::vector<eng::Color>& s) {
    // Half the blocks black and half white give a mean of 0.5, a stray of 1.5 for each block and
    // so a result of 1.5. An even colour gives about 0, whatever its hue.
    eng::Color m{0, 0, 0, 0};
    for (const auto& c : s) m.r += c.r, m.g += c.g, m.b += c.b;
    m = {m.r / s.size(), m.g / s.size(), m.b / s.size(), 1};
    float d = 0;
    for (const auto& c : s) d += std::fabs(c.r - m.r) + std::fabs(c.g - m.g) + std::fabs(c.b - m.b);
    return d / static_cast<float>(s.size());
}

// WCAG contrast of two opaque colours.
float Luminance(eng::Color c) {
    // The channels are sRGB encoded and must be made linear before they are weighted. The weights
    // add up to 1, so white has luminance 1 and black 0.
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(eng::Color a, eng::Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::string Rgb(eng::Color c) { return eng::ToString(eng::Vector3(c.r, c.g, c.b) * 255.0f); }

// The result of RectOf is dereferenced unchecked, so `o` must be an object that has a UI
// rectangle.
eng::Rect ScreenRect(const eng::SceneObject& o) { return eng::ui::RectOf(o)->ScreenRect(); }
// The comparisons are strict, so rectangles that only share an edge do not overlap: an icon ending
// at x = 100 beside a price starting at 100 passes.
bool Overlap(const eng::Rect& a, const eng::Rect& b) { return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax(); }

// The battle scene drawn offscreen at the phone's size, the shop opened over it.
class ShopPicture : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, which is why the tests
    // use `shop` without a null check.
    void SetUp() override {
        eng::EngineConfig config;
        config.headless = false;  // the UI hands its quads to the renderer in the frame's render step
        config.dataDir = sftest::TempDir("shop-picture");
        config.assetsDir = sftest::SourceAssets();
        e = std::make_unique<eng::Engine>(config);
        eng::Screen::Set(kW, kH, 420, eng::Rect{0, 66, kW, 2234});
        GameRuntime runtime;
        runtime.mode = RunMode::Offscreen;
        if (!InstallGame(*e, runtime)) GTEST_SKIP() << "no EGL device for offscreen rendering";
        ASSERT_TRUE(e->Boot());
        e->RunFrames(2, 1.0f / 60);
        shop = Halyard::Shop();
        ASSERT_NE(shop, nullptr);
        Halyard::UI()->Show(UIElementType::ShopMenu, 0);
    }
    // Two frames run first, so that what the caller has just changed is in the picture. The layout
    // is refreshed before returning, because callers go on to read screen rectangles and compare
    // them with these pixels. With SF_RENDER_FRAMES set, the picture is also saved in that
    // directory.
    Frame Draw(const std::string& name) {
        e->RunFrames(2, 1.0f / 60);
        eng::Renderer::Current()->RenderFrame();
        Frame f;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(eng::Renderer::Current()->ReadPixels(f.rgba));
        eng::ui::UiSystem::RefreshLayout();
        if (const char* dir = std::getenv("SF_RENDER_FRAMES")) eng::Renderer::Current()->SavePng(std::string(dir) + "/" + name + ".png");
        return f;
    }
    std::unique_ptr<eng::Engine> e;
    ShopModule* shop = nullptr;
};

TEST_F(ShopPicture, EveryTabShowsAsManyDistinctItemIconsAsItHoldsItems) {
    const int tabs = static_cast<int>(shop->Configuration()->Tabs().size());
    ASSERT_GE(tabs, 3);
    for (int tab = 0; tab < tabs; ++tab) {
        SCOPED_TRACE(testing::Message() << "tab " << shop->Configuration()->Tabs()[static_cast<std::size_t>(tab)].Category);
        shop->SetActiveTab(tab);
        const Frame f = Draw("shop_tab_" + std::to_string(tab));

        std::vector<std::vector<eng::Color>> icons;
        for (const auto& c : shop->Cells()) {
            // Empty and inactive cells are passed over, so the count below covers only what the
            // tab shows.
            if (!c || !c->Owner().ActiveInTree()) continue;
            const eng::Rect r = eng::ui::RectOf(c->icon->Owner())->ScreenRect();
            // These checks are fatal and come before Signature, because Frame::At would read
            // outside the buffer for an icon off the screen.
            ASSERT_GE(r.x, 0);
            ASSERT_LE(r.YMax(), kH);
            icons.push_back(Signature(f, r));
        }
        const auto& holder = shop->Configuration()->Tabs()[static_cast<std::size_t>(tab)];
        // A tab that holds 5 items must show 6 icons.
        ASSERT_EQ(icons.size(), holder.Items.size() + 1) << "the default item and the tab's items";
        int distinct = 0;
        for (std::size_t i = 0; i < icons.size(); ++i) {
            EXPECT_GT(Spread(icons[i]), 0.03f) << "icon " << i << " is not a blank square";
            bool unlike = true;
            // Each icon is compared with the earlier ones only, so a pair is looked at once and
            // the first icon always counts. For icons A, B, A the third matches the first, which
            // leaves 2 distinct against 3 shown.
            for (std::size_t j = 0; j < i; ++j) unlike = unlike && Distance(icons[i], icons[j]) > 0.01f;
            distinct += unlike;
        }
        EXPECT_EQ(distinct, static_cast<int>(icons.size()));
    }
}

TEST_F(ShopPicture, TheOpenedShopFillsItsPanelAndNoPriceOrCoinCoversAnItemIcon) {
    const int tabs = static_cast<int>(shop->Configuration()->Tabs().size());
    for (int tab = 0; tab < tabs; ++tab) {
        SCOPED_TRACE(tab);
        shop->SetActiveTab(tab);
        Draw("shop_fill_" + std::to_string(tab));
        const eng::Rect panel = ScreenRect(shop->background->Owner());
        // The extremes start reversed so that the first cell replaces both. Since y grows upwards,
        // `low` ends as the bottom of the lowest cell and `high` as the top of the highest.
        float low = 1e9f, high = -1e9f;
        for (const auto& c : shop->Cells()) {
            if (!c || !c->Owner().ActiveInTree()) continue;
            const eng::Rect cell = ScreenRect(c->Owner()), icon = ScreenRect(c->icon->Owner());
            low = std::min(low, cell.y), high = std::max(high, cell.YMax());
            EXPECT_FALSE(Overlap(icon, ScreenRect(c->priceText->Owner()))) << "price over the icon";
            EXPECT_FALSE(Overlap(icon, ScreenRect(*c->coinIcon))) << "coin over the icon";
        }
        // Under the cells only the row of BUY or the selection's state, whichever shows.
        const eng::SceneObject& row = shop->buyButton->Owner().ActiveInTree() ? shop->buyButton->Owner() : shop->selectionStateText->Owner();
        // The choice above falls back to the state line even when that is hidden too, so the row
        // must be proven visible before it is measured.
        ASSERT_TRUE(row.ActiveInTree()) << "BUY or the state line shows on opening";
        const eng::Rect r = ScreenRect(row);
        // Measured from the bottom of the grid down to the top of the row: cells ending at 900
        // over a row topped at 850 leave 50 and pass, a row topped at 800 leaves 100 and fails.
        EXPECT_LT(low - r.YMax(), 80.0f) << "the buy row right under the grid";
        EXPECT_LT(r.y - panel.y, 120.0f) << "and the panel ends under it";
        EXPECT_LT(panel.YMax() - high, 80.0f) << "the grid starts at the panel's top";
    }
}

TEST_F(ShopPicture, ABuyItCannotAffordIsSlateWithALabelReadableAtFourAndAHalfToOne) {
    shop->SetActiveTab(0);
    // The slate look is expected only for a locked item that the player cannot pay for, so both
    // conditions are settled before the press.
    ASSERT_EQ(shop->Coins(), 0);
    ASSERT_FALSE(shop->Cells()[1]->IsUnlocked());
    shop->Cells()[1]->GetComponent<eng::ui::Button>()->Press();
    const Frame f = Draw("shop_buy_disabled");
    ASSERT_TRUE(shop->buyButton->Owner().ActiveInTree());
    const eng::Rect b = ScreenRect(shop->buyButton->Owner());
    // Sampled 40 pixels in from the left edge at half height; the colour and contrast checks below
    // all measure against this one pixel.
    const eng::Color face = f.At(static_cast<int>(b.x + 40), static_cast<int>(b.y + b.height * 0.5f));
    // A slate of (0.60, 0.65, 0.70) gives 0.10 + 0.05 = 0.15 and passes, while a green of (0.2,
    // 0.8, 0.3) gives 0.1 + 0.5 = 0.6 and fails.
    EXPECT_LT(std::fabs(face.r - face.b) + std::fabs(face.g - face.b), 0.2f) << "a grey-blue slate, no green: " << Rgb(face);
    EXPECT_GT(face.b, face.g);
    for (eng::ui::TextLabel* label : {shop->buyButtonLabelText.Get(), shop->buyButtonPriceText.Get()}) {
        const eng::Rect r = ScreenRect(label->Owner());
        // The darkest pixel in the label's rectangle stands for the ink, since the edges of
        // letters are blended with the face. If nothing darker is drawn there, the ink stays equal
        // to the face, the contrast is 1 and the check fails.
        eng::Color ink = face;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x)
                if (const eng::Color c = f.At(x, y); Luminance(c) < Luminance(ink)) ink = c;
        EXPECT_GE(Contrast(face, ink), 4.5f) << label->Text() << ": " << Rgb(ink) << " on " << Rgb(face);
    }
}


// Opened from the main menu as a player opens them, the shop's and the gallery's panels
// are opaque white cards: nothing of the arena or the menu shows through.
TEST_F(ShopPicture, TheShopAndGalleryPanelsOpenedFromTheMainMenuAreOpaque) {
    HalyardNamespace::UIModule* ui = Halyard::UI();
    auto* menu = ui->Screen<HalyardNamespace::MainMenuScreen>();
    ASSERT_TRUE(menu && menu->shopButton && menu->galleryButton);
    struct Case {
        const char* name;
        eng::ui::Button* opener;
        UIElementType element;
    };
    for (const Case& c : {Case{"shop", menu->shopButton.Get(), UIElementType::ShopMenu},
                          Case{"gallery", menu->galleryButton.Get(), UIElementType::GalleryMenu}}) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the main menu alone, so the gallery is not judged with the
        // shop still open.
        ui->HideAllMenus(0);
        ui->Show(UIElementType::MainMenu, 0);
        e->RunFrames(30, 1.0f / 60);
        c.opener->Press();
        e->RunFrames(60, 1.0f / 60);  // its fade has run
        const Frame f = Draw(std::string("panel_") + c.name);
        ASSERT_TRUE(ui->IsVisible(c.element));
        // The gallery's panel is reached as the parent of its play button, so moving that button
        // in the screen's tree changes what is measured here.
        const eng::SceneObject& panel = c.element == UIElementType::ShopMenu
                                            ? shop->background->Owner()
                                            : Halyard::Gallery()->playButton->Owner().GetTransform().Parent()->Owner();
        const eng::Rect r = ScreenRect(panel);
        // A row just inside the panel's bottom edge, clear of its content.
        const int y = static_cast<int>(r.y + 40);
        // Steps along the row 40 pixels at a time, staying 80 clear of both sides: a panel from 60
        // to 1020 is sampled at 140, 180 and so on up to 900.
        for (int x = static_cast<int>(r.x + 80); x < static_cast<int>(r.XMax() - 80); x += 40) {
            const eng::Color p = f.At(x, y);
            // The weakest channel must pass, so a tint in a single channel is enough to fail. In
            // bytes, 253 passes (0.992) and 252 does not (0.988).
            ASSERT_GT(std::min({p.r, p.g, p.b}), 0.99f) << "at " << x << ", " << y << ": " << Rgb(p);
        }
    }
}

}  // namespace
