/*
 * Runs the main menu: it wires the buttons, answers their clicks and keeps the settings toggles
 * and labels up to date. OnAttached binds the handlers and draws the vibration and sound toggles
 * from their current state, and OnElementShown puts the menu back to its starting state whenever
 * it is shown. Leaving the menu goes through the UI module, which is asked to start a level or
 * told to swap this element for the gallery or the shop. The settings panel is tracked by
 * settingsPanelVisible_, which the handlers change together with the show and hide clips.
 */
#include "framework/ui/screens/main_menu_screen.h"

#include "framework/shop/shop_module.h"
#include "framework/ui/screens/screen_common.h"
#include "framework/ui/ui_module.h"
#include "platform/sdk/haptics.h"

namespace HalyardNamespace {

using namespace screens;

namespace {
// Clip names looked up in settingsPanel's animation, so they have to match the clips it holds.
constexpr const char* kSettingsPanelShow = "SettingsPanelShow";
constexpr const char* kSettingsPanelHide = "SettingsPanelHide";
constexpr float kToggle = UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION;
}  // namespace

// Off lowers all four channels to 0.785, about 200 of 255, so the button image turns grey and also
// slightly see-through.
eng::Color ToggleColor(bool on) { return on ? eng::Color{1, 1, 1, 1} : eng::Color{0.785f, 0.785f, 0.785f, 0.785f}; }

// The two toggle background images are left out because OnAttached finds them on their buttons.
void MainMenuScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "startLevelButton", startLevelButton);
    eng::Field(ar, "galleryButton", galleryButton);
    eng::Field(ar, "shopButton", shopButton);
    eng::Field(ar, "settingsButton", settingsButton);
    eng::Field(ar, "settingsPanel", settingsPanel);
    eng::Field(ar, "settingsShadeButton", settingsShadeButton);
    eng::Field(ar, "settingsCloseButton", settingsCloseButton);
    eng::Field(ar, "settingsVibrationButton", settingsVibrationButton);
    eng::Field(ar, "settingsSoundButton", settingsSoundButton);
    eng::Field(ar, "settingsVibrationIcon", settingsVibrationIcon);
    eng::Field(ar, "settingsSoundIcon", settingsSoundIcon);
    eng::Field(ar, "vibrationOnSprite", vibrationOnSprite);
    eng::Field(ar, "vibrationOffSprite", vibrationOffSprite);
    eng::Field(ar, "soundOnSprite", soundOnSprite);
    eng::Field(ar, "soundOffSprite", soundOffSprite);
    eng::Field(ar, "settingsVibrationStateText", settingsVibrationStateText);
    eng::Field(ar, "settingsSoundStateText", settingsSoundStateText);
    eng::Field(ar, "mainMenuCoinsText", mainMenuCoinsText);
    eng::Field(ar, "mainMenuLevelText", mainMenuLevelText);
}

// Each button is optional, and a missing one simply leaves its handler unbound.
void MainMenuScreen::OnAttached() {
    using Click = eng::Callback<void()>;
    if (auto* b = startLevelButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnStartLevelButtonClick>(this);
    if (auto* b = settingsButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnSettingsButtonClick>(this);
    // Shares the settings button's handler, which flips the panel instead of strictly closing it.
    if (auto* b = settingsCloseButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnSettingsButtonClick>(this);
    if (auto* b = settingsShadeButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnSettingsShadeClick>(this);
    if (auto* b = settingsVibrationButton.Get()) {
        settingsVibrationImage_ = eng::Ref<eng::ui::Image>(b->GetComponent<eng::ui::Image>());
        b->onClick += Click::Bind<&MainMenuScreen::OnVibrationButtonClick>(this);
        ShowToggle(settingsVibrationImage_, settingsVibrationIcon, vibrationOnSprite, vibrationOffSprite, settingsVibrationStateText,
                   sdk::Haptics::VibrationEnabled());
    }
    if (auto* b = settingsSoundButton.Get()) {
        settingsSoundImage_ = eng::Ref<eng::ui::Image>(b->GetComponent<eng::ui::Image>());
        b->onClick += Click::Bind<&MainMenuScreen::OnSoundButtonClick>(this);
        AudioModule* audio = Halyard::Audio();
        // Without an audio module the toggle is drawn as on.
        ShowToggle(settingsSoundImage_, settingsSoundIcon, soundOnSprite, soundOffSprite, settingsSoundStateText, audio ? audio->AudioEnabled() : true);
    }
    if (auto* b = galleryButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnGalleryButtonClick>(this);
    if (auto* b = shopButton.Get()) b->onClick += Click::Bind<&MainMenuScreen::OnShopButtonClick>(this);
}

// Undoes the lock that an accepted start puts on the three buttons; without this they would stay
// disabled on the next showing.
void MainMenuScreen::OnElementShown(UIElementType type) {
    if (type != UIElementType::MainMenu) return;
    SetInteractable(startLevelButton, true);
    SetInteractable(galleryButton, true);
    SetInteractable(shopButton, true);
    // The reset hangs on the settings button, not the panel: a menu without that button leaves the
    // flag and the panel as they are.
    if (settingsButton) {
        settingsPanelVisible_ = false;
        // Closed without animation: the hide clip at its end.
        if (eng::Animation* panel = settingsPanel.Get()) {
            panel->Play(kSettingsPanelHide);
            if (eng::AnimationState* s = panel->GetState(kSettingsPanelHide)) s->SetNormalizedTime(1);
        }
    }
}

// A start the module turns down leaves the buttons enabled, so the player can press again. An
// accepted one disables all three, and the IsInteractable test then stops a second call until the
// menu is next shown.
void MainMenuScreen::OnStartLevelButtonClick() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::MainMenu) || !IsInteractable(startLevelButton)) return;
    if (!UIModule::Ask(ui->StartLevelButtonClicked, "StartLevelButtonClicked")) return;
    SetInteractable(startLevelButton, false);
    SetInteractable(galleryButton, false);
    SetInteractable(shopButton, false);
    PlayClick(ButtonState::Positive);
}

void MainMenuScreen::OnGalleryButtonClick() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::MainMenu)) return;
    ui->Hide(UIElementType::MainMenu, kToggle);
    ui->Show(UIElementType::GalleryMenu, kToggle, 0.25f);
    PlayClick(ButtonState::Neutral);
}

// An empty scene name means the shop is a UI element swapped in like the gallery; otherwise the
// shop is a scene of its own, reached by a fade.
void MainMenuScreen::OnShopButtonClick() {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::MainMenu)) return;
    ShopModule* shop = Halyard::Shop();
    const std::string shopScene = shop ? shop->ShopScene() : std::string();
    if (shopScene.empty()) {
        ui->Hide(UIElementType::MainMenu, kToggle);
        ui->Show(UIElementType::ShopMenu, kToggle, 0.25f);
    } else {
        eng::Scene* active = eng::Scenes::Active();
        // Taken before the fade begins, while the preceding scene is still the active one; 0
        // stands in when no scene is active.
        shopPrecedingSceneIndex_ = active ? active->BuildIndex() : 0;
        ui->Hide(UIElementType::MainMenu, 0.25f);
        ui->StartRoutine(ui->FadeToSceneSequence(shopScene, 0.25f));
    }
    PlayClick(ButtonState::Neutral);
}

void MainMenuScreen::OnSettingsButtonClick() {
    settingsPanelVisible_ = !settingsPanelVisible_;
    if (eng::Animation* panel = settingsPanel.Get()) panel->Play(settingsPanelVisible_ ? kSettingsPanelShow : kSettingsPanelHide);
    PlayClick(ButtonState::Neutral);
}

// Returns before PlayClick when the panel is already closed, so such a press gives no click.
void MainMenuScreen::OnSettingsShadeClick() {
    if (!settingsPanelVisible_) return;
    CloseSettingsPanel();
    PlayClick(ButtonState::Neutral);
}

// The flag check keeps the hide clip from playing again on a closed panel, so repeated calls do
// nothing.
void MainMenuScreen::CloseSettingsPanel() {
    if (!settingsPanelVisible_) return;
    settingsPanelVisible_ = false;
    if (eng::Animation* panel = settingsPanel.Get()) panel->Play(kSettingsPanelHide);
}

void MainMenuScreen::OnVibrationButtonClick() {
    const bool on = !sdk::Haptics::VibrationEnabled();
    sdk::Haptics::SetVibrationEnabled(on);
    ShowToggle(settingsVibrationImage_, settingsVibrationIcon, vibrationOnSprite, vibrationOffSprite, settingsVibrationStateText, on);
    PlayClick(on ? ButtonState::Positive : ButtonState::Negative);
}

// With no audio module there is no state to flip, so the toggle keeps its look and no click is
// played.
void MainMenuScreen::OnSoundButtonClick() {
    AudioModule* audio = Halyard::Audio();
    if (!audio) return;
    const bool on = !audio->AudioEnabled();
    audio->SetAudioEnabled(on);
    ShowToggle(settingsSoundImage_, settingsSoundIcon, soundOnSprite, soundOffSprite, settingsSoundStateText, on);
    PlayClick(ButtonState::Positive);
}

// Tints the button's own image, writes ON or OFF and swaps the icon's sprite. Each part is
// optional; if the sprite for the new state is missing, the icon keeps its previous one.
void MainMenuScreen::ShowToggle(const eng::Ref<eng::ui::Image>& image, const eng::Ref<eng::ui::Image>& icon,
                                const eng::Ref<eng::ui::Sprite>& onSprite, const eng::Ref<eng::ui::Sprite>& offSprite,
                                const eng::Ref<eng::ui::TextLabel>& state, bool on) {
    if (eng::ui::Image* img = image.Get()) img->SetColor(ToggleColor(on));
    if (eng::ui::TextLabel* text = state.Get()) text->SetText(on ? "ON" : "OFF");
    if (eng::ui::Image* ic = icon.Get())
        if (eng::ui::Sprite* s = (on ? onSprite : offSprite).Get()) ic->SetSprite(s);
}

// The fallback is static because a reference is returned, and a plain local string would be gone
// by the time the caller read it.
const std::string& MainMenuScreen::LevelLabel() const {
    static const std::string none;
    return mainMenuLevelText ? mainMenuLevelText->Text() : none;
}

void MainMenuScreen::SetLevelLabel(std::string_view text) {
    if (auto* l = mainMenuLevelText.Get()) l->SetText(text);
}

}  // namespace HalyardNamespace
