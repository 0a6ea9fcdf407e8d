#pragma once
// The battle's top buttons (UI_TopBar): restart and skip. Each asks the game through the
// module's click events; skip locks both for two seconds. Under every end card (level
// completed, level failed, bonus reward) both are hidden.
#include "framework/ui/ui_screen_controller.h"
#include "platform/ui/button.h"

namespace HalyardNamespace {

class TopBarScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::Button> topRestartLevelButton, topSkipLevelButton;

    // Both buttons, each if set, take clicks or not.
    void SetButtonsInteractable(bool on);

    void OnElementShown(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

    static bool IsEndCard(UIElementType type);

private:
    void HideUnderEndCard();
    void OnRestartClick();
    void OnSkipClick();
    eng::Routine ReEnableButtonsSequence();
};

}  // namespace HalyardNamespace
