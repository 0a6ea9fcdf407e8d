// The battle's own meshes and materials, and the showcase battle drawn offscreen.
#include <gtest/gtest.h>

#include "battle/battle_assets.h"
#include "framework/ui/ui_kit.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/demo_battle.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::demo::BuildBattle;
using sftest::demo::DemoBattle;

namespace {

// For checks on the asset data alone; nothing here draws a frame.
class BattleMeshes : public sftest::RenderData {
protected:
    void SetUp() override {
        RegisterRenderAssets();
        RegisterBattleAssets();
        RenderData::SetUp();
    }
};

// Registers the same assets as BattleMeshes, on the fixture that has a renderer to draw with.
class BattlePixels : public sftest::RenderPixels {
protected:
    void SetUp() override {
        RegisterRenderAssets();
        RegisterBattleAssets();
        RenderPixels::SetUp();
    }
};

TEST_F(BattleMeshes, ASoldierStandsOnTheGroundAboutOnePointSevenHigh) {
    const Bounds& soldier = Resources::Load<Mesh>("Soldier")->GetBounds();
    EXPECT_NEAR(soldier.Min().y, 0, 1e-3f) << "feet on the ground";
    EXPECT_NEAR(soldier.Max().y, 1.7f, 0.1f);
}

// SetUp has registered everything once already. Renderers hold these objects, so a second call
// must keep the same addresses, not just equal contents.
TEST_F(BattleMeshes, RegisteringTwiceKeepsTheAssetsRenderersHold) {
    Mesh* soldier = Resources::Load<Mesh>("Soldier").Get();
    Material* blue = Resources::Load<Material>("Blue").Get();
    RegisterBattleAssets();
    EXPECT_EQ(Resources::Load<Mesh>("Soldier").Get(), soldier);
    EXPECT_EQ(Resources::Load<Material>("Blue").Get(), blue);
    EXPECT_EQ(blue->color(), look::kPlayerBlue);
}

TEST_F(BattleMeshes, TheSidesMaterialsWearTheUisColoursOfTheirSides) {
    // One palette: a soldier's coat, the player's bar and the arc are the same blue.
    EXPECT_EQ(Resources::Load<Material>("Blue")->color(), HalyardNamespace::ui_style::kPlayer);
    EXPECT_EQ(Resources::Load<Material>("Red")->color(), HalyardNamespace::ui_style::kEnemy);
    // Pins the shared blue itself: red 0x3B, green 0x82, blue 0xF6, fully opaque. The checks above
    // would still pass if both sides changed together.
    EXPECT_EQ(HalyardNamespace::ui_style::kPlayer, HalyardNamespace::palette::Rgba(0x3B82F6FF));
}

// 200 soldiers a side, each with a gun, in the showcase arena.
TEST_F(BattlePixels, ABattleOfTwoHundredASideDrawsInAtMostFortyCalls) {
    BuildBattle(200);
    Draw();
    EXPECT_LE(renderer->DrawCalls(), 40);
    // 400 soldiers and their 400 guns make 800 instances. Without this bound, a scene that failed
    // to draw them would pass the limit on calls.
    EXPECT_GE(renderer->Stats().instances, 800);
}

// The two frames drawn before counting let buffers reach their working size; only the frames after
// them must be free of allocations.
TEST_F(BattlePixels, AWarmFrameAllocatesNothing) {
    DemoBattle battle = BuildBattle(50);
    OverlayQuad hud = OverlayQuad::FromRect({4, 200, 100, 30}, {0, 0, 0, 0.5f});
    Overlay::Submit(&hud, 1);
    Draw();
    Overlay::Submit(&hud, 1);
    Draw();
    sftest::AllocationScope scope;
    for (int i = 0; i < 3; ++i) {
        // Moves a point of the arc to height 5, 6, then 7, so the counted frames include changing
        // geometry and not just a repeated picture.
        battle.arc->SetPosition(1, {0, 5.0f + static_cast<float>(i), 0});
        Overlay::Submit(&hud, 1);
        renderer->RenderFrame();
    }
    EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
