// The game around the battle on the real scene and the shipped framework UI: the main menu
// over the arena, play, pause with its dialog, quitting to the menu, and back in the menu.
#include "battle/game_flow.h"
#include "battle/drag_hint.h"
#include "battle/level_manager.h"
#include "battle/autoplay/autoplay.h"
#include "battle/throwing/player_shoot.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "framework/util/fps_display.h"
#include "platform/core/prefs.h"
#include "platform/sdk/sdk.h"
#include "platform/input/input.h"
#include "platform/sdk/tarsier.h"
#include "tests/support/battle_scene.h"

using HalyardNamespace::UIModule;

namespace {

class GameFlowTest : public sftest::BattleScene {
protected:
    GameFlowTest() : BattleScene(1, -1, /*mainMenu*/ true) {}
    // The time scale is set through a static call, so a test that stops early while the battle is
    // paused must not hand a scale of 0 to the next one.
    ~GameFlowTest() override { eng::Time::SetScale(1); }
    UIModule& UI() { return *Halyard::UI(); }
    bool Visible(UIElementType t) { return UI().IsVisible(t); }
    float BarsAlpha() { return Find("TopPanel")->GetComponent<eng::ui::CanvasGroup>()->Alpha(); }
    void Tap(const eng::Component& button) {
        TapUiObject(*e, button.Owner());
        Seconds(0.1f);
    }
    // The press is scripted for the coming frame and that frame is then run, so its effect can be
    // checked as soon as this returns.
    void Back() {
        eng::Input::Script().BackButton(eng::ScriptTime::AtFrame(e->FrameCount() + 1));
        e.Frames(1);
    }
    // Frames until a new battle scene stands (a scene change behind the fade).
    bool NextBattle(eng::ObjectId old) {
        // The battle is told apart by its game manager's id, which the caller must read before it
        // triggers the change. There may be no manager at all between two scenes, hence the null
        // check.
        return RunUntil([&] { return Game() && Game()->Id() != old; }, 3.0f);
    }
};

}  // namespace

TEST_F(GameFlowTest, TheFirstBattleOpensWithTheMainMenuOverTheWaitingArenaAndPlayShowsTheTopBar) {
    ASSERT_TRUE(booted);
    ASSERT_NE(Halyard::UI(), nullptr);
    EXPECT_TRUE(Visible(UIElementType::MainMenu));
    // The label counts levels from 1, while LevelManager counts from 0.
    EXPECT_EQ(UI().MainMenuLevelLabel(), "LEVEL 1");
    EXPECT_FALSE(Visible(UIElementType::TopRestartButton));
    EXPECT_EQ(BarsAlpha(), 0.0f);  // the battle's bars wait under the menu
    Seconds(5);
    EXPECT_FALSE(Game()->gameStarted);  // nothing runs behind the menu

    ASSERT_TRUE(UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton);
    Tap(*UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton);
    Seconds(0.5f);
    EXPECT_FALSE(Visible(UIElementType::MainMenu));
    EXPECT_TRUE(Visible(UIElementType::TopRestartButton));
    EXPECT_TRUE(Visible(UIElementType::TopSkipLevelButton));
    EXPECT_EQ(BarsAlpha(), 1.0f);
    EXPECT_FALSE(Game()->gameStarted);  // the first throw starts it, as always
}

TEST_F(GameFlowTest, BackPausesTheBattleBehindADialogThatGoesOnMovingNoResumesAndYesQuitsToTheMenu) {
    ASSERT_TRUE(booted);
    Tap(*UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton);
    StartBattle(/*aiThrows*/ true);
    Seconds(1);
    // Game time is noted just before the pause: it should stand still under the dialog and move
    // again after No.
    const double before = eng::Time::Now();

    Back();
    GameFlow* flow = GameFlow::Instance();
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->Paused());
    EXPECT_EQ(eng::Time::Scale(), 0.0f);
    ASSERT_TRUE(UI().Screen<HalyardNamespace::DialogScreen>()->dialogLabel);
    EXPECT_EQ(UI().Screen<HalyardNamespace::DialogScreen>()->dialogLabel->Text(), "Quit the battle?");
    Seconds(1);  // the dialog fades in on unscaled time while the battle stands still
    EXPECT_TRUE(Visible(UIElementType::Dialog));
    // A whole second of frames has passed, but at scale 0 game time may hardly move.
    EXPECT_NEAR(eng::Time::Now(), before, 0.05);

    Tap(*UI().Screen<HalyardNamespace::DialogScreen>()->dialogNoButton);
    Seconds(0.5f);
    EXPECT_FALSE(flow->Paused());
    EXPECT_EQ(eng::Time::Scale(), 1.0f);
    // The catapult's timer would be running after a throw, so this shows that the touch on the
    // dialog did not also reach the battle behind it.
    EXPECT_LE(Find<PlayerShoot>("PlayerCatapult")->timer, 0.0f) << "the press on No threw nothing";
    EXPECT_FALSE(Visible(UIElementType::Dialog));
    // The tap and the wait after it last about 0.6 s, so half of that is asked for, leaving room
    // for the moment of resuming.
    EXPECT_GT(eng::Time::Now(), before + 0.3);

    // The first press opens the question and the second closes it. No time is given between them
    // or before the check, so the pause must lift at once and not after the dialog's fade.
    Back();
    Back();  // back on the open question answers no
    EXPECT_FALSE(flow->Paused());

    Back();
    Seconds(0.5f);
    // Read before Yes is tapped, as the battle it belongs to is about to be replaced.
    const eng::ObjectId battle = Game()->Id();
    Tap(*UI().Screen<HalyardNamespace::DialogScreen>()->dialogYesButton);
    ASSERT_TRUE(NextBattle(battle));
    // The battle was paused when it was left, so the scale must be put back for the new one.
    EXPECT_EQ(eng::Time::Scale(), 1.0f);
    Seconds(1);
    EXPECT_TRUE(Visible(UIElementType::MainMenu));
    EXPECT_FALSE(Game()->gameStarted);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 0);  // quitting is no level passed
}

// The coins change while the shop is open, so the menu's counter has to be refreshed when the menu
// comes back. Both checks compare with the shop's own balance, which makes the starting amount
// irrelevant.
TEST_F(GameFlowTest, TheMainMenuCounterShowsWhatTheShopLeftOfTheBalance) {
    ASSERT_TRUE(booted);
    HalyardNamespace::ShopModule* shop = Halyard::Shop();
    ASSERT_NE(shop, nullptr);
    Seconds(0.5f);
    EXPECT_EQ(UI().Screen<HalyardNamespace::MainMenuScreen>()->mainMenuCoinsText->Text(), std::to_string(shop->Coins()));
    Tap(*UI().Screen<HalyardNamespace::MainMenuScreen>()->shopButton);
    Seconds(0.6f);
    ASSERT_TRUE(Visible(UIElementType::ShopMenu));
    shop->IncrementCoins(500, false);  // as the shop's coin video pays, or a purchase spends
    ASSERT_TRUE(shop->closeButton);
    Tap(*shop->closeButton);
    Seconds(0.8f);
    ASSERT_TRUE(Visible(UIElementType::MainMenu));
    EXPECT_EQ(UI().Screen<HalyardNamespace::MainMenuScreen>()->mainMenuCoinsText->Text(), std::to_string(shop->Coins()));
}

// Back deals with what is on top first: an open settings panel is closed and no question appears.
// Only with the panel gone does the next press ask about quitting.
TEST_F(GameFlowTest, BackInTheMainMenuFirstClosesTheSettingsThenAsksBeforeQuittingTheGame) {
    ASSERT_TRUE(booted);
    Seconds(0.5f);
    ASSERT_TRUE(UI().Screen<HalyardNamespace::MainMenuScreen>()->settingsButton);
    Tap(*UI().Screen<HalyardNamespace::MainMenuScreen>()->settingsButton);
    ASSERT_TRUE(UI().SettingsPanelVisible());
    Back();
    Seconds(0.5f);
    EXPECT_FALSE(UI().SettingsPanelVisible());
    EXPECT_FALSE(Visible(UIElementType::Dialog));
    EXPECT_TRUE(Visible(UIElementType::MainMenu));

    Back();
    Seconds(0.5f);
    EXPECT_TRUE(Visible(UIElementType::Dialog));
    EXPECT_EQ(UI().Screen<HalyardNamespace::DialogScreen>()->dialogLabel->Text(), "Quit the game?");
    // This question belongs to the menu, so unlike the one asked in battle it does not pause the
    // flow.
    EXPECT_FALSE(GameFlow::Instance()->Paused());
    Tap(*UI().Screen<HalyardNamespace::DialogScreen>()->dialogNoButton);
    Seconds(0.5f);
    EXPECT_FALSE(e->QuitRequested());
    EXPECT_TRUE(Visible(UIElementType::MainMenu));

    Back();
    Seconds(0.5f);
    Tap(*UI().Screen<HalyardNamespace::DialogScreen>()->dialogYesButton);
    EXPECT_TRUE(e->QuitRequested());
}

TEST_F(GameFlowTest, TheFrameRateCounterIsAHudElementThatReadsTheFrameRate) {
    ASSERT_TRUE(booted);
    EXPECT_FALSE(Visible(UIElementType::FPSCounter));  // only on request (--fps)
    UI().Show(UIElementType::FPSCounter, 0);
    // The counter gets a little over a second of frames to measure before its text is read; the
    // test's frames are a sixtieth of a second long, hence 60.
    Seconds(1.2f);
    eng::SceneObject* counter = e->FindByName("FPSCounter");
    ASSERT_NE(counter, nullptr);
    auto* display = counter->GetComponentInChildren<FPSDisplay>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetComponent<eng::ui::TextLabel>()->Text(), "60");
}

// The score is the share of the starting shield that is left: 150 of 300 gives 50, and 1 of 300, a
// third of a percent, gives 0. A shield below zero also scores 0, and so does a start of 0, where
// there is no share to take.
TEST(GameFlowScore, AWinScoresTheShareOfThePlayersShieldLeftInPercent) {
    struct Case { float left, start; int score; } cases[] = {
        {300, 300, 100}, {150, 300, 50}, {1, 300, 0}, {0, 300, 0}, {-20, 300, 0}, {260, 260, 100}, {10, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(GameFlow::WinScore(c.left, c.start), c.score) << c.left << " of " << c.start;
}

// The skip runs in two stages. The tap only starts the video, so the level must not have moved
// yet; the change comes once the ad network's clock has carried the video to its end. The clock is
// advanced by hand, first so that a video is loaded and then so that it finishes.
TEST_F(GameFlowTest, TheTopSkipCostsARewardedVideoAndMovesOnOnlyWhenItPaysOut) {
    ASSERT_TRUE(booted);
    Tap(*UI().Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton);
    Seconds(0.5f);
    LevelManager* lm = LevelManager::Instance();
    ASSERT_NE(lm, nullptr);
    const int level = lm->CurrentLevel();
    const eng::ObjectId battle = Game()->Id();
    HalyardNamespace::AdsModule& ads = *Halyard::Ads();
    sdk::InstalledTarsier()->Network().Advance(1);  // a video loads
    ASSERT_TRUE(ads.IsRewardedAdAvailable());
    Tap(*UI().Screen<HalyardNamespace::TopBarScreen>()->topSkipLevelButton);
    EXPECT_EQ(lm->CurrentLevel(), level) << "one tap alone moves nothing on";
    sdk::InstalledTarsier()->Network().Advance(3.5);  // the video plays to its end
    ASSERT_TRUE(NextBattle(battle));
    // The manager is fetched again because the earlier pointer came from the battle that has just
    // been replaced.
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), level + 1);
}

TEST_F(GameFlowTest, TheDragHintShowsUntilThePlayerHasThrownAFewTimesAndThenNeverAgain) {
    ASSERT_TRUE(booted);
    eng::Prefs::DeleteKey(DragHint::kThrowsKey);
    auto* hint = Find("Hint")->GetComponent<eng::ui::TextLabel>();
    ASSERT_NE(hint, nullptr);
    struct Step {
        int throwsBefore;
        bool shown;
    };
    // The steps sit on both sides of the limit: one throw short of it the hint still shows, and at
    // the limit it is gone.
    for (const Step& s : {Step{0, true}, Step{DragHint::kThrowsToLearn - 1, true}, Step{DragHint::kThrowsToLearn, false},
                          Step{DragHint::kThrowsToLearn + 10, false}}) {
        // The count lives in the preferences and outlasts a step, so each step starts it from
        // zero.
        eng::Prefs::DeleteKey(DragHint::kThrowsKey);
        for (int i = 0; i < s.throwsBefore; ++i) DragHint::CountThrow();
        // The hint decides when it is switched on, so the object is turned off and on again. What
        // changes is whether the label is enabled, not whether its object is active.
        hint->Owner().SetActive(false);
        hint->Owner().SetActive(true);  // as a new battle's start panel shows it
        EXPECT_EQ(hint->Enabled(), s.shown) << s.throwsBefore << " throws";
    }
    // The last step counted ten throws more than the limit, yet the stored number stays at the
    // limit.
    EXPECT_EQ(eng::Prefs::GetInt(DragHint::kThrowsKey, 0), DragHint::kThrowsToLearn) << "counting stops once learnt";
}
