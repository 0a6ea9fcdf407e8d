// The level-end screens on the shipped blueprints: level completed in its three variants,
// level failed with its countdown, the bonus reward with its stick or fixed multiplier,
// and the next-unlock panel. The game's side is played by subscribers to the click events.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cmath>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/palette.h"
#include "framework/ui/ui_module.h"
#include "platform/sdk/sdk.h"
#include "platform/ui/ui_rect.h"
#include "platform/sdk/tarsier.h"
#include "tests/framework/ui/ui_fixture.h"

using namespace HalyardNamespace;
using T = UIElementType;
using Menu = UIModule::LevelCompleteMenu;
using Failed = UIModule::LevelFailedMenu;
using Bonus = UIModule::BonusLevelRewardMenu;

namespace {

// Plays the game's side against the end screens: subscribers count the requests for the next level
// and for a restart, and answer them from acceptNext and acceptRestart. A test picks a screen's
// variant, shows the screen, lets host time pass, presses buttons and reads the result. Rewarded
// videos run on a clock of their own, so a reward arrives only after AdTime has moved it on and
// host frames have followed. The derived fixtures each put one screen into its starting state, and
// their SetUp has to call this one first to have the subscribers in place.
struct LevelEnd : ::testing::Test {
    explicit LevelEnd(uitest::UiHost::Options o = {}) : host(o), ui(host.UI()) {}

    uitest::UiHost host;
    UIModule& ui;
    ShopModule& shop = *Halyard::Shop();
    AdsModule& ads = *Halyard::Ads();
    // The game's answers and what it was asked.
    bool acceptNext = true, acceptRestart = true;
    int next = 0, restart = 0;
    std::vector<std::string> order;

    void SetUp() override {
        host.Frames(2);  // the host hands out the configurations
        // The returned value is the game's answer. True lets the screen lock its buttons; false
        // leaves them usable.
        ui.NextLevelButtonClicked += UIModule::ButtonClickDelegate::CallbackType::Lambda([this] {
            ++next;
            order.push_back("next");
            return acceptNext;
        });
        ui.RestartLevelButtonClicked += UIModule::ButtonClickDelegate::CallbackType::Lambda([this] {
            ++restart;
            return acceptRestart;
        });
        // Notes the completed menu alone, so that the order list can show whether a request for
        // the next level came before or after the shown event.
        ui.OnUIElementShown += eng::Callback<void(T)>::Lambda([this](T t) {
            if (t == T::LevelCompletedMenu) order.push_back("shown");
        });
    }
    // Moves the ad network on (its clock is manual here).
    void AdTime(double seconds) { sdk::InstalledTarsier()->Network().Advance(seconds); }
    // Taps the middle of the component on screen, so a button that cannot be touched yet stays
    // unpressed. Tests that need to reach a handler regardless of the screen call Press() on the
    // button itself.
    void Press(const eng::Component& c) {
        host.Tap(uitest::UiHost::CentreOf(c));
    }
    static bool Interactable(const eng::Ref<eng::ui::Button>& b) { return b->Interactable(); }
};

// ---- every end card ----

TEST_F(LevelEnd, EveryEndCardHidesTheTopBarsRestartAndSkip) {
    struct Case {
        T card;
        const char* variant;
    };
    const Case cases[] = {{T::LevelCompletedMenu, "completed"}, {T::LevelFailedMenu, "failed, restart only"},
                          {T::LevelFailedMenu, "failed, allow skip"}, {T::BonusLevelRewardMenu, "bonus reward"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ui.SetLevelCompleteMenuType(Menu::ShowButtons);
        // The variant is picked by looking for "skip" in the case's text, so rewording those
        // strings can change what is tested.
        ui.SetLevelFailedMenuType(std::string(c.variant).find("skip") != std::string::npos ? Failed::AllowSkip : Failed::RestartOnly);
        // Clears the previous card and brings both top buttons back, so each case has to hide them
        // by itself.
        ui.HideAllUIElements(0);
        ui.Show(T::TopRestartButton, 0);
        ui.Show(T::TopSkipLevelButton, 0);
        host.Frames(1);
        ui.Show(c.card);
        host.Seconds(0.5f);
        EXPECT_FALSE(ui.IsVisible(T::TopRestartButton));
        EXPECT_FALSE(ui.IsVisible(T::TopSkipLevelButton));
        // Being locked is checked apart from being hidden, since either could fail without the
        // other.
        EXPECT_FALSE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
        EXPECT_FALSE(ui.Screen<TopBarScreen>()->topSkipLevelButton->Interactable());
    }
}

// ---- level completed ----

TEST_F(LevelEnd, TheStarsFollowTheScoreAndPopInOneByOne) {
    struct Case {
        float score;
        int stars;
    };
    LevelCompletedScreen& card = *ui.Screen<LevelCompletedScreen>();
    ASSERT_EQ(card.levelCompletedStars.size(), 3u);
    for (const Case& c : {Case{0.2f, 1}, Case{0.55f, 2}, Case{0.9f, 3}}) {
        SCOPED_TRACE(c.score);
        // Each score starts from a hidden card, so Show plays the whole entry again with no stars
        // left over.
        ui.HideAllMenus(0);
        ui.SetLevelCompleteMenuType(Menu::ShowButtons);
        ui.SetLevelCompletedScore(c.score);
        ui.Show(T::LevelCompletedMenu);
        host.Frames(1);
        EXPECT_EQ(card.StarsShown(), 0) << "none before the card has popped in";
        int seen = 0;
        std::vector<int> counts;
        for (int frame = 0; frame < 120; ++frame) {
            host.Frames(1);
            // Keeps each new count once. Two stars on the same frame would skip a number, for
            // example 1, 3 in place of 1, 2, 3, and the comparison would fail.
            if (card.StarsShown() != seen) counts.push_back(seen = card.StarsShown());
        }
        std::vector<int> oneByOne;
        for (int i = 1; i <= c.stars; ++i) oneByOne.push_back(i);
        EXPECT_EQ(counts, oneByOne) << "each star on a frame of its own";
        for (int i = 0; i < 3; ++i) {
            const eng::ui::Image& star = *card.levelCompletedStars[static_cast<std::size_t>(i)];
            // The unearned stars are checked too: they stay on the card in the muted colour, at
            // the same full size as the earned ones.
            EXPECT_EQ(star.GetColor(), i < c.stars ? palette::kCoin : palette::kMuted) << "star " << i;
            EXPECT_FLOAT_EQ(star.GetTransform().LocalScale().x, 1) << "star " << i;
        }
    }
}

TEST_F(LevelEnd, TheRewardsCoinsFlyRoundTheCardClearOfTitleStarsAndAmount) {
    ui.SetLevelCompleteMenuType(Menu::ShowButtons);
    ui.SetLevelCompletedRewardAmount(50);
    ui.Show(T::LevelCompletedMenu);
    // Lets the card and its stars finish moving before their rectangles are measured.
    host.Seconds(1.5f);
    LevelCompletedScreen& card = *ui.Screen<LevelCompletedScreen>();
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect cardRect = card.levelCompletedCard->ScreenRect();
    // As the game flies a win's reward: from the outer edge of the reward's coin.
    const eng::Transform& icon = *card.levelCompletedRewardText->GetTransform().Find("Coin");
    const eng::Rect iconRect = eng::ui::RectOf(icon.Owner())->ScreenRect();
    ui.SpawnCollectedCoinsAround(eng::Vector2(iconRect.x, iconRect.y + iconRect.height * 0.5f), 10, 50, cardRect, 1, 20);
    // With no coins in the air the loops below would check nothing and still pass.
    ASSERT_GT(ui.ActiveSpawnedCoinCount(), 0u);
    // What must stay in view: the title's text, the stars and the amount's digits.
    std::vector<eng::Rect> keepClear;
    // Measures the drawn text and not its box, which can be much wider. The preferred size is
    // scaled to the screen and placed at the box's left edge or in its middle. A text 120 wide in
    // a box 300 wide at x 100 starts at 100 + 90 = 190 when centred.
    const auto textRect = [](const eng::ui::TextLabel& label) {
        eng::Rect r = eng::ui::RectOf(label.Owner())->ScreenRect();
        // The ratio of the width on screen to the local width converts the label's own units to
        // those of the screen.
        const float scale = r.width / eng::ui::RectOf(label.Owner())->GetRect().width;
        const eng::Vector2 size = const_cast<eng::ui::TextLabel&>(label).PreferredSize() * scale;
        const float left = static_cast<int>(label.Alignment()) == 3 ? r.x : r.x + (r.width - size.x) * 0.5f;
        return eng::Rect{left, r.y + (r.height - size.y) * 0.5f, size.x, size.y};
    };
    keepClear.push_back(textRect(*card.levelCompletedText));
    keepClear.push_back(textRect(*card.levelCompletedRewardText));
    for (const auto& star : card.levelCompletedStars) keepClear.push_back(eng::ui::RectOf(star->Owner())->ScreenRect());
    // Half of 92 * 1.2 is 55.2, scaled with the card: a card 450 wide on screen gives 27.6.
    const float coinRadius = 92 * 1.2f * 0.5f * (cardRect.width / 900);
    for (const auto& ref : ui.Screen<EffectsScreen>()->ActiveSpawnedCoins()) {
        const SpawnedCoin* coin = ref.Get();
        if (!coin) continue;
        const eng::Transform* parent = coin->GetTransform().Parent();
        // Samples the path from 1/50 to its end. The launch point itself is left out.
        for (int i = 1; i <= 50; ++i) {
            const eng::Vector3 p = parent->TransformPoint(coin->PathPoint(static_cast<float>(i) / 50));
            for (const eng::Rect& r : keepClear) {
                // Treats the coin as a square around its centre, which is a little stricter than a
                // circle at the corners. Edges that merely touch do not count as an overlap.
                const bool overlaps = p.x + coinRadius > r.x && p.x - coinRadius < r.XMax() && p.y + coinRadius > r.y && p.y - coinRadius < r.YMax();
                EXPECT_FALSE(overlaps) << "at " << p.x << ", " << p.y << " over " << r.x << ", " << r.y << " " << r.width << " x " << r.height;
            }
        }
    }
}

TEST_F(LevelEnd, DirectFadeOutAsksForTheNextLevelDuringTheShowItself) {
    ui.SetLevelCompleteMenuType(Menu::DirectFadeOut);
    // Setting the variant already takes the text and the buttons away, before the menu is shown.
    EXPECT_FALSE(ui.Screen<LevelCompletedScreen>()->levelCompletedText->Enabled());
    EXPECT_FALSE(ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton->Owner().ActiveSelf());
    EXPECT_FALSE(ui.Screen<LevelCompletedScreen>()->levelCompletedRestartButton->Owner().ActiveSelf());
    ui.Show(T::LevelCompletedMenu);
    // No frame has run since Show, so both entries were made inside that one call.
    EXPECT_EQ(order, (std::vector<std::string>{"next", "shown"})) << "before the shown event";
}

TEST_F(LevelEnd, ShowTextThenFadeOutAsksOneSecondLaterWhateverTheEarlierAnswers) {
    ui.SetLevelCompleteMenuType(Menu::ShowTextThenFadeOut);
    EXPECT_TRUE(ui.Screen<LevelCompletedScreen>()->levelCompletedText->Enabled());
    acceptNext = false;
    ui.Show(T::LevelCompletedMenu);
    // Nothing has been asked at 0.9 s and one request is in at 1.1 s, on either side of the
    // one-second wait.
    host.Seconds(0.9f);
    EXPECT_EQ(next, 0);
    host.Seconds(0.2f);
    EXPECT_EQ(next, 1);
}

TEST_F(LevelEnd, ShowButtonsWaitsForThePlayerAndAnAcceptedClickLocksBothButtons) {
    ui.SetLevelCompleteMenuType(Menu::ShowButtons);
    // The top restart button is brought up first, so that its absence below is the card's doing.
    ui.Show(T::TopRestartButton, 0);
    ui.Show(T::LevelCompletedMenu);
    EXPECT_FALSE(ui.IsVisible(T::TopRestartButton)) << "the top buttons leave";
    EXPECT_FALSE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
    // Two seconds are twice the wait of the text variant, so a request made by a timer would have
    // shown up.
    host.Seconds(2);
    EXPECT_EQ(next, 0);
    acceptNext = false;
    Press(*ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton);
    EXPECT_EQ(next, 1);
    EXPECT_TRUE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton)) << "refused: nothing changes";
    acceptNext = true;
    Press(*ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton);
    EXPECT_EQ(next, 2);
    EXPECT_FALSE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton));
    EXPECT_FALSE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedRestartButton));
    // Acceptance has locked the button, so this tap raises no event and the count stays at 2.
    Press(*ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton);
    EXPECT_EQ(next, 2) << "locked against a double click";
    ui.Show(T::LevelCompletedMenu);
    EXPECT_TRUE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedRestartButton)) << "showing again unlocks them";
    // Restart is accepted here, which locks both buttons again. The menu is shown once more
    // afterwards to unlock them.
    Press(*ui.Screen<LevelCompletedScreen>()->levelCompletedRestartButton);
    EXPECT_EQ(restart, 1);
    // Hidden, its buttons no longer count.
    ui.Show(T::LevelCompletedMenu);
    ui.Hide(T::LevelCompletedMenu, 0);
    // Pressed directly, since a tap finds nothing on a hidden screen. The buttons were unlocked by
    // the last Show, so it is the hidden state that has to stop the request, not the lock.
    ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton->Press();
    EXPECT_EQ(next, 2);
}

// ---- level failed ----

TEST_F(LevelEnd, RestartOnlyPlaysItsClipAndRestartsWhenTheGameAgrees) {
    ui.SetLevelFailedMenuType(Failed::RestartOnly);
    // Choosing the variant switches one group of widgets on and the other off, before the screen
    // appears.
    EXPECT_TRUE(ui.Screen<LevelFailedScreen>()->levelFailedRestartOnlyModeAnim->Owner().ActiveSelf());
    EXPECT_FALSE(ui.Screen<LevelFailedScreen>()->levelFailedAllowSkipModeAnim->Owner().ActiveSelf());
    ui.Show(T::LevelFailedMenu);
    EXPECT_TRUE(ui.Screen<LevelFailedScreen>()->levelFailedRestartOnlyModeAnim->IsPlaying());
    host.Seconds(0.5f);
    Press(*ui.Screen<LevelFailedScreen>()->levelFailedRestartButton);
    EXPECT_EQ(restart, 1);
    EXPECT_FALSE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedRestartButton));
    // Eight seconds are longer than the 5 s timer of the skip variant, so a countdown running by
    // mistake would have asked for the next level.
    host.Seconds(8);
    EXPECT_EQ(next, 0) << "no countdown in this variant";
}

struct SkipVariant : LevelEnd {
    void SetUp() override {
        // The base comes first to install the subscribers. The variant and a ready video follow,
        // and Show comes last, because it starts the appear state and the countdown.
        LevelEnd::SetUp();
        ui.SetLevelFailedMenuType(Failed::AllowSkip);
        AdTime(1);  // a rewarded video is ready
        ui.Show(T::LevelFailedMenu);
    }
    // The appear state has played once this much time has passed.
    float Appear() const { return ui.Screen<LevelFailedScreen>()->levelFailedAllowSkipModeAnim->GetCurrentStateInfo(0).length; }
};

TEST_F(SkipVariant, TheRingRunsDownOverTheTimerAfterTheAppearStateThenSkipsByItself) {
    EXPECT_FALSE(ui.Screen<LevelFailedScreen>()->levelFailedRestartOnlyModeAnim->Owner().ActiveSelf());
    EXPECT_FLOAT_EQ(ui.Screen<LevelFailedScreen>()->levelFailedCountdown->FillAmount(), 1);
    // One second after the appear state has used 1/5 of the timer, so the ring stands at 0.8.
    // Appear() returns the length of the state playing at that moment, so it has to be called
    // while the appear state is the current one.
    host.Seconds(Appear() + 1);
    EXPECT_NEAR(ui.Screen<LevelFailedScreen>()->levelFailedCountdown->FillAmount(), 0.8f, 0.02f) << "the default timer is 5 s";
    EXPECT_NEAR(ui.Screen<LevelFailedScreen>()->levelFailedCountdownOutline->FillAmount(), ui.Screen<LevelFailedScreen>()->levelFailedCountdown->FillAmount() + 0.015f, 1e-4f);
    EXPECT_EQ(next, 0);
    // The timer stands at 4.8 s here and at 5.2 s after the next wait, on either side of its 5 s.
    host.Seconds(3.8f);
    EXPECT_EQ(next, 0);
    host.Seconds(0.4f);
    EXPECT_EQ(next, 1) << "the continue handler ran by itself";
    EXPECT_FALSE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedContinueButton));
    EXPECT_FALSE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded));
    EXPECT_FALSE(ui.LevelFailedCountdownRunning());
    // Waits longer than a whole timer, to show that the request is made once and not repeated.
    host.Seconds(6);
    EXPECT_EQ(next, 1);
}

TEST_F(SkipVariant, ALockedButtonHoldsTheRingAndARefusedSkipLeavesTheScreenAsItWas) {
    host.Seconds(Appear() + 1);
    const float held = ui.Screen<LevelFailedScreen>()->levelFailedCountdown->FillAmount();
    ui.Screen<LevelFailedScreen>()->levelFailedContinueButton->SetInteractable(false);
    // Ten seconds are twice the timer, so a ring that went on in secret would have run out.
    host.Seconds(10);
    EXPECT_FLOAT_EQ(ui.Screen<LevelFailedScreen>()->levelFailedCountdown->FillAmount(), held);
    EXPECT_EQ(next, 0);
    ui.Screen<LevelFailedScreen>()->levelFailedContinueButton->SetInteractable(true);
    acceptNext = false;
    // The ring was held at about 0.8, which is 4 s, so 4.2 s run it out. This also shows that it
    // went on from where it stood and did not start again from full.
    host.Seconds(4.2f);
    EXPECT_EQ(next, 1) << "it ran out and asked";
    EXPECT_TRUE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedContinueButton)) << "refused: the player still can";
}

TEST_F(SkipVariant, ShowingTheScreenAgainRunsOneCountdownNotTwo) {
    host.Seconds(2);
    ui.Show(T::LevelFailedMenu);  // already visible: its entry step runs again
    // The first countdown would be 5.5 s past the appear state by now and would have asked at 5 s.
    // The second is at 3.5 s.
    host.Seconds(Appear() + 3.5f);
    EXPECT_EQ(next, 0) << "the first countdown would have run out by now";
    // 3.5 + 1.8 = 5.3 s is past the end of the second countdown. A count of exactly 1 also rules
    // out two of them running side by side.
    host.Seconds(1.8f);
    EXPECT_EQ(next, 1) << "the countdown started again with the second show";
}

TEST_F(SkipVariant, TheVideoRetryStopsTheCountdownForGoodAndRestartsWhenRewarded) {
    // Early enough for the appear state to be still playing, so the press has to be ignored.
    host.Seconds(0.2f);
    Press(*ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded);
    EXPECT_TRUE(ui.LevelFailedCountdownRunning()) << "not faded in yet: the press does nothing";
    host.Seconds(Appear());
    Press(*ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded);
    EXPECT_FALSE(ui.LevelFailedCountdownRunning());
    EXPECT_TRUE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded)) << "it stays pressable";
    EXPECT_EQ(restart, 0) << "not before the video";
    // Only the ad network's clock moves here. The frames after it let the result reach the screen.
    AdTime(3.5);  // watched to the end
    host.Frames(2);
    EXPECT_EQ(restart, 1);
    EXPECT_FALSE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedContinueButton));
    // Having watched a video, the player is spared the next interstitial ad.
    EXPECT_TRUE(ads.SkipsNextInterstitialAd());
    host.Seconds(8);
    EXPECT_EQ(next, 0) << "the skip never fires by itself now";
}

TEST_F(SkipVariant, AVideoClosedWithoutItsRewardLeavesTheScreenStillWithoutTheCountdown) {
    host.Seconds(Appear());
    Press(*ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded);
    // The viewer closes the video: no reward ever comes.
    host.Seconds(8);
    // Host time has passed, but the ad network's clock has stood still since the press, so the
    // video never reached its reward.
    EXPECT_EQ(restart, 0);
    EXPECT_EQ(next, 0) << "the countdown does not resume";
    EXPECT_TRUE(Interactable(ui.Screen<LevelFailedScreen>()->levelFailedContinueButton));
}

struct NoVideos : LevelEnd {
    // Static, because its result is passed to the base constructor, before this object's own
    // members exist.
    static uitest::UiHost::Options Empty() {
        uitest::UiHost::Options o;
        o.ads.fillRate = 0;
        return o;
    }
    NoVideos() : LevelEnd(Empty()) {}
};

TEST_F(NoVideos, WithoutAVideoTheVideoButtonsOnlyClickAndNoRewardComes) {
    ui.SetLevelFailedMenuType(Failed::AllowSkip);
    // Gives the network twice the time that readies a video in the other fixtures, so that the
    // lack of one is due to the fill rate and not to a short wait.
    AdTime(2);
    ASSERT_FALSE(ads.IsRewardedAdAvailable());
    ui.Show(T::LevelFailedMenu);
    // The extra tenth of a second takes the press past the appear state, during which the video
    // button does not react.
    host.Seconds(ui.Screen<LevelFailedScreen>()->levelFailedAllowSkipModeAnim->GetCurrentStateInfo(0).length + 0.1f);
    Press(*ui.Screen<LevelFailedScreen>()->levelFailedRestartButtonRewarded);
    EXPECT_TRUE(ui.LevelFailedCountdownRunning()) << "no video, the countdown goes on";
    ui.Hide(T::LevelFailedMenu, 0);
    EXPECT_FALSE(ui.LevelFailedCountdownRunning()) << "hiding the screen stops it";

    ui.SetBonusLevelRewardMenuType(Bonus::RotatingStick);
    ui.Show(T::BonusLevelRewardMenu);
    host.Seconds(0.5f);
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1AdButton);
    // With a video ready this same press would stop the stick, as ClaimAt relies on.
    EXPECT_TRUE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->Enabled()) << "the stick swings on";
    EXPECT_FALSE(ui.BonusLevelRewardGiven());
    EXPECT_EQ(shop.Coins(), 0);
}

// ---- bonus reward ----

struct BonusScreen : LevelEnd {
    // The video has to be ready before the claim button is pressed, so the ad clock moves first.
    // The amount is set to 100 on every call; a test that wants another value has to set it again
    // afterwards.
    void ShowBonus(Bonus variant) {
        AdTime(1);
        ui.SetBonusLevelRewardMenuType(variant);
        ui.SetBonusLevelRewardAmount(100);
        ui.Show(T::BonusLevelRewardMenu);
        host.Seconds(0.4f);  // popped in
    }
    // Claims with the stick standing at `degrees`: the press stops it, then the video ends.
    void ClaimAt(float degrees) {
        // The press has to come before the angle is set, since a swinging stick would overwrite
        // it. The multiplier is taken when the reward arrives, so the angle set in between is the
        // one that counts.
        Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1AdButton);
        // An ASSERT in a helper leaves only the helper; the calling test goes on after it.
        ASSERT_FALSE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->Enabled()) << "the press stops the stick";
        ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->GetTransform().SetLocalEulerAngles(eng::Vector3(0, 0, degrees));
        AdTime(3.5);
        host.Frames(2);
    }
    int FlyingCoins() const { return static_cast<int>(ui.ActiveSpawnedCoinCount()); }
};

TEST_F(BonusScreen, TheStickMultipliesTheAmountByItsSegmentAndTheCoinsFlyFromTheAmount) {
    ShowBonus(Bonus::RotatingStick);
    EXPECT_TRUE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1->ActiveSelf());
    EXPECT_FALSE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2->ActiveSelf());
    EXPECT_EQ(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1Amount->Text(), "100");
    const float swung = ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->GetTransform().LocalEulerAngles().z;
    host.Seconds(0.3f);
    EXPECT_NE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->GetTransform().LocalEulerAngles().z, swung) << "the stick swings";
    // 30 degrees lies past the first segment and inside the second, which pays 4 times: 100 * 4 =
    // 400.
    ClaimAt(-30);
    EXPECT_EQ(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1Amount->Text(), "400");
    EXPECT_EQ(shop.Coins(), 400);
    // Reads the settings back from storage and not from the running shop, so the coins would
    // survive a restart.
    EXPECT_EQ(ShopModule::LoadSettingsInternal().coins, 400) << "saved";
    EXPECT_EQ(FlyingCoins(), 30);
    // Thirty coins carry the whole 400 between them, so each one stands for more than a single
    // coin.
    EXPECT_EQ(ui.CoinsInFlight(), 400);
    EXPECT_TRUE(ui.Screen<EffectsScreen>()->celebrationParticlesRoot->ActiveSelf());
    EXPECT_TRUE(ads.SkipsNextInterstitialAd());
    EXPECT_TRUE(ui.BonusLevelRewardGiven());
    // The menu is still up at 1.4 s and gone at 1.6 s, on either side of the handover.
    host.Seconds(1.4f);
    EXPECT_TRUE(ui.IsVisible(T::BonusLevelRewardMenu));
    host.Seconds(0.2f);
    EXPECT_FALSE(ui.IsVisible(T::BonusLevelRewardMenu));
    EXPECT_TRUE(ui.IsVisible(T::LevelCompletedMenu)) << "handed over after 1.5 s";
}

TEST_F(BonusScreen, TheCompletedCardAfterAClaimShowsAllTheLevelPaid) {
    struct Case {
        float degrees;
        const char* card;
    };
    // The win paid 100 before the bonus card; the claim pays 100 times the segment's.
    const Case cases[] = {{0, "+600"}, {-30, "+500"}, {60, "+400"}, {80, "+300"}};
    // At 60 degrees the stick pays 3 times: 300 for the claim and the 100 already won make +400 on
    // the card.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        ui.HideAllMenus(0);
        ui.SetLevelCompleteMenuType(Menu::ShowButtons);
        // The claim raises this amount, so it is set back to 100 for each case; otherwise the
        // totals would pile up.
        ui.SetLevelCompletedRewardAmount(100);
        ShowBonus(Bonus::RotatingStick);
        // The shop keeps the coins of the earlier cases, so the credit is measured as a
        // difference.
        const std::int64_t before = shop.Coins();
        ClaimAt(c.degrees);
        host.Seconds(2.0f);
        ASSERT_TRUE(ui.IsVisible(T::LevelCompletedMenu));
        EXPECT_EQ(ui.Screen<LevelCompletedScreen>()->levelCompletedRewardText->Text(), c.card);
        // The first 100 was set on the card but not paid into the shop by this test, so it is
        // added by hand before the two are compared.
        EXPECT_EQ(shop.Coins() - before + 100, ui.LevelCompletedRewardAmount()) << "what the card says was credited";
    }
}

TEST_F(BonusScreen, TheAmountRowsCoinAndNumberSitCentredOnTheCard) {
    // Centred for every width of the number: the coin left of it, the pair on the card's axis.
    eng::ui::TextLabel& amount = *ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1Amount;
    for (std::int32_t value : {5, 100, 12345}) {
        SCOPED_TRACE(value);
        ui.SetBonusLevelRewardAmount(value);
        ShowBonus(Bonus::RotatingStick);
        // ShowBonus has just written 100, so the value under test has to be set again before the
        // layout is measured.
        ui.SetBonusLevelRewardAmount(value);
        eng::ui::UiSystem::RefreshLayout();
        const eng::Rect text = eng::ui::RectOf(amount.Owner())->ScreenRect();
        const eng::Rect coin = eng::ui::RectOf(amount.GetTransform().Find("Coin")->Owner())->ScreenRect();
        const eng::Rect card = eng::ui::RectOf(*amount.Owner().Parent()->Parent())->ScreenRect();  // the stick variant's card
        const float scale = text.width / eng::ui::RectOf(amount.Owner())->GetRect().width;
        // The row runs from the coin's left edge to the end of the digits. The digits start at the
        // left of their box, so their end is the box's x plus the scaled text width.
        const float left = coin.x, right = text.x + amount.PreferredSize().x * scale;
        EXPECT_NEAR((left + right) * 0.5f, card.x + card.width * 0.5f, 3.0f);
    }
}

TEST_F(BonusScreen, TheNeedleStaysInsideTheGaugeAndClearOfEveryMultiplierAtAnyAngle) {
    ShowBonus(Bonus::RotatingStick);
    eng::Transform& stick = ui.Screen<BonusRewardScreen>()->bonusLevelRewardBarStick->GetTransform();
    eng::Transform& gauge = *stick.Parent();
    // The needle turns about the gauge's centre, so its length is the radius it can reach at any
    // angle.
    const float needle = eng::ui::RectOf(stick.Find("Needle")->Owner())->SizeOffset().y;
    float ringOuter = 0;
    int labels = 0;
    for (std::size_t i = 0; i < gauge.Owner().Children().size(); ++i) {
        eng::SceneObject& child = *gauge.Owner().Children()[i];
        const eng::ui::UiRect* r = eng::ui::RectOf(child);
        // rfind with position 0 tests for a prefix: it can match at the start of the name and
        // nowhere else.
        if (child.Name().rfind("Segment", 0) == 0) ringOuter = r->SizeOffset().x * 0.5f;
        if (child.Name().rfind("Label", 0) != 0) continue;
        ++labels;
        // The label's nearest point to the stick's hub, against the needle's reach.
        const eng::Vector2 c = r->AnchorOffset(), half = r->SizeOffset() * 0.5f;
        // On each axis the label's centre moves towards the hub by half the label's size and stops
        // at 0. A centre at (50, 60) with half sizes of 20 gives (30, 40), a distance of 50.
        const float nearest = std::hypot(std::max(0.0f, std::abs(c.x) - half.x), std::max(0.0f, std::abs(c.y) - half.y));
        EXPECT_GT(nearest, needle + 8) << child.Name();
    }
    // The count shows that the loop did meet labels; under other names they would be skipped
    // without a failure.
    EXPECT_EQ(labels, 7);
    // ringOuter starts at 0, so the check also fails if no segment was found.
    EXPECT_LT(needle, ringOuter) << "the tip ends inside the ring";
}

TEST_F(BonusScreen, AStickPastAHalfTurnReadsAsLeaningTheOtherWay) {
    ShowBonus(Bonus::RotatingStick);
    // 190 - 360 = -170, which lies past the last threshold and pays 2 times: 100 * 2 = 200.
    ClaimAt(190);  // -170: the outer segment
    EXPECT_EQ(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1Amount->Text(), "200");
    EXPECT_EQ(shop.Coins(), 200);
}

TEST_F(BonusScreen, TheFixedMultiplierPaysAmountTimesMultiplier) {
    ui.SetBonusLevelRewardV2Multiplier(3);
    // The claim text follows the multiplier at once, before the menu is shown.
    EXPECT_EQ(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2ClaimText->Text(), "x3 CLAIM");
    ShowBonus(Bonus::PredefinedMultiplier);
    EXPECT_TRUE(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2->ActiveSelf());
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2AdButton);
    AdTime(3.5);
    host.Frames(2);
    EXPECT_EQ(ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2Amount->Text(), "300");
    EXPECT_EQ(shop.Coins(), 300);
}

TEST_F(BonusScreen, DecliningWorksOnlyAfterOneAndAHalfSecondsAndALateRewardGrantsNothing) {
    ShowBonus(Bonus::RotatingStick);
    // About 0.4 s have passed since the menu was shown, well short of the one and a half seconds.
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1ContinueButton);
    EXPECT_TRUE(ui.IsVisible(T::BonusLevelRewardMenu)) << "not yet pressable";
    EXPECT_FALSE(ui.BonusLevelRewardGiven());
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1AdButton);  // the video starts ...
    // 0.4 + 1.2 = 1.6 s takes the decline button past its wait. The ad clock does not move, so the
    // video is still running.
    host.Seconds(1.2f);
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV1ContinueButton);  // ... and the player declines before it ends
    EXPECT_TRUE(ui.BonusLevelRewardGiven());
    EXPECT_FALSE(ui.IsVisible(T::BonusLevelRewardMenu));
    EXPECT_TRUE(ui.IsVisible(T::LevelCompletedMenu)) << "at once after a decline";
    // The video ends after the bonus was settled by the decline, so its reward arrives with
    // nothing left to pay.
    AdTime(3.5);
    host.Frames(2);
    EXPECT_EQ(shop.Coins(), 0) << "the reward came too late";
    EXPECT_EQ(FlyingCoins(), 0);
}

TEST_F(BonusScreen, TheBonusIsSettledOnlyOnce) {
    ShowBonus(Bonus::PredefinedMultiplier);
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2AdButton);
    AdTime(3.5);
    host.Frames(2);
    // No multiplier was set in this test, so the 300 also shows that the screen starts with a
    // multiplier of 3.
    ASSERT_EQ(shop.Coins(), 300);
    // A second video's reward, and a decline, change nothing more.
    AdTime(2);
    // Two seconds on the ad clock give the network time to ready another video, so a second reward
    // would be possible if the screen still took one.
    Press(*ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2AdButton);
    AdTime(3.5);
    host.Frames(2);
    host.Seconds(1.5f);
    // Pressed directly, as the menu has been handed over by now and a tap could not reach the
    // button.
    ui.Screen<BonusRewardScreen>()->bonusLevelRewardV2ContinueButton->Press();
    EXPECT_EQ(shop.Coins(), 300);
    host.Seconds(2);
    // Shop and display differ on purpose here: the shop holds 300, while the display went from -1
    // to 299.
    EXPECT_EQ(ui.DisplayedTotalCoins(), 299) << "the counter had shown nothing (-1): the flight adds its 300";
}

// ---- next unlock ----

struct NextUnlock : LevelEnd {
    // The completed card has to be up first, because the fill locks and unlocks that card's
    // next-level button.
    void SetUp() override {
        LevelEnd::SetUp();
        ui.SetLevelCompleteMenuType(Menu::ShowButtons);
        ui.Show(T::LevelCompletedMenu);
    }
    std::string Percent() const { return ui.Screen<NextUnlockScreen>()->nextUnlockProgressText->Text(); }
    bool Shown(const eng::Component* c) const { return c->Owner().ActiveSelf(); }
};

TEST_F(NextUnlock, OneStepOfFiveFillsFromFortyToSixtyPercentWhileNextWaits) {
    // The arguments are the steps done so far and the steps needed. The call plays one step on,
    // from 2/5 = 40% to 3/5 = 60%.
    ui.PlayNextUnlockAnimation(2, 5);
    ASSERT_NE(ui.NextUnlock(), nullptr) << "the shop promised an item";
    EXPECT_TRUE(ui.IsVisible(T::NextUnlockPanel));
    EXPECT_EQ(ui.Screen<NextUnlockScreen>()->nextUnlockIcon->GetSprite(), ui.NextUnlock()->Icon());
    EXPECT_EQ(Percent(), "40%");
    EXPECT_FALSE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton)) << "the player waits for the fill";
    EXPECT_FALSE(Shown(ui.Screen<NextUnlockScreen>()->nextUnlockEquipButton.Get()));
    EXPECT_TRUE(ui.Screen<NextUnlockScreen>()->nextUnlockLockIcon->ActiveSelf());
    // Halfway through the 3 s wait the number has to have left 40%, which shows a running fill and
    // not a jump at the end.
    host.Seconds(1.5f);
    EXPECT_NE(Percent(), "40%");
    host.Seconds(1.5f);
    EXPECT_EQ(Percent(), "60%");
    EXPECT_FLOAT_EQ(ui.Screen<NextUnlockScreen>()->nextUnlockProgress->fillAmount(), 0.6f);
    EXPECT_TRUE(Interactable(ui.Screen<LevelCompletedScreen>()->levelCompletedNextLevelButton));
    EXPECT_FALSE(Shown(ui.Screen<NextUnlockScreen>()->nextUnlockEquipButton.Get()));
    // At 3 of 5 steps the item is still locked in the shop, which is also why no equip button is
    // offered.
    EXPECT_FALSE(shop.IsCustomizationUnlocked(ui.NextUnlock()));
}

TEST_F(NextUnlock, TheLastStepUnlocksTheItemAndTheEquipButtonWearsIt) {
    ui.PlayNextUnlockAnimation(4, 5);
    CustomizationItem* item = ui.NextUnlock();
    ASSERT_NE(item, nullptr);
    // The shop is updated within the call, before the bar has moved, so the player keeps the item
    // even if the animation is cut short.
    EXPECT_TRUE(shop.IsCustomizationUnlocked(item)) << "the shop unlocks it with this step";
    host.Seconds(0.5f);
    EXPECT_EQ(ui.Screen<NextUnlockScreen>()->nextUnlockIcon->GetColor(), palette::kSilhouette) << "a silhouette while the bar fills";
    host.Seconds(2.5f);
    EXPECT_EQ(ui.Screen<NextUnlockScreen>()->nextUnlockIcon->GetColor(), eng::Color::White()) << "its own colours once unlocked";
    EXPECT_FLOAT_EQ(ui.Screen<NextUnlockScreen>()->nextUnlockProgress->fillAmount(), 1);
    EXPECT_FALSE(Shown(ui.Screen<NextUnlockScreen>()->nextUnlockProgressText.Get()));
    EXPECT_TRUE(Shown(ui.Screen<NextUnlockScreen>()->nextUnlockUnlockedAnim.Get()));
    EXPECT_FALSE(ui.Screen<NextUnlockScreen>()->nextUnlockLockIcon->ActiveSelf());
    EXPECT_TRUE(ui.Screen<EffectsScreen>()->celebrationParticlesRoot->ActiveSelf());
    ASSERT_TRUE(Shown(ui.Screen<NextUnlockScreen>()->nextUnlockEquipButton.Get()));
    // Equipping goes through the shop's active item for that category. The button then locks, as
    // there is nothing left to equip.
    Press(*ui.Screen<NextUnlockScreen>()->nextUnlockEquipButton);
    EXPECT_EQ(shop.GetActiveCustomization(item->Category()), item);
    EXPECT_FALSE(Interactable(ui.Screen<NextUnlockScreen>()->nextUnlockEquipButton));
}

TEST_F(NextUnlock, OnlyOneFillRunsAtATimeAndAFillWithNothingToWaitForDoesNotLockThePanel) {
    ui.PlayNextUnlockAnimation(1, 5);
    CustomizationItem* first = ui.NextUnlock();
    ui.PlayNextUnlockAnimation(3, 5);  // ignored: a fill runs
    host.Seconds(3);
    // The ignored call would have run from 60% to 80%, so 40% can only be the end of the first
    // fill.
    EXPECT_EQ(Percent(), "40%") << "the first fill's end, 2 of 5";
    EXPECT_EQ(ui.NextUnlock(), first);
    // Progress already full: the fill ends at once. The panel must take the next call.
    ui.PlayNextUnlockAnimation(5, 5);
    // At 5 of 5 there is no step left to play. If this call kept the panel marked as busy, the
    // next one would be ignored like the call above.
    host.Frames(2);
    ui.PlayNextUnlockAnimation(2, 5);
    // The starting value is there before a frame has run, so the call was accepted and not
    // dropped.
    EXPECT_EQ(Percent(), "40%");
    host.Seconds(3);
    EXPECT_EQ(Percent(), "60%");
}

}  // namespace
