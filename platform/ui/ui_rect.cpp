/*
 * Places UI rectangles from their parent's rectangle and keeps offset and Transform in step both
 * ways. Setters store a value and place the rectangle at once through ApplyWithin, which hands the
 * result down to the children; moves by other code arrive through OnUiTransformChanged and wait as
 * marks. Sync must run before the anchored offset is read or replaced, since it folds such moves
 * into it. Marks climb to the ancestors, so a later pass from the root can skip unmarked branches.
 * Arranging has marks of its own, because layout groups are also found below objects without a
 * rectangle.
 */
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace eng::ui {

namespace layout {

// Equal anchors leave just the size offset as size. In a parent {-100, -50, 200, 100}, anchors and
// pivot (1, 1), anchored (-10, -10) and size offset (40, 20) give size (40, 20), reference point
// (100, 50) and position (90, 40).
Placement Place(const Rect& parent, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 anchored, Vector2 sizeOffset) {
    const Vector2 psize(parent.width, parent.height);
    const Vector2 pmin(parent.x, parent.y);
    Placement p;
    p.size = psize * (aMax - aMin) + sizeOffset;
    const Vector2 ref = pmin + psize * (aMin + (aMax - aMin) * pivot);
    p.localPosition = ref + anchored;
    return p;
}

Vector2 AnchoredFromLocal(const Rect& parent, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 local) {
    const Vector2 psize(parent.width, parent.height);
    const Vector2 ref = Vector2(parent.x, parent.y) + psize * (aMin + (aMax - aMin) * pivot);
    return local - ref;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
    // Rectangles that miss each other get a zero extent, not a negative one: spans 0..10 and
    // 20..30 give start 20 and width 0.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace layout

Rect BoundsOf(const Vector2* p, int n) {
    if (n <= 0) return Rect{};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

UiRect* RectOf(const SceneObject& o) { return o.GetComponent<UiRect>(); }

Rect UiRect::ParentRect() const {
    if (Transform* p = GetTransform().Parent())
        if (UiRect* pr = RectOf(p->Owner())) return pr->GetRect();
    return Rect{};
}

// Asks up the chain of rectangles and computes from the current anchors, so the answer holds even
// while placement is pending. A parent without a UiRect ends the chain and counts as size zero.
Vector2 UiRect::Size() const {
    Vector2 psize(0);
    if (Transform* p = GetTransform().Parent())
        if (UiRect* pr = RectOf(p->Owner())) psize = pr->Size();
    return psize * (anchorMax_ - anchorMin_) + sizeOffset_;
}

Rect UiRect::GetRect() const {
    Vector2 s = Size();
    return Rect{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// Takes a move of the Transform since the last placement as a change of offset: applied x 100, now
// 130, turns an offset of 10 into 40. Before the first placement there is nothing to compare with,
// so the Transform's position is ignored.
void UiRect::Sync() const {
    if (!hasApplied_) return;
    Vector3 lp = GetTransform().LocalPosition();
    if (lp == applied_) return;
    anchorOffset_ += Vector2(lp.x - applied_.x, lp.y - applied_.y);
    applied_ = lp;
}

Vector2 UiRect::AnchorOffset() const {
    Sync();
    return anchorOffset_;
}

void UiRect::Apply(bool children) { ApplyWithin(ParentRect(), children); }

namespace {

// Layout inputs compare by their bits: a placement is reused only when computing it again
// would give the very same result (a signed zero or a NaN included).
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Only ever compared for equality, so the engines of one process may share them.
std::uint64_t g_uiVersion = 0;
// Counts calls of MarkArrange, so ArrangeWalk can tell whether a mark was made while it ran.
std::uint64_t g_arrangeMarks = 0;
// The group placing its cells now: their setters need not mark it again.
const UiRect* g_arranging = nullptr;

UiRect* ParentRectOf(const UiRect& r) {
    Transform* p = r.GetTransform().Parent();
    return p ? RectOf(p->Owner()) : nullptr;
}

}  // namespace

std::uint64_t UiVersion() { return g_uiVersion; }
void BumpUiVersion() { ++g_uiVersion; }

void UiRect::ApplyWithin(const Rect& parent, bool children) {
    Sync();
    if (dirty_ || !hasApplied_ || !SameBits(parent, placedIn_)) {
        layout::Placement p = layout::Place(parent, anchorMin_, anchorMax_, pivot_, anchorOffset_, sizeOffset_);
        Transform& t = GetTransform();
        Vector3 lp(p.localPosition, t.LocalPosition().z);
        if (lp != t.LocalPosition()) {
            // This flag keeps the change listener from taking the layout's own write for a move by
            // other code and marking the rectangle dirty again.
            applying_ = true;
            t.SetLocalPosition(lp);
            applying_ = false;
        }
        applied_ = lp;
        hasApplied_ = true;
        placedIn_ = parent;
        dirty_ = false;
        // This rectangle as GetRect() gives it, from the parent's size rather than a walk up.
        const Vector2 s = Vector2(parent.width, parent.height) * (anchorMax_ - anchorMin_) + sizeOffset_;
        const Rect own{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
        // Children are placed from this local rectangle. A pure move leaves it as it was, and they
        // follow through the Transform without a new placement.
        if (!SameBits(own, own_)) {
            own_ = own;
            childrenStale_ = true;
        }
        BumpUiVersion();
        if (layoutGroup_) MarkArrange();
    }
    if (!childrenStale_ && !applyBelow_) return;
    if (!children) {
        // The children wait for the next pass.
        if (childrenStale_ && !applyBelow_) {
            applyBelow_ = true;
            PropagateApplyUp();
        }
        return;
    }
    // Remembered before the marks are cleared: if the rectangle changed, each child with a UiRect
    // is visited, otherwise just the marked ones. Clearing before the descent lets a mark made
    // during it survive.
    const bool all = childrenStale_;
    childrenStale_ = false;
    applyBelow_ = false;
    const Transform& t = GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
        if (UiRect* c = RectOf(t.GetChild(i)->Owner()); c && (all || c->dirty_ || c->applyBelow_ || c->childrenStale_))
            c->ApplyWithin(own_, true);
}

// Stops at the first ancestor already marked, relying on the marks above that one being set.
// Setting the flag without telling the ancestors would cut the branch off from the pass.
void UiRect::PropagateApplyUp() {
    // The pass walks rect to rect: a rectangle under an object without one is not its concern.
    for (UiRect* p = ParentRectOf(*this); p && !p->applyBelow_; p = ParentRectOf(*p)) p->applyBelow_ = true;
}

void UiRect::PropagateArrangeUp() {
    // Layout groups are found through objects without a rectangle too.
    for (SceneObject* o = Owner().Parent(); o; o = o->Parent()) {
        UiRect* p = RectOf(*o);
        if (!p) continue;
        if (p->arrangeBelow_) break;
        p->arrangeBelow_ = true;
    }
}

void UiRect::MarkDirty() {
    BumpUiVersion();
    dirty_ = true;
    PropagateApplyUp();
}

void UiRect::MarkArrange() {
    ++g_arrangeMarks;
    if (arrange_) return;
    arrange_ = true;
    PropagateArrangeUp();
}

void UiRect::MarkParentArrange() {
    if (UiRect* p = ParentRectOf(*this); p && p->layoutGroup_ && p != g_arranging) p->MarkArrange();
}

// Leaves the ancestors unmarked, so a caller must follow with Apply, as SetValue and Set do; that
// places the rectangle and takes the dirty mark away.
void UiRect::Changed() {
    dirty_ = true;
    BumpUiVersion();
    MarkParentArrange();
}

void OnUiTransformChanged(Transform& t) {
    BumpUiVersion();
    UiRect* r = RectOf(t.Owner());
    if (!r || r->applying_) return;
    r->MarkDirty();
    // Re-parented with marks of its own: the new parents learn of them.
    if (r->arrange_ || r->arrangeBelow_) r->PropagateArrangeUp();
    // The parent's cells move it back, or it left or joined them.
    r->MarkParentArrange();
}

void UiRect::ArrangeMarked(SceneObject& root) {
    UiRect* r = RectOf(root);
    if (!r || r->arrange_ || r->arrangeBelow_) ArrangeWalk(root, r);
}

void UiRect::ClearArrange(SceneObject& o) {
    UiRect* r = RectOf(o);
    if (r) {
        // An unmarked rectangle vouches for what lies below it, so clearing stops there; objects
        // without a rectangle are walked through.
        if (!r->arrange_ && !r->arrangeBelow_) return;
        r->arrange_ = r->arrangeBelow_ = false;
    }
    for (const auto& c : o.Children()) ClearArrange(*c);
}

void UiRect::ArrangeWalk(SceneObject& o, UiRect* r) {
    // An inactive subtree is not arranged; its groups mark themselves when they wake.
    if (!o.ActiveInTree()) {
        ClearArrange(o);
        return;
    }
    // Taken before the work. If the count has moved by the end, arrangeBelow_ stays set, even when
    // the new mark was made elsewhere: that costs another walk but loses no mark.
    const std::uint64_t marks = g_arrangeMarks;
    if (!r || r->arrange_) {
        if (ContentFit* f = o.GetComponent<ContentFit>(); f && f->Enabled()) f->SetLayoutVertical();
        if (GridLayout* g = o.GetComponent<GridLayout>(); g && g->Enabled()) {
            const UiRect* outer = g_arranging;
            g_arranging = r;
            g->SetLayout();
            g_arranging = outer;
        }
        // Cleared after the group has run, so a mark it drew on itself by resizing its own
        // rectangle goes with it.
        if (r) r->arrange_ = false;
    }
    if (!r || r->arrangeBelow_) {
        for (const auto& c : o.Children()) {
            UiRect* cr = RectOf(*c);
            if (!cr || cr->arrange_ || cr->arrangeBelow_) ArrangeWalk(*c, cr);
        }
        // Marks made meanwhile below keep the way open for the next pass.
        if (r && g_arrangeMarks == marks) r->arrangeBelow_ = false;
    }
}

void UiRect::ApplyTree(SceneObject& root) {
    if (UiRect* r = RectOf(root)) {
        r->Apply(true);
        return;
    }
    for (const auto& c : root.Children()) ApplyTree(*c);
}

void UiRect::SetValue(Vector2& value, Vector2 to, bool children) {
    // Without this, an offset of 10 moved to 40 by a tween and now set to 10 would compare equal,
    // and Apply would then fold the move in and end at 40.
    Sync();
    if (!SameBits(to, value)) {
        value = to;
        Changed();
    }
    Apply(children);
}

void UiRect::SetAnchorMin(Vector2 v) { SetValue(anchorMin_, v); }
void UiRect::SetAnchorMax(Vector2 v) { SetValue(anchorMax_, v); }
void UiRect::SetPivot(Vector2 v) { SetValue(pivot_, v); }
// An offset does not alter the size, so there is no descent into the children; those already
// waiting stay marked.
void UiRect::SetAnchorOffset(Vector2 v) { SetValue(anchorOffset_, v, false); }
void UiRect::SetSizeOffset(Vector2 v) { SetValue(sizeOffset_, v); }

void UiRect::Set(Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 anchored, Vector2 sizeOffset) {
    Sync();
    if (!SameBits(aMin, anchorMin_) || !SameBits(aMax, anchorMax_) || !SameBits(pivot, pivot_) || !SameBits(anchored, anchorOffset_) ||
        !SameBits(sizeOffset, sizeOffset_)) {
        anchorMin_ = aMin;
        anchorMax_ = aMax;
        pivot_ = pivot;
        anchorOffset_ = anchored;
        sizeOffset_ = sizeOffset;
        Changed();
    }
    Apply();
}

void UiRect::SetSizeKeepingAnchors(Axis axis, float size) {
    Vector2 psize(0);
    if (Transform* p = GetTransform().Parent())
        if (UiRect* pr = RectOf(p->Owner())) psize = pr->Size();
    int a = static_cast<int>(axis);
    Vector2 sd = sizeOffset_;
    // The size formula solved for the offset: under a parent 200 wide with anchors 0 and 1, a
    // width of 150 needs -50. The other axis keeps its value.
    sd[a] = size - psize[a] * (anchorMax_[a] - anchorMin_[a]);
    SetSizeOffset(sd);
}

void UiRect::GetWorldCorners(Vector3 out[4]) const {
    Rect r = GetRect();
    const Transform& t = GetTransform();
    out[0] = t.TransformPoint({r.x, r.y, 0});
    out[1] = t.TransformPoint({r.x, r.YMax(), 0});
    out[2] = t.TransformPoint({r.XMax(), r.YMax(), 0});
    out[3] = t.TransformPoint({r.XMax(), r.y, 0});
}

Rect UiRect::ScreenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    const Vector2 p[4] = {Vector2(c[0]), Vector2(c[1]), Vector2(c[2]), Vector2(c[3])};
    return BoundsOf(p, 4);
}

// The first index picks the column, so screen x is ax + by + tx and screen y is cx + dy + ty.
layout::PlaneMap layout::PlaneMap::Of(const Matrix4& m) { return {m[0][0], m[1][0], m[0][1], m[1][1], m[3][0], m[3][1]}; }

bool layout::PlaneMap::ToLocal(Vector2 screen, Vector2& local) const {
    // With scale 2 and translation (100, 50), det is 4 and the screen point (140, 70) gives local
    // (20, 10). On failure local is left untouched.
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float px = screen.x - tx, py = screen.y - ty;
    local = Vector2((d * px - b * py) / det, (-c * px + a * py) / det);
    return true;
}

bool layout::PlaneMap::Contains(const Rect& r, Vector2 screen) const {
    Vector2 l;
    if (!ToLocal(screen, l)) return false;
    return l.x >= r.x && l.x <= r.XMax() && l.y >= r.y && l.y <= r.YMax();
}

bool UiRect::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    return layout::PlaneMap::Of(GetTransform().LocalToWorld()).ToLocal(screen, local);
}

bool UiRect::ContainsScreenPoint(Vector2 screen) const { return layout::PlaneMap::Of(GetTransform().LocalToWorld()).Contains(GetRect(), screen); }

void UiRect::FitToSafeArea(const Rect& safe) {
    Transform* p = GetTransform().Parent();
    UiRect* pr = p ? RectOf(p->Owner()) : nullptr;
    if (!pr) return;
    Rect pr2 = pr->ScreenRect();
    if (pr2.width <= 0 || pr2.height <= 0) return;
    // The safe area as fractions of the parent: in a parent of 1000 by 2000 at the origin, a safe
    // area from y 100 to 1900 gives anchors 0.05 and 0.95. Clamping keeps the result inside the
    // parent.
    Vector2 aMin((safe.x - pr2.x) / pr2.width, (safe.y - pr2.y) / pr2.height);
    Vector2 aMax((safe.XMax() - pr2.x) / pr2.width, (safe.YMax() - pr2.y) / pr2.height);
    aMin = glm::clamp(aMin, Vector2(0), Vector2(1));
    aMax = glm::clamp(aMax, Vector2(0), Vector2(1));
    Set(aMin, aMax, pivot_, Vector2(0), Vector2(0));
}

void UiRect::OnCreated() {
    GetTransform().SetWatched(true);
    const SceneObject& o = Owner();
    // Must come before Apply, which marks the group for arranging when this is set. A group added
    // later has to be reported through SetHoldsLayoutGroup.
    layoutGroup_ = o.GetComponent<GridLayout>() || o.GetComponent<ContentFit>();
    Apply();
    // A new cell of the parent's grid.
    MarkParentArrange();
}

void UiRect::MembershipChanged() {
    BumpUiVersion();
    MarkParentArrange();
}

void UiRect::OnActivated() { MembershipChanged(); }
void UiRect::OnDeactivated() { MembershipChanged(); }
void UiRect::OnDestroyed() { MembershipChanged(); }

void SafeAreaFitter::Fit() {
    UiRect* rt = RectOf(Owner());
    if (!rt) return;
    // The parent's screen rect comes from the canvas layout: lay it out first.
    if (Canvas* c = GetComponentInParent<Canvas>()) c->RootCanvas()->Refresh();
    // Kept for OnUpdate to compare with. Without a UiRect the method returns earlier, so the
    // negative starting values remain and the next update tries again.
    applied_ = Screen::SafeArea();
    screen_ = Vector2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    rt->FitToSafeArea(applied_);
}

void SafeAreaFitter::OnUpdate() {
    if (Screen::SafeArea() != applied_ || Vector2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())) != screen_) Fit();
}

void UiRect::Fields(Archive& ar) {
    // Saves the position a tween has reached, not the offset last set.
    if (!ar.Reading()) Sync();
    Field(ar, "m_AnchorMin", anchorMin_);
    Field(ar, "m_AnchorMax", anchorMax_);
    Field(ar, "m_Pivot", pivot_);
    Field(ar, "m_AnchorOffset", anchorOffset_);
    Field(ar, "m_SizeOffset", sizeOffset_);
    if (ar.Reading()) {
        // Otherwise the next Sync would take the Transform's distance from the old placement as a
        // move and add it to the offset just read.
        hasApplied_ = false;
        dirty_ = childrenStale_ = true;
        GetTransform().SetWatched(true);
        // Data is read with the objects' parents in place: the pass finds the way down to it.
        PropagateApplyUp();
        MarkParentArrange();
    }
}

}  // namespace eng::ui
