#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/host/halyard.h"
#include "framework/ui/ui_kit.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "tests/framework/ui/ui_fixture.h"

using namespace HalyardNamespace;

namespace {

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
        o.safeArea = eng::Rect{0, 33, 540, 1117};
        host = std::make_unique<uitest::UiHost>(o);
        if (!eng::Renderer::Current()) GTEST_SKIP() << "no offscreen renderer here";
        host->UI().Show(UIElementType::MainMenu, 0);
        host->Frames(2);
    }
    void Draw() {
        eng::Renderer::Current()->RenderFrame();
        ASSERT_TRUE(eng::Renderer::Current()->ReadPixels(rgba));
    }
    eng::Color At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    }
    static eng::Rect ScreenRect(const eng::Component& c) {
        eng::ui::UiSystem::RefreshLayout();
        return eng::ui::RectOf(c.Owner())->ScreenRect();
    }
    int CountIn(const eng::Rect& r, bool (*pred)(eng::Color)) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && pred(At(x, y))) ++n;
        return n;
    }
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
    const eng::Rect area = ScreenRect(*panel);
    auto panelWhite = [](eng::Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; };
    const int before = CountIn(area, panelWhite);
    const eng::Vector2 gear = uitest::UiHost::CentreOf(*host->UI().Screen<MainMenuScreen>()->settingsButton);
    eng::Input::Script().TouchDown(0, gear);
    eng::Input::Script().TouchUp(0, gear);
    host->Frames(3);
    EXPECT_TRUE(host->UI().SettingsPanelVisible());
    host->Seconds(0.4f);
    Draw();
    const int after = CountIn(area, panelWhite);
    EXPECT_GT(after, before + static_cast<int>(area.width * area.height * 0.4f)) << "the white card covers most of its area";
}
