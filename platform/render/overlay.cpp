/*
 * Makes overlay quads from rects and hands quads to the running renderer, which owns the queue.
 * The renderer is looked up on each call, so with none running a submission is dropped and the
 * pending count is 0.
 */
#include "platform/render/overlay.h"

#include "platform/render/renderer.h"

namespace eng {

OverlayQuad OverlayQuad::FromRect(const Rect& r, const Color& color, ObjectId texture, const Rect& uv) {
    OverlayQuad q;
    q.pos[0] = {r.x, r.y};
    q.pos[1] = {r.x, r.YMax()};
    q.pos[2] = {r.XMax(), r.YMax()};
    q.pos[3] = {r.XMax(), r.y};
    q.uv[0] = {uv.x, uv.y};
    q.uv[1] = {uv.x, uv.YMax()};
    q.uv[2] = {uv.XMax(), uv.YMax()};
    q.uv[3] = {uv.XMax(), uv.y};
    // One colour on all four corners; callers wanting a gradient set the corners themselves.
    for (auto& c : q.color) c = color;
    q.texture = texture;
    return q;
}

bool Overlay::Drawing() { return Renderer::Current() != nullptr; }

void Overlay::Submit(const OverlayQuad* quads, std::size_t count) {
    if (Renderer* r = Renderer::Current()) r->SubmitOverlay(quads, count);
}

std::size_t Overlay::Pending() {
    Renderer* r = Renderer::Current();
    return r ? r->PendingOverlayQuads() : 0;
}

}  // namespace eng
