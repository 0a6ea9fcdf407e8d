// The whole game a player meets, headless, on the real scene and the shipped framework UI,
// every step through scripted touches and the back button: the main menu, play, a battle
// won, the level-complete screen, the next level behind the fade, a battle lost, the
// level-failed screen, restart; then pause and resume with the dialog, quit to the menu, and
// a level played again from the gallery.
#include <filesystem>
#include <functional>

#include "battle/battle_level.h"
#include "battle/force_shield.h"
#include "battle/game_flow.h"
#include "battle/level_manager.h"
#include "battle/autoplay/autoplay.h"
#include "framework/gallery/gallery_item.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "tests/support/battle_scene.h"

using HalyardNamespace::UIModule;

namespace {

// Counts the level-closed broadcasts (TriggerLevelClosed), across scene loads.
class LevelClosedProbe : public SingletonBehaviour<LevelClosedProbe> {
public:
    int closed = 0;

protected:
    void OnLevelClosed() override { ++closed; }
};

class WholeGame : public sftest::BattleScene {
protected:
    WholeGame() : BattleScene(1, -1, /*mainMenu*/ true) {
        if (!booted) return;
        eng::SceneObject* o = e->CreateObject("LevelClosedProbe");
        eng::KeepAcrossLoads(o);
        probe = eng::Ref<LevelClosedProbe>(o->AddComponent<LevelClosedProbe>());
    }
    ~WholeGame() override { eng::Time::SetScale(1); }

    UIModule& UI() { return *Halyard::UI(); }
    bool Visible(UIElementType t) { return UI().IsVisible(t); }
    std::int64_t Coins() { return Halyard::Shop()->Coins(); }

    // Presses a button once it takes presses (a card pops in, a bar fills first).
    bool Press(const eng::Ref<eng::ui::Button>& button, float within = 8) {
        if (!RunUntil([&] { return button && button->Interactable() && button->Owner().ActiveInTree(); }, within)) return false;
        TapUiObject(*e, button->Owner());
        Seconds(0.1f);
        return true;
    }
    void Back() {
        eng::Input::Script().BackButton(eng::ScriptTime::AtFrame(e->FrameCount() + 1));
        e.Frames(1);
    }
    // The first throw, a drag on the arena released in front of the player's shield.
    void FirstThrow() {
        const std::uint64_t frame = e->FrameCount() + 1;
        eng::Input::Script().Drag(0, eng::Vector2(540, 900), eng::Vector2(560, 1300), frame, 8);
        ASSERT_TRUE(RunUntil([&] { return Game()->gameStarted; }, 2.0f)) << "the throw started the battle";
    }
    bool NextScene(eng::ObjectId old) {
        return RunUntil([&] { return Game() && Game()->Id() != old; }, 3.0f);
    }

    eng::Ref<LevelClosedProbe> probe;
};

}  // namespace

TEST_F(WholeGame, FromTheMainMenuThroughAWinALossAndAPauseBackToTheMainMenu) {
    ASSERT_TRUE(booted);
    ASSERT_TRUE(probe);
    // The main menu over the waiting arena, with the coin balance and the level.
    Seconds(0.5f);
    EXPECT_TRUE(Visible(UIElementType::MainMenu));
    EXPECT_EQ(UI().MainMenuLevelLabel(), "LEVEL 1");
    ASSERT_TRUE(UI().Screen<HalyardNamespace::MainMenuScreen>()->mainMenuCoinsText);
    EXPECT_EQ(UI().Screen<HalyardNamespace::MainMenuScreen>()->mainMenuCoinsText->Text(), "0");
    EXPECT_FALSE(Game()->gameStarted);

    // Play: the top bar, then the first throw starts the battle.
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton));
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::MainMenu));
    EXPECT_TRUE(Visible(UIElementType::TopRestartButton));
    EXPECT_TRUE(Visible(UIElementType::TotalCoinsText));
    EXPECT_EQ(UI().TopCurrentLevelLabel(), "LEVEL 1");
    FirstThrow();
    Seconds(3);

    // A battle won: the level-complete screen with the first level's reward.
    const int reward1 = BattleLevelLoader::Instance()->Level()->coinReward;
    Game()->EnemyShieldComponent()->TakeDamage(10000);
    Seconds(1);
    EXPECT_TRUE(Visible(UIElementType::LevelCompletedMenu));
    EXPECT_EQ(UI().LevelCompletedRewardAmount(), reward1);
    EXPECT_EQ(Coins(), reward1);  // credited at once; the coins fly to the counter
    Seconds(3);
    EXPECT_EQ(UI().DisplayedTotalCoins(), reward1);
    // The gallery's best score: the player's shield was untouched.
    HalyardNamespace::GalleryModule& gallery = *Halyard::Gallery();
    EXPECT_EQ(gallery.GetHighscore("Level_01"), 100);

    // Next level: faded, the level closed, "Level_No" + 1, straight into play.
    EXPECT_EQ(probe->closed, 0);
    eng::ObjectId battle = Game()->Id();
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedNextLevelButton));
    ASSERT_TRUE(NextScene(battle));
    EXPECT_EQ(probe->closed, 1);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 1);
    EXPECT_EQ(eng::Prefs::GetInt(LevelManager::levelPrefsName, -1), 1);
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 1);  // the second level's data
    ASSERT_NE(gallery.ActiveLevel(), nullptr);
    EXPECT_EQ(gallery.ActiveLevel()->ID, "Level_02");
    EXPECT_TRUE(std::filesystem::exists(e.dataDir / "levels.dat"));
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::MainMenu));
    EXPECT_EQ(UI().TopCurrentLevelLabel(), "LEVEL 2");
    EXPECT_EQ(UI().DisplayedTotalCoins(), reward1);

    // A battle lost: the level-failed screen; restart keeps the level.
    FirstThrow();
    Seconds(2);
    Game()->PlayerShieldComponent()->TakeDamage(10000);
    Seconds(1);
    EXPECT_TRUE(Visible(UIElementType::LevelFailedMenu));
    EXPECT_FALSE(Visible(UIElementType::LevelCompletedMenu));
    battle = Game()->Id();
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::LevelFailedScreen>()->levelFailedRestartButton));
    ASSERT_TRUE(NextScene(battle));
    EXPECT_EQ(probe->closed, 2);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 1);
    EXPECT_EQ(Coins(), reward1);  // a loss pays nothing
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::LevelFailedMenu));

    // Pause and resume with the dialog.
    FirstThrow();
    Seconds(1);
    Back();
    EXPECT_EQ(eng::Time::Scale(), 0.0f);
    Seconds(0.5f);
    EXPECT_TRUE(Visible(UIElementType::Dialog));
    EXPECT_EQ(UI().Screen<HalyardNamespace::DialogScreen>()->dialogLabel->Text(), GameFlow::kQuitBattleText);
    const double paused = eng::Time::Now();
    Seconds(1);
    EXPECT_NEAR(eng::Time::Now(), paused, 1e-6);
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::DialogScreen>()->dialogNoButton));
    Seconds(0.5f);
    EXPECT_EQ(eng::Time::Scale(), 1.0f);
    EXPECT_GT(eng::Time::Now(), paused);
    EXPECT_FALSE(Game()->isGameOver);

    // Quit to the main menu: the level stays where it was.
    Back();
    Seconds(0.5f);
    battle = Game()->Id();
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::DialogScreen>()->dialogYesButton));
    ASSERT_TRUE(NextScene(battle));
    EXPECT_EQ(probe->closed, 3);
    EXPECT_EQ(eng::Time::Scale(), 1.0f);
    Seconds(0.5f);
    EXPECT_TRUE(Visible(UIElementType::MainMenu));
    EXPECT_EQ(UI().MainMenuLevelLabel(), "LEVEL 2");
    EXPECT_FALSE(Visible(UIElementType::TopRestartButton));
    EXPECT_FALSE(Game()->gameStarted);

    // The gallery's first level, passed, played again from the gallery: its battle, the
    // battle's own counter left where it was.
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::MainMenuScreen>()->galleryButton));
    Seconds(0.6f);
    ASSERT_TRUE(Visible(UIElementType::GalleryMenu));
    HalyardNamespace::GalleryItem* first = gallery.Item(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsUnlocked());
    TapUiObject(*e, first->Owner());
    Seconds(0.2f);
    battle = Game()->Id();
    ASSERT_TRUE(Press(gallery.playButton));
    ASSERT_TRUE(NextScene(battle));
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 0);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 1);
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::GalleryMenu));
    EXPECT_FALSE(Visible(UIElementType::MainMenu));
    EXPECT_TRUE(Visible(UIElementType::TopRestartButton));
}

TEST_F(WholeGame, ABonusLevelsWinOffersTheBonusRewardBeforeTheLevelCompleteScreen) {
    ASSERT_TRUE(booted);
    // The fifth level (the bonus level closing the first stage of five).
    eng::ObjectId battle = Game()->Id();
    GameFlow::StartAtLevel(4);
    ASSERT_TRUE(NextScene(battle));
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 4);
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 4);
    ASSERT_TRUE(BattleLevelLoader::Instance()->Level()->bonusLevel);
    const int reward = BattleLevelLoader::Instance()->Level()->coinReward;

    FirstThrow();
    Game()->EnemyShieldComponent()->TakeDamage(10000);
    Seconds(1);
    EXPECT_TRUE(Visible(UIElementType::BonusLevelRewardMenu));
    EXPECT_FALSE(Visible(UIElementType::LevelCompletedMenu));
    EXPECT_EQ(UI().BonusLevelRewardAmount(), reward);
    // No thanks: the level-complete screen, and the level's reward flies to the counter.
    ASSERT_TRUE(Press(UI().Screen<HalyardNamespace::BonusRewardScreen>()->bonusLevelRewardV1ContinueButton));
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::BonusLevelRewardMenu));
    EXPECT_TRUE(Visible(UIElementType::LevelCompletedMenu));
    Seconds(3);
    EXPECT_EQ(UI().DisplayedTotalCoins(), reward);
    EXPECT_EQ(Coins(), reward);
}
