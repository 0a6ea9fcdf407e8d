#pragma once
// The framework's UI hub, reached as Halyard::UI().
//
// It lives on the UI object of the "Halyard" blueprint, whose children are the screens
// (one blueprint file each, see ui_screen.h). When created it gathers every element of
// its own list and of its screens into a registry by `UIElementType`, groups them by root
// canvas and hides them all; from then on other modules and the game drive the UI with
// Show / Hide / IsVisible, the hide-all operations, the fades and FadeToScene (the
// framework's scene change, which closes the level behind a full-screen overlay).
//
// Its own screens: the main menu (start, gallery, shop, a settings panel with the
// vibration and sound toggles), the two top HUD buttons (restart, skip) and a yes/no
// dialog. What their buttons mean is the game's decision: the four click events ask it,
// and with several subscribers the last one's answer counts.
//
// The HUD (ui_module_hud.cpp): the stage bar, the fever bar, free labels, the coin
// counter and the pooled coins that fly to it, the celebration and bonus-level bursts.
// The level-end screens (ui_module_level_end.cpp): level completed, level failed with its
// countdown, the bonus reward and the next-unlock panel. Their buttons, too, only raise
// the click events; rewards go to the shop's balance, videos through the ads module.
//
// Everything here runs on unscaled time: menus animate while the game is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/services/ads_module.h"
#include "framework/shop/coins.h"
#include "framework/shop/customization_item.h"
#include "framework/ui/level_end_rules.h"
#include "framework/ui/sliced_filled_image.h"
#include "framework/ui/ui_components.h"
#include "framework/ui/ui_element.h"
#include "framework/util/simple_pool.h"
#include "platform/animation/animator.h"
#include "platform/animation/animation.h"
#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

class UIModule : public eng::Component {
public:
    static constexpr float UI_ELEMENTS_DEFAULT_TOGGLE_DURATION = -0.25f;
    static constexpr float DEFAULT_FADE_DURATION = 0.25f;

    // Answers whether the game takes the click; with several subscribers the last answer counts.
    using ButtonClickDelegate = eng::MulticastDelegate<bool()>;
    using UIElementDelegate = eng::MulticastDelegate<void(UIElementType)>;
    using Action = std::function<void()>;

    // A delayed Show or Hide of a slot. It matches no object, so nothing cancels it; when
    // the level closes it is carried out at once.
    class UIElementSetVisibilityJob final : public IAnimationJob {
    public:
        UIElementType type = UIElementType::TotalCoinsText;
        bool shouldShow = false;
        float duration = 0, autoHideInSeconds = 0;
        float t = 0;
        void Initialize(UIElementType type, bool shouldShow, float delay, float duration, float autoHideInSeconds);
        bool Execute(float deltaTime) override;
        [[nodiscard]] bool CheckAnimatedObject(const void*) const override { return false; }
        bool IsValid() const override { return true; }
        void Clear() override {}
    };

    ButtonClickDelegate StartLevelButtonClicked;
    ButtonClickDelegate RestartLevelButtonClicked;
    ButtonClickDelegate NextLevelButtonClicked;
    ButtonClickDelegate SkipLevelButtonClicked;
    UIElementDelegate OnUIElementShown;  // after every Show that found its element

    // ---- serialized (the UI blueprint and its screens' bindings) ----
    UIElement fadeOverlay;  // required; never grouped, starts logically hidden
    std::vector<UIElement> uiElements;
    eng::Ref<eng::ui::Button> startLevelButton, galleryButton, shopButton, settingsButton;
    eng::Ref<eng::Animation> settingsPanel;  // clips "SettingsPanelShow" and "SettingsPanelHide"
    eng::Ref<eng::ui::Button> settingsVibrationButton, settingsSoundButton;
    // Optional: the toggles' icons also show the setting (speaker on / off ...).
    eng::Ref<eng::ui::Image> settingsVibrationIcon, settingsSoundIcon;
    eng::Ref<eng::ui::Sprite> vibrationOnSprite, vibrationOffSprite, soundOnSprite, soundOffSprite;
    eng::Ref<eng::ui::Button> topRestartLevelButton, topSkipLevelButton;
    eng::Ref<eng::ui::TextLabel> dialogLabel;
    eng::Ref<eng::ui::Button> dialogYesButton, dialogNoButton;
    eng::Ref<eng::ui::TextLabel> mainMenuCoinsText;   // the main menu's coin balance
    eng::Ref<eng::ui::TextLabel> mainMenuLevelText;   // "LEVEL n" under the title; the game writes it

    // ---- elements ----
    void Show(UIElementType target, float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, float delay = 0, float autoHideInSeconds = 0);
    void Hide(UIElementType target, float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, float delay = 0);
    [[nodiscard]] bool IsVisible(UIElementType target) const;
    void HideAllHUDElements(float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    void HideAllTutorials(float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    void HideAllLoadingBars(float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    void HideAllMenus(float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    void HideAllUIElements(float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    // The registered element of a slot, or null (framework use: screens reach their handlers).
    UIElement* FindElement(UIElementType target);
    const std::vector<UIElement>& Elements() const { return uiElements; }

    // ---- fades and scene changes ----
    void FadeIn(float duration = DEFAULT_FADE_DURATION);   // the overlay goes, the scene shows
    void FadeOut(float duration = DEFAULT_FADE_DURATION);  // the overlay covers the scene
    // Routines to run and wait for: the overlay always fades in 0.25 s; they end after `duration`.
    eng::Routine FadeInSequence(float duration = DEFAULT_FADE_DURATION);
    eng::Routine FadeOutSequence(float duration = DEFAULT_FADE_DURATION);
    // Fade out, close the level (TriggerLevelClosed), load the scene, fade back in.
    void FadeToScene(int sceneBuildIndex, float duration = DEFAULT_FADE_DURATION);
    void FadeToScene(const std::string& sceneName, float duration = DEFAULT_FADE_DURATION);
    eng::Routine FadeToSceneSequence(int sceneBuildIndex, float duration = DEFAULT_FADE_DURATION);
    eng::Routine FadeToSceneSequence(std::string sceneName, float duration = DEFAULT_FADE_DURATION);

    // ---- dialog ----
    void ShowDialog(const std::string& label, Action yesButtonAction, Action noButtonAction = {},
                    float duration = UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);

    // ---- framework reads ----
    int ShopPrecedingSceneIndex() const { return shopPrecedingSceneIndex_; }
    eng::Camera* Camera() const { return camera_.Get(); }
    eng::Transform* CameraTransform() const { return cameraTransform_.Get(); }
    [[nodiscard]] bool SettingsPanelVisible() const { return settingsPanelVisible; }
    // Folds the main menu's settings panel away (a back press while it is open).
    void CloseSettingsPanel();
    const std::string& MainMenuLevelLabel() const;
    void SetMainMenuLevelLabel(std::string_view text);

    // ---- HUD and level-end screens: see below ----

    // ==== HUD, coins and effects (ui_module_hud.cpp) ====
    // The rich-text tag that puts the coin sprite into a label, for the game's texts.
    static constexpr const char* LBL_COIN_SPRITE = "<sprite=\"Coin\" index=0>";
    static constexpr int kSpawnedCoinPoolSize = 16;

    // Keeps a transform on a point of another one (in its local space), turned like it, for a time.
    class FollowTransformJob final : public IAnimationJob {
    public:
        eng::Ref<eng::Transform> transform, target;
        eng::Vector3 positionOffset{0};
        float t = 0;  // seconds left
        void Initialize(eng::Transform* transform, eng::Transform* target, const eng::Vector3& positionOffset, float duration);
        bool Execute(float deltaTime) override;
        bool CheckAnimatedObject(const void* animatedObject) const override { return transform.Raw() == animatedObject; }
        bool IsValid() const override { return transform != nullptr && target != nullptr; }
        void Clear() override;
    };

    // Switches a scene object off once its particles have all died out.
    class DeactivateOnParticlesStopJob final : public IAnimationJob {
    public:
        eng::Ref<eng::SceneObject> target;
        eng::Ref<ParticlesHolder> particles;
        void Initialize(eng::SceneObject* target, ParticlesHolder* particles);
        bool Execute(float deltaTime) override;
        bool CheckAnimatedObject(const void* animatedObject) const override { return target.Raw() == animatedObject; }
        bool IsValid() const override { return target != nullptr && particles != nullptr; }
        void Clear() override;
    };

    eng::Ref<eng::ui::TextLabel> currentStageText, nextStageText;
    std::vector<eng::Ref<eng::ui::Image>> progressbarSlots;  // the last one is the bonus slot
    eng::Ref<eng::ui::Sprite> progressbarInactive, progressbarInactiveBonus, progressbarActive;
    eng::Ref<eng::ui::TextLabel> totalCoinsText;   // the HUD counter, where coins fly to
    eng::Ref<eng::Animation> totalCoinsTextAnim;   // its bump, played on animated updates
    eng::AnimationCurve collectedCoinsScaleCurve;  // a flying coin's size over its flight
    eng::Ref<SpawnedCoin> spawnedCoinBlueprint;
    eng::Ref<eng::ui::RectTransform> spawnedCoinParent;  // on only while coins fly
    eng::Ref<eng::ui::Image> feverSlider;
    eng::Ref<eng::ui::TextLabel> tapToDoStuffTutorialText, topCurrentLevelText, calloutText;
    eng::Ref<eng::ParticleSystem> bonusLevelTextParticles;
    eng::Ref<ParticlesHolder> celebrationParticles;
    eng::Ref<eng::SceneObject> celebrationParticlesRoot;

    void SetTotalCoins(std::int64_t totalCoins, bool animate);
    void SetFeverProgress(float progress);
    void SetProgress(int currentStage, int currentCheckpoint, bool immediately = false);
    void SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier = 1,
                             float spread = 30);
    void PlayCelebrationParticles();
    void ClearCelebrationParticles();
    std::int64_t DisplayedTotalCoins() const { return displayedTotalCoins_; }  // -1: nothing shown yet
    float DisplayedFeverProgress() const { return displayedFeverProgress_; }
    // The rewards the coins in flight will still add to the displayed total: a counter set to
    // the balance while coins fly must leave them room.
    std::int64_t CoinsInFlight() const;
    std::size_t ActiveSpawnedCoinCount() const { return activeSpawnedCoins.size(); }
    std::size_t PooledSpawnedCoinCount() const { return spawnedCoinsPool ? spawnedCoinsPool->Count() : 0; }
    std::string TapToDoStuffTutorialLabel() const;
    void SetTapToDoStuffTutorialLabel(std::string_view text);
    std::string TopCurrentLevelLabel() const;
    void SetTopCurrentLevelLabel(std::string_view text);
    std::string CalloutLabel() const;
    void SetCalloutLabel(std::string_view text);

    // ==== level-end screens (ui_module_level_end.cpp) ====
    enum class LevelCompleteMenu : std::int32_t { ShowButtons = 0, ShowTextThenFadeOut = 1, DirectFadeOut = 2 };
    enum class LevelFailedMenu : std::int32_t { RestartOnly = 0, AllowSkip = 1 };
    enum class BonusLevelRewardMenu : std::int32_t { RotatingStick = 0, PredefinedMultiplier = 1 };

    eng::Ref<eng::ui::Button> levelCompletedRestartButton, levelCompletedNextLevelButton;
    eng::Ref<eng::ui::TextLabel> levelCompletedText;
    eng::Ref<eng::ui::TextLabel> levelCompletedRewardText;  // "+n" beside the coin, for the game's reward
    eng::Ref<eng::Animation> levelFailedRestartOnlyModeAnim;
    eng::Ref<eng::Animator> levelFailedAllowSkipModeAnim;   // state "LevelFailedPanelAppearAdvancedVariant"
    eng::Ref<eng::ui::Button> levelFailedRestartButton, levelFailedRestartButtonRewarded, levelFailedContinueButton;
    eng::Ref<eng::ui::Image> levelFailedCountdown, levelFailedCountdownOutline;
    eng::Ref<eng::SceneObject> bonusLevelRewardV1, bonusLevelRewardV2;
    eng::Ref<eng::ui::TextLabel> bonusLevelRewardV1Amount, bonusLevelRewardV2Amount, bonusLevelRewardV2ClaimText;
    eng::Ref<PointerEventListener> bonusLevelRewardV1AdButton;  // reacts when pressed
    eng::Ref<eng::ui::Button> bonusLevelRewardV2AdButton;
    eng::Ref<eng::ui::Button> bonusLevelRewardV1ContinueButton, bonusLevelRewardV2ContinueButton;
    eng::Ref<eng::Animator> bonusLevelRewardBarStick;       // its rotation about z picks the multiplier
    std::vector<float> bonusLevelRewardBarStickAngles;      // ascending thresholds, degrees
    eng::Ref<eng::ui::Image> nextUnlockIcon;
    eng::Ref<SlicedFilledImage> nextUnlockProgress;
    eng::Ref<eng::ui::TextLabel> nextUnlockProgressText;
    eng::Ref<eng::Animation> nextUnlockUnlockedAnim;
    eng::Ref<eng::SceneObject> nextUnlockLockIcon;
    eng::Ref<eng::ui::Button> nextUnlockEquipButton;

    // Settings: each setter also updates the screen. They do not run at start-up.
    LevelCompleteMenu LevelCompleteMenuType() const { return m_levelCompleteMenuType; }
    void SetLevelCompleteMenuType(LevelCompleteMenu value);
    LevelFailedMenu LevelFailedMenuType() const { return m_levelFailedMenuType; }
    void SetLevelFailedMenuType(LevelFailedMenu value);
    BonusLevelRewardMenu BonusLevelRewardMenuType() const { return m_bonusLevelRewardMenuType; }
    void SetBonusLevelRewardMenuType(BonusLevelRewardMenu value);
    std::int32_t BonusLevelRewardAmount() const { return m_bonusLevelRewardAmount; }
    void SetBonusLevelRewardAmount(std::int32_t value);
    std::int32_t BonusLevelRewardV2Multiplier() const { return m_bonusLevelRewardV2Multiplier; }
    void SetBonusLevelRewardV2Multiplier(std::int32_t value);
    // The level-completed card's reward: "+n" beside the coin, hidden for 0.
    std::int32_t LevelCompletedRewardAmount() const { return m_levelCompletedRewardAmount; }
    void SetLevelCompletedRewardAmount(std::int32_t value);

    void PlayNextUnlockAnimation(std::int32_t unlockProgressCurrent = 0, std::int32_t unlockProgressTotal = 0);
    eng::Routine PlayNextUnlockAnimationSequence(std::int32_t unlockProgressCurrent = 0, std::int32_t unlockProgressTotal = 0);
    CustomizationItem* NextUnlock() const { return nextUnlock.Get(); }
    bool BonusLevelRewardGiven() const { return bonusLevelRewardGiven; }
    bool LevelFailedCountdownRunning() const { return levelFailedAdvancedSequence.IsRunning(); }
    float LevelFailedCountdownFill() const { return levelFailedCountdownState.fill; }

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void BuildRegistry();
    void ShowAction(UIElementType target);
    void HideAction(UIElementType target);
    template <std::size_t N>
    void HideGroup(const std::array<UIElementType, N>& group, float duration);
    bool FadeOverlayReady();
    eng::Routine FadeToSceneRoutine(int sceneBuildIndex, std::string sceneName, float duration);
    void OnActiveSceneChanged(eng::Scene* scene);
    // Raises a click event; subscriber errors are logged and read as "no".
    static bool Ask(const ButtonClickDelegate& clicked, const char* what);
    static void Click(int buttonState);

    // Click handlers.
    void OnStartLevelButtonClick();
    void OnGalleryButtonClick();
    void OnShopButtonClick();
    void OnSettingsButtonClick();
    void OnVibrationButtonClick();
    void OnSoundButtonClick();
    void ShowToggle(const eng::Ref<eng::ui::Image>& image, const eng::Ref<eng::ui::Image>& icon, const eng::Ref<eng::ui::Sprite>& onSprite,
                    const eng::Ref<eng::ui::Sprite>& offSprite, bool on);
    void OnTopRestartButtonClick();
    void OnTopSkipButtonClick();
    void OnDialogYesButtonClick() { DialogButtonClicked(true); }
    void OnDialogNoButtonClick() { DialogButtonClicked(false); }
    void DialogButtonClicked(bool yes);
    eng::Routine ReEnableTopButtonsSequence();

    std::unordered_map<UIElementType, UIElement*, UIElement::Comparer, UIElement::Comparer> uiElementsDictionary;
    std::vector<std::unique_ptr<UIElementCanvas>> canvases_;
    bool settingsPanelVisible = false;
    eng::Ref<eng::ui::Image> settingsVibrationImage, settingsSoundImage;
    Action dialogYesButtonAction, dialogNoButtonAction;
    int shopPrecedingSceneIndex_ = 0;
    eng::Ref<eng::Camera> camera_;
    eng::Ref<eng::Transform> cameraTransform_;
    bool subscribed_ = false;
    bool warnedNoOverlay_ = false;

    // ---- HUD, coins and effects ----
    void HudFields(eng::Archive& ar);
    void PrepareCoinDisplay();
    void ResetHudDisplay();
    void OnSpawnedCoinFinished(SpawnedCoin& coin);
    void SetSlotSprites(int activeSlots);
    void WriteStageTexts(int currentStage);
    eng::Routine UpdateHUDStageTextsSequence(int currentStage);
    void PlayBonusLevelTextParticles();
    void StopBonusLevelTextParticles();

    std::vector<eng::Ref<SpawnedCoin>> activeSpawnedCoins;
    std::optional<SimplePool<eng::Ref<SpawnedCoin>>> spawnedCoinsPool;
    std::int64_t displayedTotalCoins_ = -1;
    float displayedFeverProgress_ = 0;

    // ---- level-end screens ----
    using Click0 = eng::Callback<void()>;
    void LevelEndFields(eng::Archive& ar);
    void WireLevelFailedButtons();
    void WireLevelCompletedButtons();
    void WireNextUnlockButton();
    void WireBonusLevelRewardButtons();
    void OnLevelCompletedMenuShown();
    void OnLevelFailedMenuShown();
    void OnBonusLevelRewardMenuShown();
    eng::Routine ContinueToNextLevelSequence(LevelCompleteMenu type);
    void OnLevelCompletedRestartClicked();
    void OnLevelCompletedNextLevelClicked();
    void StopLevelFailedCountdown();
    void SetCountdownFill(float fill, float outline);
    eng::Routine LevelFailedAdvancedAnimationSequence();
    void OnLevelFailedRestartClicked();
    void OnLevelFailedRewardedRestartClicked();
    void OnLevelFailedRestartRewarded(const AdsModule::RewardedAdReward& reward);
    void OnLevelFailedContinueClicked();
    void WriteBonusAmounts(std::int32_t value);
    eng::Routine EnableBonusLevelRewardContinueButtonsSequence();
    void OnBonusV1AdPointerDown(eng::ui::PointerEventData& e);
    void OnBonusV1Rewarded(const AdsModule::RewardedAdReward& reward);
    void OnBonusV2AdClicked();
    void OnBonusV2Rewarded(const AdsModule::RewardedAdReward& reward);
    void GrantBonusLevelReward(std::int32_t reward, const eng::Ref<eng::ui::TextLabel>& amountLabel);
    void OnBonusV1ContinueClicked();
    void OnBonusV2ContinueClicked();
    void DeclineBonusLevelReward();
    void ShowNextUnlockProgress(float fill);
    eng::Routine ShowNextUnlockSequence(std::int32_t current, std::int32_t total);
    void OnNextUnlockEquipClicked();

    LevelCompleteMenu m_levelCompleteMenuType = LevelCompleteMenu::DirectFadeOut;
    LevelFailedMenu m_levelFailedMenuType = LevelFailedMenu::RestartOnly;
    BonusLevelRewardMenu m_bonusLevelRewardMenuType = BonusLevelRewardMenu::RotatingStick;
    std::int32_t m_bonusLevelRewardAmount = 100;
    std::int32_t m_bonusLevelRewardV2Multiplier = 3;
    std::int32_t m_levelCompletedRewardAmount = 0;
    eng::Ref<eng::ui::Button> bonusLevelRewardV1AdDummyButton;  // the button on the stick's ad listener
    bool bonusLevelRewardGiven = false;
    eng::RoutineHandle levelFailedAdvancedSequence;
    LevelFailedCountdown levelFailedCountdownState;
    eng::Ref<CustomizationItem> nextUnlock;
    eng::RoutineHandle nextUnlockSequence;
};

// Colour of a settings toggle's image: full white when the setting is on, dimmed when off.
eng::Color ToggleColor(bool on);

}  // namespace HalyardNamespace

// Names of the level-end screens' variants in data files.
template <>
struct eng::EnumNames<HalyardNamespace::UIModule::LevelCompleteMenu> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"ShowButtons", "ShowTextThenFadeOut", "DirectFadeOut"};
        return n;
    }
};
template <>
struct eng::EnumNames<HalyardNamespace::UIModule::LevelFailedMenu> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"RestartOnly", "AllowSkip"};
        return n;
    }
};
template <>
struct eng::EnumNames<HalyardNamespace::UIModule::BonusLevelRewardMenu> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"RotatingStick", "PredefinedMultiplier"};
        return n;
    }
};
