/*
 * Checks layout from the bare arithmetic up to whole scenes. The first tests work out placements
 * and canvas scales from plain values. The rest build rectangles under a canvas and read their
 * screen rectangles after changes to anchors, parents, the screen, grids, content fits and scroll
 * views. Changes to a rectangle's own values can be read back at once, while screen changes and
 * grid arrangement are read after a layout refresh or a forced rebuild.
 */
#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

TEST(LayoutMaths, PlaceComputesSizeAndPositionFromAnchorsPivotAndOffsets) {
    const Rect parent{-50, -100, 100, 200};  // parent pivot at its centre
    struct Case {
        // A row lists the inputs of Place and then the expected pivot position, in the parent's
        // space, and the size.
        Vector2 aMin, aMax, pivot, anchored, sizeOffset;
        Vector2 wantPos, wantSize;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 10}, {0, 0}, {20, 10}},          // centred
        {{0, 0}, {0, 0}, {0, 0}, {5, 7}, {20, 10}, {-45, -93}, {20, 10}},                         // bottom-left corner
        {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {20, 10}, {50, 100}, {20, 10}},                          // top-right corner
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {100, 200}},                       // full stretch
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {-20, -40}, {-50, -100}, {80, 160}},                      // stretch with insets
        {{0.25f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 3}, {0, 10}, {-12.5f, -97}, {25, 10}},         // tab-like anchors
    };
    // In the last row the anchors span a quarter to a half of the width 100, so x -25..0 and a
    // width of 25, with the centre at -12.5. The bottom edge at -100 plus the offset 3 gives y
    // -97.
    for (const Case& c : cases) {
        layout::Placement p = layout::Place(parent, c.aMin, c.aMax, c.pivot, c.anchored, c.sizeOffset);
        EXPECT_NEAR(p.localPosition.x, c.wantPos.x, 1e-4f);
        EXPECT_NEAR(p.localPosition.y, c.wantPos.y, 1e-4f);
        EXPECT_NEAR(p.size.x, c.wantSize.x, 1e-4f);
        EXPECT_NEAR(p.size.y, c.wantSize.y, 1e-4f);
        // The reverse step must return the offset that was put in; layout relies on it when code
        // moves a transform directly.
        Vector2 back = layout::AnchoredFromLocal(parent, c.aMin, c.aMax, c.pivot, p.localPosition);
        EXPECT_NEAR(back.x, c.anchored.x, 1e-4f);
        EXPECT_NEAR(back.y, c.anchored.y, 1e-4f);
    }
}

TEST(CanvasScalerMaths, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
    CanvasFit s;
    s.uiScaleMode = CanvasFit::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1080, 1920};
    struct Case { float match; Vector2 screen; float want; };
    // Here the width ratio is 1080 / 1080 = 1 and the height ratio 2400 / 1920 = 1.25. A match of
    // 0 takes the first and 1 the second. At 0.5 the blend in log space gives the square root of
    // 1.25, about 1.118, where a plain average would give 1.125.
    const Case cases[] = {
        {0, {1080, 2400}, 1.0f},
        {1, {1080, 2400}, 1.25f},
        {0.5f, {1080, 2400}, std::sqrt(1.25f)},
        {0, {540, 1200}, 0.5f},
    };
    for (const Case& c : cases) {
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScale(c.screen), c.want, 1e-5f);
    }
    // In this mode the screen size and the reference resolution play no part.
    s.uiScaleMode = CanvasFit::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 2;
    EXPECT_FLOAT_EQ(s.ComputeScale({1080, 2400}), 2);
}

TEST_F(UiTest, UnderAnOverlayCanvasWorldPositionIsTheScreenPixelPosition) {
    SceneObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<CanvasFit>();
    scaler->uiScaleMode = CanvasFit::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {540, 1200};   // scale 2
    // Applies the scale now, as the checks that follow run without a frame. The canvas then
    // measures 540 x 1200 units, while its position is the screen's centre in pixels.
    canvas->GetComponent<Canvas>()->Refresh();
    EXPECT_EQ(canvas->GetTransform().Position(), Vector3(540, 1200, 0));
    EXPECT_EQ(RectOf(*canvas)->Size(), Vector2(540, 1200));

    SceneObject* o = e->CreateObject("TopRight");
    UiRect* rt = o->AddComponent<UiRect>();
    o->GetTransform().SetParent(&canvas->GetTransform(), false);
    rt->Set({1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50});
    // 10 and 20 canvas units in from the top-right corner are 20 and 40 pixels.
    EXPECT_EQ(o->GetTransform().Position(), Vector3(1060, 2360, 0));
    Rect sr = rt->ScreenRect();
    // The pivot is the top-right corner at {1060, 2360}, and 100 x 50 units are 200 x 100 pixels,
    // so the left edge is at 1060 - 200 = 860 and the bottom at 2360 - 100 = 2260.
    EXPECT_FLOAT_EQ(sr.x, 860);
    EXPECT_FLOAT_EQ(sr.y, 2260);
    EXPECT_FLOAT_EQ(sr.width, 200);
    EXPECT_FLOAT_EQ(sr.height, 100);
    EXPECT_TRUE(rt->ContainsScreenPoint({900, 2300}));
    EXPECT_FALSE(rt->ContainsScreenPoint({850, 2300}));
    Vector2 local;
    ASSERT_TRUE(UiRectPoints::ScreenPointToLocalPointInRectangle(*rt, {1060, 2360}, local));
    // Local points are measured from the pivot, so the pivot's own pixel maps to zero.
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({960, 2310}, local));
    // 100 pixels left of the pivot and 50 below it, divided by the scale of 2, give -50 and -25.
    EXPECT_NEAR(local.x, -50, 1e-3f) << "local units are canvas units";
    EXPECT_NEAR(local.y, -25, 1e-3f);
    EXPECT_EQ(UiRectPoints::WorldToScreenPoint(o->GetTransform().Position()), Vector2(1060, 2360));
    o->GetTransform().SetLocalScale(Vector3(0));
    // Going from screen to local divides by the scale, so with zero there is no answer. The call
    // returns false, and callers must check that before using the point.
    EXPECT_FALSE(rt->ScreenPointToLocalPoint({1060, 2360}, local)) << "a zero-scale rect has no local space";
}

TEST_F(UiTest, MovingTheTransformDirectlyMovesTheAnchorOffsetAndResizingKeepsIt) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* o = MakeRect(canvas, "Box", {100, 100, 200, 100});
    UiRect* rt = RectOf(*o);
    Vector3 lp = o->GetTransform().LocalPosition();
    o->GetTransform().SetLocalPosition(lp + Vector3(0, 30, 0));   // as a tween would
    // The offset is up to date as soon as it is read, with no layout pass in between.
    EXPECT_EQ(rt->AnchorOffset(), Vector2(100, 130));
    // The offset now holds the moved position, so the placement that follows the resize keeps the
    // 30 pixel move.
    rt->SetSizeOffset({300, 100});
    EXPECT_EQ(rt->AnchorOffset(), Vector2(100, 130));
    EXPECT_EQ(o->GetTransform().Position(), Vector3(100, 130, 0));
}

TEST_F(UiTest, ChildrenFollowWhenTheParentIsResizedAndTheScreenChanges) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* panel = MakeRect(canvas, "Panel", {0, 0, 400, 400});
    SceneObject* child = e->CreateObject("Stretch");
    UiRect* crt = child->AddComponent<UiRect>();
    child->GetTransform().SetParent(&panel->GetTransform(), false);
    crt->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    // A size offset of -20 leaves 10 pixels on each side: 400 - 20 = 380. After the panel becomes
    // 600 x 200, the same margins give 580 x 180.
    EXPECT_EQ(crt->ScreenRect(), (Rect{10, 10, 380, 380}));
    RectOf(*panel)->SetSizeOffset({600, 200});
    EXPECT_EQ(crt->ScreenRect(), (Rect{10, 10, 580, 180}));

    SceneObject* full = e->CreateObject("Full");
    UiRect* frt = full->AddComponent<UiRect>();
    full->GetTransform().SetParent(&canvas->GetTransform(), false);
    frt->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Screen::Set(720, 1600, 320, Rect{0, 0, 720, 1600});
    // A new screen size reaches the canvas during a layout refresh, whereas the panel's resize
    // above reached its child without one.
    UiSystem::RefreshLayout();
    EXPECT_EQ(frt->ScreenRect(), (Rect{0, 0, 720, 1600}));
}

TEST_F(UiTest, FitToSafeAreaCoversOnlyTheSafePart) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* o = MakeRect(canvas, "Safe", {0, 0, 10, 10});
    // The safe part covers y 100..2300 of a screen 2400 high, leaving 100 pixels at each end.
    RectOf(*o)->FitToSafeArea(Rect{0, 100, 1080, 2200});   // a notch on top, a bar below
    EXPECT_EQ(RectOf(*o)->ScreenRect(), (Rect{0, 100, 1080, 2200}));
}

TEST_F(UiTest, AGridPlacesActiveChildrenRowByRowFromTheTopLeft) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* grid = MakeRect(canvas, "Grid", {100, 1000, 400, 600});
    auto* g = grid->AddComponent<GridLayout>();
    g->SetCellSize({100, 50});
    g->SetSpacing({10, 20});
    // The 5 is the space on the left and the 7 the space at the top, as the expected positions
    // show.
    g->padding = {5, 0, 7, 0};
    g->constraint = GridLayout::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    std::vector<UiRect*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(RectOf(*MakeRect(grid, "Cell" + std::to_string(i), {0, 0, 1, 1})));
    cells[2]->Owner().SetActive(false);   // inactive children take no cell
    UiSystem::RefreshLayout();
    // The grid's top edge is 1000 + 600 = 1600, less the padding. Columns are 100 + 10 = 110 apart
    // and rows 50 + 20 = 70, so the second row's lower edge is at top - 120.
    const float top = 1600 - 7;
    EXPECT_EQ(cells[0]->ScreenRect(), (Rect{105, top - 50, 100, 50}));
    EXPECT_EQ(cells[1]->ScreenRect(), (Rect{215, top - 50, 100, 50}));
    // Cell 3 starts the second row because the inactive cell 2 is skipped and leaves no gap.
    EXPECT_EQ(cells[3]->ScreenRect(), (Rect{105, top - 120, 100, 50}));
    EXPECT_EQ(cells[4]->ScreenRect(), (Rect{215, top - 120, 100, 50}));
    EXPECT_FLOAT_EQ(g->PreferredHeight(), 7 + 50 + 20 + 50);

    g->SetCellSize({50, 50});   // a cell size written at run time shows after a rebuild
    LayoutPass::ForceRebuildLayoutImmediate(*RectOf(*grid));
    // The second column is now at 100 + 5 + 50 + 10 = 165.
    EXPECT_EQ(cells[1]->ScreenRect(), (Rect{165, top - 50, 50, 50}));
}

TEST_F(UiTest, AScrollViewsVerticalNormalisedPositionIsOneAtTheTopAndZeroAtTheBottom) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* view = MakeRect(canvas, "View", {0, 1000, 500, 400});
    view->AddComponent<RectClip>();
    SceneObject* content = e->CreateObject("Content");
    UiRect* crt = content->AddComponent<UiRect>();
    content->GetTransform().SetParent(&view->GetTransform(), false);
    crt->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});   // top-anchored, 1000 tall
    auto* sr = view->AddComponent<ScrollView>();
    sr->content = Ref<UiRect>(crt);
    // A new scroll view leaves the content where it is, and an offset of zero from the top anchor
    // is the top.
    EXPECT_NEAR(sr->VerticalNormalizedPosition(), 1, 1e-4f);
    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(crt->ScreenRect().y, 1000, 1e-3f) << "content's bottom meets the view's bottom";
    EXPECT_NEAR(sr->VerticalNormalizedPosition(), 0, 1e-4f);
    sr->SetVerticalNormalizedPosition(0.5f);
    // The content is 600 taller than the view, so halfway its top lies 300 above the view's top at
    // 1400.
    EXPECT_NEAR(crt->ScreenRect().YMax(), 1400 + 300, 1e-3f);
    sr->SetVerticalNormalizedPosition(7);   // clamped
    EXPECT_NEAR(sr->VerticalNormalizedPosition(), 1, 1e-4f);

    // The difference in height is now negative, which a formula for tall content could turn upside
    // down. Position 1 must still align the tops, at 1400, and 0 the bottoms, at 1000.
    crt->SetSizeOffset({0, 100});  // shorter than the view: the top is its top
    sr->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(crt->ScreenRect().YMax(), 1400, 1e-3f);
    EXPECT_NEAR(sr->VerticalNormalizedPosition(), 1, 1e-4f);
    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(crt->ScreenRect().y, 1000, 1e-3f);
}

TEST_F(UiTest, AContentSizeFitterGrowsAGridsRectWithItsRowsSoTheViewScrollsOverThem) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* view = MakeRect(canvas, "View", {0, 1000, 500, 400});
    SceneObject* content = e->CreateObject("Content");
    UiRect* crt = content->AddComponent<UiRect>();
    content->GetTransform().SetParent(&view->GetTransform(), false);
    // The pivot is at the top edge, so when the fit raises the height from 10 the rectangle grows
    // downwards and its top stays in place.
    crt->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 10});  // top-anchored
    auto* g = content->AddComponent<GridLayout>();
    g->SetCellSize({100, 150});
    g->SetSpacing({0, 50});
    g->constraint = GridLayout::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    auto* fitter = content->AddComponent<ContentFit>();
    fitter->verticalFit = ContentFit::FitMode::PreferredSize;
    for (int i = 0; i < 6; ++i) MakeRect(content, "Cell" + std::to_string(i), {0, 0, 1, 1});
    auto* sr = view->AddComponent<ScrollView>();
    sr->content = Ref<UiRect>(crt);
    UiSystem::RefreshLayout();
    // Six cells in two columns make three rows of 150 with two gaps of 50, so 550. That is 150
    // more than the view shows, which is the distance it can scroll.
    EXPECT_FLOAT_EQ(crt->Size().y, 3 * 150 + 2 * 50) << "three rows";
    EXPECT_EQ(crt->ScreenRect().YMax(), 1400) << "still hanging from the view's top";
    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(crt->ScreenRect().y, 1000, 1e-3f);

    // Without a fit the grid still arranges its cells but no longer sets its own height, so the 10
    // written next survives the refresh.
    fitter->verticalFit = ContentFit::FitMode::Unconstrained;  // left alone
    crt->SetSizeOffset({0, 10});
    UiSystem::RefreshLayout();
    EXPECT_FLOAT_EQ(crt->Size().y, 10);
}

TEST_F(UiTest, UiComponentsAddedInCodeBringTheirUiRect) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* o = e->CreateObject("Icon");
    o->GetTransform().SetParent(&canvas->GetTransform(), false);
    o->AddComponent<Image>();
    ASSERT_NE(RectOf(*o), nullptr);
    // Both components need a UiRect. The second one must use the rectangle the first brought
    // along, so the count stays at one.
    o->AddComponent<Button>();
    std::vector<UiRect*> all;
    o->GetComponents(all);
    EXPECT_EQ(all.size(), 1u);
    UiSystem::RefreshLayout();
    // The canvas centre is {540, 1200}; half of 100 off each axis gives {490, 1150}.
    EXPECT_EQ(RectOf(*o)->ScreenRect(), (Rect{490, 1150, 100, 100})) << "a 100 x 100 rect at the centre by default";
}
