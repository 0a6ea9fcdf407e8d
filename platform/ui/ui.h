#pragma once
// The UI toolkit in one include.
//
//   Canvas, CanvasFit      screen-space overlay; world position = screen pixels
//   UiRect             anchors, pivot, anchored position, size delta, safe area
//   CanvasGroup               alpha, interactable, blocksRaycasts, nesting
//   Graphic, ClippableGraphic  colour, raycast target, mesh through a UiMeshBuilder
//   Image, Sprite             simple, sliced, filled (fill amount clamped to 0..1)
//   TextLabel, Font           FreeType text, rich colour and sprite tags
//   Button                    click = down and up on it while interactable
//   ButtonPressEffect         a held button swaps to its pressed sprite, its content moves down
//   NonDrawingGraphic         an invisible rectangle that still receives pointer rays
//   SafeAreaFitter            keeps a rect inside the screen's safe area (notch, home bar)
//   GridLayout, ScrollView, LayoutElement, Mask, RectClip
//   PointerDispatcher, UiSystem     pointer events in the input step; the overlay quad list
//
// Scene data (type: fields). Colours "#rrggbb(aa)", vectors as arrays, enums by name.
//   UiRect   m_AnchorMin, m_AnchorMax, m_Pivot, m_AnchorOffset, m_SizeOffset
//   Canvas          m_DrawOrder            (a root canvas sizes itself to the screen)
//   CanvasFit    m_UiScaleMode (ConstantPixelSize | ScaleWithScreenSize), m_ScaleFactor,
//                   m_ReferenceResolution, m_MatchWidthOrHeight, m_ReferencePixelsPerUnit
//   CanvasGroup     m_Alpha, m_Interactable, m_BlocksRaycasts, m_IgnoreParentGroups
//   Image           m_Color, m_HitTestable, m_Maskable, m_Sprite (@name), m_Type (Simple |
//                   Sliced | Tiled | Filled), m_FillMethod (Horizontal | Vertical | Radial90 |
//                   Radial180 | Radial360), m_FillOrigin, m_FillAmount, m_FillClockwise,
//                   m_FillCenter, m_PreserveAspect, m_PixelsPerUnitMultiplier
//   TextLabel       m_Color, m_HitTestable, m_text, m_fontSize, m_textAlignment (TopLeft ..
//                   BottomRight), m_enableWordWrapping, m_isRichText, m_fontAsset (@name),
//                   m_outlineColor, m_outlineWidth
//   NonDrawingGraphic m_HitTestable (draws nothing; catches pointer rays)
//   SafeAreaFitter  no fields: stretches its rect over the screen's safe area
//   ButtonPressEffect pressedSprite (@name), offset: a held button looks pushed in
//   Button          m_Interactable, m_Transition (None | ColorTint), m_Colors, m_TargetGraphic,
//                   onClick: [{"target": "#id", "method": "Name", "hasArgument": false, "argument": 0}]
//   GridLayout m_Padding {left, right, top, bottom}, m_CellSize, m_Spacing, m_StartCorner,
//                   m_StartAxis, m_ChildAlignment, m_Constraint, m_ConstraintCount
//   ScrollView      m_Content, m_Viewport, m_Horizontal, m_Vertical
//   LayoutElement   m_IgnoreLayout, m_Min/Preferred/FlexibleWidth/Height, m_LayoutPriority
//   Mask            m_ShowMaskGraphic;  RectClip, UiHitTest: no fields
//   PointerDispatcher     m_DragThreshold
//   Sprite (asset)  texture (@name), rect [x, y, w, h], border / padding [l, b, r, t], pivot,
//                   pixelsPerUnit;  TextSpriteAsset: sprites [@name, ...]
#include "platform/ui/button.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace eng::ui {

// Adds the UI subsystem to the engine (once); RegisterUiTypes registers the toolkit's types.
void Install(Engine& engine);

}  // namespace eng::ui
