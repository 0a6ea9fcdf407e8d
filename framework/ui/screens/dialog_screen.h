#pragma once
// The yes/no dialog (UI_Dialog): a message and two buttons whose actions the caller of
// UIModule::ShowDialog hands over; either button hides the dialog, then runs its action.
// The buttons' labels may be set for one showing ("QUIT" / "KEEP PLAYING"); they go back
// to the screen's own when the dialog hides.
#include <functional>
#include <string>
#include <string_view>

#include "framework/ui/ui_screen_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

class DialogScreen : public UIScreenController {
public:
    using Action = std::function<void()>;

    eng::Ref<eng::ui::TextLabel> dialogLabel;
    eng::Ref<eng::ui::Button> dialogYesButton, dialogNoButton;
    eng::Ref<eng::ui::TextLabel> dialogYesText, dialogNoText;  // optional: the buttons' labels

    // Writes the message and keeps the actions; the module shows the element.
    void Prepare(const std::string& label, Action yes, Action no);
    void SetButtonLabels(std::string_view yes, std::string_view no);

    void OnElementHidden(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void OnYesClick() { ButtonClicked(true); }
    void OnNoClick() { ButtonClicked(false); }
    void ButtonClicked(bool yes);

    Action yesAction_, noAction_;
    std::string yesDefault_, noDefault_;
};

}  // namespace HalyardNamespace
