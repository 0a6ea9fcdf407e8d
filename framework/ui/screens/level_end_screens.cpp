/*
 * Drives the cards that follow a level: completed, failed, bonus reward and next unlock. UIModule
 * holds the menu variant, score and reward amounts; a screen reads them when its element is shown,
 * re-enables its buttons and starts routines for the timed parts. The completed and failed click
 * handlers put the player's choice to UIModule::Ask and stop there on a refusal, leaving the
 * buttons usable. The bonus screen adds its payout to the level's reward before opening the
 * completed card, and the unlock panel keeps that card's next button disabled while its bar fills.
 */
#include "framework/ui/screens/level_end_screens.h"

#include <algorithm>
#include <cmath>

#include "framework/services/analytics_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/integer_text.h"
#include "framework/ui/palette.h"
#include "framework/ui/screens/effects_screen.h"
#include "framework/ui/screens/screen_common.h"
#include "framework/ui/screens/top_bar_screen.h"
#include "framework/ui/ui_module.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {

using namespace screens;

namespace {
using Click0 = eng::Callback<void()>;
using Button = eng::ui::Button;
constexpr float kToggle = UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION;
constexpr const char* kFailedAdvancedState = "LevelFailedPanelAppearAdvancedVariant";

// Without an analytics module the fallback stands, so the screens work with no remote settings at
// all.
float RemoteFloat(const char* key, float fallback) {
    AnalyticsModule* a = Halyard::Analytics();
    return a ? a->GetRemoteFloatValue(key, fallback) : fallback;
}
bool RemoteBool(const char* key, bool fallback) {
    AnalyticsModule* a = Halyard::Analytics();
    return a ? a->GetRemoteBoolValue(key, fallback) : fallback;
}
void SkipNextInterstitial() {
    if (AdsModule* ads = Halyard::Ads()) ads->SkipNextInterstitialAd();
}
// True also proves that Halyard::Ads() is not null, which the ShowRewardedAd calls further down
// rely on.
bool RewardedAdAvailable() {
    AdsModule* ads = Halyard::Ads();
    return ads && ads->IsRewardedAdAvailable();
}
// Uses the label's position directly as a screen point; a missing label gives the origin.
eng::Vector2 ScreenPointOf(const eng::Ref<eng::ui::TextLabel>& label) {
    if (!label) return eng::Vector2(0);
    const eng::Vector3 p = label->GetTransform().Position();
    return eng::Vector2(p.x, p.y);
}
TopBarScreen* TopBar(UIModule* ui) { return ui ? ui->Screen<TopBarScreen>() : nullptr; }

// An amount row: a left-aligned number with its coin icon to the left of the label's
// rectangle (the icon's width and gap in canvas units). Moves the label so icon and
// number together sit centred on the label's anchor, whatever the number's width.
constexpr float kCoinAndGap = 130;
void CentreAmountRow(eng::ui::TextLabel& amount, float iconAndGap = kCoinAndGap) {
    eng::ui::UiRect* r = eng::ui::RectOf(amount.Owner());
    if (!r) return;
    const float rowWidth = iconAndGap + amount.PreferredSize().x;
    const float rectWidth = r->GetRect().width;
    // The icon hangs off the label's left edge, so the label must shift right by half of what the
    // icon adds. With a centred pivot, a 400 wide rectangle and a 150 wide number, the row is 280
    // and the offset 200 + 130 - 140 = 190: the icon starts at -140 and the number ends at 140.
    r->SetAnchorOffset(eng::Vector2(rectWidth * 0.5f + iconAndGap - rowWidth * 0.5f, r->AnchorOffset().y));
}
void WriteAmount(const eng::Ref<eng::ui::TextLabel>& label, std::int32_t value, std::string_view prefix = {}) {
    if (!label) return;
    // The text goes in before the centring, which measures the number's preferred width.
    LBL_IntegerText::SetText(*label.Get(), value, prefix, "");
    CentreAmountRow(*label.Get());
}
}  // namespace

// ==== level completed ====

void LevelCompletedScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "levelCompletedRestartButton", levelCompletedRestartButton);
    eng::Field(ar, "levelCompletedNextLevelButton", levelCompletedNextLevelButton);
    eng::Field(ar, "levelCompletedText", levelCompletedText);
    eng::Field(ar, "levelCompletedRewardText", levelCompletedRewardText);
    eng::Field(ar, "levelCompletedStars", levelCompletedStars);
    eng::Field(ar, "levelCompletedBurst", levelCompletedBurst);
    eng::Field(ar, "levelCompletedCard", levelCompletedCard);
}

void LevelCompletedScreen::OnAttached() {
    if (levelCompletedRestartButton) levelCompletedRestartButton->onClick.Add(Click0::Bind<&LevelCompletedScreen::OnRestartClicked>(this));
    if (levelCompletedNextLevelButton) levelCompletedNextLevelButton->onClick.Add(Click0::Bind<&LevelCompletedScreen::OnNextLevelClicked>(this));
}

// The title is hidden for DirectFadeOut and both buttons appear for ShowButtons alone; the other
// variants move on by themselves from OnElementShown.
void LevelCompletedScreen::ShowMenuType() {
    UIModule* ui = Ui();
    if (!ui) return;
    const UIModule::LevelCompleteMenu value = ui->LevelCompleteMenuType();
    if (levelCompletedText) levelCompletedText->SetEnabled(value != UIModule::LevelCompleteMenu::DirectFadeOut);
    const bool buttons = value == UIModule::LevelCompleteMenu::ShowButtons;
    SetObjectActive(levelCompletedRestartButton.Get(), buttons);
    SetObjectActive(levelCompletedNextLevelButton.Get(), buttons);
}

void LevelCompletedScreen::ShowRewardAmount() {
    UIModule* ui = Ui();
    if (!ui || !levelCompletedRewardText) return;
    const std::int32_t value = ui->LevelCompletedRewardAmount();
    WriteAmount(levelCompletedRewardText, value, "+");
    // A reward of zero hides the whole row instead of showing "+0".
    levelCompletedRewardText->Owner().SetActive(value > 0);
}

void LevelCompletedScreen::OnElementShown(UIElementType type) {
    UIModule* ui = Ui();
    if (type != UIElementType::LevelCompletedMenu || !ui) return;
    // An accepted press disables both buttons, so each showing has to enable them again.
    SetInteractable(levelCompletedRestartButton, true);
    SetInteractable(levelCompletedNextLevelButton, true);
    if (levelCompletedBurst) levelCompletedBurst->Play();
    // Two pop routines would fight over the same stars' scales, so an earlier one is stopped
    // first.
    if (starsSequence_) ui->StopRoutine(starsSequence_);
    const eng::RoutineHandle stars = ui->StartRoutine(PopStarsSequence(StarsForScore(ui->LevelCompletedScore())));
    // The handle is kept only for a routine still running: one that ended inside StartRoutine has
    // already cleared starsSequence_, and storing its handle would undo that.
    starsSequence_ = stars.IsRunning() ? stars : eng::RoutineHandle{};
    const UIModule::LevelCompleteMenu menu = ui->LevelCompleteMenuType();
    // Without buttons nobody can press next, so a routine asks for the next level instead.
    if (menu != UIModule::LevelCompleteMenu::ShowButtons)
        ui->StartRoutine(ContinueToNextLevelSequence(menu == UIModule::LevelCompleteMenu::ShowTextThenFadeOut));
}

// Lays out the stars, then pops the earned ones in turn. A score of 0.5 earns 2: the first two
// start at scale 0 in the coin colour, and a third sits muted at full size from the beginning.
eng::Routine LevelCompletedScreen::PopStarsSequence(std::int32_t earned) {
    constexpr float kFirst = 0.3f, kPop = 0.28f, kGap = 0.12f;
    starsShown_ = 0;
    const std::int32_t n = static_cast<std::int32_t>(levelCompletedStars.size());
    for (std::int32_t i = 0; i < n; ++i) {
        eng::ui::Image* star = levelCompletedStars[static_cast<std::size_t>(i)].Get();
        if (!star) continue;
        star->SetColor(i < earned ? palette::kCoin : palette::kMuted);
        star->GetTransform().SetLocalScale(eng::Vector3(i < earned ? 0.0f : 1.0f));
    }
    co_await eng::WaitForRealtime(kFirst);  // the card has popped in
    // Bounded by both counts, so earning more stars than the card has slots does not run past the
    // list.
    for (std::int32_t i = 0; i < n && i < earned; ++i) {
        eng::ui::Image* star = levelCompletedStars[static_cast<std::size_t>(i)].Get();
        // An out-back pop: past full size and back.
        for (float t = 0; t < kPop; t += eng::Time::UnscaledDelta()) {
            const float u = t / kPop - 1;
            // At t = 0, u is -1 and the scale 1 - 2.70158 + 1.70158 = 0. Halfway, u is -0.5 and
            // the scale about 1.09; it peaks near 1.1 and comes back to 1 as u reaches 0.
            const float s = 1 + 2.70158f * u * u * u + 1.70158f * u * u;
            if (star) star->GetTransform().SetLocalScale(eng::Vector3(s));
            co_await eng::NextFrame();
        }
        // The loop's last sample falls short of kPop, so the exact size is set here.
        if (star) star->GetTransform().SetLocalScale(eng::Vector3(1));
        starsShown_ = i + 1;
        PlayClick(ButtonState::Positive);
        co_await eng::WaitForRealtime(kGap);
    }
    starsSequence_ = {};
}

// ShowTextThenFadeOut leaves the title up for one real second; DirectFadeOut asks without waiting.
eng::Routine LevelCompletedScreen::ContinueToNextLevelSequence(bool afterText) {
    if (afterText) co_await eng::WaitForRealtime(1.0f);
    if (UIModule* ui = Ui()) UIModule::Ask(ui->NextLevelButtonClicked, "NextLevelButtonClicked");  // the answer changes nothing here
}

void LevelCompletedScreen::OnRestartClicked() {
    UIModule* ui = Ui();
    // The visibility test drops presses that arrive when the card is not up, and the interactable
    // test drops a second press after an accepted one.
    if (!ui || !ui->IsVisible(UIElementType::LevelCompletedMenu) || !InteractableOrUnset(levelCompletedRestartButton)) return;
    // Asked before anything is disabled: if the game refuses, both buttons stay usable and no
    // click is heard.
    if (!UIModule::Ask(ui->RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetInteractable(levelCompletedRestartButton, false);
    SetInteractable(levelCompletedNextLevelButton, false);
    PlayClick(ButtonState::Neutral);
}

void LevelCompletedScreen::OnNextLevelClicked() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::LevelCompletedMenu) || !InteractableOrUnset(levelCompletedNextLevelButton)) return;
    if (!UIModule::Ask(ui->NextLevelButtonClicked, "NextLevelButtonClicked")) return;
    // Both are disabled, so restart and next cannot both be accepted in one showing.
    SetInteractable(levelCompletedNextLevelButton, false);
    SetInteractable(levelCompletedRestartButton, false);
    PlayClick(ButtonState::Positive);
}

// ==== level failed ====

void LevelFailedScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "levelFailedRestartOnlyModeAnim", levelFailedRestartOnlyModeAnim);
    eng::Field(ar, "levelFailedAllowSkipModeAnim", levelFailedAllowSkipModeAnim);
    eng::Field(ar, "levelFailedRestartButton", levelFailedRestartButton);
    eng::Field(ar, "levelFailedRestartButtonRewarded", levelFailedRestartButtonRewarded);
    eng::Field(ar, "levelFailedContinueButton", levelFailedContinueButton);
    eng::Field(ar, "levelFailedCountdown", levelFailedCountdown);
    eng::Field(ar, "levelFailedCountdownOutline", levelFailedCountdownOutline);
}

void LevelFailedScreen::OnAttached() {
    if (levelFailedRestartButton) levelFailedRestartButton->onClick.Add(Click0::Bind<&LevelFailedScreen::OnRestartClicked>(this));
    if (levelFailedRestartButtonRewarded)
        levelFailedRestartButtonRewarded->onClick.Add(Click0::Bind<&LevelFailedScreen::OnRewardedRestartClicked>(this));
    if (levelFailedContinueButton) levelFailedContinueButton->onClick.Add(Click0::Bind<&LevelFailedScreen::OnContinueClicked>(this));
}

// The restart-only and allow-skip layouts are separate objects; at most one of them is active, and
// the menu type picks it.
void LevelFailedScreen::ShowMenuType() {
    UIModule* ui = Ui();
    if (!ui) return;
    const UIModule::LevelFailedMenu value = ui->LevelFailedMenuType();
    SetObjectActive(levelFailedRestartOnlyModeAnim.Get(), value == UIModule::LevelFailedMenu::RestartOnly);
    SetObjectActive(levelFailedAllowSkipModeAnim.Get(), value == UIModule::LevelFailedMenu::AllowSkip);
}

void LevelFailedScreen::SetTopButtonsInteractable(bool on) {
    if (TopBarScreen* top = TopBar(Ui())) top->SetButtonsInteractable(on);
}

void LevelFailedScreen::OnElementShown(UIElementType type) {
    UIModule* ui = Ui();
    if (type != UIElementType::LevelFailedMenu || !ui) return;
    SetInteractable(levelFailedRestartButton, true);
    SetInteractable(levelFailedRestartButtonRewarded, true);
    SetInteractable(levelFailedContinueButton, true);
    // The restart-only layout has no countdown, so it plays its animation and stops here.
    if (ui->LevelFailedMenuType() == UIModule::LevelFailedMenu::RestartOnly) {
        if (levelFailedRestartOnlyModeAnim) levelFailedRestartOnlyModeAnim->Play();
        return;
    }
    // Showing the screen again restarts the countdown rather than running a second one.
    StopCountdown();
    eng::RoutineHandle h = ui->StartRoutine(AdvancedAnimationSequence());
    // Stored only while running; StopCountdown uses this handle to end the routine.
    if (h.IsRunning()) advancedSequence_ = h;
}

// Without this the countdown would go on behind a hidden screen and press continue when it ran
// out.
void LevelFailedScreen::OnElementHidden(UIElementType type) {
    if (type == UIElementType::LevelFailedMenu) StopCountdown();
}

void LevelFailedScreen::StopCountdown() {
    if (advancedSequence_)
        if (UIModule* ui = Ui()) ui->StopRoutine(advancedSequence_);
    // Cleared even when there is no UIModule to stop the routine, so a stale handle is not kept.
    advancedSequence_ = {};
}

void LevelFailedScreen::SetCountdownFill(float fill, float outline) {
    if (levelFailedCountdown) levelFailedCountdown->SetFillAmount(fill);
    if (levelFailedCountdownOutline) levelFailedCountdownOutline->SetFillAmount(outline);
}

// Shows a full ring, waits for the appear animation, then drains the ring frame by frame and
// presses continue at zero. Waits and deltas use unscaled time, so a paused game does not hold it.
eng::Routine LevelFailedScreen::AdvancedAnimationSequence() {
    SetCountdownFill(1, 1);
    float appear = 0;
    if (levelFailedAllowSkipModeAnim) {
        levelFailedAllowSkipModeAnim->Play(kFailedAdvancedState, 0, 0.0f);
        // Read after Play, so the wait matches the state just started; without an animator the
        // wait is zero.
        appear = levelFailedAllowSkipModeAnim->GetCurrentStateInfo(0).length;
    }
    co_await eng::WaitForRealtime(appear);
    // The timer is a length in seconds: 5 gives a speed of 0.2 per second, so a frame of 0.02 s
    // takes 0.004 off the fill.
    countdown_.Reset(RemoteFloat("fail_v2_timer", 5));
    for (;;) {
        // Tested before advancing, so the empty ring is drawn for a frame before the press.
        if (countdown_.RunOut()) {
            // Cleared before Press, because the continue handler calls StopCountdown, which would
            // otherwise stop this routine while it is still running.
            advancedSequence_ = {};
            // As if the player had pressed it: the continue handler makes its own checks.
            if (levelFailedContinueButton) levelFailedContinueButton->Press();
            co_return;
        }
        // While either button is disabled the ring stands still, but the routine keeps checking
        // each frame.
        if (InteractableOrUnset(levelFailedRestartButtonRewarded) && InteractableOrUnset(levelFailedContinueButton)) {
            countdown_.Advance(eng::Time::UnscaledDelta(), true);
            SetCountdownFill(countdown_.fill, countdown_.OutlineFill());
        }
        co_await eng::NextFrame();
    }
}

void LevelFailedScreen::OnRestartClicked() {
    UIModule* ui = Ui();
    // A restart button that is not set passes the last test, so this handler can work without one;
    // the rewarded and continue handlers need their button.
    if (!ui || !ui->IsVisible(UIElementType::LevelFailedMenu) || !InteractableOrUnset(levelFailedRestartButton)) return;
    if (!UIModule::Ask(ui->RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetInteractable(levelFailedRestartButton, false);
    SetTopButtonsInteractable(false);
    PlayClick(ButtonState::Neutral);
}

// Retrying by this button takes a rewarded ad; the restart itself is asked for in
// OnRestartRewarded, once the reward arrives.
void LevelFailedScreen::OnRewardedRestartClicked() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::LevelFailedMenu) || !levelFailedRestartButtonRewarded) return;
    if (!levelFailedRestartButtonRewarded->Interactable() || !RewardedAdAvailable()) return;
    const auto* image = levelFailedRestartButtonRewarded->GetComponent<eng::ui::Image>();
    if (!image || !(image->GetColor().a > 0.1f)) return;  // not faded in yet
    // Stopped before the ad starts, or the countdown could run out during it and press continue.
    StopCountdown();
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&LevelFailedScreen::OnRestartRewarded>(this), "level_fail_v2_retry");
    PlayClick(ButtonState::Neutral);
}

// The answer to the restart question is not used here: continue and the top buttons are disabled
// beforehand and the next interstitial is skipped either way.
void LevelFailedScreen::OnRestartRewarded(const AdsModule::RewardedAdReward&) {
    SetInteractable(levelFailedContinueButton, false);
    SetTopButtonsInteractable(false);
    if (UIModule* ui = Ui()) UIModule::Ask(ui->RestartLevelButtonClicked, "RestartLevelButtonClicked");
    SkipNextInterstitial();
}

// Reached by a press and by the countdown running out, so both go through the same checks on
// visibility, interactability and fade-in.
void LevelFailedScreen::OnContinueClicked() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::LevelFailedMenu) || !levelFailedContinueButton || !levelFailedContinueButton->Interactable()) return;
    const auto* label = levelFailedContinueButton->GetComponent<eng::ui::TextLabel>();
    if (!label || !(label->GetColor().a > 0.1f)) return;  // not faded in yet
    if (!UIModule::Ask(ui->NextLevelButtonClicked, "NextLevelButtonClicked")) return;
    SetInteractable(levelFailedContinueButton, false);
    SetInteractable(levelFailedRestartButtonRewarded, false);
    SetTopButtonsInteractable(false);
    // After a press by hand this ends the running countdown; after a timeout the handle is already
    // empty and nothing is stopped.
    StopCountdown();
    if (RemoteBool("fail_v2_skip_interstitial", false)) SkipNextInterstitial();
    PlayClick(ButtonState::Neutral);
}

// ==== bonus-level reward ====

void BonusRewardScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "bonusLevelRewardV1", bonusLevelRewardV1);
    eng::Field(ar, "bonusLevelRewardV2", bonusLevelRewardV2);
    eng::Field(ar, "bonusLevelRewardV1Amount", bonusLevelRewardV1Amount);
    eng::Field(ar, "bonusLevelRewardV2Amount", bonusLevelRewardV2Amount);
    eng::Field(ar, "bonusLevelRewardV2ClaimText", bonusLevelRewardV2ClaimText);
    eng::Field(ar, "bonusLevelRewardV1AdButton", bonusLevelRewardV1AdButton);
    eng::Field(ar, "bonusLevelRewardV2AdButton", bonusLevelRewardV2AdButton);
    eng::Field(ar, "bonusLevelRewardV1ContinueButton", bonusLevelRewardV1ContinueButton);
    eng::Field(ar, "bonusLevelRewardV2ContinueButton", bonusLevelRewardV2ContinueButton);
    eng::Field(ar, "bonusLevelRewardBarStick", bonusLevelRewardBarStick);
    eng::Field(ar, "bonusLevelRewardBarStickAngles", bonusLevelRewardBarStickAngles);
}

void BonusRewardScreen::OnAttached() {
    if (bonusLevelRewardV1ContinueButton) bonusLevelRewardV1ContinueButton->onClick.Add(Click0::Bind<&BonusRewardScreen::OnV1ContinueClicked>(this));
    if (bonusLevelRewardV2ContinueButton) bonusLevelRewardV2ContinueButton->onClick.Add(Click0::Bind<&BonusRewardScreen::OnV2ContinueClicked>(this));
    if (bonusLevelRewardV1AdButton) {
        // The first variant reacts as the pointer goes down, not on a completed click, so the
        // stick stops at the moment of touch. The Button on the same object is kept for its
        // interactable state; without one the handler ignores presses.
        bonusLevelRewardV1AdButton->PointerDown.Add(PointerEventListener::PointerEvent::CallbackType::Bind<&BonusRewardScreen::OnV1AdPointerDown>(this));
        v1AdDummyButton_ = eng::Ref<Button>(bonusLevelRewardV1AdButton->GetComponent<Button>());
    }
    if (bonusLevelRewardV2AdButton) bonusLevelRewardV2AdButton->onClick.Add(Click0::Bind<&BonusRewardScreen::OnV2AdClicked>(this));
}

void BonusRewardScreen::ShowMenuType() {
    UIModule* ui = Ui();
    if (!ui) return;
    const UIModule::BonusLevelRewardMenu value = ui->BonusLevelRewardMenuType();
    if (bonusLevelRewardV1) bonusLevelRewardV1->SetActive(value == UIModule::BonusLevelRewardMenu::RotatingStick);
    if (bonusLevelRewardV2) bonusLevelRewardV2->SetActive(value == UIModule::BonusLevelRewardMenu::PredefinedMultiplier);
}

// Both layouts get the amount, whichever of them is active.
void BonusRewardScreen::WriteAmounts(std::int32_t value) {
    WriteAmount(bonusLevelRewardV1Amount, value);
    WriteAmount(bonusLevelRewardV2Amount, value);
}

void BonusRewardScreen::ShowV2Multiplier() {
    UIModule* ui = Ui();
    if (ui && bonusLevelRewardV2ClaimText)
        LBL_IntegerText::SetText(*bonusLevelRewardV2ClaimText.Get(), ui->BonusLevelRewardV2Multiplier(), "x", " CLAIM");
}

void BonusRewardScreen::OnElementShown(UIElementType type) {
    UIModule* ui = Ui();
    if (type != UIElementType::BonusLevelRewardMenu || !ui) return;
    // Ad buttons are usable at once; the continue buttons come on later, in the routine started
    // below.
    SetInteractable(v1AdDummyButton_, true);
    SetInteractable(bonusLevelRewardV2AdButton, true);
    WriteAmounts(ui->BonusLevelRewardAmount());
    if (bonusLevelRewardBarStick) {
        bonusLevelRewardBarStick->SetEnabled(true);
        bonusLevelRewardBarStick->speed = RemoteFloat("bonus_stick_speed", 1);
    }
    // Must be reset before the routine starts, since the routine reads it after its wait and would
    // leave continue disabled.
    rewardGiven_ = false;
    ui->StartRoutine(EnableContinueButtonsSequence());
}

eng::Routine BonusRewardScreen::EnableContinueButtonsSequence() {
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    co_await eng::WaitForRealtime(1.5f);
    // A payout or a decline during the 1.5 seconds has settled the card, and enabling continue now
    // would offer a second answer.
    if (rewardGiven_) co_return;
    SetInteractable(bonusLevelRewardV1ContinueButton, true);
    SetInteractable(bonusLevelRewardV2ContinueButton, true);
}

void BonusRewardScreen::OnV1AdPointerDown(eng::ui::PointerEventData&) {
    if (!v1AdDummyButton_ || !v1AdDummyButton_->Interactable()) return;
    // The click sounds even when no ad is available; what follows needs an unsettled card and a
    // ready ad.
    PlayClick(ButtonState::Positive);
    if (rewardGiven_ || !RewardedAdAvailable()) return;
    v1AdDummyButton_->SetInteractable(false);
    // OnV1Rewarded reads the stick's angle after the ad, so the stick has to stay where the player
    // stopped it.
    if (bonusLevelRewardBarStick) bonusLevelRewardBarStick->SetEnabled(false);  // the stick stops where it is
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&BonusRewardScreen::OnV1Rewarded>(this), "rewarded_bonus1");
}

// With a stick at 340 degrees the angle wraps to -20; thresholds of 20, 45 and 70 then give 5, and
// an amount of 50 pays 250.
void BonusRewardScreen::OnV1Rewarded(const AdsModule::RewardedAdReward&) {
    UIModule* ui = Ui();
    if (rewardGiven_ || !ui) return;
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    // Euler angles may come back as 0 to 360, which is why the value is wrapped before its
    // absolute size is compared. A missing stick counts as angle 0.
    const float z = bonusLevelRewardBarStick ? bonusLevelRewardBarStick->GetTransform().LocalEulerAngles().z : 0.0f;
    const std::int32_t multiplier = StickMultiplier(bonusLevelRewardBarStickAngles, WrapAngle180(z));
    const std::int32_t reward = multiplier * ui->BonusLevelRewardAmount();
    WriteAmount(bonusLevelRewardV1Amount, reward);
    Grant(reward, bonusLevelRewardV1Amount);
}

void BonusRewardScreen::OnV2AdClicked() {
    PlayClick(ButtonState::Positive);
    // The ad button stays enabled here; rewardGiven_ is what stops a second payout, both in this
    // test and in the callback.
    if (rewardGiven_ || !RewardedAdAvailable()) return;
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&BonusRewardScreen::OnV2Rewarded>(this), "rewarded_bonus2");
}

void BonusRewardScreen::OnV2Rewarded(const AdsModule::RewardedAdReward&) {
    UIModule* ui = Ui();
    if (rewardGiven_ || !ui) return;
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    // The multiplier is the one UIModule holds and ShowV2Multiplier prints on the claim button.
    const std::int32_t reward = ui->BonusLevelRewardAmount() * ui->BonusLevelRewardV2Multiplier();
    WriteAmount(bonusLevelRewardV2Amount, reward);
    Grant(reward, bonusLevelRewardV2Amount);
}

// Pays out and moves on to the completed card. Both variants end here, after their own
// rewardGiven_ check, so a showing pays once.
void BonusRewardScreen::Grant(std::int32_t reward, const eng::Ref<eng::ui::TextLabel>& amountLabel) {
    UIModule* ui = Ui();
    if (!ui) return;
    if (ShopModule* shop = Halyard::Shop()) shop->IncrementCoins(reward, true);
    // The level-complete card that follows shows all the level paid: its reward and this.
    ui->SetLevelCompletedRewardAmount(ui->LevelCompletedRewardAmount() + reward);
    SkipNextInterstitial();
    // The payout flies as 30 coins from the amount label: 250 makes 29 coins of 8 and a last one
    // of 18.
    ui->SpawnCollectedCoins(ScreenPointOf(amountLabel), 30, reward, 1, 75);
    ui->PlayCelebrationParticles();
    // Hide and Show take the same timing values, so the two cards change over together; change
    // them as a pair.
    ui->Hide(UIElementType::BonusLevelRewardMenu, kToggle, 1.5f);
    ui->Show(UIElementType::LevelCompletedMenu, kToggle, 1.5f);
    rewardGiven_ = true;
}

void BonusRewardScreen::OnV1ContinueClicked() {
    PlayClick(ButtonState::Positive);
    // Covers a press after the card is settled, while it is still on its way out.
    if (rewardGiven_) return;
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    SetInteractable(v1AdDummyButton_, false);
    if (bonusLevelRewardBarStick) bonusLevelRewardBarStick->SetEnabled(false);
    Decline();
}

void BonusRewardScreen::OnV2ContinueClicked() {
    PlayClick(ButtonState::Positive);
    if (rewardGiven_) return;
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    SetInteractable(bonusLevelRewardV2AdButton, false);
    Decline();
}

// Shared by both continue buttons: leaves for the completed card without paying.
void BonusRewardScreen::Decline() {
    if (UIModule* ui = Ui()) {
        ui->Hide(UIElementType::BonusLevelRewardMenu, kToggle);
        ui->Show(UIElementType::LevelCompletedMenu, kToggle);
    }
    // True here means the card is settled, not that coins were paid: it makes a late ad callback
    // return and keeps the delayed routine from enabling continue.
    rewardGiven_ = true;
    if (RemoteBool("bonus_continue_skip_interstitial", false)) SkipNextInterstitial();
}

// ==== next unlock ====

void NextUnlockScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "nextUnlockIcon", nextUnlockIcon);
    eng::Field(ar, "nextUnlockProgress", nextUnlockProgress);
    eng::Field(ar, "nextUnlockProgressText", nextUnlockProgressText);
    eng::Field(ar, "nextUnlockUnlockedAnim", nextUnlockUnlockedAnim);
    eng::Field(ar, "nextUnlockLockIcon", nextUnlockLockIcon);
    eng::Field(ar, "nextUnlockEquipButton", nextUnlockEquipButton);
}

void NextUnlockScreen::OnAttached() {
    if (nextUnlockEquipButton) nextUnlockEquipButton->onClick.Add(Click0::Bind<&NextUnlockScreen::OnEquipClicked>(this));
}

// Shows the panel for the next free item and finishes when its fill does, so a caller can await
// the whole thing.
eng::Routine NextUnlockScreen::PlaySequence(std::int32_t current, std::int32_t total) {
    // While a fill is running, a second caller just waits for it; its own `current` and `total`
    // are not used.
    if (sequence_.IsValid()) {
        co_await sequence_;
        co_return;
    }
    UIModule* ui = Ui();
    if (!ui) co_return;
    ShopModule* shop = Halyard::Shop();
    nextUnlock_ = eng::Ref<CustomizationItem>(shop ? shop->GetNextFreeCustomizationItem(true, current, total) : nullptr);
    // With no shop or nothing left to unlock, the panel is hidden and the caller goes on at once.
    if (!nextUnlock_) {
        ui->Hide(UIElementType::NextUnlockPanel, kToggle);
        co_return;
    }
    ui->Show(UIElementType::NextUnlockPanel, kToggle);
    eng::RoutineHandle fill = ui->StartRoutine(FillSequence(current, total));
    // A fill with nothing to wait for has already ended and forgotten itself: keeping its
    // handle would lock the panel for good.
    if (fill.IsRunning()) sequence_ = fill;
    co_await fill;
}

void NextUnlockScreen::ShowProgress(float fill) {
    if (nextUnlockProgress) nextUnlockProgress->SetFillAmount(fill);
    if (nextUnlockProgressText) {
        const float percent = fill * 100.0f;
        // The percentage is cut, not rounded: 2 of 3 shows 66%. A `total` of 0 makes the division
        // non-finite, and converting that to an integer is undefined, so the label reads 0%.
        LBL_IntegerText::SetText(*nextUnlockProgressText.Get(), std::isfinite(percent) ? static_cast<std::int32_t>(percent) : 0, "", "%");
    }
}

// Moves the bar by one level's step, from `current` to current + 1. With 2 of 5 it runs from 40%
// to 60%; with 4 of 5 it reaches 100% and the item is unlocked.
eng::Routine NextUnlockScreen::FillSequence(std::int32_t current, std::int32_t total) {
    UIModule* ui = Ui();
    LevelCompletedScreen* completed = ui ? ui->Screen<LevelCompletedScreen>() : nullptr;
    const eng::Ref<Button> next = completed ? completed->levelCompletedNextLevelButton : eng::Ref<Button>();
    SetInteractable(next, false);  // the player waits for the fill
    // A previous fill may have ended in the unlocked state, so the label, lock, animation and
    // equip button all go back to the locked look.
    SetObjectActive(nextUnlockProgressText.Get(), true);
    SetObjectActive(nextUnlockUnlockedAnim.Get(), false);
    SetObjectActive(nextUnlockEquipButton.Get(), false);
    if (nextUnlockLockIcon) nextUnlockLockIcon->SetActive(true);
    float progress = static_cast<float>(current);
    // Capped at `total`, so progress that is already complete does not fill past the end.
    const std::int32_t target = std::min(current + 1, total);
    const float whole = static_cast<float>(total);
    if (nextUnlockIcon && nextUnlock_) {
        nextUnlockIcon->SetSprite(nextUnlock_->Icon());
        nextUnlockIcon->SetColor(palette::kSilhouette);  // locked: its shape, not its colours
    }
    ShowProgress(progress / whole);
    // When already full there is no wait here and the loop below is skipped, so the routine ends
    // without suspending; that is the case PlaySequence's running test is for.
    if (progress >= whole) SetObjectActive(nextUnlockProgressText.Get(), false);
    else co_await eng::WaitForRealtime(1.0f);
    // `progress` counts levels, not a fraction, so the step takes equally long whatever `total`
    // is, though the bar moves less for a large one.
    while (progress < static_cast<float>(target)) {
        ShowProgress(progress / whole);
        co_await eng::NextFrame();
        progress += 0.6049607f * eng::Time::Delta();  // game time: one step in about 1.65 s
    }
    // The loop ends past the target by part of a frame's step without drawing it, so the exact
    // value is written here.
    ShowProgress(static_cast<float>(target) / whole);
    if (target >= total) {
        if (nextUnlockProgress) nextUnlockProgress->SetFillAmount(1);
        SetObjectActive(nextUnlockProgressText.Get(), false);
        if (nextUnlockUnlockedAnim) {
            nextUnlockUnlockedAnim->Owner().SetActive(true);
            nextUnlockUnlockedAnim->Play();
        }
        if (UIModule* u = Ui()) u->PlayCelebrationParticles();
        if (nextUnlockLockIcon) nextUnlockLockIcon->SetActive(false);
        // White tint brings back the sprite's own colours in place of the silhouette.
        if (nextUnlockIcon) nextUnlockIcon->SetColor(eng::Color::White());
        SetInteractable(nextUnlockEquipButton, true);
        SetObjectActive(nextUnlockEquipButton.Get(), true);
    }
    // Reached on both the locked and the unlocked path; without it the completed card's next
    // button would stay disabled.
    SetInteractable(next, true);
    // Lets the next PlaySequence start a new fill instead of waiting on this one.
    sequence_ = {};
}

void NextUnlockScreen::OnEquipClicked() {
    // Disabled at the first press, so the item is equipped once; the next unlock's fill enables
    // the button again.
    SetInteractable(nextUnlockEquipButton, false);
    if (ShopModule* shop = Halyard::Shop())
        if (nextUnlock_) shop->EquipCustomizationItem(nextUnlock_.Get(), shop->AutoSaveFreeUnlockProgress());
    PlayClick(ButtonState::Positive);
}

}  // namespace HalyardNamespace
