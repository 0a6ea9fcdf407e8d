// Layout runs only where something changed: the marks, and that laying everything out again
// from scratch never finds anything the marks missed.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

namespace uitest {
namespace {

// One rectangle's laid-out result, kept so that two layouts of the same tree can be compared.
struct Placed {
    std::string name;
    Vector3 local;
    Vector2 size;
    bool operator==(const Placed& o) const {
        // Compares the raw bytes, so there is no tolerance: the smallest rounding difference
        // fails, and even 0 and -0 count as different.
        return name == o.name && std::memcmp(&local, &o.local, sizeof local) == 0 && std::memcmp(&size, &o.size, sizeof size) == 0;
    }
};

// Walks parents before children in sibling order, so two snapshots line up entry by entry. An
// object without a UiRect adds no entry, but its children are still visited.
void Collect(SceneObject& o, std::vector<Placed>& out) {
    if (UiRect* r = RectOf(o)) out.push_back({o.Name(), o.GetTransform().LocalPosition(), r->Size()});
    for (const auto& c : o.Children()) Collect(*c, out);
}

// Forces a layout from scratch by marking every rectangle dirty. Objects with a grid or content
// fit also need the arrange mark, since placing their children or sizing themselves is a separate
// mark from their own placement.
void MarkAll(SceneObject& o) {
    if (UiRect* r = RectOf(o)) {
        r->MarkDirty();
        if (o.GetComponent<GridLayout>() || o.GetComponent<ContentFit>()) r->MarkArrange();
    }
    for (const auto& c : o.Children()) MarkAll(*c);
}

// PendingBelow counts too, so a stale mark on an ancestor is reported even when nothing under it
// is waiting any more.
bool AnythingMarked(SceneObject& o) {
    if (UiRect* r = RectOf(o); r && (r->Dirty() || r->ArrangePending() || r->PendingBelow())) return true;
    for (const auto& c : o.Children())
        if (AnythingMarked(*c)) return true;
    return false;
}

// A canvas with a panel, a stretched child, a grid of cells under a content fit, and a
// second panel of another size to move things into.
class LayoutMarks : public UiTest {
protected:
    LayoutMarks() {
        canvas = MakeCanvas();
        panel = MakeRect(canvas, "Panel", {100, 200, 600, 800});
        stretch = e->CreateObject("Stretch");
        stretch->AddComponent<UiRect>();
        stretch->GetTransform().SetParent(&panel->GetTransform(), false);
        // A size offset of -40 with anchors on opposite corners leaves 20 pixels free on each side
        // of the panel.
        RectOf(*stretch)->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
        grid = MakeRect(canvas, "Grid", {100, 1200, 500, 300});
        g = grid->AddComponent<GridLayout>();
        g->SetCellSize({100, 80});
        g->SetSpacing({10, 10});
        g->constraint = GridLayout::Constraint::FixedColumnCount;
        // Five cells in three columns make two rows, so the content fit brings the grid's height
        // to 80 + 10 + 80 = 170 from the 300 it was made with.
        g->constraintCount = 3;
        grid->AddComponent<ContentFit>()->verticalFit = ContentFit::FitMode::PreferredSize;
        for (int i = 0; i < 5; ++i) cells.push_back(MakeRect(grid, "Cell" + std::to_string(i), {0, 0, 10, 10}));
        MakeRect(cells[0], "Badge", {0, 0, 20, 20});
        other = MakeRect(canvas, "Other", {700, 100, 300, 500});
        // Lets the first layout settle, so that the tests start without marks and any mark they
        // see comes from their own edit.
        e.Frames(2);
    }
    std::vector<Placed> Snapshot() {
        std::vector<Placed> v;
        Collect(*canvas, v);
        return v;
    }
    SceneObject* canvas;
    SceneObject* panel;
    SceneObject* stretch;
    SceneObject* grid;
    GridLayout* g;
    // Kept in creation order. Re-ordering or re-parenting objects in the scene does not change
    // these indices.
    std::vector<SceneObject*> cells;
    SceneObject* other;
};

TEST_F(LayoutMarks, AFrameWithNothingChangedLaysNothingOut) {
    EXPECT_FALSE(AnythingMarked(*canvas));
    // The version must stand still over idle frames: a layout that ran and produced equal values
    // could otherwise go unnoticed.
    const std::uint64_t v = UiVersion();
    e.Frames(3);
    EXPECT_EQ(UiVersion(), v);
}

TEST_F(LayoutMarks, AMovedRectMarksOnlyItselfAndTheWayUpAndThePassTakesTheMoveIntoItsOffset) {
    // This cell is in another branch of the canvas and shows that the mark does not spread
    // sideways.
    UiRect* cell = RectOf(*cells[1]);
    UiRect* moved = RectOf(*stretch);
    const Vector2 offset = moved->AnchorOffset();
    stretch->GetTransform().SetLocalPosition(stretch->GetTransform().LocalPosition() + Vector3(0, 25, 0));  // as a tween does
    EXPECT_TRUE(moved->Dirty());
    // The ancestors are told that something below them waits, which lets the pass find the
    // rectangle without visiting clean branches. They are not dirty themselves.
    EXPECT_TRUE(RectOf(*panel)->PendingBelow());
    EXPECT_TRUE(RectOf(*canvas)->PendingBelow());
    EXPECT_FALSE(RectOf(*panel)->Dirty());
    EXPECT_FALSE(RectOf(*grid)->PendingBelow());
    EXPECT_FALSE(cell->Dirty());
    e.Frames(1);
    EXPECT_FALSE(AnythingMarked(*canvas));
    // The pass accepts the new position and works the offset out from it. Placing the rectangle
    // from its old offset would undo the tween's move.
    EXPECT_EQ(moved->AnchorOffset(), offset + Vector2(0, 25));
}

TEST_F(LayoutMarks, ACellMovedByOtherCodeIsPutBackByItsGrid) {
    const Vector3 at = cells[2]->GetTransform().LocalPosition();
    cells[2]->GetTransform().SetLocalPosition(at + Vector3(40, 0, 0));
    // Unlike a free rectangle, a cell's place belongs to its grid. The move marks the grid for
    // arranging, and the next frame restores the position exactly.
    EXPECT_TRUE(RectOf(*grid)->ArrangePending());
    e.Frames(1);
    EXPECT_EQ(cells[2]->GetTransform().LocalPosition(), at);
    EXPECT_FALSE(AnythingMarked(*canvas));
}

TEST_F(LayoutMarks, AValueChangedOnAParentReachesItsStretchedChildAtOnce) {
    RectOf(*panel)->SetSizeOffset({400, 300});
    // Read with no frame in between. The panel is now 400 x 300 at {100, 200}, and 20 pixels off
    // each side give {120, 220, 360, 260}.
    EXPECT_EQ(RectOf(*stretch)->ScreenRect(), (Rect{120, 220, 360, 260}));
    // A new value of a cell is the grid's to undo.
    RectOf(*cells[0])->SetSizeOffset({30, 30});
    EXPECT_TRUE(RectOf(*grid)->ArrangePending());
    e.Frames(1);
    // The grid puts back its cell size of 100 x 80 over the 30 x 30 written by hand.
    EXPECT_EQ(RectOf(*cells[0])->Size(), Vector2(100, 80));
}

TEST_F(LayoutMarks, TheScreenChangingResizesTheCanvasAndWhatStretchesOverIt) {
    SceneObject* full = MakeRect(canvas, "Full", {0, 0, 1080, 2400});
    // Both the offset and the size offset are zero with the anchors on opposite corners, so the
    // rectangle must equal the canvas at any screen size.
    RectOf(*full)->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    e.Frames(1);
    Screen::Set(720, 1600, 320, Rect{0, 0, 720, 1600});
    e.Frames(1);
    EXPECT_EQ(RectOf(*full)->ScreenRect(), (Rect{0, 0, 720, 1600}));
    EXPECT_FALSE(AnythingMarked(*canvas));
}

// Each edit, then one frame: laying everything out again from scratch changes nothing.
TEST_F(LayoutMarks, AfterEachEditLayingEverythingOutAgainChangesNothing) {
    // The edits build on each other and their order matters: a cell is switched off before it is
    // switched on, and the panel is already inside the other panel when that one is put to sleep.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"a rect moved", [&] { stretch->GetTransform().SetLocalPosition({5, 7, 0}); }},
        {"a cell moved", [&] { cells[3]->GetTransform().SetLocalPosition({1, 2, 0}); }},
        {"a cell's child moved", [&] { cells[0]->GetTransform().GetChild(0)->SetLocalPosition({3, 3, 0}); }},
        {"a cell switched off", [&] { cells[1]->SetActive(false); }},
        {"a cell switched on", [&] { cells[1]->SetActive(true); }},
        {"cells re-ordered", [&] { cells[4]->GetTransform().SetAsFirstSibling(); }},
        {"a cell taken out of the grid", [&] { cells[2]->GetTransform().SetParent(&other->GetTransform(), false); }},
        {"a rect put into the grid", [&] { stretch->GetTransform().SetParent(&grid->GetTransform(), false); }},
        {"a new cell", [&] { MakeRect(grid, "Late", {0, 0, 10, 10}); }},
        {"the cell size", [&] { g->SetCellSize({120, 60}); }},
        {"the grid resized", [&] { RectOf(*grid)->SetSizeKeepingAnchors(UiRect::Axis::Horizontal, 260); }},
        {"a panel moved into a smaller one", [&] { panel->GetTransform().SetParent(&other->GetTransform(), false); }},
        {"a pivot", [&] { RectOf(*other)->SetPivot({0, 1}); }},
        {"an inactive panel moved, then woken", [&] {
             // The move happens while the object is inactive, so the change must not be lost by
             // the time it is woken.
             other->SetActive(false);
             other->GetTransform().SetLocalPosition({9, 9, 0});
             other->SetActive(true);
         }},
        {"the screen", [&] { Screen::Set(900, 1900, 400, Rect{0, 0, 900, 1900}); }},
    };
    for (const auto& [what, edit] : edits) {
        edit();
        e.Frames(1);
        // The layout as reached through the marks alone. It is compared with a full layout
        // straight after, so a difference means that the edit failed to mark something.
        const std::vector<Placed> marked = Snapshot();
        MarkAll(*canvas);
        UiSystem::RefreshLayout();
        EXPECT_EQ(Snapshot(), marked) << what;
        // The forced layout must also leave the tree at rest, or marks would carry over into the
        // next edit's result.
        e.Frames(1);
        EXPECT_FALSE(AnythingMarked(*canvas)) << what;
    }
}

// Pointer-over-UI tests read a kept list; it must answer as a walk over the canvases does.
TEST_F(LayoutMarks, TheKeptHitListAnswersAsAWalkDoesAfterEachEdit) {
    for (SceneObject* c : cells) c->AddComponent<Image>();
    Image* back = panel->AddComponent<Image>();
    NonDrawingGraphic* hole = stretch->AddComponent<NonDrawingGraphic>();
    auto* group = grid->AddComponent<CanvasGroup>();
    // Spans 650..1050 by 50..250 while its parent covers 700..1000 by 100..600, so it sticks out
    // to the left, right and below. Those strips must miss while the clip is on and may hit once
    // it is off.
    SceneObject* clipped = MakeRect(other, "Clipped", {650, 50, 400, 200});
    clipped->AddComponent<Image>();
    other->AddComponent<RectClip>();
    e.Frames(1);
    // These edits also accumulate. The one that destroys cells[1] leaves a stale pointer in the
    // list, so no later edit may use it.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"nothing", [] {}},
        {"a cell moved", [&] { cells[0]->GetTransform().SetLocalPosition({-200, 0, 0}); }},
        {"a panel scaled", [&] { panel->GetTransform().SetLocalScale({0.5f, 2, 1}); }},
        {"a graphic off", [&] { back->SetEnabled(false); }},
        {"a graphic takes no hits", [&] { hole->SetHitTestable(false); }},
        {"a group lets rays through", [&] { group->SetBlocksRaycasts(false); }},
        {"the group blocks again", [&] { group->SetBlocksRaycasts(true); }},
        {"an object going", [&] { e->Destroy(cells[1]); }},
        {"the clip off", [&] { other->GetComponent<RectClip>()->SetEnabled(false); }},
        {"a canvas above", [&] {
             // The new canvas stays for the last edit, where the first canvas is switched off and
             // this cover remains to be hit.
             SceneObject* top = MakeCanvas("Top", 5);
             MakeGraphic(top, "Cover", {0, 1000, 1080, 400});
         }},
        {"the canvas off", [&] { canvas->SetActive(false); }},
    };
    for (const auto& [what, edit] : edits) {
        edit();
        // The first pass catches a list that is refreshed only by a layout; the second catches one
        // that the layout leaves out of date.
        for (int pass = 0; pass < 2; ++pass) {  // before the frame's layout and after it
            // Steps of 45 pixels from 5 give 24 columns and 54 rows, or 1296 points per pass
            // across the 1080 x 2400 screen.
            for (float x = 5; x < 1080; x += 45)
                for (float y = 5; y < 2400; y += 45) {
                    const RaycastResult kept = UiRaycaster::Raycast({x, y});
                    const RaycastResult walked = UiRaycaster::RaycastByWalk({x, y});
                    // A stale list tends to be wrong at many points, so the test stops at the
                    // first mismatch. Depth is compared as well, since it can differ when the
                    // graphic agrees.
                    ASSERT_EQ(kept.graphic, walked.graphic) << what << " at " << x << ", " << y;
                    ASSERT_EQ(kept.depth, walked.depth) << what << " at " << x << ", " << y;
                }
            e.Frames(1);
        }
    }
}

}  // namespace
}  // namespace uitest
