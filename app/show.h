#pragma once
// --show ELEMENT: UI elements shown at once after start-up (designers and tests look at one screen).
// The level-end screens take a variant: LevelCompletedMenu=ShowButtons | ShowTextThenFadeOut |
// DirectFadeOut, LevelFailedMenu=RestartOnly | AllowSkip, BonusLevelRewardMenu=RotatingStick |
// PredefinedMultiplier. A level-complete card without one shows its buttons, as a won battle does.
#include <string>
#include <vector>

namespace shieldfall {

// Empty when `name` is a UIElementType (with a variant that fits it), else the message for the command line.
std::string CheckUiElementName(const std::string& name);
// Shows each element through the UI module, without a fade.
void ShowElements(const std::vector<std::string>& names);

}  // namespace shieldfall
