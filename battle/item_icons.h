#pragma once
// Pictures of the shop's items, drawn once at start-up from the items themselves: a hat
// on a soldier's head, a skin on a whole soldier, a capsule colour on a capsule. Every
// item (and tab) that has no icon gets one; they share one atlas texture. Drawing needs a
// renderer: headless runs draw nothing and the items keep no icon.
#include "platform/core/engine.h"

namespace HalyardNamespace {
class ShopConfiguration;
}

namespace ItemIcons {

constexpr int kSize = 256;  // pixels of one icon, square

// Draws the missing icons of the configuration's items and tabs (a tab takes the icon of
// its first item). Answers how many icons were drawn; 0 without a renderer.
int RenderMissing(HalyardNamespace::ShopConfiguration& configuration);

// RenderMissing on the built-in "ShopConfiguration", as a start-up step of a drawn run.
void RenderShopIcons();

}  // namespace ItemIcons
