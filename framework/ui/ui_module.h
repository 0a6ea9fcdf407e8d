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
// Each screen carries its own controller (framework/ui/screens/): the main menu with its
// settings panel, the top HUD buttons, the yes/no dialog, the HUD, the coin counter, the
// effects (flying coins, bursts) and the level-end screens. This module is their one
// door: the operations below reach the screen they concern, and `Screen<T>()` hands out a
// controller for its references. What the buttons mean is the game's decision: the four
// click events ask it, and with several subscribers the last one's answer counts.
//
// Everything here runs on unscaled time: menus animate while the game is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "framework/shop/customization_item.h"
#include "framework/ui/screens/coin_counter_screen.h"
#include "framework/ui/screens/dialog_screen.h"
#include "framework/ui/screens/effects_screen.h"
#include "framework/ui/screens/hud_screen.h"
#include "framework/ui/screens/level_end_screens.h"
#include "framework/ui/screens/main_menu_screen.h"
#include "framework/ui/screens/top_bar_screen.h"
#include "framework/ui/screens/tutorials_screen.h"
#include "framework/ui/ui_components.h"
#include "framework/ui/ui_element.h"
#include "framework/ui/ui_screen_controller.h"
#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace HalyardNamespace {

class UIModule : public eng::Component {
public:
    static constexpr float UI_ELEMENTS_DEFAULT_TOGGLE_DURATION = -0.25f;
    static constexpr float DEFAULT_FADE_DURATION = 0.25f;
    // The rich-text tag that puts the coin sprite into a label, for the game's texts.
    static constexpr const char* LBL_COIN_SPRITE = "<sprite=\"Coin\" index=0>";
    static constexpr int kSpawnedCoinPoolSize = 16;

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

    ButtonClickDelegate StartLevelButtonClicked;
    ButtonClickDelegate RestartLevelButtonClicked;
    ButtonClickDelegate NextLevelButtonClicked;
    ButtonClickDelegate SkipLevelButtonClicked;
    UIElementDelegate OnUIElementShown;  // after every Show that found its element

    // ---- serialized (the UI blueprint) ----
    UIElement fadeOverlay;  // required; never grouped, starts logically hidden
    std::vector<UIElement> uiElements;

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

    // The controller of a screen by its type (MainMenuScreen, DialogScreen ...), or null.
    template <class T>
    T* Screen() const {
        // Asked for every frame: the first controller of each type asked for is remembered
        // (the list is made once; one that has gone is looked for again).
        for (const auto& [type, index] : screenMemo_)
            if (*type == typeid(T)) {
                if (T* t = dynamic_cast<T*>(controllers_[index].Get())) return t;
                break;
            }
        for (std::size_t i = 0; i < controllers_.size(); ++i)
            if (T* t = dynamic_cast<T*>(controllers_[i].Get())) {
                Remember(typeid(T), i);
                return t;
            }
        return nullptr;
    }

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
    // Labels for the next dialog's buttons (until it hides), e.g. "QUIT" and "KEEP PLAYING".
    void SetDialogButtonLabels(std::string_view yes, std::string_view no);

    // ---- main menu ----
    int ShopPrecedingSceneIndex() const;
    [[nodiscard]] bool SettingsPanelVisible() const;
    // Folds the main menu's settings panel away (a back press while it is open).
    void CloseSettingsPanel();
    const std::string& MainMenuLevelLabel() const;
    void SetMainMenuLevelLabel(std::string_view text);

    eng::Camera* Camera() const { return camera_.Get(); }
    eng::Transform* CameraTransform() const { return cameraTransform_.Get(); }

    // ---- HUD, coins and effects ----
    void SetTotalCoins(std::int64_t totalCoins, bool animate);
    void SetFeverProgress(float progress);
    void SetProgress(int currentStage, int currentCheckpoint, bool immediately = false);
    void SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier = 1,
                             float spread = 30);
    // Coins that go round `clear` (a screen rectangle, e.g. a card) on their way to the counter.
    void SpawnCollectedCoinsAround(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, const eng::Rect& clear,
                                   float scaleMultiplier = 1, float spread = 30);
    void PlayCelebrationParticles();
    void ClearCelebrationParticles();
    std::int64_t DisplayedTotalCoins() const;  // -1: nothing shown yet
    float DisplayedFeverProgress() const;
    // The rewards the coins in flight will still add to the displayed total: a counter set to
    // the balance while coins fly must leave them room.
    std::int64_t CoinsInFlight() const;
    std::size_t ActiveSpawnedCoinCount() const;
    std::size_t PooledSpawnedCoinCount() const;
    std::string TapToDoStuffTutorialLabel() const;
    void SetTapToDoStuffTutorialLabel(std::string_view text);
    std::string TopCurrentLevelLabel() const;
    void SetTopCurrentLevelLabel(std::string_view text);
    std::string CalloutLabel() const;
    void SetCalloutLabel(std::string_view text);

    // ---- level-end screens ----
    enum class LevelCompleteMenu : std::int32_t { ShowButtons = 0, ShowTextThenFadeOut = 1, DirectFadeOut = 2 };
    enum class LevelFailedMenu : std::int32_t { RestartOnly = 0, AllowSkip = 1 };
    enum class BonusLevelRewardMenu : std::int32_t { RotatingStick = 0, PredefinedMultiplier = 1 };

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
    // The won battle's score (0 to 1, the share of the player's shield left): the
    // level-completed card shows StarsForScore of it.
    float LevelCompletedScore() const { return m_levelCompletedScore; }
    void SetLevelCompletedScore(float value) { m_levelCompletedScore = value; }
    // The level-completed card's reward: "+n" beside the coin, hidden for 0.
    std::int32_t LevelCompletedRewardAmount() const { return m_levelCompletedRewardAmount; }
    void SetLevelCompletedRewardAmount(std::int32_t value);

    void PlayNextUnlockAnimation(std::int32_t unlockProgressCurrent = 0, std::int32_t unlockProgressTotal = 0);
    eng::Routine PlayNextUnlockAnimationSequence(std::int32_t unlockProgressCurrent = 0, std::int32_t unlockProgressTotal = 0);
    CustomizationItem* NextUnlock() const;
    bool BonusLevelRewardGiven() const;
    bool LevelFailedCountdownRunning() const;
    float LevelFailedCountdownFill() const;

    // Raises a click event; subscriber errors are logged and read as "no".
    static bool Ask(const ButtonClickDelegate& clicked, const char* what);

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void BuildRegistry();
    template <std::size_t N>
    void HideGroup(const std::array<UIElementType, N>& group, float duration);
    bool FadeOverlayReady();
    eng::Routine FadeToSceneRoutine(int sceneBuildIndex, std::string sceneName, float duration);
    void OnActiveSceneChanged(eng::Scene* scene);
    void ElementShownAction(UIElementType target);

    std::unordered_map<UIElementType, UIElement*, UIElement::Comparer, UIElement::Comparer> uiElementsDictionary;
    std::vector<std::unique_ptr<UIElementCanvas>> canvases_;
    std::vector<eng::Ref<UIScreenController>> controllers_;  // the screens', in child order
    void Remember(const std::type_info& type, std::size_t index) const;
    mutable std::vector<std::pair<const std::type_info*, std::size_t>> screenMemo_;  // Screen<T>()'s finds
    eng::Ref<eng::Camera> camera_;
    eng::Ref<eng::Transform> cameraTransform_;
    bool subscribed_ = false;
    bool warnedNoOverlay_ = false;

    LevelCompleteMenu m_levelCompleteMenuType = LevelCompleteMenu::DirectFadeOut;
    LevelFailedMenu m_levelFailedMenuType = LevelFailedMenu::RestartOnly;
    BonusLevelRewardMenu m_bonusLevelRewardMenuType = BonusLevelRewardMenu::RotatingStick;
    std::int32_t m_bonusLevelRewardAmount = 100;
    std::int32_t m_bonusLevelRewardV2Multiplier = 3;
    std::int32_t m_levelCompletedRewardAmount = 0;
    float m_levelCompletedScore = 1;
};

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
