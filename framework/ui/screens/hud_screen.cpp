/*
 * Draws battle progress: checkpoint slots, the two stage numbers and the fever bar. SetProgress
 * picks the slot picture at once, but after a completed stage it leaves the new numbers and the
 * emptied slots to a delayed routine. That routine runs on UIModule.
 */
#include "framework/ui/screens/hud_screen.h"

#include "framework/ui/integer_text.h"
#include "framework/ui/ui_module.h"

namespace HalyardNamespace {

std::string LabelText(const eng::Ref<eng::ui::TextLabel>& label) { return label ? label->Text() : std::string(); }
void SetLabel(const eng::Ref<eng::ui::TextLabel>& label, std::string_view text) {
    if (label) label->SetText(text);
}

void HudScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "currentStageText", currentStageText);
    eng::Field(ar, "nextStageText", nextStageText);
    eng::Field(ar, "progressbarSlots", progressbarSlots);
    eng::Field(ar, "progressbarInactive", progressbarInactive);
    eng::Field(ar, "progressbarInactiveBonus", progressbarInactiveBonus);
    eng::Field(ar, "progressbarActive", progressbarActive);
    eng::Field(ar, "feverSlider", feverSlider);
    eng::Field(ar, "topCurrentLevelText", topCurrentLevelText);
    eng::Field(ar, "calloutText", calloutText);
}

void HudScreen::OnAttached() {
    // Matches the initial displayedFeverProgress_ of 0; without it a first SetFeverProgress(0)
    // would return early and leave the prefab's fill showing.
    if (feverSlider) feverSlider->SetFillAmount(0);
}

void HudScreen::SetFeverProgress(float progress) {
    if (progress == displayedFeverProgress_) return;
    displayedFeverProgress_ = progress;
    if (feverSlider) feverSlider->SetFillAmount(progress);
}

void HudScreen::SetSlotSprites(int activeSlots) {
    const int n = static_cast<int>(progressbarSlots.size());
    for (int j = 0; j < n; ++j) {
        eng::ui::Image* slot = progressbarSlots[static_cast<std::size_t>(j)].Get();
        if (!slot) continue;
        // With 5 slots and 2 active, slots 0 and 1 are active, 2 and 3 plain inactive, and 4 gets
        // the bonus picture.
        eng::ui::Sprite* inactive = j < n - 1 ? progressbarInactive.Get() : progressbarInactiveBonus.Get();
        slot->SetSprite(j < activeSlots ? progressbarActive.Get() : inactive);
    }
}

void HudScreen::WriteStageTexts(int currentStage) {
    if (currentStageText) LBL_IntegerText::SetText(*currentStageText.Get(), currentStage);
    if (nextStageText) LBL_IntegerText::SetText(*nextStageText.Get(), currentStage + 1);
}

// Checkpoint 0 has two meanings: with `immediately` a fresh, empty bar, without it a stage just
// finished, shown full before the reset.
void HudScreen::SetProgress(int currentStage, int currentCheckpoint, bool immediately) {
    const int n = static_cast<int>(progressbarSlots.size());
    if (currentCheckpoint != 0) SetSlotSprites(currentCheckpoint);
    else if (immediately) SetSlotSprites(0);
    else SetSlotSprites(n);  // the completed stage
    UIModule* ui = Ui();
    // Without a UIModule there is nothing to run the delay on, so the numbers are written at once.
    if (currentCheckpoint == 0 && !immediately && ui) ui->StartRoutine(UpdateStageTextsSequence(currentStage));
    else WriteStageTexts(currentStage);
}

eng::Routine HudScreen::UpdateStageTextsSequence(int currentStage) {
    // Real time, so the full bar stays for 1.3 seconds even when game time is slowed or paused.
    co_await eng::WaitForRealtime(1.3f);
    WriteStageTexts(currentStage);
    SetSlotSprites(0);
}

}  // namespace HalyardNamespace
