/*
 * Draws the main menu and the modal cards offscreen and checks the colours of the pixels read
 * back. A test moves the UI forward through the host, calls Draw() to copy the picture into a byte
 * buffer, then samples that buffer at places computed from the live layout. A sample shows the UI
 * as it was at the last Draw(), whatever has changed since. The card tests keep a second picture
 * of the bare arena to compute the dimming from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/host/halyard.h"
#include "framework/ui/ui_kit.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "tests/framework/ui/ui_fixture.h"

using namespace HalyardNamespace;

namespace {

// The image on the object at `path` ("SafeArea/Card") under `root`, or null.
const eng::ui::Image* ImageAt(const eng::Component& root, std::string_view path) {
    // Takes one path segment per turn: "SafeArea/Card" finds SafeArea, leaves "Card", finds that
    // and leaves nothing. A segment that isn't found ends the walk; an empty path yields the
    // root's own image.
    const eng::Transform* t = &root.GetTransform();
    while (t && !path.empty()) {
        const std::size_t slash = path.find('/');
        t = t->Find(path.substr(0, slash));
        // The last segment has no slash, and npos + 1 wraps to 0, so without this case the path
        // would never get shorter.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return t ? t->Owner().GetComponent<eng::ui::Image>() : nullptr;
}

// The shipped main menu drawn offscreen at half the phone's size.
struct MenuPixels : ::testing::Test {
    std::unique_ptr<uitest::UiHost> host;
    std::vector<std::uint8_t> rgba;
    int w = 540, h = 1200;

    void SetUp() override {
        uitest::UiHost::Options o;
        o.render = true;
        o.width = w;
        o.height = h;
        // 33 rows stay free at the bottom and 1200 - (33 + 1117) = 50 at the top, as y counts
        // upwards.
        o.safeArea = eng::Rect{0, 33, 540, 1117};
        host = std::make_unique<uitest::UiHost>(o);
        // A skip in SetUp() also keeps the test body from running, so the bodies can use
        // Renderer::Current() without a null check.
        if (!eng::Renderer::Current()) GTEST_SKIP() << "no offscreen renderer here";
        host->UI().Show(UIElementType::MainMenu, 0);
        host->Frames(2);
    }
    // Must run before At() or CountIn(), which index the buffer it fills. It returns void because
    // ASSERT_TRUE needs that.
    void Draw() {
        eng::Renderer::Current()->RenderFrame();
        ASSERT_TRUE(eng::Renderer::Current()->ReadPixels(rgba));
    }
    // Four bytes a pixel, row 0 at the bottom: (10, 2) starts at (2 * 540 + 10) * 4 = 4360. The
    // point must lie inside the image, and alpha is reported as 1 whatever was read.
    eng::Color At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    }
    // Refreshes the layout first, so the rectangle fits what is on screen now. Callers use it
    // directly as pixel coordinates.
    static eng::Rect ScreenRect(const eng::Component& c) {
        eng::ui::UiSystem::RefreshLayout();
        return eng::ui::RectOf(c.Owner())->ScreenRect();
    }
    // Bounds are cut to whole pixels and the upper one is left out: x from 10.6 to 15.6 covers
    // columns 10 to 14. Parts beyond the image are skipped. The predicate is a plain function
    // pointer, so a lambda passed here can't capture.
    int CountIn(const eng::Rect& r, bool (*pred)(eng::Color)) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && pred(At(x, y))) ++n;
        return n;
    }
    // Compares channel by channel and ignores alpha. The default tolerance lets a channel be off
    // by 7 of 255 steps.
    static bool Near(eng::Color a, eng::Color b, float tolerance = 0.03f) {
        return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
    }
};

}  // namespace

TEST_F(MenuPixels, ThePlayButtonShowsItsGreenFaceAndItsWhiteLabel) {
    Draw();
    eng::ui::Button* play = host->UI().Screen<MainMenuScreen>()->startLevelButton.Get();
    const eng::Rect r = ScreenRect(*play);
    // Left of the icon, half way up the face (the face sits above the 10-unit darker edge).
    const eng::Color face = At(static_cast<int>(r.x + r.width * 0.08f), static_cast<int>(r.y + r.height * 0.55f));
    EXPECT_TRUE(Near(face, ui_style::kPositive)) << face.r << " " << face.g << " " << face.b;
    const eng::Color edge = At(static_cast<int>(r.x + r.width * 0.5f), static_cast<int>(r.y + 2));
    EXPECT_LT(edge.g, face.g) << "a darker bottom edge";
    auto* label = play->Owner().GetTransform().Find("Label")->Owner().GetComponent<eng::ui::TextLabel>();
    const int white = CountIn(ScreenRect(*label), [](eng::Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; });
    EXPECT_GT(white, 150) << "the label's glyphs";
}

TEST_F(MenuPixels, ATouchOnTheSettingsButtonOpensThePanelOverTheArena) {
    Draw();
    eng::Animation* panel = host->UI().Screen<MainMenuScreen>()->settingsPanel.Get();
    const eng::Rect area = ScreenRect(*ImageAt(*panel, "SafeArea/Card"));
    auto panelWhite = [](eng::Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; };
    // White that is in this area before the panel opens must not be credited to the card.
    const int before = CountIn(area, panelWhite);
    const eng::Vector2 gear = uitest::UiHost::CentreOf(*host->UI().Screen<MainMenuScreen>()->settingsButton);
    eng::Input::Script().TouchDown(0, gear);
    eng::Input::Script().TouchUp(0, gear);
    host->Frames(3);
    EXPECT_TRUE(host->UI().SettingsPanelVisible());
    host->Seconds(0.4f);
    Draw();
    const int after = CountIn(area, panelWhite);
    // A 400 x 500 card, for example, must add more than 80000 white pixels.
    EXPECT_GT(after, before + static_cast<int>(area.width * area.height * 0.4f)) << "the white card covers most of its area";
}

namespace {

// The arena behind the cards is drawn as a flat grey here: a card's own pixels must not
// show it, and the dark overlay must dim it to 45% under every modal card.
struct CardPixels : MenuPixels {
    // Takes two pictures: first with the menus hidden, saved in `arena`, then with the card up.
    // The copy has to be made before the second Draw(), which refills `rgba`. The half second lets
    // the card and its overlay settle.
    void ShowOnly(UIElementType type) {
        host->UI().HideAllMenus(0);
        host->Frames(2);
        Draw();
        arena = rgba;
        host->UI().Show(type, 0);
        host->Seconds(0.5f);
        Draw();
    }
    eng::Color ArenaAt(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return {arena[i] / 255.0f, arena[i + 1] / 255.0f, arena[i + 2] / 255.0f, 1};
    }
    std::vector<std::uint8_t> arena;
};

const eng::ui::Image* CardOf(UIModule& ui, UIElementType type) {
    const UIElement* e = ui.FindElement(type);
    if (!e || !e->NavigationHandler()) return nullptr;
    return ImageAt(*e->NavigationHandler(), "SafeArea/Card");
}

}  // namespace

TEST_F(CardPixels, ModalCardsAreOpaqueOverTheArenaDimmedToFortyFivePercent) {
    const UIElementType cards[] = {UIElementType::Dialog, UIElementType::LevelCompletedMenu, UIElementType::LevelFailedMenu,
                                   UIElementType::BonusLevelRewardMenu};
    for (UIElementType type : cards) {
        SCOPED_TRACE(eng::EnumNames<UIElementType>::Get()[static_cast<std::size_t>(type)]);
        ShowOnly(type);
        const eng::ui::Image* card = CardOf(host->UI(), type);
        ASSERT_NE(card, nullptr);
        const eng::Rect r = ScreenRect(*card);
        // Inside the card's left margin, half way up: nothing but the card's white.
        const eng::Color inside = At(static_cast<int>(r.x + 28), static_cast<int>(r.y + r.height * 0.5f));
        // 0.005 allows one step of 255, so a card that lets even 2% of something dark through
        // fails.
        EXPECT_TRUE(Near(inside, eng::Color::White(), 0.005f)) << inside.r << " " << inside.g << " " << inside.b;
        // Beside the card: the arena under the overlay (#0F172A at 55%).
        const int x = std::max(2, static_cast<int>(r.x) / 2), y = static_cast<int>(r.y + r.height * 0.5f);
        const eng::Color under = ArenaAt(x, y), seen = At(x, y);
        const eng::Color o = palette::kOverlay;
        // Ordinary alpha blending per channel: red 0.5 under the overlay gives 0.5 * 0.45 + 15 /
        // 255 * 0.55 = 0.257.
        const eng::Color expected{under.r * (1 - o.a) + o.r * o.a, under.g * (1 - o.a) + o.g * o.a, under.b * (1 - o.a) + o.b * o.a, 1};
        EXPECT_TRUE(Near(seen, expected, 0.02f)) << seen.r << " " << seen.g << " " << seen.b << " for " << expected.r << " " << expected.g
                                                 << " " << expected.b;
    }
}

TEST_F(MenuPixels, TheSettingsPanelIsAnOpaqueCardOverTheOverlayThatStopsTouchesBehindIt) {
    MainMenuScreen& menu = *host->UI().Screen<MainMenuScreen>();
    Draw();
    const eng::Rect play = ScreenRect(*menu.startLevelButton);
    const eng::Color playBefore = At(static_cast<int>(play.x + play.width * 0.08f), static_cast<int>(play.y + play.height * 0.55f));
    host->Tap(uitest::UiHost::CentreOf(*menu.settingsButton));
    host->Seconds(0.5f);
    ASSERT_TRUE(host->UI().SettingsPanelVisible());
    Draw();
    const eng::Rect card = ScreenRect(*ImageAt(*menu.settingsPanel, "SafeArea/Card"));
    const eng::Color inside = At(static_cast<int>(card.x + 24), static_cast<int>(card.y + 24));
    EXPECT_TRUE(Near(inside, eng::Color::White(), 0.005f));
    // The same point as before; it has to lie outside the card, or it would read white instead of
    // the dimmed button.
    const eng::Color playUnder = At(static_cast<int>(play.x + play.width * 0.08f), static_cast<int>(play.y + play.height * 0.55f));
    EXPECT_NEAR(playUnder.g, playBefore.g * (1 - palette::kOverlay.a) + palette::kOverlay.g * palette::kOverlay.a, 0.02f) << "PLAY dimmed";
    int starts = 0;
    host->UI().StartLevelButtonClicked += UIModule::ButtonClickDelegate::CallbackType::Lambda([&starts] {
        ++starts;
        return false;
    });
    host->Tap(uitest::UiHost::CentreOf(*menu.startLevelButton));
    host->Frames(2);
    EXPECT_EQ(starts, 0) << "the overlay takes the touch";
    EXPECT_FALSE(host->UI().SettingsPanelVisible()) << "and folds the panel away";
}

TEST_F(MenuPixels, BackFromTheGalleryOrTheShopTheMenuButtonsShowTheirNormalColour) {
    MainMenuScreen& menu = *host->UI().Screen<MainMenuScreen>();
    const UIElementType away[] = {UIElementType::GalleryMenu, UIElementType::ShopMenu};
    for (UIElementType other : away) {
        SCOPED_TRACE(eng::EnumNames<UIElementType>::Get()[static_cast<std::size_t>(other)]);
        host->Tap(uitest::UiHost::CentreOf(other == UIElementType::ShopMenu ? *menu.shopButton : *menu.galleryButton));
        host->Seconds(1.0f);
        // Without this check, a tap that opened nothing would let the rest pass on a menu that was
        // never left.
        ASSERT_TRUE(host->UI().IsVisible(other));
        host->UI().Hide(other);  // as the menu's close button does
        host->UI().Show(UIElementType::MainMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f);
        host->Seconds(1.0f);
        Draw();
        const eng::Rect r = ScreenRect(*menu.startLevelButton);
        const eng::Color face = At(static_cast<int>(r.x + r.width * 0.08f), static_cast<int>(r.y + r.height * 0.55f));
        EXPECT_TRUE(Near(face, ui_style::kPositive)) << face.r << " " << face.g << " " << face.b;
        // The tint is compared exactly and on three buttons, so a pressed or faded state left over
        // from the tap shows here even if the sampled pixel is within tolerance.
        for (const auto* b : {menu.startLevelButton.Get(), menu.shopButton.Get(), menu.galleryButton.Get()})
            EXPECT_EQ(b->GetComponent<eng::ui::Image>()->Tint(), eng::Color::White()) << b->Name();
    }
}
