#include "framework/ui/ui_module.h"

#include <cmath>
#include <exception>
#include <utility>

#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_screen.h"
#include "framework/util/better_wait_for_seconds.h"
#include "platform/core/log.h"
#include "platform/sdk/haptics.h"

namespace HalyardNamespace {

namespace {
constexpr const char* kSettingsPanelShow = "SettingsPanelShow";
constexpr const char* kSettingsPanelHide = "SettingsPanelHide";
constexpr float kTopButtonsReEnableDelay = 2.0f;

void SetInteractable(const eng::Ref<eng::ui::Button>& b, bool on) {
    if (eng::ui::Button* button = b.Get()) button->SetInteractable(on);
}
bool Interactable(const eng::Ref<eng::ui::Button>& b) { return b && b->Interactable(); }

// The topmost canvas at or above a component's object.
eng::ui::Canvas* RootCanvasOf(const eng::Component& c) {
    eng::ui::Canvas* found = c.Owner().GetComponent<eng::ui::Canvas>();
    for (eng::SceneObject* o = c.Owner().Parent(); o; o = o->Parent())
        if (auto* canvas = o->GetComponent<eng::ui::Canvas>()) found = canvas;
    return found;
}
}  // namespace

eng::Color ToggleColor(bool on) { return on ? eng::Color{1, 1, 1, 1} : eng::Color{0.785f, 0.785f, 0.785f, 0.785f}; }

// ---- delayed visibility ----

void UIModule::UIElementSetVisibilityJob::Initialize(UIElementType slot, bool show, float delay, float d, float autoHide) {
    type = slot;
    shouldShow = show;
    t = delay;
    duration = d;
    autoHideInSeconds = autoHide;
}

bool UIModule::UIElementSetVisibilityJob::Execute(float deltaTime) {
    t -= deltaTime;
    if (t > 0) return true;
    if (UIModule* ui = Halyard::UI()) {
        if (shouldShow) ui->Show(type, duration, 0, autoHideInSeconds);
        else ui->Hide(type, duration, 0);
    }
    return false;
}

// ---- serialized fields ----

void UIModule::Fields(eng::Archive& ar) {
    eng::Field(ar, "fadeOverlay", fadeOverlay);
    eng::Field(ar, "uiElements", uiElements);
    eng::Field(ar, "startLevelButton", startLevelButton);
    eng::Field(ar, "galleryButton", galleryButton);
    eng::Field(ar, "shopButton", shopButton);
    eng::Field(ar, "settingsButton", settingsButton);
    eng::Field(ar, "settingsPanel", settingsPanel);
    eng::Field(ar, "settingsVibrationButton", settingsVibrationButton);
    eng::Field(ar, "settingsSoundButton", settingsSoundButton);
    eng::Field(ar, "settingsVibrationIcon", settingsVibrationIcon);
    eng::Field(ar, "settingsSoundIcon", settingsSoundIcon);
    eng::Field(ar, "vibrationOnSprite", vibrationOnSprite);
    eng::Field(ar, "vibrationOffSprite", vibrationOffSprite);
    eng::Field(ar, "soundOnSprite", soundOnSprite);
    eng::Field(ar, "soundOffSprite", soundOffSprite);
    eng::Field(ar, "topRestartLevelButton", topRestartLevelButton);
    eng::Field(ar, "topSkipLevelButton", topSkipLevelButton);
    eng::Field(ar, "dialogLabel", dialogLabel);
    eng::Field(ar, "dialogYesButton", dialogYesButton);
    eng::Field(ar, "dialogNoButton", dialogNoButton);
    eng::Field(ar, "mainMenuCoinsText", mainMenuCoinsText);
    eng::Field(ar, "mainMenuLevelText", mainMenuLevelText);
    HudFields(ar);
    LevelEndFields(ar);
}

// ---- when created ----

void UIModule::OnCreated() {
    // Screens in their own files hand over their references and elements first.
    ApplyScreenBindings(*this, Owner());
    BuildRegistry();
    PrepareCoinDisplay();

    // Buttons, each only if set, in this order. The level-end screens' buttons join in
    // their places: after start level, after top skip, and after the dialog's.
    using eng::Callback;
    if (auto* b = startLevelButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnStartLevelButtonClick>(this);
    WireLevelFailedButtons();
    if (auto* b = topRestartLevelButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnTopRestartButtonClick>(this);
    if (auto* b = topSkipLevelButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnTopSkipButtonClick>(this);
    WireLevelCompletedButtons();
    if (auto* b = settingsButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnSettingsButtonClick>(this);
    if (auto* b = settingsVibrationButton.Get()) {
        settingsVibrationImage = eng::Ref<eng::ui::Image>(b->GetComponent<eng::ui::Image>());
        b->onClick += Callback<void()>::Bind<&UIModule::OnVibrationButtonClick>(this);
        ShowToggle(settingsVibrationImage, settingsVibrationIcon, vibrationOnSprite, vibrationOffSprite, sdk::Haptics::VibrationEnabled());
    }
    if (auto* b = settingsSoundButton.Get()) {
        settingsSoundImage = eng::Ref<eng::ui::Image>(b->GetComponent<eng::ui::Image>());
        b->onClick += Callback<void()>::Bind<&UIModule::OnSoundButtonClick>(this);
        AudioModule* audio = Halyard::Audio();
        ShowToggle(settingsSoundImage, settingsSoundIcon, soundOnSprite, soundOffSprite, audio ? audio->AudioEnabled() : true);
    }
    if (auto* b = galleryButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnGalleryButtonClick>(this);
    if (auto* b = shopButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnShopButtonClick>(this);
    WireNextUnlockButton();
    if (auto* b = dialogNoButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnDialogNoButtonClick>(this);
    if (auto* b = dialogYesButton.Get()) b->onClick += Callback<void()>::Bind<&UIModule::OnDialogYesButtonClick>(this);
    WireBonusLevelRewardButtons();
    ResetHudDisplay();

    if (auto* e = eng::Engine::Current()) {
        e->activeSceneChanged += Callback<void(eng::Scene*)>::Bind<&UIModule::OnActiveSceneChanged>(this);
        subscribed_ = true;
    }
}

void UIModule::OnDestroyed() {
    if (auto* e = eng::Engine::Current(); e && subscribed_)
        e->activeSceneChanged -= eng::Callback<void(eng::Scene*)>::Bind<&UIModule::OnActiveSceneChanged>(this);
    subscribed_ = false;
}

void UIModule::BuildRegistry() {
    std::vector<UIScreen*> screens;
    CollectScreens(Owner(), screens);
    std::size_t total = uiElements.size();
    for (const UIScreen* s : screens) total += s->uiElements.size();
    // Sized once: the registry and the canvas groups point into this list, which never
    // grows or moves again.
    uiElements.reserve(total);
    for (const UIScreen* s : screens) uiElements.insert(uiElements.end(), s->uiElements.begin(), s->uiElements.end());

    std::size_t count = uiElements.size();
    std::vector<std::pair<eng::ui::Canvas*, std::vector<UIElement*>>> byCanvas;
    byCanvas.reserve(count);
    uiElementsDictionary.reserve(16);
    for (std::size_t i = 0; i < count;) {
        UIElement& e = uiElements[i];
        eng::Component* handler = e.NavigationHandler();
        if (!handler) {
            // Dropped: the last entry takes its place and this index is examined again.
            --count;
            uiElements[i] = uiElements[count];
            continue;
        }
        if (eng::ui::Canvas* canvas = RootCanvasOf(*handler)) {
            auto it = std::find_if(byCanvas.begin(), byCanvas.end(), [&](const auto& p) { return p.first == canvas; });
            if (it == byCanvas.end()) {
                byCanvas.emplace_back(canvas, std::vector<UIElement*>{});
                byCanvas.back().second.reserve(2);
                it = byCanvas.end() - 1;
            }
            it->second.push_back(&e);
        }
        uiElementsDictionary[e.Type()] = &e;  // a later element of a type replaces an earlier one
        ++i;
    }
    if (count != uiElements.size()) uiElements.resize(count, UIElement{});

    canvases_.reserve(byCanvas.size());
    for (auto& [canvas, elements] : byCanvas) {
        canvases_.push_back(std::make_unique<UIElementCanvas>(canvas, std::move(elements)));
        UIElementCanvas* holder = canvases_.back().get();
        for (UIElement* e : holder->UIElements) e->Initialize(holder);
    }
}

// ---- show and hide ----

UIElement* UIModule::FindElement(UIElementType target) {
    auto it = uiElementsDictionary.find(target);
    return it == uiElementsDictionary.end() ? nullptr : it->second;
}

bool UIModule::IsVisible(UIElementType target) const {
    auto it = uiElementsDictionary.find(target);
    return it != uiElementsDictionary.end() && it->second->IsVisible();
}

void UIModule::Show(UIElementType target, float duration, float delay, float autoHideInSeconds) {
    if (delay > 0) {
        AnimationSystem<UIElementSetVisibilityJob>::NewAnimation().Initialize(target, true, delay, duration, autoHideInSeconds);
        return;
    }
    UIElement* element = FindElement(target);
    if (!element) return;
    element->Show(duration);
    ShowAction(target);
    if (autoHideInSeconds > 0) Hide(target, duration, autoHideInSeconds);
    try {
        OnUIElementShown.Invoke(target);
    } catch (const std::exception& ex) {
        eng::Log::Exception(ex, "OnUIElementShown");
    }
}

void UIModule::Hide(UIElementType target, float duration, float delay) {
    if (delay > 0) {
        AnimationSystem<UIElementSetVisibilityJob>::NewAnimation().Initialize(target, false, delay, duration, 0);
        return;
    }
    UIElement* element = FindElement(target);
    if (!element) return;
    element->Hide(duration);
    HideAction(target);
}

void UIModule::ShowAction(UIElementType target) {
    switch (target) {
        case UIElementType::MainMenu:
            SetInteractable(startLevelButton, true);
            SetInteractable(galleryButton, true);
            SetInteractable(shopButton, true);
            if (settingsButton) {
                settingsPanelVisible = false;
                // Closed without animation: the hide clip at its end.
                if (eng::Animation* panel = settingsPanel.Get()) {
                    panel->Play(kSettingsPanelHide);
                    if (eng::AnimationState* s = panel->GetState(kSettingsPanelHide)) s->SetNormalizedTime(1);
                }
            }
            break;
        case UIElementType::ShopMenu:
        case UIElementType::GalleryMenu: {
            const bool shop = target == UIElementType::ShopMenu;
            GalleryModule* gallery = Halyard::Gallery();
            if (shop) {
                if (ShopModule* s = Halyard::Shop()) s->OnShopOpening();
            } else if (gallery) {
                gallery->OnGalleryOpening();
            }
            if (AnalyticsModule* analytics = Halyard::Analytics()) {
                const AnalyticsModule::Parameter menu("menu", shop ? "shop" : "gallery");
                analytics->CustomEvent("open_menu", gallery ? gallery->ActiveLevelIndex() : 0, {&menu, 1});
            }
            break;
        }
        case UIElementType::BonusLevelText: PlayBonusLevelTextParticles(); break;
        case UIElementType::LevelFailedMenu: OnLevelFailedMenuShown(); break;
        case UIElementType::LevelCompletedMenu: OnLevelCompletedMenuShown(); break;
        case UIElementType::BonusLevelRewardMenu: OnBonusLevelRewardMenuShown(); break;
        case UIElementType::TopRestartButton: SetInteractable(topRestartLevelButton, true); break;
        case UIElementType::TopSkipLevelButton: SetInteractable(topSkipLevelButton, true); break;
        default: break;
    }
}

void UIModule::HideAction(UIElementType target) {
    switch (target) {
        case UIElementType::BonusLevelText: StopBonusLevelTextParticles(); break;
        case UIElementType::ShopMenu:
            if (ShopModule* s = Halyard::Shop()) s->OnShopClosing();
            break;
        case UIElementType::LevelFailedMenu: StopLevelFailedCountdown(); break;
        case UIElementType::Dialog:
            dialogYesButtonAction = nullptr;
            dialogNoButtonAction = nullptr;
            break;
        default: break;
    }
}

template <std::size_t N>
void UIModule::HideGroup(const std::array<UIElementType, N>& group, float duration) {
    for (UIElementType t : group) Hide(t, duration, 0);
}

void UIModule::HideAllHUDElements(float duration) { HideGroup(UIElement::UI_HUD_ELEMENTS, duration); }
void UIModule::HideAllTutorials(float duration) { HideGroup(UIElement::UI_TUTORIALS, duration); }
void UIModule::HideAllLoadingBars(float duration) { HideGroup(UIElement::UI_LOADING_BARS, duration); }
void UIModule::HideAllMenus(float duration) { HideGroup(UIElement::UI_MENUS, duration); }
void UIModule::HideAllUIElements(float duration) {
    HideAllHUDElements(duration);
    HideAllTutorials(duration);
    HideAllLoadingBars(duration);
    HideAllMenus(duration);
}

// ---- fades ----

bool UIModule::FadeOverlayReady() {
    if (fadeOverlay.NavigationHandler()) return true;
    if (!warnedNoOverlay_) eng::Log::Warning("UIModule has no fade overlay: fades show nothing");
    warnedNoOverlay_ = true;
    return false;
}

void UIModule::FadeIn(float duration) {
    if (FadeOverlayReady()) fadeOverlay.Hide(duration);
}

void UIModule::FadeOut(float duration) {
    if (FadeOverlayReady()) fadeOverlay.Show(duration);
}

eng::Routine UIModule::FadeInSequence(float duration) {
    FadeIn(DEFAULT_FADE_DURATION);
    co_await *BetterWaitForSeconds::WaitRealtime(duration);
}

eng::Routine UIModule::FadeOutSequence(float duration) {
    FadeOut(DEFAULT_FADE_DURATION);
    co_await *BetterWaitForSeconds::WaitRealtime(duration + 0.02f);
}

void UIModule::FadeToScene(int sceneBuildIndex, float duration) { StartRoutine(FadeToSceneSequence(sceneBuildIndex, duration)); }
void UIModule::FadeToScene(const std::string& sceneName, float duration) { StartRoutine(FadeToSceneSequence(sceneName, duration)); }
eng::Routine UIModule::FadeToSceneSequence(int sceneBuildIndex, float duration) { return FadeToSceneRoutine(sceneBuildIndex, {}, duration); }
eng::Routine UIModule::FadeToSceneSequence(std::string sceneName, float duration) { return FadeToSceneRoutine(-1, std::move(sceneName), duration); }

eng::Routine UIModule::FadeToSceneRoutine(int sceneBuildIndex, std::string sceneName, float duration) {
    duration = std::fabs(duration);
    FadeOut(duration);
    co_await *BetterWaitForSeconds::WaitRealtime(duration + 0.02f);
    SingletonBehaviour<>::TriggerLevelClosed();
    if (sceneName.empty()) eng::Scenes::Load(sceneBuildIndex);
    else eng::Scenes::Load(sceneName);
    FadeIn(duration);
    co_await *BetterWaitForSeconds::WaitRealtime(duration);
}

void UIModule::OnActiveSceneChanged(eng::Scene*) {
    eng::Camera* main = eng::Camera::Main();
    camera_ = eng::Ref<eng::Camera>(main);
    if (main) cameraTransform_ = eng::Ref<eng::Transform>(&main->GetTransform());
}

// ---- dialog ----

void UIModule::ShowDialog(const std::string& label, Action yes, Action no, float duration) {
    if (auto* l = dialogLabel.Get()) l->SetText(label);
    dialogYesButtonAction = std::move(yes);
    dialogNoButtonAction = std::move(no);
    Show(UIElementType::Dialog, duration);
}

void UIModule::DialogButtonClicked(bool yes) {
    if (!IsVisible(UIElementType::Dialog)) return;  // a second press during the hide does nothing
    Action action = std::move(yes ? dialogYesButtonAction : dialogNoButtonAction);
    Hide(UIElementType::Dialog, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    if (action) {
        try {
            action();
        } catch (const std::exception& ex) {
            eng::Log::Exception(ex, "Dialog button action");
        }
    }
    Click(static_cast<int>(AudioModule::ButtonState::Neutral));
}

// ---- clicks ----

bool UIModule::Ask(const ButtonClickDelegate& clicked, const char* what) {
    try {
        return clicked.Invoke();
    } catch (const std::exception& ex) {
        eng::Log::Exception(ex, what);
        return false;
    }
}

void UIModule::Click(int buttonState) {
    if (AudioModule* audio = Halyard::Audio()) audio->PlayButtonClickAudio(static_cast<AudioModule::ButtonState>(buttonState));
}

void UIModule::OnStartLevelButtonClick() {
    if (!IsVisible(UIElementType::MainMenu) || !Interactable(startLevelButton)) return;
    if (!Ask(StartLevelButtonClicked, "StartLevelButtonClicked")) return;
    SetInteractable(startLevelButton, false);
    SetInteractable(galleryButton, false);
    SetInteractable(shopButton, false);
    Click(static_cast<int>(AudioModule::ButtonState::Positive));
}

void UIModule::OnGalleryButtonClick() {
    if (!IsVisible(UIElementType::MainMenu)) return;
    Hide(UIElementType::MainMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    Show(UIElementType::GalleryMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f);
    Click(static_cast<int>(AudioModule::ButtonState::Neutral));
}

void UIModule::OnShopButtonClick() {
    if (!IsVisible(UIElementType::MainMenu)) return;
    ShopModule* shop = Halyard::Shop();
    const std::string shopScene = shop ? shop->ShopScene() : std::string();
    if (shopScene.empty()) {
        Hide(UIElementType::MainMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
        Show(UIElementType::ShopMenu, UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f);
    } else {
        eng::Scene* active = eng::Scenes::Active();
        shopPrecedingSceneIndex_ = active ? active->BuildIndex() : 0;
        Hide(UIElementType::MainMenu, 0.25f);
        StartRoutine(FadeToSceneSequence(shopScene, 0.25f));
    }
    Click(static_cast<int>(AudioModule::ButtonState::Neutral));
}

void UIModule::OnSettingsButtonClick() {
    settingsPanelVisible = !settingsPanelVisible;
    if (eng::Animation* panel = settingsPanel.Get()) panel->Play(settingsPanelVisible ? kSettingsPanelShow : kSettingsPanelHide);
    Click(static_cast<int>(AudioModule::ButtonState::Neutral));
}

void UIModule::CloseSettingsPanel() {
    if (!settingsPanelVisible) return;
    settingsPanelVisible = false;
    if (eng::Animation* panel = settingsPanel.Get()) panel->Play(kSettingsPanelHide);
}

void UIModule::OnVibrationButtonClick() {
    const bool on = !sdk::Haptics::VibrationEnabled();
    sdk::Haptics::SetVibrationEnabled(on);
    ShowToggle(settingsVibrationImage, settingsVibrationIcon, vibrationOnSprite, vibrationOffSprite, on);
    Click(static_cast<int>(on ? AudioModule::ButtonState::Positive : AudioModule::ButtonState::Negative));
}

void UIModule::OnSoundButtonClick() {
    AudioModule* audio = Halyard::Audio();
    if (!audio) return;
    const bool on = !audio->AudioEnabled();
    audio->SetAudioEnabled(on);
    ShowToggle(settingsSoundImage, settingsSoundIcon, soundOnSprite, soundOffSprite, on);
    Click(static_cast<int>(AudioModule::ButtonState::Positive));
}

void UIModule::ShowToggle(const eng::Ref<eng::ui::Image>& image, const eng::Ref<eng::ui::Image>& icon, const eng::Ref<eng::ui::Sprite>& onSprite,
                          const eng::Ref<eng::ui::Sprite>& offSprite, bool on) {
    if (eng::ui::Image* img = image.Get()) img->SetColor(ToggleColor(on));
    if (eng::ui::Image* ic = icon.Get())
        if (eng::ui::Sprite* s = (on ? onSprite : offSprite).Get()) ic->SetSprite(s);
}

void UIModule::OnTopRestartButtonClick() {
    if (!Interactable(topRestartLevelButton)) return;
    if (!Ask(RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetInteractable(topRestartLevelButton, false);
    SetInteractable(topSkipLevelButton, false);
    Click(static_cast<int>(AudioModule::ButtonState::Neutral));
}

void UIModule::OnTopSkipButtonClick() {
    if (!Interactable(topSkipLevelButton)) return;
    if (!Ask(SkipLevelButtonClicked, "SkipLevelButtonClicked")) return;
    SetInteractable(topSkipLevelButton, false);
    SetInteractable(topRestartLevelButton, false);
    StartRoutine(ReEnableTopButtonsSequence());
    Click(static_cast<int>(AudioModule::ButtonState::Positive));
}

eng::Routine UIModule::ReEnableTopButtonsSequence() {
    co_await *BetterWaitForSeconds::WaitRealtime(kTopButtonsReEnableDelay);
    SetInteractable(topRestartLevelButton, true);
    SetInteractable(topSkipLevelButton, true);
}

// ---- labels ----

const std::string& UIModule::MainMenuLevelLabel() const {
    static const std::string none;
    return mainMenuLevelText ? mainMenuLevelText->Text() : none;
}

void UIModule::SetMainMenuLevelLabel(std::string_view text) {
    if (auto* l = mainMenuLevelText.Get()) l->SetText(text);
}

}  // namespace HalyardNamespace
