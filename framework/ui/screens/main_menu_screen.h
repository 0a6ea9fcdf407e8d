#pragma once
// The main menu (UI_MainMenu): start, gallery and shop, the coin balance, the level
// label and the settings panel with its sound and vibration toggles. What PLAY means is
// the game's decision: it answers the module's StartLevelButtonClicked.
#include <string>
#include <string_view>

#include "framework/ui/ui_screen_controller.h"
#include "platform/animation/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

class MainMenuScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::Button> startLevelButton, galleryButton, shopButton, settingsButton;
    eng::Ref<eng::Animation> settingsPanel;  // clips "SettingsPanelShow" and "SettingsPanelHide"
    // Optional: the panel's dark overlay (a tap on it folds the panel away) and the gear
    // drawn above the overlay (a second tap on it does too).
    eng::Ref<eng::ui::Button> settingsShadeButton, settingsCloseButton;
    eng::Ref<eng::ui::Button> settingsVibrationButton, settingsSoundButton;
    // Optional: the toggles' icons also show the setting (speaker on / off ...).
    eng::Ref<eng::ui::Image> settingsVibrationIcon, settingsSoundIcon;
    eng::Ref<eng::ui::Sprite> vibrationOnSprite, vibrationOffSprite, soundOnSprite, soundOffSprite;
    // Optional: "ON" / "OFF" beside each toggle.
    eng::Ref<eng::ui::TextLabel> settingsVibrationStateText, settingsSoundStateText;
    eng::Ref<eng::ui::TextLabel> mainMenuCoinsText;  // the coin balance
    eng::Ref<eng::ui::TextLabel> mainMenuLevelText;  // "LEVEL n" under the title; the game writes it

    [[nodiscard]] bool SettingsPanelVisible() const { return settingsPanelVisible_; }
    void CloseSettingsPanel();
    const std::string& LevelLabel() const;
    void SetLevelLabel(std::string_view text);
    int ShopPrecedingSceneIndex() const { return shopPrecedingSceneIndex_; }

    void OnElementShown(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void OnStartLevelButtonClick();
    void OnGalleryButtonClick();
    void OnShopButtonClick();
    void OnSettingsButtonClick();
    void OnSettingsShadeClick();
    void OnVibrationButtonClick();
    void OnSoundButtonClick();
    void ShowToggle(const eng::Ref<eng::ui::Image>& image, const eng::Ref<eng::ui::Image>& icon, const eng::Ref<eng::ui::Sprite>& onSprite,
                    const eng::Ref<eng::ui::Sprite>& offSprite, const eng::Ref<eng::ui::TextLabel>& state, bool on);

    bool settingsPanelVisible_ = false;
    eng::Ref<eng::ui::Image> settingsVibrationImage_, settingsSoundImage_;
    int shopPrecedingSceneIndex_ = 0;
};

// Colour of a settings toggle's image: full white when the setting is on, dimmed when off.
eng::Color ToggleColor(bool on);

}  // namespace HalyardNamespace
