/*
 * Connects the restart and skip buttons to the UI module's click events and decides when they take
 * clicks. A click locks both buttons and plays its sound only if Ask returns true. The lock ends
 * when a button's element is shown again or, after a skip, when a timed routine finishes. An end
 * card being shown disables and hides both.
 */
#include "framework/ui/screens/top_bar_screen.h"

#include "framework/ui/screens/screen_common.h"
#include "framework/ui/ui_module.h"
#include "framework/util/better_wait_for_seconds.h"

namespace HalyardNamespace {

using namespace screens;

namespace {
constexpr float kReEnableDelay = 2.0f;
}

void TopBarScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "topRestartLevelButton", topRestartLevelButton);
    eng::Field(ar, "topSkipLevelButton", topSkipLevelButton);
}

void TopBarScreen::OnAttached() {
    using Click = eng::Callback<void()>;
    if (auto* b = topRestartLevelButton.Get()) b->onClick += Click::Bind<&TopBarScreen::OnRestartClick>(this);
    if (auto* b = topSkipLevelButton.Get()) b->onClick += Click::Bind<&TopBarScreen::OnSkipClick>(this);
}

void TopBarScreen::SetButtonsInteractable(bool on) {
    SetInteractable(topRestartLevelButton, on);
    SetInteractable(topSkipLevelButton, on);
}

// Each button is unlocked by its own element only, which lifts a lock left by a restart or an end
// card.
void TopBarScreen::OnElementShown(UIElementType type) {
    if (type == UIElementType::TopRestartButton) SetInteractable(topRestartLevelButton, true);
    else if (type == UIElementType::TopSkipLevelButton) SetInteractable(topSkipLevelButton, true);
    else if (IsEndCard(type)) HideUnderEndCard();
}

bool TopBarScreen::IsEndCard(UIElementType type) {
    return type == UIElementType::LevelCompletedMenu || type == UIElementType::LevelFailedMenu || type == UIElementType::BonusLevelRewardMenu;
}

void TopBarScreen::HideUnderEndCard() {
    UIModule* ui = Ui();
    if (!ui) return;
    // One rule for every end card: its own buttons restart and go on, the top bar's go.
    SetButtonsInteractable(false);
    ui->Hide(UIElementType::TopRestartButton, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
    ui->Hide(UIElementType::TopSkipLevelButton, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION);
}

// Unlike skip, this starts no timer: the buttons stay locked until something else enables them,
// such as OnElementShown.
void TopBarScreen::OnRestartClick() {
    UIModule* ui = Ui();
    if (!ui || !IsInteractable(topRestartLevelButton)) return;
    // Asking comes before locking, so a click that gets false leaves both buttons usable and makes
    // no sound.
    if (!UIModule::Ask(ui->RestartLevelButtonClicked, "RestartLevelButtonClicked")) return;
    SetButtonsInteractable(false);
    PlayClick(ButtonState::Neutral);
}

void TopBarScreen::OnSkipClick() {
    UIModule* ui = Ui();
    if (!ui || !IsInteractable(topSkipLevelButton)) return;
    if (!UIModule::Ask(ui->SkipLevelButtonClicked, "SkipLevelButtonClicked")) return;
    SetButtonsInteractable(false);
    ui->StartRoutine(ReEnableButtonsSequence());
    PlayClick(ButtonState::Positive);
}

// Unlocks both buttons together, whichever of them was locked first.
eng::Routine TopBarScreen::ReEnableButtonsSequence() {
    co_await *BetterWaitForSeconds::WaitRealtime(kReEnableDelay);
    SetButtonsInteractable(true);
}

}  // namespace HalyardNamespace
