/*
 * Runs one yes/no question at a time: Prepare stores the message and both actions, a press takes
 * out the chosen action and runs it, and the hidden notice clears what is left. Button labels
 * return to the texts read at attach.
 */
#include "framework/ui/screens/dialog_screen.h"

#include <exception>
#include <utility>

#include "framework/ui/screens/screen_common.h"
#include "framework/ui/ui_module.h"
#include "platform/core/log.h"

namespace HalyardNamespace {

void DialogScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "dialogLabel", dialogLabel);
    eng::Field(ar, "dialogYesButton", dialogYesButton);
    eng::Field(ar, "dialogNoButton", dialogNoButton);
    eng::Field(ar, "dialogYesText", dialogYesText);
    eng::Field(ar, "dialogNoText", dialogNoText);
}

void DialogScreen::OnAttached() {
    using Click = eng::Callback<void()>;
    if (auto* b = dialogNoButton.Get()) b->onClick += Click::Bind<&DialogScreen::OnNoClick>(this);
    if (auto* b = dialogYesButton.Get()) b->onClick += Click::Bind<&DialogScreen::OnYesClick>(this);
    // Read before a caller can change the labels; OnElementHidden writes these back.
    if (dialogYesText) yesDefault_ = dialogYesText->Text();
    if (dialogNoText) noDefault_ = dialogNoText->Text();
}

void DialogScreen::SetButtonLabels(std::string_view yes, std::string_view no) {
    if (dialogYesText) dialogYesText->SetText(yes);
    if (dialogNoText) dialogNoText->SetText(no);
}

void DialogScreen::Prepare(const std::string& label, Action yes, Action no) {
    if (auto* l = dialogLabel.Get()) l->SetText(label);
    yesAction_ = std::move(yes);
    noAction_ = std::move(no);
}

void DialogScreen::OnElementHidden(UIElementType type) {
    if (type != UIElementType::Dialog) return;
    yesAction_ = nullptr;
    noAction_ = nullptr;
    SetButtonLabels(yesDefault_, noDefault_);
}

void DialogScreen::ButtonClicked(bool yes) {
    UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::Dialog)) return;  // a second press during the hide does nothing
    // Moved out before Hide, because OnElementHidden empties both members; the local copy also
    // lets the action call Prepare without destroying the function being run.
    Action action = std::move(yes ? yesAction_ : noAction_);
    ui->Hide(UIElementType::Dialog, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    if (action) {
        try {
            action();
        } catch (const std::exception& ex) {
            eng::Log::Exception(ex, "Dialog button action");
        }
    }
    screens::PlayClick(screens::ButtonState::Neutral);
}

}  // namespace HalyardNamespace
