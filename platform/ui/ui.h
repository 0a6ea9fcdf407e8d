#pragma once
// The UI toolkit in one include.
//
//   Canvas, CanvasScaler      screen-space overlay; world position = screen pixels
//   RectTransform             anchors, pivot, anchored position, size delta, safe area
//   CanvasGroup               alpha, interactable, blocksRaycasts, nesting
//   Graphic, MaskableGraphic  colour, raycast target, mesh through a VertexHelper
//   Image, Sprite             simple, sliced, filled (fill amount clamped to 0..1)
//   TextLabel, Font           FreeType text, rich colour and sprite tags
//   Button                    click = down and up on it while interactable
//   GridLayoutGroup, ScrollRect, LayoutElement, Mask, RectMask2D
//   EventSystem, UiSystem     pointer events in the input step; the overlay quad list
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace eng::ui {

// Registers the toolkit's types and adds the UI subsystem to the engine (once).
void Install(Engine& engine);

}  // namespace eng::ui
