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
// Everything here runs on unscaled time: menus animate while the game is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/ui/ui_element.h"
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
        bool CheckAnimatedObject(const void*) const override { return false; }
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
    bool IsVisible(UIElementType target) const;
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
    bool SettingsPanelVisible() const { return settingsPanelVisible; }
    const std::string& MainMenuLevelLabel() const;
    void SetMainMenuLevelLabel(std::string_view text);

    // The celebration burst of the level-end screens and the shop; the host clears it when
    // a level closes.
    void ClearCelebrationParticles() {}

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
};

// Colour of a settings toggle's image: full white when the setting is on, dimmed when off.
eng::Color ToggleColor(bool on);

}  // namespace HalyardNamespace
