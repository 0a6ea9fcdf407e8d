#pragma once
// Layout: layout elements, grid layout groups and vertical scroll views.
#include "platform/core/engine.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/ui_rect.h"

namespace eng::ui {

// Sizes a layout asks of an element. -1 means "not set".
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float MinWidth() const = 0;
    virtual float PreferredWidth() const = 0;
    virtual float FlexibleWidth() const = 0;
    virtual float MinHeight() const = 0;
    virtual float PreferredHeight() const = 0;
    virtual float FlexibleHeight() const = 0;
    virtual int LayoutPriority() const = 0;
};

class LayoutElement final : public Component, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1, flexibleWidth = -1, flexibleHeight = -1;
    int layoutPriority = 1;
    float MinWidth() const override { return minWidth; }
    float PreferredWidth() const override { return preferredWidth; }
    float FlexibleWidth() const override { return flexibleWidth; }
    float MinHeight() const override { return minHeight; }
    float PreferredHeight() const override { return preferredHeight; }
    float FlexibleHeight() const override { return flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }
    void Fields(Archive& ar) override;
    // Whether its object is a grid's cell can change: the grid arranges again.
    void OnActivated() override { MarkGroupAbove(Owner()); }
    void OnDeactivated() override { MarkGroupAbove(Owner()); }

    static void MarkGroupAbove(const SceneObject& cell);
};

// Places its active children in a grid of equal cells.
class GridLayout final : public Component {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    // Where the block of cells sits when it is smaller than the rect.
    enum class Alignment { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    struct Padding {
        int left = 0, right = 0, top = 0, bottom = 0;
        void Fields(Archive& ar);
    };

    Vector2 CellSize() const { return cellSize_; }
    void SetCellSize(Vector2 s) { cellSize_ = s; MarkArrange(Owner()); }
    Vector2 Spacing() const { return spacing_; }
    void SetSpacing(Vector2 s) { spacing_ = s; MarkArrange(Owner()); }
    // Its public settings changed: the next pass places the cells again.
    static void MarkArrange(const SceneObject& group);
    Padding padding;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Alignment childAlignment = Alignment::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns and rows the current children take.
    void GridShape(int childCount, int& columns, int& rows) const;
    // Height the grid needs for its children (padding included).
    float PreferredHeight() const;
    // Places the children now.
    void SetLayout();

    void Fields(Archive& ar) override;
    void OnCreated() override { MarkArrange(Owner()); }
    void OnActivated() override { MarkArrange(Owner()); }

private:
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
};

// Sizes its rect on the vertical axis to what the grid layout on the same object needs, so
// a scroll view's content grows with its cells.
class ContentFit final : public Component {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode verticalFit = FitMode::Unconstrained;
    // Resizes the rect now (the layout pass calls it before the grid places its cells).
    void SetLayoutVertical();
    void Fields(Archive& ar) override;
    void OnCreated() override { GridLayout::MarkArrange(Owner()); }
    void OnActivated() override { GridLayout::MarkArrange(Owner()); }
};

// A view over a larger content rect; vertical scrolling by drag or by normalised position.
class ScrollView final : public Component, public IDragHandler {
public:
    Ref<UiRect> content;
    Ref<UiRect> viewport;   // none: this object's rect
    bool horizontal = false;
    bool vertical = true;

    // 0 = bottom, 1 = top. Content as tall as the view reads 0 (1 if it sits above); shorter
    // content reads 1 with its top at the view's top and 0 with its bottom at the view's bottom.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);

    void OnDrag(PointerEventData& e) override;
    void Fields(Archive& ar) override;

private:
    UiRect* View() const;
    void ClampContent();
};

// Lays out every layout group under `root`, parents before children.
void ArrangeGridLayouts(SceneObject& root);

class LayoutPass {
public:
    // Lays out the subtree of `rt` at once (and its rect transforms).
    static void ForceRebuildLayoutImmediate(UiRect& rt);
};

}  // namespace eng::ui
