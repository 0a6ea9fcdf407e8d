#pragma once
// The battle HUD (UI_Hud): the stage progress bar, the fever bar and the free labels
// (the level in the top bar, the callout). The tap hint is a tutorial screen's.
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/ui_screen_controller.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

class HudScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::TextLabel> currentStageText, nextStageText;
    std::vector<eng::Ref<eng::ui::Image>> progressbarSlots;  // the last one is the bonus slot
    eng::Ref<eng::ui::Sprite> progressbarInactive, progressbarInactiveBonus, progressbarActive;
    eng::Ref<eng::ui::Image> feverSlider;
    eng::Ref<eng::ui::TextLabel> topCurrentLevelText, calloutText;

    void SetFeverProgress(float progress);
    float DisplayedFeverProgress() const { return displayedFeverProgress_; }
    void SetProgress(int currentStage, int currentCheckpoint, bool immediately);

    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void SetSlotSprites(int activeSlots);
    void WriteStageTexts(int currentStage);
    eng::Routine UpdateStageTextsSequence(int currentStage);

    float displayedFeverProgress_ = 0;
};

// A label's text, or empty for a label that is not set; and its setter.
std::string LabelText(const eng::Ref<eng::ui::TextLabel>& label);
void SetLabel(const eng::Ref<eng::ui::TextLabel>& label, std::string_view text);

}  // namespace HalyardNamespace
