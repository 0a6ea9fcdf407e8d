#pragma once
// The game's one palette, by role. The UI kit, the battle's materials and the screens'
// generator (scripts/ui/uikit.py reads this file) all take their colours from here, so
// a colour changes in one place. Keep one colour per line in the form below: the
// generator parses `inline constexpr eng::Color kName = Rgba(0xRRGGBBAA);`.
#include <cstdint>

#include "platform/core/math.h"

namespace HalyardNamespace::palette {

constexpr eng::Color Rgba(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

inline constexpr eng::Color kPlayer = Rgba(0x3B82F6FF);            // the player's side: bar, shield, arc, soldiers
inline constexpr eng::Color kEnemy = Rgba(0xEF4444FF);             // the AI's side
inline constexpr eng::Color kCoin = Rgba(0xFBBF24FF);              // coin icon, counter, prices
inline constexpr eng::Color kCoinOutline = Rgba(0xB45309FF);
inline constexpr eng::Color kPositive = Rgba(0x22C55EFF);          // play, next, buy, claim
inline constexpr eng::Color kPositivePressed = Rgba(0x16A34AFF);
inline constexpr eng::Color kPositiveDark = Rgba(0x15803DFF);      // text outline on green
inline constexpr eng::Color kPositiveOutline = Rgba(0x14532DFF);   // a green button's label outline
inline constexpr eng::Color kPanel = Rgba(0xFFFFFFFF);             // panels, dialog, cards: opaque
inline constexpr eng::Color kPanelText = Rgba(0x1F2937FF);
inline constexpr eng::Color kDanger = Rgba(0xB91C1CFF);            // a destructive choice's label (6.5:1 on white)
inline constexpr eng::Color kSecondary = Rgba(0xF1F5F9FF);         // a plain second button's face
inline constexpr eng::Color kMuted = Rgba(0xCBD5E1FF);            // a star not earned
inline constexpr eng::Color kSilhouette = Rgba(0x475569FF);        // an item still locked
inline constexpr eng::Color kNegative = Rgba(0x94A3B8FF);          // disabled, locked, decline (slate)
inline constexpr eng::Color kNegativeText = Rgba(0x0F172AFF);      // a disabled button's label: 4.5:1 on the slate, faded too
inline constexpr eng::Color kOverlay = Rgba(0x0F172A8C);           // behind modal cards and the settings panel (55%)
inline constexpr eng::Color kPill = Rgba(0x0F172A99);              // counters' and hints' dark pills
inline constexpr eng::Color kMenuShade = Rgba(0x0F172A66);         // under a menu, the arena still seen
inline constexpr eng::Color kFade = Rgba(0x0F172AFF);              // the scene-change overlay
inline constexpr eng::Color kWhite = Rgba(0xFFFFFFFF);
inline constexpr eng::Color kDarkOutline = Rgba(0x0F172AFF);       // white text's outline

}  // namespace HalyardNamespace::palette
