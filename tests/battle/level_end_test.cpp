// The battle's end through the framework's level-end screens, on the real scene and the
// shipped UI: a win shows the level-completed card and pays its reward into the shop's
// balance, the next-level button (a scripted touch) continues to the next level; a loss
// shows the level-failed card and its restart keeps the level. One screen per battle.
#include <gtest/gtest.h>

#include "battle/force_shield.h"
#include "battle/level_end.h"
#include "battle/level_manager.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/support/battle_scene.h"

using HalyardNamespace::ShopModule;
using HalyardNamespace::UIModule;
using T = UIElementType;

namespace {

class LevelEndScenario : public sftest::BattleScene {
protected:
    UIModule& UI() { return *Halyard::UI(); }
    ShopModule& Shop() { return *Halyard::Shop(); }
    // The shield of `team` falls (the battle's own end, from its unbind callback).
    void Fall(Team team) {
        ForceShield* s = team == Team::Enemy ? Game()->EnemyShieldComponent() : Game()->PlayerShieldComponent();
        ASSERT_NE(s, nullptr);
        s->TakeDamage(100000);
    }
    // A finger down and up on the middle of a button, as a player presses it.
    void Press(const eng::Component& button) {
        eng::ui::UiSystem::RefreshLayout();
        const eng::Rect r = eng::ui::RectOf(button.Owner())->ScreenRect();
        const eng::Vector2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        const std::uint64_t frame = e->FrameCount() + 1;
        eng::Input::Script().TouchDown(0, c, eng::ScriptTime::AtFrame(frame));
        eng::Input::Script().TouchUp(0, c, eng::ScriptTime::AtFrame(frame + 2));
        Seconds(0.1f);
    }
    bool Interactable(const eng::Ref<eng::ui::Button>& b) { return b && b->Interactable() && b->Owner().ActiveInTree(); }
    LevelEndScreen* Screen(bool won) {
        LevelManager* lm = LevelManager::Instance();
        return (won ? lm->continueGame : lm->retryButton)->GetComponent<LevelEndScreen>();
    }
};

TEST_F(LevelEndScenario, AWinShowsTheCompletedCardPaysItsRewardAndNextLevelStartsTheNextBattle) {
    ASSERT_TRUE(booted);
    const std::int64_t balance = Shop().Coins();
    EXPECT_TRUE(UI().IsVisible(T::TotalCoinsText)) << "the battle shows the coin counter";
    EXPECT_EQ(UI().DisplayedTotalCoins(), balance);
    const int level = eng::Prefs::GetInt(LevelManager::levelPrefsName, 0);
    const eng::ObjectId battle = Game()->Id();
    StartBattle();
    Fall(Team::Enemy);
    Seconds(0.5f);
    ASSERT_TRUE(UI().IsVisible(T::LevelCompletedMenu));
    EXPECT_FALSE(UI().IsVisible(T::LevelFailedMenu));
    EXPECT_FALSE(Screen(true)->fallback->ActiveSelf()) << "the battle's own Continue stays hidden: one screen";
    const std::int32_t reward = Screen(true)->Reward();
    EXPECT_GT(reward, 0);
    EXPECT_EQ(Shop().Coins(), balance + reward);
    EXPECT_EQ(ShopModule::LoadSettingsInternal().coins, balance + reward) << "saved in configuration.dat";
    EXPECT_EQ(UI().Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedRewardText->Text(), "+" + std::to_string(reward));
    EXPECT_EQ(UI().Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedText->Text(), "LEVEL " + std::to_string(level + 1) + " COMPLETE");
    EXPECT_TRUE(UI().IsVisible(T::NextUnlockPanel)) << "the next free item fills a step";
    EXPECT_GT(UI().ActiveSpawnedCoinCount(), 0u) << "the reward flies to the counter";

    // The player presses NEXT once it takes presses (after the next-unlock fill).
    ASSERT_TRUE(RunUntil([&] { return Interactable(UI().Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedNextLevelButton); }, 6));
    EXPECT_EQ(UI().DisplayedTotalCoins(), balance + reward) << "every coin landed";
    Press(*UI().Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedNextLevelButton);
    ASSERT_TRUE(RunUntil([&] { return Game() && Game()->Id() != battle; }, 2)) << "the next battle's scene";
    EXPECT_EQ(eng::Prefs::GetInt(LevelManager::levelPrefsName, 0), level + 1);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), level + 1);
    EXPECT_FALSE(Game()->isGameOver);
    Seconds(0.5f);
    EXPECT_FALSE(UI().IsVisible(T::LevelCompletedMenu));
    EXPECT_FALSE(UI().IsVisible(T::NextUnlockPanel));
    EXPECT_EQ(Shop().Coins(), balance + reward);
    EXPECT_EQ(UI().DisplayedTotalCoins(), balance + reward);
}

TEST_F(LevelEndScenario, ALossShowsTheFailedCardAndRestartKeepsTheLevel) {
    ASSERT_TRUE(booted);
    const std::int64_t balance = Shop().Coins();
    const int level = eng::Prefs::GetInt(LevelManager::levelPrefsName, 0);
    const eng::ObjectId battle = Game()->Id();
    StartBattle();
    Fall(Team::Alliance);
    Seconds(0.5f);
    ASSERT_TRUE(UI().IsVisible(T::LevelFailedMenu));
    EXPECT_FALSE(UI().IsVisible(T::LevelCompletedMenu));
    EXPECT_FALSE(Screen(false)->fallback->ActiveSelf());
    EXPECT_EQ(Shop().Coins(), balance) << "no reward for a loss";
    ASSERT_TRUE(Interactable(UI().Screen<HalyardNamespace::LevelFailedScreen>()->levelFailedRestartButton));
    Press(*UI().Screen<HalyardNamespace::LevelFailedScreen>()->levelFailedRestartButton);
    ASSERT_TRUE(RunUntil([&] { return Game() && Game()->Id() != battle; }, 2));
    EXPECT_EQ(eng::Prefs::GetInt(LevelManager::levelPrefsName, 0), level);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), level);
    Seconds(0.5f);
    EXPECT_FALSE(UI().IsVisible(T::LevelFailedMenu));
}

TEST_F(LevelEndScenario, WhenTheOtherShieldFallsTooThePlayerStillSeesOnlyTheFirstEnd) {
    ASSERT_TRUE(booted);
    const std::int64_t balance = Shop().Coins();
    StartBattle();
    Fall(Team::Alliance);
    Seconds(0.2f);
    Fall(Team::Enemy);  // bullets still in flight finish the other shield
    Seconds(0.5f);
    EXPECT_TRUE(LevelManager::Instance()->continueGame->ActiveSelf()) << "the battle ran both of its branches";
    EXPECT_TRUE(UI().IsVisible(T::LevelFailedMenu));
    EXPECT_FALSE(UI().IsVisible(T::LevelCompletedMenu));
    EXPECT_FALSE(Screen(true)->fallback->ActiveSelf());
    EXPECT_EQ(Shop().Coins(), balance) << "no reward after the loss";
}

TEST_F(LevelEndScenario, LeavingWhileTheRewardStillFliesNeverShowsMoreThanTheBalance) {
    ASSERT_TRUE(booted);
    StartBattle();
    Fall(Team::Enemy);
    Seconds(0.5f);
    ASSERT_GT(UI().CoinsInFlight(), 0);
    // The next battle starts while coins are in the air (a reload by the battle's own path).
    LevelManager::Instance()->ContinueGame();
    Seconds(0.1f);
    for (int i = 0; i < 120; ++i) {
        EXPECT_LE(UI().DisplayedTotalCoins(), Shop().Coins()) << "frame " << i;
        Seconds(1.0f / 60);
    }
    EXPECT_EQ(UI().CoinsInFlight(), 0);
    EXPECT_EQ(UI().DisplayedTotalCoins(), Shop().Coins()) << "the flights end on the balance";
    EXPECT_FALSE(UI().IsVisible(T::LevelCompletedMenu)) << "a battle left without the screen's button starts clean";
}

}  // namespace
