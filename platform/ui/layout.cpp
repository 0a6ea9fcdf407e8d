/*
 * Arranges children in grid cells, fits an object's height to its grid, and scrolls content inside
 * a view. Reading a layout component marks the rect of the group it affects, while
 * ArrangeGridLayouts walks a subtree at once without looking at marks. That walk goes from parent
 * to child and fits the height before placing cells, because each step reads sizes set by the one
 * before. Scrolling compares screen rectangles and writes the result back as an anchor offset.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/ui/enum_names.h"

// The order matters: SetLayout splits a corner number by 2 and an alignment number by 3 into
// column and row.
SF_UI_ENUM_NAMES(eng::ui::GridLayout::Corner, "UpperLeft", "UpperRight", "LowerLeft", "LowerRight")
SF_UI_ENUM_NAMES(eng::ui::GridLayout::Axis, "Horizontal", "Vertical")
SF_UI_ENUM_NAMES(eng::ui::GridLayout::Constraint, "Flexible", "FixedColumnCount", "FixedRowCount")
SF_UI_ENUM_NAMES(eng::ui::GridLayout::Alignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
SF_UI_ENUM_NAMES(eng::ui::ContentFit::FitMode, "Unconstrained", "MinSize", "PreferredSize")

namespace eng::ui {

void LayoutElement::Fields(Archive& ar) {
    Field(ar, "m_IgnoreLayout", ignoreLayout);
    Field(ar, "m_MinWidth", minWidth);
    Field(ar, "m_MinHeight", minHeight);
    Field(ar, "m_PreferredWidth", preferredWidth);
    Field(ar, "m_PreferredHeight", preferredHeight);
    Field(ar, "m_FlexibleWidth", flexibleWidth);
    Field(ar, "m_FlexibleHeight", flexibleHeight);
    Field(ar, "m_LayoutPriority", layoutPriority);
    // An element's settings bear on how its parent places it, so the parent is marked, not the
    // element.
    if (ar.Reading()) MarkGroupAbove(Owner());
}

void LayoutElement::MarkGroupAbove(const SceneObject& cell) {
    if (const SceneObject* p = cell.Parent()) GridLayout::MarkArrange(*p);
}

// ---- grid ----

void GridLayout::MarkArrange(const SceneObject& group) {
    // Callers need not check for a grid first; an object without a rect is skipped.
    if (UiRect* rt = RectOf(group)) {
        rt->SetHoldsLayoutGroup(true);
        rt->MarkArrange();
    }
}

namespace {

// Decides whether a child takes a cell. Counting and placing must both use this test, or the grid
// shape would not match the cells filled; SetLayout also relies on it for a child rect that is not
// null.
bool Laid(const SceneObject& o) {
    if (!o.ActiveSelf() || !RectOf(o)) return false;
    const LayoutElement* le = o.GetComponent<LayoutElement>();
    return !(le && le->Enabled() && le->ignoreLayout);
}

int LaidChildren(const Transform& t) {
    int n = 0;
    for (int i = 0; i < t.ChildCount(); ++i)
        if (Laid(t.GetChild(i)->Owner())) ++n;
    return n;
}

}  // namespace

void GridLayout::Padding::Fields(Archive& ar) {
    Field(ar, "left", left);
    Field(ar, "right", right);
    Field(ar, "top", top);
    Field(ar, "bottom", bottom);
}

// Works out columns and rows for n children, both at least 1 even when n is 0. The division rounds
// up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
void GridLayout::GridShape(int n, int& cols, int& rows) const {
    cols = rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        rows = std::max(1, (n + cols - 1) / cols);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = std::max(1, (n + rows - 1) / rows);
    } else {
        UiRect* rt = RectOf(Owner());
        Vector2 size = rt ? rt->Size() : Vector2(0);
        if (startAxis == Axis::Horizontal) {
            float w = size.x - static_cast<float>(padding.left + padding.right);
            // A cell step of zero or less cannot be divided by, so all children go into one row.
            // Otherwise one extra spacing is added because the last cell has no gap after it:
            // width 320, cells of 100 and spacing 10 give 330 / 110 = 3. The 0.001 absorbs
            // rounding just below a whole number.
            cols = cellSize_.x + spacing_.x <= 0 ? std::max(n, 1)
                 : std::max(1, static_cast<int>(std::floor((w + spacing_.x + 0.001f) / (cellSize_.x + spacing_.x))));
            rows = std::max(1, (n + cols - 1) / cols);
        } else {
            float h = size.y - static_cast<float>(padding.top + padding.bottom);
            rows = cellSize_.y + spacing_.y <= 0 ? std::max(n, 1)
                 : std::max(1, static_cast<int>(std::floor((h + spacing_.y + 0.001f) / (cellSize_.y + spacing_.y))));
            cols = std::max(1, (n + rows - 1) / rows);
        }
    }
}

float GridLayout::PreferredHeight() const {
    int cols, rows;
    // An empty grid still counts one row. Three rows of 40 with spacing 10 and padding 5 + 5 give
    // 10 + 120 + 20 = 150.
    GridShape(LaidChildren(GetTransform()), cols, rows);
    return static_cast<float>(padding.top + padding.bottom) + cellSize_.y * static_cast<float>(rows) + spacing_.y * static_cast<float>(rows - 1);
}

void GridLayout::SetLayout() {
    UiRect* rt = RectOf(Owner());
    if (!rt) return;
    const Transform& t = GetTransform();
    const int n = LaidChildren(t);
    // Besides saving work, this keeps the used counts below from being a zero divisor.
    if (n == 0) return;
    int cols, rows;
    GridShape(n, cols, rows);
    const int cornerX = static_cast<int>(startCorner) % 2;  // 1: from the right
    const int cornerY = static_cast<int>(startCorner) / 2;  // 1: from the bottom
    // Cells actually used on each axis.
    int usedX, usedY;
    // Two children in a grid with room for five columns use 2, so alignment centres the real block
    // and not the empty columns.
    if (startAxis == Axis::Horizontal) {
        usedX = std::min(cols, n);
        usedY = std::min(rows, (n + usedX - 1) / usedX);
    } else {
        usedY = std::min(rows, n);
        usedX = std::min(cols, (n + usedY - 1) / usedY);
    }
    const Vector2 size = rt->Size();
    const Vector2 need(static_cast<float>(usedX) * cellSize_.x + static_cast<float>(usedX - 1) * spacing_.x,
                       static_cast<float>(usedY) * cellSize_.y + static_cast<float>(usedY - 1) * spacing_.y);
    const Vector2 avail(size.x - static_cast<float>(padding.left + padding.right), size.y - static_cast<float>(padding.top + padding.bottom));
    const int align = static_cast<int>(childAlignment);
    // Column and row of the alignment become 0, 0.5 or 1. MiddleRight is 5: 5 % 3 = 2 gives 1
    // across, 5 / 3 = 1 gives 0.5 down.
    const float ax = static_cast<float>(align % 3) * 0.5f, ay = static_cast<float>(align / 3) * 0.5f;
    // Offsets from the rect's top-left corner, x right, y down.
    const float startX = static_cast<float>(padding.left) + (avail.x - need.x) * ax;
    const float startY = static_cast<float>(padding.top) + (avail.y - need.y) * ay;
    int index = 0;
    for (int i = 0; i < t.ChildCount(); ++i) {
        SceneObject& child = t.GetChild(i)->Owner();
        if (!Laid(child)) continue;
        int cx, cy;
        // The start axis runs fastest: with 3 cells per row, index 4 lands in column 1 of row 1.
        if (startAxis == Axis::Horizontal) {
            cx = index % usedX;
            cy = index / usedX;
        } else {
            cx = index / usedY;
            cy = index % usedY;
        }
        // Counting from the far side mirrors the cell within the used block, so an unfinished row
        // leaves its gap at the other end.
        if (cornerX == 1) cx = usedX - 1 - cx;
        if (cornerY == 1) cy = usedY - 1 - cy;
        // Counts placed children only, so a skipped child leaves no hole.
        ++index;
        const float x = startX + static_cast<float>(cx) * (cellSize_.x + spacing_.x);
        const float y = startY + static_cast<float>(cy) * (cellSize_.y + spacing_.y);
        UiRect* c = RectOf(child);
        const Vector2 pv = c->Pivot();
        // Anchors the child to the top-left corner, where y runs upwards, hence the minus signs. A
        // 100x40 cell at (110, 50) with its pivot at 0.5 gets the offset (160, -70). The child
        // keeps its pivot but loses its own anchors and size.
        c->Set(Vector2(0, 1), Vector2(0, 1), pv, Vector2(x + cellSize_.x * pv.x, -y - cellSize_.y * (1 - pv.y)), cellSize_);
    }
}

void GridLayout::Fields(Archive& ar) {
    Field(ar, "m_Padding", padding);
    Field(ar, "m_CellSize", cellSize_);
    Field(ar, "m_Spacing", spacing_);
    Field(ar, "m_StartCorner", startCorner);
    Field(ar, "m_StartAxis", startAxis);
    Field(ar, "m_ChildAlignment", childAlignment);
    Field(ar, "m_Constraint", constraint);
    Field(ar, "m_ConstraintCount", constraintCount);
    if (ar.Reading()) MarkArrange(Owner());
}

void ContentFit::SetLayoutVertical() {
    // Both other modes use the grid's preferred height.
    if (verticalFit == FitMode::Unconstrained) return;
    GridLayout* g = Owner().GetComponent<GridLayout>();
    UiRect* rt = RectOf(Owner());
    if (!g || !rt) return;
    const float h = g->PreferredHeight();
    // A height that already fits is not written again.
    if (rt->Size().y != h) rt->SetSizeKeepingAnchors(UiRect::Axis::Vertical, h);
}

void ContentFit::Fields(Archive& ar) {
    Field(ar, "m_VerticalFit", verticalFit);
    if (ar.Reading()) GridLayout::MarkArrange(Owner());
}

// Every group of the subtree, whatever its marks (a layout asked for at once).
void ArrangeGridLayouts(SceneObject& root) {
    // An inactive object ends the walk for its whole subtree.
    if (!root.ActiveInTree()) return;
    // Before SetLayout, which reads the height for alignment and, when filling by columns, for the
    // row count.
    if (ContentFit* f = root.GetComponent<ContentFit>(); f && f->Enabled()) f->SetLayoutVertical();
    if (GridLayout* g = root.GetComponent<GridLayout>(); g && g->Enabled()) g->SetLayout();
    // Children come last because a nested grid reads the size its parent has just given it.
    for (const auto& c : root.Children()) ArrangeGridLayouts(*c);
}

void LayoutPass::ForceRebuildLayoutImmediate(UiRect& rt) {
    // The rect is applied before the grids below it read their sizes.
    rt.Apply(true);
    ArrangeGridLayouts(rt.Owner());
}

// ---- scroll view ----

UiRect* ScrollView::View() const {
    if (UiRect* v = viewport.Get()) return v;
    return RectOf(Owner());
}

float ScrollView::VerticalNormalizedPosition() const {
    UiRect* c = content.Get();
    UiRect* v = View();
    if (!c || !v) return 0;
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    float hidden = cr.height - vr.height;
    // Equal heights would divide by almost zero, so the answer is 1 when the content's bottom lies
    // below the view's, else 0.
    if (std::fabs(hidden) < 1e-3f) return vr.y > cr.y ? 1.0f : 0.0f;
    // Content 300 high in a view of 100 hides 200. With its bottom 200 below the view's the result
    // is 1, with the bottoms level it is 0.
    return (vr.y - cr.y) / hidden;
}

void ScrollView::SetVerticalNormalizedPosition(float value) {
    UiRect* c = content.Get();
    UiRect* v = View();
    if (!c || !v) return;
    value = math::Clamp01(value);
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    // Content shorter than the view hides a negative length: at 1 its top meets the view's top.
    float hidden = cr.height - vr.height;
    // The inverse of the getter: finds where the content's bottom must be, then moves it by the
    // difference.
    float wantMin = vr.y - value * hidden;
    float dy = wantMin - cr.y;
    float scale = c->GetTransform().LossyScale().y;
    if (scale == 0) return;
    Vector2 ap = c->AnchorOffset();
    // The distance is in screen pixels and the offset in local units: 30 pixels at scale 2 are 15
    // units.
    ap.y += dy / scale;
    c->SetAnchorOffset(ap);
}

void ScrollView::ClampContent() {
    if (!content.Get() || !View()) return;
    float n = VerticalNormalizedPosition();
    // Positions within 0..1 are left alone, so content shorter than the view may rest anywhere
    // inside it.
    if (n < 0 || n > 1) SetVerticalNormalizedPosition(math::Clamp01(n));
}

void ScrollView::OnDrag(PointerEventData& e) {
    UiRect* c = content.Get();
    if (!c || !vertical) return;
    float scale = c->GetTransform().LossyScale().y;
    if (scale == 0) return;
    Vector2 ap = c->AnchorOffset();
    // Only the vertical part of the drag moves the content, scaled so that it keeps up with the
    // pointer.
    ap.y += e.delta.y / scale;
    c->SetAnchorOffset(ap);
    // Has to follow the move, since it measures where the content now is.
    ClampContent();
}

void ScrollView::Fields(Archive& ar) {
    Field(ar, "m_Content", content);
    Field(ar, "m_Viewport", viewport);
    Field(ar, "m_Horizontal", horizontal);
    Field(ar, "m_Vertical", vertical);
}

}  // namespace eng::ui
