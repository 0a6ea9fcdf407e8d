// The battle's HUD on a phone with a notch and a home bar: the top and bottom panels move
// into the safe area, and the camera frames the arena under the moved health bars.
#include <algorithm>

#include "battle/arena_framing.h"
#include "framework/util/notch_compensator.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"
#include "tests/support/battle_scene.h"

namespace {
class HudLayout : public sftest::BattleScene {
protected:
    eng::Rect ScreenRectOf(const char* name) {
        eng::ui::UiSystem::RefreshLayout();
        return Find(name)->GetComponent<eng::ui::UiRect>()->ScreenRect();
    }
    // The highest screen point of the arena's far wall.
    float ArenaTop() {
        const eng::Bounds b = Find("Wall Far")->GetComponent<eng::MeshDrawer>()->WorldBounds();
        float top = -1e9f;
        for (int i = 0; i < 8; ++i) {
            const eng::Vector3 p(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y, i & 4 ? b.Max().z : b.Min().z);
            top = std::max(top, eng::Camera::Main()->WorldToScreenPoint(p).y);
        }
        return top;
    }
};
}  // namespace

TEST_F(HudLayout, UnderANotchTheHealthBarsComeDownTheHintGoesUpAndTheArenaFollows) {
    ASSERT_TRUE(booted);
    auto* notch = Find("HUD")->GetComponent<NotchCompensator>();
    ASSERT_NE(notch, nullptr);
    const eng::Rect barsBefore = ScreenRectOf("HealthBars");
    const eng::Rect hintBefore = ScreenRectOf("HintPill");

    // 100 pixels of notch above, 66 of home bar below.
    eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 66, 1080, 2234});
    notch->Refresh();
    e.Frames(2);
    const eng::Rect bars = ScreenRectOf("HealthBars");
    EXPECT_NEAR(bars.y, barsBefore.y - 100, 0.5f);
    EXPECT_LE(bars.YMax(), 2300.0f);  // inside the safe area
    EXPECT_NEAR(ScreenRectOf("HintPill").y, hintBefore.y + 66, 0.5f);
    EXPECT_LE(ArenaTop(), bars.y + 1.0f) << "the far end stays under the bars";
    EXPECT_GT(ArenaTop(), bars.y - 2400 * 0.03f);
}

TEST_F(HudLayout, TheArenaFollowsTheHealthBarsWhenTheyMoveOnAnUnchangedScreen) {
    ASSERT_TRUE(booted);
    const float before = ArenaTop();
    // As a banner showing at the top would push them.
    auto* panel = Find("TopPanel")->GetComponent<eng::ui::UiRect>();
    panel->SetAnchorOffset(eng::Vector2(0, -150));
    e.Frames(2);
    const eng::Rect bars = ScreenRectOf("HealthBars");
    EXPECT_LT(ArenaTop(), before - 100);
    EXPECT_LE(ArenaTop(), bars.y + 1.0f);
}
