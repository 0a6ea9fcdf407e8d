#pragma once
// The framework's look: sprites drawn by our own code, the bold font, and the style values
// of every screen. Screens name the sprites in their data ("@UI_Button"); code uses the
// constants below.
//
// Sprites (white unless noted; an Image's colour tints them). Frames are nine-sliced:
//   UI_Button, UI_ButtonPressed   rounded face, radius 36, over a darker 10 px bottom edge
//                                 (pressed: the face 6 px lower)
//   UI_RoundButton, UI_RoundButtonPressed   140 px circle with the same darker edge
//   UI_ToggleButton, UI_ToggleButtonPressed the same in the player's blue (a toggle's colour dims it)
//   UI_Panel                      radius 48, 4 px darker outline, soft shadow (12 px margin)
//   UI_Card                       radius 32, 4 px darker outline, no shadow
//   UI_Outline                    radius 36, an 8 px ring only (selection highlight)
//   UI_Pill                       fully round ends (hints, progress tracks and fills)
//   UI_Circle, UI_Ring            a disc and a 14 px ring, 160 px (simple)
//   UI_SoftCircle                 a radial glow (particles, highlights)
//   UI_Spinner                    twelve fading dots, 30 degrees apart (loading bars), 128 px
//   UI_TabActive, UI_TabInactive  a tab with rounded top corners, white and dimmed (drawn in)
// Icons, 128 px, white vectors (the coin in its gold):
//   Icon_Coin, Icon_Gear, Icon_SpeakerOn, Icon_SpeakerOff, Icon_VibrationOn, Icon_VibrationOff,
//   Icon_ShopBag, Icon_Gallery, Icon_Restart, Icon_Skip, Icon_Lock, Icon_Shield (and Icon_ShieldSolid, without its inner line), Icon_Play,
//   Icon_Close, Icon_Video, Icon_Check, Icon_Star, Icon_Level (in colour: the shield on a blue disc),
//   Icon_Hand (a pointing hand in white with a dark rim, its fingertip at (0.42, 0.9))
// Text sprite asset "Coin" (index 0 = Icon_Coin) for <sprite="Coin" index=0> in labels.
// Font "DejaVuSans-Bold" for titles and buttons; body text uses the default DejaVu Sans.
#include <string>
#include <vector>

#include "framework/ui/palette.h"
#include "platform/core/math.h"

namespace HalyardNamespace {

// Drawn: the sprites' pixels; Blank: sprites of the same sizes and borders, transparent,
// for engines that never draw (the kit's raster is most of a headless start-up).
enum class UiKitPixels { Drawn, Blank };
// Registers the sprites, icons and fonts above with the resources of the running engine
// (once per engine; pixels are drawn once per process).
void InstallUiKit(UiKitPixels pixels = UiKitPixels::Drawn);
// Every sprite name the kit provides.
const std::vector<std::string>& UiKitSpriteNames();

namespace ui_style {
// Type sizes at 1080 x 2400, in canvas units.
constexpr float kTitleSize = 96, kHeadingSize = 72, kButtonLabelSize = 56, kCounterSize = 56, kBodySize = 40, kSmallSize = 32;
constexpr float kMinTextSize = 28;
constexpr float kMinTouchTarget = 120, kTargetSpacing = 32, kRoundButtonSize = 140;
constexpr float kFadeDuration = 0.25f;
// Colours by role (palette.h).
using palette::kCoin;
using palette::kCoinOutline;
using palette::kEnemy;
using palette::kFade;
using palette::kNegative;
using palette::kOverlay;
using palette::kPanel;
using palette::kPanelText;
using palette::kPlayer;
using palette::kPositive;
using palette::kPositiveDark;
using palette::kPositivePressed;
}  // namespace ui_style

}  // namespace HalyardNamespace
