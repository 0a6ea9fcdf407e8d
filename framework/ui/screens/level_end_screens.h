#pragma once
// The level-end screens: level completed (UI_LevelCompleted), level failed with its
// countdown (UI_LevelFailed), the bonus-level reward with its stick (UI_BonusReward) and
// the next-unlock panel (UI_NextUnlock). Decisions stay with the game: the screens raise
// the module's click events and the game answers them. The screens' variants and amounts
// are the module's settings; each setter there has the screen show it.
#include <cstdint>
#include <vector>

#include "framework/services/ads_module.h"
#include "framework/shop/customization_item.h"
#include "framework/ui/level_end_rules.h"
#include "framework/ui/sliced_filled_image.h"
#include "framework/ui/ui_components.h"
#include "framework/ui/ui_screen_controller.h"
#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {

class LevelCompletedScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::Button> levelCompletedRestartButton, levelCompletedNextLevelButton;
    eng::Ref<eng::ui::TextLabel> levelCompletedText;
    eng::Ref<eng::ui::TextLabel> levelCompletedRewardText;  // "+n" beside the coin, for the game's reward
    std::vector<eng::Ref<eng::ui::Image>> levelCompletedStars;  // left to right; earned ones pop in gold
    eng::Ref<ParticlesHolder> levelCompletedBurst;             // confetti behind the card
    eng::Ref<eng::ui::UiRect> levelCompletedCard;              // what flying coins go round

    void ShowMenuType();      // the module's LevelCompleteMenuType
    void ShowRewardAmount();  // the module's LevelCompletedRewardAmount: "+n", hidden for 0

    // How many earned stars have popped in so far on this showing.
    std::int32_t StarsShown() const { return starsShown_; }

    void OnElementShown(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    eng::Routine ContinueToNextLevelSequence(bool afterText);
    eng::Routine PopStarsSequence(std::int32_t earned);
    void OnRestartClicked();
    void OnNextLevelClicked();

    std::int32_t starsShown_ = 0;
    eng::RoutineHandle starsSequence_;
};

class LevelFailedScreen : public UIScreenController {
public:
    eng::Ref<eng::Animation> levelFailedRestartOnlyModeAnim;
    eng::Ref<eng::Animator> levelFailedAllowSkipModeAnim;  // state "LevelFailedPanelAppearAdvancedVariant"
    eng::Ref<eng::ui::Button> levelFailedRestartButton, levelFailedRestartButtonRewarded, levelFailedContinueButton;
    eng::Ref<eng::ui::Image> levelFailedCountdown, levelFailedCountdownOutline;

    void ShowMenuType();  // the module's LevelFailedMenuType
    bool CountdownRunning() const { return advancedSequence_.IsRunning(); }
    float CountdownFill() const { return countdown_.fill; }

    void OnElementShown(UIElementType type) override;
    void OnElementHidden(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void StopCountdown();
    void SetCountdownFill(float fill, float outline);
    void SetTopButtonsInteractable(bool on);
    eng::Routine AdvancedAnimationSequence();
    void OnRestartClicked();
    void OnRewardedRestartClicked();
    void OnRestartRewarded(const AdsModule::RewardedAdReward& reward);
    void OnContinueClicked();

    eng::RoutineHandle advancedSequence_;
    LevelFailedCountdown countdown_;
};

class BonusRewardScreen : public UIScreenController {
public:
    eng::Ref<eng::SceneObject> bonusLevelRewardV1, bonusLevelRewardV2;
    eng::Ref<eng::ui::TextLabel> bonusLevelRewardV1Amount, bonusLevelRewardV2Amount, bonusLevelRewardV2ClaimText;
    eng::Ref<PointerEventListener> bonusLevelRewardV1AdButton;  // reacts when pressed
    eng::Ref<eng::ui::Button> bonusLevelRewardV2AdButton;
    eng::Ref<eng::ui::Button> bonusLevelRewardV1ContinueButton, bonusLevelRewardV2ContinueButton;
    eng::Ref<eng::Animator> bonusLevelRewardBarStick;   // its rotation about z picks the multiplier
    std::vector<float> bonusLevelRewardBarStickAngles;  // ascending thresholds, degrees

    void ShowMenuType();  // the module's BonusLevelRewardMenuType
    void WriteAmounts(std::int32_t value);
    void ShowV2Multiplier();  // the module's BonusLevelRewardV2Multiplier on the claim button
    bool RewardGiven() const { return rewardGiven_; }

    void OnElementShown(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    eng::Routine EnableContinueButtonsSequence();
    void OnV1AdPointerDown(eng::ui::PointerEventData& e);
    void OnV1Rewarded(const AdsModule::RewardedAdReward& reward);
    void OnV2AdClicked();
    void OnV2Rewarded(const AdsModule::RewardedAdReward& reward);
    void Grant(std::int32_t reward, const eng::Ref<eng::ui::TextLabel>& amountLabel);
    void OnV1ContinueClicked();
    void OnV2ContinueClicked();
    void Decline();

    eng::Ref<eng::ui::Button> v1AdDummyButton_;  // the button on the stick's ad listener
    bool rewardGiven_ = false;
};

class NextUnlockScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::Image> nextUnlockIcon;
    eng::Ref<SlicedFilledImage> nextUnlockProgress;
    eng::Ref<eng::ui::TextLabel> nextUnlockProgressText;
    eng::Ref<eng::Animation> nextUnlockUnlockedAnim;
    eng::Ref<eng::SceneObject> nextUnlockLockIcon;
    eng::Ref<eng::ui::Button> nextUnlockEquipButton;

    eng::Routine PlaySequence(std::int32_t current, std::int32_t total);
    bool Playing() const { return sequence_.IsValid(); }
    CustomizationItem* NextUnlock() const { return nextUnlock_.Get(); }

    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void ShowProgress(float fill);
    eng::Routine FillSequence(std::int32_t current, std::int32_t total);
    void OnEquipClicked();

    eng::Ref<CustomizationItem> nextUnlock_;
    eng::RoutineHandle sequence_;
};

}  // namespace HalyardNamespace
