// The level-end screens of the UI module: level completed, level failed with its
// countdown, the bonus-level reward with its stick, and the next-unlock panel.
// Decisions stay with the game: the screens raise the module's click events, and the
// game answers them.
#include <algorithm>
#include <cmath>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/integer_text.h"
#include "framework/ui/level_end_rules.h"
#include "framework/ui/ui_module.h"

namespace HalyardNamespace {

namespace {
using ButtonState = AudioModule::ButtonState;
using Button = eng::ui::Button;

// Animator state that LevelFailedAdvancedAnimationSequence plays by name on layer 0. The text has
// to match the state's name in the animation data exactly.
constexpr const char* kFailedAdvancedState = "LevelFailedPanelAppearAdvancedVariant";

// A button that is not set counts as interactable.
bool Interactable(const eng::Ref<Button>& b) { return !b || b->Interactable(); }
void SetInteractable(const eng::Ref<Button>& b, bool on) {
    if (b) b->SetInteractable(on);
}
// Switches the whole object that owns the component, not just the component. Null is skipped, so
// callers can pass the Get() of an unset reference.
void SetObjectActive(const eng::Component* c, bool on) {
    if (c) c->Owner().SetActive(on);
}
void PlayClick(ButtonState state) {
    if (AudioModule* audio = Halyard::Audio()) audio->PlayButtonClickAudio(state);
}
// The fallback does two jobs: it is the result when there is no analytics module, and it is handed
// to the module's own lookup otherwise.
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
// A true result also proves that Halyard::Ads() is not null. The click handlers below rely on that
// and call ShowRewardedAd without another check.
bool RewardedAdAvailable() {
    AdsModule* ads = Halyard::Ads();
    return ads && ads->IsRewardedAdAvailable();
}
// Gives the coin burst its starting point: the label's position with z dropped, or (0, 0) when the
// label is not set.
eng::Vector2 ScreenPointOf(const eng::Ref<eng::ui::TextLabel>& label) {
    if (!label) return eng::Vector2(0);
    const eng::Vector3 p = label->GetTransform().Position();
    return eng::Vector2(p.x, p.y);
}
}  // namespace

// The strings are lookup keys. An archive such as ReferenceSetter in ui_screen.cpp compares them
// as exact text, so renaming one means changing the data that names it too.
// bonusLevelRewardV1AdDummyButton is left out because WireBonusLevelRewardButtons derives it from
// the V1 ad button.
void UIModule::LevelEndFields(eng::Archive& ar) {
    eng::Field(ar, "levelCompletedRestartButton", levelCompletedRestartButton);
    eng::Field(ar, "levelCompletedNextLevelButton", levelCompletedNextLevelButton);
    eng::Field(ar, "levelCompletedText", levelCompletedText);
    eng::Field(ar, "levelCompletedRewardText", levelCompletedRewardText);
    eng::Field(ar, "levelFailedRestartOnlyModeAnim", levelFailedRestartOnlyModeAnim);
    eng::Field(ar, "levelFailedAllowSkipModeAnim", levelFailedAllowSkipModeAnim);
    eng::Field(ar, "levelFailedRestartButton", levelFailedRestartButton);
    eng::Field(ar, "levelFailedRestartButtonRewarded", levelFailedRestartButtonRewarded);
    eng::Field(ar, "levelFailedContinueButton", levelFailedContinueButton);
    eng::Field(ar, "levelFailedCountdown", levelFailedCountdown);
    eng::Field(ar, "levelFailedCountdownOutline", levelFailedCountdownOutline);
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
    eng::Field(ar, "nextUnlockIcon", nextUnlockIcon);
    eng::Field(ar, "nextUnlockProgress", nextUnlockProgress);
    eng::Field(ar, "nextUnlockProgressText", nextUnlockProgressText);
    eng::Field(ar, "nextUnlockUnlockedAnim", nextUnlockUnlockedAnim);
    eng::Field(ar, "nextUnlockLockIcon", nextUnlockLockIcon);
    eng::Field(ar, "nextUnlockEquipButton", nextUnlockEquipButton);
}

// ---- settings ----

void UIModule::SetLevelCompleteMenuType(LevelCompleteMenu value) {
    m_levelCompleteMenuType = value;
    // ShowButtons leaves the text and both buttons, ShowTextThenFadeOut leaves the text alone, and
    // DirectFadeOut leaves none of them. Without buttons the player cannot move on by hand, so
    // OnLevelCompletedMenuShown starts a routine that raises the next-level event instead.
    if (levelCompletedText) levelCompletedText->SetEnabled(value != LevelCompleteMenu::DirectFadeOut);
    const bool buttons = value == LevelCompleteMenu::ShowButtons;
    SetObjectActive(levelCompletedRestartButton.Get(), buttons);
    SetObjectActive(levelCompletedNextLevelButton.Get(), buttons);
}

// At most one of the two layouts is active afterwards. The stored value also decides in
// OnLevelFailedMenuShown whether a countdown runs, so set the type before the screen is shown.
void UIModule::SetLevelFailedMenuType(LevelFailedMenu value) {
    m_levelFailedMenuType = value;
    SetObjectActive(levelFailedRestartOnlyModeAnim.Get(), value == LevelFailedMenu::RestartOnly);
    SetObjectActive(levelFailedAllowSkipModeAnim.Get(), value == LevelFailedMenu::AllowSkip);
}

// Ties the names together: V1 is the rotating-stick layout and V2 the predefined-multiplier one.
// Both keep their own buttons, labels and handlers below.
void UIModule::SetBonusLevelRewardMenuType(BonusLevelRewardMenu value) {
    m_bonusLevelRewardMenuType = value;
    if (bonusLevelRewardV1) bonusLevelRewardV1->SetActive(value == BonusLevelRewardMenu::RotatingStick);
    if (bonusLevelRewardV2) bonusLevelRewardV2->SetActive(value == BonusLevelRewardMenu::PredefinedMultiplier);
}

void UIModule::SetBonusLevelRewardAmount(std::int32_t value) {
    m_bonusLevelRewardAmount = value;
    WriteBonusAmounts(value);
}

// Writes both layouts whichever is active, so a later change of menu type needs no refresh. It
// leaves m_bonusLevelRewardAmount alone, which stays the unmultiplied base amount.
void UIModule::WriteBonusAmounts(std::int32_t value) {
    if (bonusLevelRewardV1Amount) LBL_IntegerText::SetText(*bonusLevelRewardV1Amount.Get(), value);
    if (bonusLevelRewardV2Amount) LBL_IntegerText::SetText(*bonusLevelRewardV2Amount.Get(), value);
}

void UIModule::SetBonusLevelRewardV2Multiplier(std::int32_t value) {
    m_bonusLevelRewardV2Multiplier = value;
    // The value sits between prefix and suffix: 3 reads "x3 CLAIM".
    if (bonusLevelRewardV2ClaimText) LBL_IntegerText::SetText(*bonusLevelRewardV2ClaimText.Get(), value, "x", " CLAIM");
}

void UIModule::SetLevelCompletedRewardAmount(std::int32_t value) {
    m_levelCompletedRewardAmount = value;
    if (!levelCompletedRewardText) return;
    LBL_IntegerText::SetText(*levelCompletedRewardText.Get(), value, "+", "");
    // A reward of 50 shows as "+50"; zero or a negative amount hides the label's object, so "+0"
    // is not seen.
    levelCompletedRewardText->Owner().SetActive(value > 0);
}

// ---- wiring (when created) ----

void UIModule::WireLevelFailedButtons() {
    // The wiring methods add handlers and do not remove earlier ones, so each should run once for
    // a module. Buttons that are not set are skipped.
    if (levelFailedRestartButton) levelFailedRestartButton->onClick.Add(Click0::Bind<&UIModule::OnLevelFailedRestartClicked>(this));
    if (levelFailedRestartButtonRewarded)
        levelFailedRestartButtonRewarded->onClick.Add(Click0::Bind<&UIModule::OnLevelFailedRewardedRestartClicked>(this));
    if (levelFailedContinueButton) levelFailedContinueButton->onClick.Add(Click0::Bind<&UIModule::OnLevelFailedContinueClicked>(this));
}

void UIModule::WireLevelCompletedButtons() {
    if (levelCompletedRestartButton) levelCompletedRestartButton->onClick.Add(Click0::Bind<&UIModule::OnLevelCompletedRestartClicked>(this));
    if (levelCompletedNextLevelButton) levelCompletedNextLevelButton->onClick.Add(Click0::Bind<&UIModule::OnLevelCompletedNextLevelClicked>(this));
}

void UIModule::WireNextUnlockButton() {
    if (nextUnlockEquipButton) nextUnlockEquipButton->onClick.Add(Click0::Bind<&UIModule::OnNextUnlockEquipClicked>(this));
}

void UIModule::WireBonusLevelRewardButtons() {
    if (bonusLevelRewardV1ContinueButton) bonusLevelRewardV1ContinueButton->onClick.Add(Click0::Bind<&UIModule::OnBonusV1ContinueClicked>(this));
    if (bonusLevelRewardV2ContinueButton) bonusLevelRewardV2ContinueButton->onClick.Add(Click0::Bind<&UIModule::OnBonusV2ContinueClicked>(this));
    if (bonusLevelRewardV1AdButton) {
        // This button answers to the press, not to a completed click, so the stick stops the
        // moment the finger goes down.
        bonusLevelRewardV1AdButton->PointerDown.Add(PointerEventListener::PointerEvent::CallbackType::Bind<&UIModule::OnBonusV1AdPointerDown>(this));
        // The listener's object also carries a Button, used here only for its interactable state.
        // If there is none the reference stays empty, and OnBonusV1AdPointerDown then ignores
        // every press.
        bonusLevelRewardV1AdDummyButton = eng::Ref<Button>(bonusLevelRewardV1AdButton->GetComponent<Button>());
    }
    if (bonusLevelRewardV2AdButton) bonusLevelRewardV2AdButton->onClick.Add(Click0::Bind<&UIModule::OnBonusV2AdClicked>(this));
}

// ---- level completed ----

void UIModule::OnLevelCompletedMenuShown() {
    // The click handlers below disable both buttons once the game accepts, so each new showing has
    // to enable them again.
    SetInteractable(levelCompletedRestartButton, true);
    SetInteractable(levelCompletedNextLevelButton, true);
    if (topRestartLevelButton) {
        // Disabled before the hide starts, so a tap while the button is still going away does
        // nothing.
        topRestartLevelButton->SetInteractable(false);
        Hide(UIElementType::TopRestartButton, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    }
    if (topSkipLevelButton) {
        topSkipLevelButton->SetInteractable(false);
        Hide(UIElementType::TopSkipLevelButton, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    }
    if (m_levelCompleteMenuType != LevelCompleteMenu::ShowButtons) StartRoutine(ContinueToNextLevelSequence(m_levelCompleteMenuType));
}

eng::Routine UIModule::ContinueToNextLevelSequence(LevelCompleteMenu type) {
    // Real time, so a slowed or stopped game clock does not hold the player here. Any other type
    // raises the event without waiting.
    if (type == LevelCompleteMenu::ShowTextThenFadeOut) co_await eng::WaitForRealtime(1.0f);
    Ask(NextLevelButtonClicked, "NextLevelButtonClicked");  // the answer changes nothing here
}

void UIModule::OnLevelCompletedRestartClicked() {
    if (!IsVisible(UIElementType::LevelCompletedMenu) || !Interactable(levelCompletedRestartButton)) return;
    // When the game refuses, the handler leaves here with both buttons still enabled and no sound,
    // so the player can press again. After a yes both are disabled, which keeps restart and next
    // level from both being taken.
    if (!Ask(RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetInteractable(levelCompletedRestartButton, false);
    SetInteractable(levelCompletedNextLevelButton, false);
    PlayClick(ButtonState::Neutral);
}

void UIModule::OnLevelCompletedNextLevelClicked() {
    if (!IsVisible(UIElementType::LevelCompletedMenu) || !Interactable(levelCompletedNextLevelButton)) return;
    if (!Ask(NextLevelButtonClicked, "NextLevelButtonClicked")) return;
    SetInteractable(levelCompletedNextLevelButton, false);
    SetInteractable(levelCompletedRestartButton, false);
    PlayClick(ButtonState::Positive);
}

// ---- level failed ----

void UIModule::OnLevelFailedMenuShown() {
    SetInteractable(levelFailedRestartButton, true);
    SetInteractable(levelFailedRestartButtonRewarded, true);
    SetInteractable(levelFailedContinueButton, true);
    // This variant has no countdown: it plays its animation and waits for the restart button.
    if (m_levelFailedMenuType == LevelFailedMenu::RestartOnly) {
        if (levelFailedRestartOnlyModeAnim) levelFailedRestartOnlyModeAnim->Play();
        return;
    }
    SetObjectActive(topRestartLevelButton.Get(), false);
    SetObjectActive(topSkipLevelButton.Get(), false);
    // Showing the screen again restarts the countdown rather than running a second one.
    StopLevelFailedCountdown();
    eng::RoutineHandle h = StartRoutine(LevelFailedAdvancedAnimationSequence());
    // A routine that ends inside StartRoutine has already cleared this field. Storing its handle
    // after that would put a finished one back.
    if (h.IsRunning()) levelFailedAdvancedSequence = h;
}

// Clearing the handle makes repeated calls harmless. It is called when the screen is shown again,
// before a rewarded ad, and after an accepted continue.
void UIModule::StopLevelFailedCountdown() {
    if (levelFailedAdvancedSequence) StopRoutine(levelFailedAdvancedSequence);
    levelFailedAdvancedSequence = {};
}

void UIModule::SetCountdownFill(float fill, float outline) {
    if (levelFailedCountdown) levelFailedCountdown->SetFillAmount(fill);
    if (levelFailedCountdownOutline) levelFailedCountdownOutline->SetFillAmount(outline);
}

// Plays the appear animation, waits for its length, then drains the countdown frame by frame until
// it presses the continue button. StopLevelFailedCountdown can end it at any wait.
eng::Routine UIModule::LevelFailedAdvancedAnimationSequence() {
    SetCountdownFill(1, 1);
    float appear = 0;
    // Without the animator the wait is 0 and the countdown starts with no appear phase.
    if (levelFailedAllowSkipModeAnim) {
        levelFailedAllowSkipModeAnim->Play(kFailedAdvancedState, 0, 0.0f);
        appear = levelFailedAllowSkipModeAnim->GetCurrentStateInfo(0).length;
    }
    co_await eng::WaitForRealtime(appear);
    // The length comes from remote config, with 5 as the fallback. Reset comes after the appear
    // wait, so the animation does not eat into the player's time.
    levelFailedCountdownState.Reset(RemoteFloat("fail_v2_timer", 5));
    for (;;) {
        // Tested before the next advance, so the fill drawn by the last step gets its frame on
        // screen before the button is pressed.
        if (levelFailedCountdownState.RunOut()) {
            // Cleared before Press because the continue handler calls StopLevelFailedCountdown.
            // With the handle still set, the routine would be stopping itself from within.
            levelFailedAdvancedSequence = {};
            // As if the player had pressed it: the continue handler makes its own checks.
            if (levelFailedContinueButton) levelFailedContinueButton->Press();
            co_return;
        }
        // The countdown holds while either button is disabled and resumes from the same point. A
        // button that is not set counts as interactable and does not hold it.
        if (Interactable(levelFailedRestartButtonRewarded) && Interactable(levelFailedContinueButton)) {
            // Unscaled time keeps the countdown moving at its normal rate when the game's time
            // scale is changed.
            levelFailedCountdownState.Advance(eng::Time::UnscaledDelta(), true);
            SetCountdownFill(levelFailedCountdownState.fill, levelFailedCountdownState.OutlineFill());
        }
        co_await eng::NextFrame();
    }
}

void UIModule::OnLevelFailedRestartClicked() {
    if (!IsVisible(UIElementType::LevelFailedMenu) || !Interactable(levelFailedRestartButton)) return;
    if (!Ask(RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetInteractable(levelFailedRestartButton, false);
    // The top bar's restart and skip buttons are disabled too, so they cannot send a second
    // request once the restart is accepted.
    SetInteractable(topRestartLevelButton, false);
    SetInteractable(topSkipLevelButton, false);
    PlayClick(ButtonState::Neutral);
}

void UIModule::OnLevelFailedRewardedRestartClicked() {
    // Unlike the plain restart, a missing button ends the handler here, because its image is
    // needed for the fade check below.
    if (!IsVisible(UIElementType::LevelFailedMenu) || !levelFailedRestartButtonRewarded) return;
    if (!levelFailedRestartButtonRewarded->Interactable() || !RewardedAdAvailable()) return;
    const auto* image = levelFailedRestartButtonRewarded->GetComponent<eng::ui::Image>();
    if (!image || !(image->GetColor().a > 0.1f)) return;  // not faded in yet
    // Stopped before the ad opens; otherwise the countdown could run out behind it and press
    // continue. No button is disabled here, so if no reward arrives the player can still choose
    // either one.
    StopLevelFailedCountdown();
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&UIModule::OnLevelFailedRestartRewarded>(this), "level_fail_v2_retry");
    PlayClick(ButtonState::Neutral);
}

// Runs when the ad has paid out; the restart happens here and not at the click. The answer from
// Ask is unused, so the next interstitial is skipped even if the game refuses the restart.
void UIModule::OnLevelFailedRestartRewarded(const AdsModule::RewardedAdReward&) {
    SetInteractable(levelFailedContinueButton, false);
    SetInteractable(topRestartLevelButton, false);
    SetInteractable(topSkipLevelButton, false);
    Ask(RestartLevelButtonClicked, "RestartLevelButtonClicked");
    SkipNextInterstitial();
}

// Reached by the player's click and by the countdown's Press, with the same checks for both. The
// countdown is stopped only after the game accepts, so a refused click leaves it running and the
// buttons enabled.
void UIModule::OnLevelFailedContinueClicked() {
    if (!IsVisible(UIElementType::LevelFailedMenu) || !levelFailedContinueButton || !levelFailedContinueButton->Interactable()) return;
    // The continue button is a text label, so its fade is read from the label's colour, where the
    // rewarded restart reads its image.
    const auto* label = levelFailedContinueButton->GetComponent<eng::ui::TextLabel>();
    if (!label || !(label->GetColor().a > 0.1f)) return;  // not faded in yet
    if (!Ask(NextLevelButtonClicked, "NextLevelButtonClicked")) return;
    SetInteractable(levelFailedContinueButton, false);
    SetInteractable(levelFailedRestartButtonRewarded, false);
    SetInteractable(topRestartLevelButton, false);
    SetInteractable(topSkipLevelButton, false);
    StopLevelFailedCountdown();
    // Off by default: the interstitial after a skipped level stays unless remote config turns this
    // on.
    if (RemoteBool("fail_v2_skip_interstitial", false)) SkipNextInterstitial();
    PlayClick(ButtonState::Neutral);
}

// ---- bonus-level reward ----

void UIModule::OnBonusLevelRewardMenuShown() {
    SetInteractable(bonusLevelRewardV1AdDummyButton, true);
    SetInteractable(bonusLevelRewardV2AdButton, true);
    // An earlier ad reward overwrote its label with the multiplied total, so the base amount is
    // written back at each showing.
    WriteBonusAmounts(m_bonusLevelRewardAmount);
    if (bonusLevelRewardBarStick) {
        // The stick was disabled when the last reward was claimed or declined and has to be set
        // moving again.
        bonusLevelRewardBarStick->SetEnabled(true);
        bonusLevelRewardBarStick->speed = RemoteFloat("bonus_stick_speed", 1);
    }
    // One flag settles each showing. Granting and declining both set it, and all six ad, reward
    // and continue handlers return early when it is set. It must be cleared here, or the next
    // showing would accept nothing.
    bonusLevelRewardGiven = false;
    StartRoutine(EnableBonusLevelRewardContinueButtonsSequence());
}

// Holds the continue buttons back for 1.5 seconds of real time, leaving only the ad offer open at
// first.
eng::Routine UIModule::EnableBonusLevelRewardContinueButtonsSequence() {
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    co_await eng::WaitForRealtime(1.5f);
    // The reward may have been granted during the wait. Leaving here keeps the continue buttons
    // disabled while the menu is going away.
    if (bonusLevelRewardGiven) co_return;
    SetInteractable(bonusLevelRewardV1ContinueButton, true);
    SetInteractable(bonusLevelRewardV2ContinueButton, true);
}

void UIModule::OnBonusV1AdPointerDown(eng::ui::PointerEventData&) {
    if (!bonusLevelRewardV1AdDummyButton || !bonusLevelRewardV1AdDummyButton->Interactable()) return;
    // The click sounds before the availability check, so a press with no ad ready is heard but
    // changes nothing.
    PlayClick(ButtonState::Positive);
    if (bonusLevelRewardGiven || !RewardedAdAvailable()) return;
    // Blocks a second press while the ad is up. OnBonusLevelRewardMenuShown enables it again.
    bonusLevelRewardV1AdDummyButton->SetInteractable(false);
    if (bonusLevelRewardBarStick) bonusLevelRewardBarStick->SetEnabled(false);  // the stick stops where it is
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&UIModule::OnBonusV1Rewarded>(this), "rewarded_bonus1");
}

void UIModule::OnBonusV1Rewarded(const AdsModule::RewardedAdReward&) {
    if (bonusLevelRewardGiven) return;
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    // The angle is read only now, after the ad, so the stick must not move between the press and
    // this call. A missing stick counts as angle 0.
    const float z = bonusLevelRewardBarStick ? bonusLevelRewardBarStick->GetTransform().LocalEulerAngles().z : 0.0f;
    const std::int32_t multiplier = StickMultiplier(bonusLevelRewardBarStickAngles, WrapAngle180(z));
    // With a base of 50 and a multiplier of 3, the label shows 150 and 150 coins are granted.
    const std::int32_t reward = multiplier * m_bonusLevelRewardAmount;
    if (bonusLevelRewardV1Amount) LBL_IntegerText::SetText(*bonusLevelRewardV1Amount.Get(), reward);
    GrantBonusLevelReward(reward, bonusLevelRewardV1Amount);
}

// This handler does not disable the ad button. What prevents a second payout is the
// bonusLevelRewardGiven check, here and again in OnBonusV2Rewarded.
void UIModule::OnBonusV2AdClicked() {
    PlayClick(ButtonState::Positive);
    if (bonusLevelRewardGiven || !RewardedAdAvailable()) return;
    Halyard::Ads()->ShowRewardedAd(AdsModule::RewardedAdCallback::Bind<&UIModule::OnBonusV2Rewarded>(this), "rewarded_bonus2");
}

void UIModule::OnBonusV2Rewarded(const AdsModule::RewardedAdReward&) {
    if (bonusLevelRewardGiven) return;
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    const std::int32_t reward = m_bonusLevelRewardAmount * m_bonusLevelRewardV2Multiplier;
    if (bonusLevelRewardV2Amount) LBL_IntegerText::SetText(*bonusLevelRewardV2Amount.Get(), reward);
    GrantBonusLevelReward(reward, bonusLevelRewardV2Amount);
}

// Shared end of both ad paths. The reward arrives already multiplied, and the label serves only as
// the place the coins fly from.
void UIModule::GrantBonusLevelReward(std::int32_t reward, const eng::Ref<eng::ui::TextLabel>& amountLabel) {
    // Without a shop no coins are added, but the screens still move on, so the player is not
    // stuck.
    if (ShopModule* shop = Halyard::Shop()) shop->IncrementCoins(reward, true);
    SkipNextInterstitial();
    SpawnCollectedCoins(ScreenPointOf(amountLabel), 30, reward, 1, 75);
    PlayCelebrationParticles();
    // Hide and Show take the same duration and the same 1.5, which keeps the two menus in step.
    // DeclineBonusLevelReward passes no such value.
    Hide(UIElementType::BonusLevelRewardMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 1.5f);
    Show(UIElementType::LevelCompletedMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 1.5f);
    bonusLevelRewardGiven = true;
}

void UIModule::OnBonusV1ContinueClicked() {
    PlayClick(ButtonState::Positive);
    if (bonusLevelRewardGiven) return;
    // Both ways out are closed before declining, so the ad cannot be started while the menu is
    // still going away.
    SetInteractable(bonusLevelRewardV1ContinueButton, false);
    SetInteractable(bonusLevelRewardV1AdDummyButton, false);
    if (bonusLevelRewardBarStick) bonusLevelRewardBarStick->SetEnabled(false);
    DeclineBonusLevelReward();
}

void UIModule::OnBonusV2ContinueClicked() {
    PlayClick(ButtonState::Positive);
    if (bonusLevelRewardGiven) return;
    SetInteractable(bonusLevelRewardV2ContinueButton, false);
    SetInteractable(bonusLevelRewardV2AdButton, false);
    DeclineBonusLevelReward();
}

// Shared end of both continue paths: no coins, and straight on to the level-completed menu.
// Because the flag is set, a reward callback that arrives afterwards pays nothing.
void UIModule::DeclineBonusLevelReward() {
    Hide(UIElementType::BonusLevelRewardMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    Show(UIElementType::LevelCompletedMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    bonusLevelRewardGiven = true;
    if (RemoteBool("bonus_continue_skip_interstitial", false)) SkipNextInterstitial();
}

// ---- next unlock ----

void UIModule::PlayNextUnlockAnimation(std::int32_t unlockProgressCurrent, std::int32_t unlockProgressTotal) {
    // A valid handle means a fill is still running; a second request is dropped, not queued.
    if (!nextUnlockSequence.IsValid()) StartRoutine(PlayNextUnlockAnimationSequence(unlockProgressCurrent, unlockProgressTotal));
}

eng::Routine UIModule::PlayNextUnlockAnimationSequence(std::int32_t current, std::int32_t total) {
    // Repeats the test for callers that await this routine directly: they wait for the running
    // fill and start none of their own.
    if (nextUnlockSequence.IsValid()) {
        co_await nextUnlockSequence;
        co_return;
    }
    ShopModule* shop = Halyard::Shop();
    // Kept as a member because OnNextUnlockEquipClicked needs the item after this routine has
    // ended. With no item to offer, the panel is hidden.
    nextUnlock = eng::Ref<CustomizationItem>(shop ? shop->GetNextFreeCustomizationItem(true, current, total) : nullptr);
    if (!nextUnlock) {
        Hide(UIElementType::NextUnlockPanel, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
        co_return;
    }
    Show(UIElementType::NextUnlockPanel, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    eng::RoutineHandle fill = StartRoutine(ShowNextUnlockSequence(current, total));
    // A fill with nothing to wait for has already ended and forgotten itself: keeping its
    // handle would lock the panel for good.
    if (fill.IsRunning()) nextUnlockSequence = fill;
    // Awaits the local handle, since the member may never have been set and the fill clears it at
    // its end.
    co_await fill;
}

void UIModule::ShowNextUnlockProgress(float fill) {
    if (nextUnlockProgress) nextUnlockProgress->SetFillAmount(fill);
    if (nextUnlockProgressText) {
        const float percent = fill * 100.0f;
        // The cast drops the fraction: 2 of 3 reads "66%". A total of 0 can give a percentage that
        // is not finite, and casting that to an integer is undefined, so it shows 0.
        LBL_IntegerText::SetText(*nextUnlockProgressText.Get(), std::isfinite(percent) ? static_cast<std::int32_t>(percent) : 0, "", "%");
    }
}

eng::Routine UIModule::ShowNextUnlockSequence(std::int32_t current, std::int32_t total) {
    SetInteractable(levelCompletedNextLevelButton, false);  // the player waits for the fill
    // Undoes what an earlier unlock left behind: its text hidden, its lock icon off, and its
    // animation and equip button on.
    SetObjectActive(nextUnlockProgressText.Get(), true);
    SetObjectActive(nextUnlockUnlockedAnim.Get(), false);
    SetObjectActive(nextUnlockEquipButton.Get(), false);
    if (nextUnlockLockIcon) nextUnlockLockIcon->SetActive(true);
    float progress = static_cast<float>(current);
    // Each call fills one step and never goes past the total. With 1 of 4 the bar shows 25%, waits
    // a second, then climbs to 50%.
    const std::int32_t next = std::min(current + 1, total);
    const float whole = static_cast<float>(total);
    if (nextUnlockIcon && nextUnlock) nextUnlockIcon->SetSprite(nextUnlock->Icon());
    ShowNextUnlockProgress(progress / whole);
    // An already full bar skips this wait and the loop below, so the routine ends without
    // suspending. That is the case PlayNextUnlockAnimationSequence tests for with IsRunning.
    if (progress >= whole) SetObjectActive(nextUnlockProgressText.Get(), false);
    else co_await eng::WaitForRealtime(1.0f);
    while (progress < static_cast<float>(next)) {
        ShowNextUnlockProgress(progress / whole);
        co_await eng::NextFrame();
        progress += 0.6049607f * eng::Time::Delta();  // game time: one step in about 1.65 s
    }
    // The loop draws only values below the target, so the exact end value is written here.
    ShowNextUnlockProgress(static_cast<float>(next) / whole);
    if (next >= total) {
        // Needed for a total of 0, where the division above gives no usable number; the bar still
        // ends full.
        if (nextUnlockProgress) nextUnlockProgress->SetFillAmount(1);
        SetObjectActive(nextUnlockProgressText.Get(), false);
        if (nextUnlockUnlockedAnim) {
            nextUnlockUnlockedAnim->Owner().SetActive(true);
            nextUnlockUnlockedAnim->Play();
        }
        PlayCelebrationParticles();
        if (nextUnlockLockIcon) nextUnlockLockIcon->SetActive(false);
        // The last equip click left this button disabled, so it is enabled before it is shown.
        SetInteractable(nextUnlockEquipButton, true);
        SetObjectActive(nextUnlockEquipButton.Get(), true);
    }
    // Gives back the button disabled at the top. Any new early exit from this routine must do the
    // same and also clear the handle, or the player cannot go on and later fills are refused.
    SetInteractable(levelCompletedNextLevelButton, true);
    nextUnlockSequence = {};
}

void UIModule::OnNextUnlockEquipClicked() {
    // Disabled first, so a second tap cannot equip the item again. ShowNextUnlockSequence enables
    // it for the next unlock.
    SetInteractable(nextUnlockEquipButton, false);
    if (ShopModule* shop = Halyard::Shop())
        if (nextUnlock) shop->EquipCustomizationItem(nextUnlock.Get(), shop->AutoSaveFreeUnlockProgress());
    PlayClick(ButtonState::Positive);
}

}  // namespace HalyardNamespace
