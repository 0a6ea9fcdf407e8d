#pragma once
// Rectangles of the UI, laid out from their parent's rectangle.
//
// A UiRect sits next to the object's Transform and drives its local position: the
// Transform stays the source of world placement, so under a screen-space canvas a UI
// element's world position is its screen pixel position. Code that moves the Transform
// directly (tweens) is seen: the anchored position follows the Transform's local position.
//
// Local rectangle: relative to the pivot, (-pivot x size, size).
// Size: parent size x (anchorMax - anchorMin) + sizeOffset.
// Local position: parent rect min + parent size x lerp(anchorMin, anchorMax, pivot)
//                 + anchorOffset (z kept).
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace eng::ui {

// Pure layout maths, shared by the component and the tests.
namespace layout {
struct Placement {
    Vector2 localPosition;  // in the parent's local space (relative to the parent's pivot)
    Vector2 size;
};
// parentRect: the parent's local rect (relative to its pivot); zero-sized for a root.
Placement Place(const Rect& parentRect, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchorOffset, Vector2 sizeOffset);
// The anchored position that puts the element at `localPosition` in its parent.
Vector2 AnchoredFromLocal(const Rect& parentRect, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 localPosition);
Rect Intersect(const Rect& a, const Rect& b);
// The flat 2D part of a UI element's local-to-world matrix (the overlay is flat), and the
// screen-to-local solve that hit tests use.
struct PlaneMap {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static PlaneMap Of(const Matrix4& localToWorld);
    // False when it cannot be inverted (zero scale).
    [[nodiscard]] bool ToLocal(Vector2 screen, Vector2& local) const;
    // The screen point falls inside `rect` (local, relative to the pivot).
    [[nodiscard]] bool Contains(const Rect& rect, Vector2 screen) const;
};
}  // namespace layout

// Axis-aligned bounds of n points.
Rect BoundsOf(const Vector2* points, int n);

class UiRect final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    Vector2 AnchorOffset() const;
    Vector2 SizeOffset() const { return sizeOffset_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetPivot(Vector2 v);
    void SetAnchorOffset(Vector2 v);
    void SetSizeOffset(Vector2 v);
    // Sets anchors, pivot, position and size in one go (one layout pass).
    void Set(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchorOffset, Vector2 sizeOffset);
    // Makes the size on one axis `size`, keeping the anchors.
    void SetSizeKeepingAnchors(Axis axis, float size);

    Vector2 Size() const;            // the rect's width and height
    Rect GetRect() const;            // local, relative to the pivot
    // World corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Axis-aligned screen rectangle (world = screen pixels under an overlay canvas).
    Rect ScreenRect() const;
    [[nodiscard]] bool ContainsScreenPoint(Vector2 screenPoint) const;
    // Screen point to the rect's local space (relative to the pivot). False when the
    // transform cannot be inverted (zero scale).
    [[nodiscard]] bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const;

    // Anchors stretched to the parent's safe area (screen pixels, origin bottom-left):
    // the element covers the part of its parent that the safe area leaves.
    void FitToSafeArea(const Rect& safeArea);

    // Pushes the layout into the Transform (and, when the size changed, into the children).
    // Only what changed since the last time is computed again: a rectangle whose values,
    // parent rectangle and Transform stayed as they were keeps its placement.
    void Apply(bool children = true);

    // Rect transforms of the subtree are sized and placed again (canvas resize, re-parenting).
    static void ApplyTree(SceneObject& root);

    // Change marks. Dirty: the placement is computed again at the next layout (the subtree
    // follows where the size changed); a setter applies at once instead. Arrange: the layout
    // group on this object (GridLayout, ContentFit) places its cells again at the next pass.
    void MarkDirty();
    void MarkArrange();
    [[nodiscard]] bool Dirty() const { return dirty_; }
    [[nodiscard]] bool ArrangePending() const { return arrange_; }
    // Something under this rectangle waits for the layout (a dirty rect, a group to arrange).
    [[nodiscard]] bool PendingBelow() const { return applyBelow_ || arrangeBelow_; }
    // Runs the arrangements marked under `root` (parents before children), skipping
    // inactive subtrees as the layout pass does.
    static void ArrangeMarked(SceneObject& root);
    // The object carries a layout group: it is arranged again when its rectangle is.
    void SetHoldsLayoutGroup(bool on) { layoutGroup_ = on; }

    void Fields(Archive& ar) override;

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    friend void OnUiTransformChanged(Transform& t);
    void Sync() const;   // reads back a Transform moved by other code
    Rect ParentRect() const;
    // Apply within the parent's rectangle, handed down the tree instead of found again by
    // walking up from every node.
    void ApplyWithin(const Rect& parent, bool children);
    // A setter changed a value: placement now, and the parent's cells arranged again.
    void Changed();
    // One of the five values set: marked when it differs, placed at once either way.
    void SetValue(Vector2& value, Vector2 to, bool children = true);
    // Joined, left or woke among its siblings: the UI changed, and so may the parent's cells.
    void MembershipChanged();
    void MarkParentArrange();
    void PropagateApplyUp();
    void PropagateArrangeUp();
    static void ArrangeWalk(SceneObject& o, UiRect* rect);
    static void ClearArrange(SceneObject& o);
    Vector2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f};
    mutable Vector2 anchorOffset_{0};
    Vector2 sizeOffset_{100, 100};
    mutable Vector3 applied_{0};
    mutable bool hasApplied_ = false;
    Rect placedIn_{};           // the parent rectangle of the last placement
    Rect own_{};                // its own rectangle then
    bool dirty_ = true;
    bool childrenStale_ = true; // own_ changed since the children were last placed
    bool applyBelow_ = false;   // a rect below is dirty
    bool arrange_ = false;
    bool arrangeBelow_ = false; // a group below waits to be arranged
    bool layoutGroup_ = false;
    bool applying_ = false;     // its own placement is being written (not a move by others)
};

// Bumped whenever the UI's placement, activation or hit flags may have changed: caches of
// what the last layout gave (the pointer-over-UI test's list) compare it.
std::uint64_t UiVersion();
void BumpUiVersion();
// The Transform listener of the UI: a moved, re-parented or re-ordered rectangle marks itself.
void OnUiTransformChanged(Transform& t);

// Keeps its rect over the screen's safe area: on activation and whenever the screen or
// its safe area changes, its anchors are fitted to the safe area within its parent (a
// root canvas's child, usually), so touchable UI stays clear of a notch or a home bar.
class SafeAreaFitter final : public Component {
public:
    void Fit();  // now
    void OnActivated() override { Fit(); }
    void OnUpdate() override;

private:
    Rect applied_{-1, -1, -1, -1};
    Vector2 screen_{-1};
};

// The rect transform of an object, or null.
UiRect* RectOf(const SceneObject& o);

// Point and rectangle helpers between screen pixels and rect transforms.
class UiRectPoints {
public:
    // Under an overlay canvas world positions are screen pixels: without a camera, the identity.
    static Vector2 WorldToScreenPoint(const Vector3& world) { return {world.x, world.y}; }
    static bool ScreenPointToLocalPointInRectangle(const UiRect& rt, Vector2 screen, Vector2& local) {
        return rt.ScreenPointToLocalPoint(screen, local);
    }
    static bool RectangleContainsScreenPoint(const UiRect& rt, Vector2 screen) { return rt.ContainsScreenPoint(screen); }
};

}  // namespace eng::ui
