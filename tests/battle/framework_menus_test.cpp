/*
 * Checks how the main menu and the back button behave over the battle that waits beneath. Buttons
 * are pressed directly on their screens and the back button is scripted as input; time then runs
 * on in frames or seconds before visibility and the hint's alpha are read.
 */
#include <gtest/gtest.h>

#include "battle/level_manager.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "tests/support/battle_scene.h"

namespace {
// The start-up battle, under the main menu.
struct Menus : sftest::BattleScene {
    Menus() : BattleScene(1, -1, /*mainMenu*/ true) {}
    HalyardNamespace::UIModule& UI() { return *Halyard::UI(); }
    float HintAlpha() { return LevelManager::Instance()->StartPanel()->Alpha(); }
};
}  // namespace

TEST_F(Menus, TheMainMenuHoldsTheStartHintAndPlayLetsTheBattleBegin) {
    ASSERT_TRUE(booted);
    UI().Show(UIElementType::MainMenu, 0);
    EXPECT_FLOAT_EQ(HintAlpha(), 0);
    // The press calls the button without a touch and no frame runs before the next checks, so the
    // menu must count as hidden and its button as dead at once, even while it still fades.
    UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton->Press();
    EXPECT_FALSE(UI().IsVisible(UIElementType::MainMenu)) << "the game took the click";
    EXPECT_FALSE(UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton->Interactable());
    // The hint comes in once the menu has faded out, on unscaled time.
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(HintAlpha(), 0) << "not through the fading menu";
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(HintAlpha(), 1);
}

TEST_F(Menus, TheBackButtonAsksWhetherToQuitAndASecondPressClosesTheQuestion) {
    ASSERT_TRUE(booted);
    eng::Input::Script().BackButton();
    e.Frames(2);
    ASSERT_TRUE(UI().IsVisible(UIElementType::Dialog));
    EXPECT_EQ(UI().Screen<HalyardNamespace::DialogScreen>()->dialogLabel->Text(), "Quit the game?");
    eng::Input::Script().BackButton();
    e.Frames(2);
    EXPECT_FALSE(UI().IsVisible(UIElementType::Dialog));
    EXPECT_FALSE(e->QuitRequested());
}
