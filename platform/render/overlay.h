#pragma once
// 2D overlay drawing (the UI toolkit's output): quads in screen pixels, origin at the
// BOTTOM-LEFT, drawn after the 3D scene in the order they were submitted, alpha-blended,
// no depth test, each clipped to its own scissor rect.
//
// Submit any time before the frame's render step (an every-frame hook, a subsystem's
// OnFrame); the queue is drawn once by the next render and then emptied. With no renderer
// (headless) submissions are dropped at once, so UI logic runs the same with or without
// one; `Overlay::Drawing()` lets callers skip building geometry nobody will see.
//
// Textures are `eng::Texture` assets (texture.h), named by their ObjectId: create one from
// RGBA8 (sprites) or Alpha8 (a glyph atlas: samples as white with that alpha) pixels with
// `Texture::Create`, update regions with `SetPixels`; the renderer uploads on first use and
// after each change. A null or stale id draws plain white (the vertex colour alone).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/texture.h"

namespace eng {

// One quad. Corners in order bottom-left, top-left, top-right, bottom-right for
// axis-aligned quads; any convex quad works (a triangle: repeat the last corner).
struct OverlayQuad {
    Vector2 pos[4];                 // screen pixels, origin bottom-left
    Vector2 uv[4];                  // texture coordinates (v = 0 at the texture's bottom row)
    Color color[4];                 // multiplies the texture sample
    ObjectId texture{};             // a Texture asset; null = white
    bool clipped = false;           // clip applies
    Rect clip{};                    // scissor, screen pixels

    // An axis-aligned rect with one colour; uv covers the rect (uv.x, uv.y = bottom-left).
    static OverlayQuad FromRect(const Rect& rect, const Color& color, ObjectId texture = {}, const Rect& uv = {0, 0, 1, 1});
    OverlayQuad& ClipTo(const Rect& r) { clipped = true; clip = r; return *this; }
};

class Overlay {
public:
    // True when a renderer will draw submitted quads (false headless).
    static bool Drawing();
    // Queues quads for the next rendered frame (dropped when nothing draws).
    static void Submit(const OverlayQuad* quads, std::size_t count);
    static void Submit(std::span<const OverlayQuad> quads) { Submit(quads.data(), quads.size()); }
    // Quads queued and not yet drawn.
    static std::size_t Pending();
};

}  // namespace eng
