/*
 * Turns mouse and touch input into events on scene objects, and the canvases' graphics into a flat
 * list of quads, both by way of the same canvas walk. Hit tests read a list kept per engine, which
 * is walked again once the UI version or the destroy count moves; the dispatcher takes pointers
 * through press, move and release on top of those tests. The system refreshes layout before it
 * handles pointers and again before it draws. Layout, hit-test and drawing walks share one root
 * list, so one must not start inside another.
 */
#include "platform/ui/pointer_dispatcher.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/layout.h"
#include "platform/ui/walk.h"

namespace eng::ui {

// ---- raycasts ----

namespace {

struct RootScratch {
    std::vector<Canvas*> roots;
    RootScratch() { roots.reserve(16); }
};
RootScratch& Scratch() {
    static RootScratch s;
    return s;
}

// The cheap flag and clip tests come first and the graphic's own location filter last. Hits and
// Hit split this same test in two, so a rule changed here has to change there as well, or Raycast
// and RaycastByWalk will disagree.
bool HitTest(Graphic& g, const detail::WalkState& st, Vector2 p) {
    if (!g.HitTestable() || !st.blocksRaycasts) return false;
    auto* mg = dynamic_cast<ClippableGraphic*>(&g);
    // The clip binds a ClippableGraphic only while it is maskable; a graphic of another type
    // ignores it. BuildDrawList uses the same condition, so what is cut away on screen cannot be
    // hit either.
    if (st.clipped && (!mg || mg->Maskable()) && !st.clip.Contains(p)) return false;
    UiRect* rt = g.GetUiRect();
    if (!rt || !rt->ContainsScreenPoint(p)) return false;
    return g.IsRaycastLocationValid(p);
}

template <class F>
void WalkRoots(F& visit, bool raycasting) {
    auto& roots = Scratch().roots;
    Canvas::ActiveRoots(roots);
    for (Canvas* c : roots) {
        // A UiHitTest that is present but disabled takes its whole canvas out of raycasts. A
        // canvas without one is still walked, and drawing skips this check altogether.
        if (raycasting)
            if (const UiHitTest* r = c->GetComponent<UiHitTest>(); r && !r->Enabled()) continue;
        detail::Walk(c->Owner(), detail::WalkState{}, visit);
    }
}

// One hit-testable graphic as the last walk over the canvases found it: its clip, its
// rectangle and its plane map to the screen. Tests against it read exactly what the walk
// would read, and the list stands until something it was made of changes.
struct HitEntry {
    Ref<Graphic> graphic;
    int depth = 0;
    bool clipped = false;
    Rect clip{};
    Rect rect{};
    layout::PlaneMap map;
};

// The two counters are the state the entries were made from. `built` is needed because a new list,
// with both at 0, could otherwise match an engine whose counters are still 0 and pass for an empty
// result.
struct HitList {
    bool built = false;
    std::uint64_t uiVersion = 0;
    std::uint64_t destroys = 0;
    std::vector<HitEntry> entries;  // in draw order
};

// Compared beside the UI version, so that a requested destroy by itself also forces a new walk.
// With no current engine the count reads 0.
std::uint64_t DestroyRequests() {
    Engine* e = Engine::Current();
    return e ? e->DestroyRequests() : 0;
}

// The hit list, walked again when the UI changed since it was made.
const std::vector<HitEntry>& Hits() {
    HitList& h = PerEngine<HitList>();
    if (h.built && h.uiVersion == UiVersion() && h.destroys == DestroyRequests()) return h.entries;
    h.entries.clear();
    int depth = 0;
    auto visit = [&](Graphic& g, const detail::WalkState& st, bool) {
        // Counted before any graphic is filtered out, so depth is the position in the walk and not
        // in the list. If the second of three graphics is not hit-testable, the entries get depths
        // 0 and 2, as RaycastByWalk would give.
        const int at = depth++;
        if (!g.HitTestable() || !st.blocksRaycasts) return;
        UiRect* rt = g.GetUiRect();
        if (!rt) return;
        // Its placement, and that of everything above it, now reports changes.
        for (Transform* t = &g.GetTransform(); t; t = t->Parent()) t->SetWatched(true);
        auto* mg = dynamic_cast<ClippableGraphic*>(&g);
        HitEntry e;
        e.graphic = Ref<Graphic>(&g);
        e.depth = at;
        e.clipped = st.clipped && (!mg || mg->Maskable());
        e.clip = st.clip;
        e.rect = rt->GetRect();
        e.map = layout::PlaneMap::Of(g.GetTransform().LocalToWorld());
        h.entries.push_back(e);
    };
    WalkRoots(visit, true);
    h.built = true;
    // Both counters are read after the walk, so a change made during the walk itself does not
    // leave the new list stale at once.
    h.uiVersion = UiVersion();
    h.destroys = DestroyRequests();
    return h.entries;
}

// HitTest's answer for a listed graphic.
bool Hit(const HitEntry& e, Vector2 p) {
    if (e.clipped && !e.clip.Contains(p)) return false;
    if (!e.map.Contains(e.rect, p)) return false;
    // The entry may outlive its graphic, so the reference is resolved on each test. The location
    // filter is also asked afresh, because its answer depends on the point and cannot be kept in
    // the entry.
    const Graphic* g = e.graphic.Get();
    return g && g->IsRaycastLocationValid(p);
}

}  // namespace

RaycastResult UiRaycaster::Raycast(Vector2 p) {
    RaycastResult best;
    const auto& hits = Hits();
    // The topmost is the last in draw order.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        if (!Hit(*it, p)) continue;
        // Not null here: Hit has just resolved the same reference and returns false when it is
        // gone.
        Graphic* g = it->graphic.Get();
        best.graphic = Ref<Graphic>(g);
        best.object = Ref<SceneObject>(&g->Owner());
        best.screenPosition = p;
        best.depth = it->depth;
        break;
    }
    return best;
}

RaycastResult UiRaycaster::RaycastByWalk(Vector2 p) {
    RaycastResult best;
    int depth = 0;
    auto visit = [&](Graphic& g, const detail::WalkState& st, bool) {
        int d = depth++;
        // There is no early exit: a later hit overwrites an earlier one, so the last in draw
        // order, the topmost, is what remains.
        if (!HitTest(g, st, p)) return;
        best.graphic = Ref<Graphic>(&g);
        best.object = Ref<SceneObject>(&g.Owner());
        best.screenPosition = p;
        best.depth = d;
    };
    WalkRoots(visit, true);
    return best;
}

void UiRaycaster::RaycastAll(Vector2 p, std::vector<RaycastResult>& out) {
    out.clear();
    const auto& hits = Hits();
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (Hit(*it, p)) {
            Graphic* g = it->graphic.Get();
            out.push_back({Ref<Graphic>(g), Ref<SceneObject>(&g->Owner()), p, it->depth});
        }
}

bool IsPointerOverUi(int pointerId) {
    Vector2 pos;
    if (pointerId == kMouseLeftPointerId) {
        pos = Vector2(Input::MousePosition());
    } else {
        const Touch* t = Input::FindTouch(pointerId);
        // A finger that is not currently known to the input is over nothing.
        if (!t) return false;
        pos = t->position;
    }
    return UiRaycaster::Raycast(pos).Valid();
}

// ---- event system ----

namespace {
// Active event systems in activation order; the last one is current.
std::vector<Ref<PointerDispatcher>>& Systems() {
    static std::vector<Ref<PointerDispatcher>> v;
    return v;
}

// Calls every active, enabled component of one object that implements H, not just the first. A
// null object is ignored, which lets Press, Move and Release pass on a lookup that found nothing.
// The count is read again at each step, so a handler may add components during the loop.
template <class H, class Fn>
void Send(SceneObject* o, Fn&& fn) {
    if (!o) return;
    for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (c->IsDestroying() || !c->IsActiveAndEnabled()) continue;
        if (auto* h = ComponentCast<H>(c)) fn(*h);
    }
}
}  // namespace

// Dead references are dropped only from the back, which is enough to find the latest living
// system; those further down go when they surface or when a system is deactivated.
PointerDispatcher* PointerDispatcher::Current() {
    auto& v = Systems();
    while (!v.empty() && v.back() == nullptr) v.pop_back();
    return v.empty() ? nullptr : v.back().Get();
}

void PointerDispatcher::OnActivated() { Systems().push_back(Ref<PointerDispatcher>(this)); }

void PointerDispatcher::OnDeactivated() {
    std::erase_if(Systems(), [this](const Ref<PointerDispatcher>& r) { return r == nullptr || r.Raw() == this; });
    ResetPointers();
}

void PointerDispatcher::Fields(Archive& ar) { Field(ar, "m_DragThreshold", pixelDragThreshold); }

bool PointerDispatcher::IsPointerOverUi(int pointerId) const { return ::eng::ui::IsPointerOverUi(pointerId); }

// The pointer is now at `pos`: its delta and what it is over.
static void Track(PointerEventData& d, Vector2 pos) {
    // The delta must be taken before the position is overwritten. Going from (100, 50) to (103,
    // 50) gives (3, 0), the movement since the last update and not since the press.
    d.delta = pos - d.position;
    d.position = pos;
    d.pointerCurrentRaycast = UiRaycaster::Raycast(pos);
}

// Finds the slot in use for this id, or with `create` claims a free one and wipes it, so nothing
// of an earlier pointer carries over. Returns null when the id is unknown and `create` is false,
// or when all slots are taken.
PointerDispatcher::Pointer* PointerDispatcher::Slot(int id, bool create) {
    for (auto& p : pointers_)
        if (p.used && p.data.pointerId == id) return &p;
    if (!create) return nullptr;
    for (auto& p : pointers_)
        if (!p.used) {
            p = Pointer{};
            p.used = true;
            p.data.pointerId = id;
            return &p;
        }
    return nullptr;
}

// Clears the slots silently: pressed objects get no OnPointerUp. A finger still on the screen no
// longer has a slot, so its later phases are ignored until it touches down again.
void PointerDispatcher::ResetPointers() {
    for (auto& p : pointers_) p = Pointer{};
}

void PointerDispatcher::Press(Pointer& p, Vector2 pos) {
    PointerEventData& d = p.data;
    d.position = d.pressPosition = pos;
    d.delta = Vector2(0);
    d.dragging = false;
    d.eligibleForClick = true;
    d.pointerCurrentRaycast = d.pointerPressRaycast = UiRaycaster::Raycast(pos);
    SceneObject* hit = d.pointerCurrentRaycast.object.Get();
    d.rawPointerPress = Ref<SceneObject>(hit);
    SceneObject* press = GetEventHandler<IPointerDownHandler>(hit);
    if (!press) press = GetEventHandler<IPointerClickHandler>(hit);
    d.pointerPress = Ref<SceneObject>(press);
    // Looked up apart from the pressed object, so the two may differ: on a button inside a scroll
    // view the button is pressed while the view is kept as the drag target.
    d.pointerDrag = Ref<SceneObject>(GetEventHandler<IDragHandler>(hit));
    // Set before the handler runs, so that a handler which resets the pointers leaves this one up;
    // set afterwards, it would undo the reset.
    p.down = true;
    Send<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void PointerDispatcher::Move(Pointer& p, Vector2 pos) {
    PointerEventData& d = p.data;
    Track(d, pos);
    SceneObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        Vector2 moved = pos - d.pressPosition;
        float th = static_cast<float>(pixelDragThreshold);
        // Squared lengths avoid a root. With a threshold of 10, a move of (6, 8) gives 100, which
        // is not below 100, so the drag starts at exactly 10 pixels.
        if (glm::dot(moved, moved) < th * th) return;
        d.dragging = true;
        // A drag that belongs to a parent (a scroll view) takes the pointer from the pressed object.
        SceneObject* press = d.pointerPress.Get();
        if (press && press != drag) {
            Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            // Cleared so that Release does not send this object a second pointer-up. When the
            // pressed object is itself the drag target this branch is skipped, and a click can
            // still follow the drag.
            d.pointerPress = Ref<SceneObject>();
        }
    }
    if (d.delta == Vector2(0)) return;
    Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void PointerDispatcher::Release(Pointer& p, Vector2 pos) {
    PointerEventData& d = p.data;
    Track(d, pos);
    SceneObject* press = d.pointerPress.Get();
    Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Compares handlers, not the graphics hit: pressing a button's label and releasing over its
    // icon still clicks, since both lead up to the same button.
    SceneObject* clickUnder = GetEventHandler<IPointerClickHandler>(d.pointerCurrentRaycast.object.Get());
    if (press && d.eligibleForClick && clickUnder == press) {
        ++d.clickCount;
        Send<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    d.pointerPress = Ref<SceneObject>();
    d.rawPointerPress = Ref<SceneObject>();
    d.pointerDrag = Ref<SceneObject>();
    d.dragging = false;
    d.eligibleForClick = false;
    p.down = false;
}

void PointerDispatcher::Process() {
    // Touches when there are any (the mouse then only mirrors the first one), else the mouse.
    if (Input::TouchCount() > 0 || Input::MouseFromTouch()) {
        for (const Touch& t : Input::Touches()) {
            // Only a touch that begins may claim a slot. One whose start was not handled here
            // finds none and is skipped for the rest of its life.
            Pointer* p = Slot(t.touchId, t.phase == TouchPhase::Began);
            if (!p) continue;
            switch (t.phase) {
                case TouchPhase::Began:
                    // A second start for a pointer that is still down ends the old press first, so
                    // the object pressed before is not left without its pointer-up.
                    if (p->down) Release(*p, t.position);
                    Press(*p, t.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    if (p->down) Move(*p, t.position);
                    break;
                case TouchPhase::Ended:
                case TouchPhase::Canceled:
                    // A cancelled touch still lifts the pressed object, but clicks nothing.
                    if (t.phase == TouchPhase::Canceled) p->data.eligibleForClick = false;
                    if (p->down) Release(*p, t.position);
                    // Gives the slot back after the release has used its data; otherwise ended
                    // touches would fill the array and new fingers would find no room.
                    p->used = false;
                    break;
            }
        }
        return;
    }
    Vector2 pos(Input::MousePosition());
    Pointer* p = Slot(kMouseLeftPointerId, true);
    if (!p) return;
    if (Input::GetMouseButtonDown(0)) {
        if (p->down) Release(*p, pos);
        Press(*p, pos);
    } else if (Input::GetMouseButtonUp(0)) {
        if (p->down) Release(*p, pos);
    } else if (p->down) {
        Move(*p, pos);
    } else {
        // A hovering mouse only has its position kept; no raycast is made for it.
        p->data.position = pos;
    }
}

// ---- the subsystem ----

UiSystem::UiSystem() {
    quads_.reserve(1024);
    overlay_.reserve(1024);
    Input::SetPointerOverUiTest(&IsPointerOverUi);
}

// Takes back the function the constructor registered, so Input does not go on calling it once the
// UI system is gone.
UiSystem::~UiSystem() { Input::SetPointerOverUiTest(nullptr); }

void UiSystem::RefreshLayout() {
    auto& roots = Scratch().roots;
    Canvas::ActiveRoots(roots);
    for (Canvas* c : roots) {
        c->Refresh();
        UiRect::ArrangeMarked(c->Owner());
    }
}

void UiSystem::OnInputPoll() {
    // Runs even when there is no dispatcher, and before Process, so that presses are tested
    // against rectangles already laid out.
    RefreshLayout();
    if (PointerDispatcher* es = PointerDispatcher::Current(); es && es->IsActiveAndEnabled()) es->Process();
}

void UiSystem::OnRender() {
    // Laid out again because event handlers and other code may have changed the UI since the input
    // step.
    RefreshLayout();
    BuildDrawList(quads_);
    // The list is built before this test, so LastDrawList is current even in a frame where the
    // overlay does not draw.
    if (!Overlay::Drawing()) return;
    ToOverlay(quads_, overlay_);
    Overlay::Submit(overlay_);
}

void UiSystem::ToOverlay(const std::vector<UiQuad>& quads, std::vector<OverlayQuad>& out) {
    out.resize(quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const UiQuad& q = quads[i];
        OverlayQuad& o = out[i];
        for (int k = 0; k < 4; ++k) {
            o.pos[k] = q.pos[k];
            o.uv[k] = q.uv[k];
            o.color[k] = q.color[k];
        }
        o.texture = q.texture;
        o.clipped = q.clipped;
        o.clip = q.clip;
    }
}

void UiSystem::OnSceneUnloading(Scene&) {
    if (PointerDispatcher* es = PointerDispatcher::Current()) es->ResetPointers();
}

// ---- drawing ----

void UiSystem::BuildDrawList(std::vector<UiQuad>& out) {
    out.clear();
    auto visit = [&](Graphic& g, const detail::WalkState& st, bool drawn) {
        if (!drawn) return;
        const Color tint = g.Tint();
        const float alpha = st.alpha;
        // `tint.a` is the graphic's own alpha and `st.alpha` the one inherited through the walk;
        // either at zero hides the graphic, and its mesh is then not even asked for.
        if (alpha <= 0 || tint.a <= 0) return;
        auto* mg = dynamic_cast<ClippableGraphic*>(&g);
        const bool clipped = st.clipped && (!mg || mg->Maskable());
        if (clipped && (st.clip.width <= 0 || st.clip.height <= 0)) return;
        const UiMeshBuilder& vh = g.Mesh();
        const auto& v = vh.Vertices();
        const auto& ix = vh.Indices();
        if (ix.empty()) return;
        const Matrix4 m = g.GetTransform().LocalToWorld();
        ObjectId tex = g.MainTexture();
        UiTextureKind kind = g.TextureKind();
        const auto& runs = vh.TextureRuns();
        std::size_t run = 0;
        auto textureAt = [&](std::size_t index) {
            // Moves on to the last run that starts at or before `index`. With runs at 0 and 6,
            // index 0 takes the first and index 6 the second; before the first run the graphic's
            // own texture holds. The cursor never goes back, so indices must be asked in rising
            // order.
            while (run < runs.size() && static_cast<std::size_t>(runs[run].firstIndex) <= index) {
                tex = runs[run].texture;
                kind = runs[run].kind;
                ++run;
            }
        };
        auto corner = [&](UiQuad& q, int k, int vi) {
            const UiVertex& src = v[static_cast<std::size_t>(vi)];
            Vector4 w = m * Vector4(src.position, 1.0f);
            q.pos[k] = Vector2(w.x, w.y);
            q.uv[k] = src.uv;
            Color c = src.color * tint;
            // Inherited alpha multiplies on top of the tint: vertex alpha 1, tint alpha 0.5 and
            // `st.alpha` 0.5 give 0.25. The colour channels are left unscaled by it.
            c.a *= alpha;
            q.color[k] = c;
        };
        auto emit = [&](int a, int b, int c, int d) {
            UiQuad q;
            corner(q, 0, a);
            corner(q, 1, b);
            corner(q, 2, c);
            corner(q, 3, d);
            // Dropped only when all four corners are invisible; a quad fading from opaque to clear
            // must stay.
            if (q.color[0].a <= 0 && q.color[1].a <= 0 && q.color[2].a <= 0 && q.color[3].a <= 0) return;
            q.texture = tex;
            q.textureKind = kind;
            q.clipped = clipped;
            q.clip = st.clip;
            out.push_back(q);
        };
        std::size_t i = 0;
        // Takes two triangles at a time. With 9 indices this loop handles 0 to 5 and the next one
        // the single triangle at 6; one or two indices left over after that draw nothing.
        for (; i + 6 <= ix.size(); i += 6) {
            textureAt(i);
            int n = ix[i];
            // The usual pair (n, n+1, n+2) (n+2, n+3, n) is one quad.
            if (ix[i + 1] == n + 1 && ix[i + 2] == n + 2 && ix[i + 3] == n + 2 && ix[i + 4] == n + 3 && ix[i + 5] == n) {
                // For n = 4 the indices 4, 5, 6, 6, 7, 4 become the one quad 4, 5, 6, 7.
                emit(n, n + 1, n + 2, n + 3);
            } else {
                // Any other pair goes out as two quads, each repeating its third corner, and the
                // texture is looked up again between them because a run may start at the second
                // triangle.
                emit(ix[i], ix[i + 1], ix[i + 2], ix[i + 2]);
                textureAt(i + 3);
                emit(ix[i + 3], ix[i + 4], ix[i + 5], ix[i + 5]);
            }
        }
        for (; i + 3 <= ix.size(); i += 3) {
            textureAt(i);
            emit(ix[i], ix[i + 1], ix[i + 2], ix[i + 2]);
        }
    };
    WalkRoots(visit, false);
}

Rect UiQuad::Bounds() const { return BoundsOf(pos, 4); }

}  // namespace eng::ui
