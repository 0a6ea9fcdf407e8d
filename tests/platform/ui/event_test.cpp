/*
 * Feeds scripted touches and mouse presses to a canvas with a button on it, then checks which
 * objects receive pointer events, in what order, and when a click results. The fixture builds a
 * dispatcher, the canvas and a button that counts its clicks. Listener records what reaches an
 * object, and Counter is the target of calls bound by method name. Input takes effect when a frame
 * runs, so a press and its release are scripted with a frame between them. Later tests cover
 * clipping, scroll views, clones, allocations and the choice of current dispatcher.
 */
#include <string>

#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "tests/support/alloc_counter.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

namespace {

// Records the pointer events it receives, with their pointer ids.
struct Listener : Component, IPointerDownHandler, IPointerUpHandler, IDragHandler, IPointerClickHandler {
    // Entries accumulate for the whole test, so one comparison checks the order, the pointer ids
    // and that no extra event arrived.
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData& e) override { log.push_back("down " + std::to_string(e.pointerId)); }
    void OnPointerUp(PointerEventData& e) override { log.push_back("up " + std::to_string(e.pointerId)); }
    void OnDrag(PointerEventData& e) override { log.push_back("drag " + std::to_string(e.pointerId)); }
    void OnPointerClick(PointerEventData& e) override { log.push_back("click " + std::to_string(e.pointerId)); }
};

// A target for scene-data bindings.
struct Counter : Component {
    int calls = 0;
    float last = 0;
    void Bump() { ++calls; }
    // Counts in the same total as Bump, so a click bound to both methods raises calls by 2; last
    // shows that the bound argument arrived.
    void Add(float v) { ++calls; last = v; }
};

class EventTest : public UiTest {
protected:
    EventTest() {
        // Without an active dispatcher a tap clicks nothing, as the last test shows, so the
        // fixture makes one before any input is fed.
        e->CreateObject("PointerDispatcher")->AddComponent<PointerDispatcher>();
        canvas = MakeCanvas();
        // The rectangle is x, y, width, height in screen pixels from the bottom left: the button
        // covers 100..400 by 100..200. The tests rely on {200, 150} being inside it and {700, 900}
        // outside.
        button = MakeGraphic(canvas, "Button", {100, 100, 300, 100})->Owner().AddComponent<Button>();
        button->onClick.Add(Callback<void()>::Lambda([this] { ++clicks; }));
    }
    SceneObject* canvas;
    Button* button;
    int clicks = 0;
};

}  // namespace

TEST_F(EventTest, ADownAndUpOnAButtonClicksItOnce) {
    // Tap takes the press point and the release point. Moving 10 pixels on each axis stays on the
    // button, so it still counts as a click.
    Tap({200, 150}, {210, 140});
    EXPECT_EQ(clicks, 1);
    Tap({200, 150}, {700, 900});   // released elsewhere: no click
    EXPECT_EQ(clicks, 1);
    Tap({700, 900}, {200, 150});   // pressed elsewhere: no click
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, ACancelledTouchReleasesTheButtonWithoutClicking) {
    // The listener sits on the button's own object, so it sees the same events that the button
    // reacts to.
    auto* l = button->Owner().AddComponent<Listener>();
    Input::Script().TouchDown(2, {200, 150});
    e.Frames(1);
    // A cancel ends the press as a release does, so the object gets its "up" and can drop its
    // pressed state, but no click follows even though the finger was still over the button.
    Input::Script().TouchCancel(2);
    e.Frames(1);
    EXPECT_EQ(l->log, (std::vector<std::string>{"down 2", "up 2"}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventTest, TheMouseClicksAsPointerMinusOne) {
    auto* l = button->Owner().AddComponent<Listener>();
    // Button 0 of the mouse arrives under pointer id -1, which keeps it apart from finger ids,
    // which start at 0. The log order also fixes that the up comes before the click.
    Input::FeedMouseButton(0, true, {200, 150});
    e.Frames(1);
    Input::FeedMouseButton(0, false, {200, 150});
    e.Frames(1);
    EXPECT_EQ(l->log, (std::vector<std::string>{"down -1", "up -1", "click -1"}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, ABlockingPanelInFrontStopsTheClickAndANonBlockingOneLetsItThrough) {
    // A full-screen panel drawn after (so above) the button.
    Image* cover = MakeGraphic(canvas, "Panel", {0, 0, 1080, 2400});
    // A new group blocks raycasts without being told to: the first tap below stops at the panel.
    CanvasGroup* group = cover->Owner().AddComponent<CanvasGroup>();
    Listener* coverLog = cover->Owner().AddComponent<Listener>();

    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(coverLog->log, (std::vector<std::string>{"down 0", "up 0", "click 0"}));

    // With blocking off, the same tap passes through the panel to the button, raising clicks from
    // 0 to 1.
    group->SetBlocksRaycasts(false);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 1);

    // A graphic that is not a raycast target does not block either.
    group->SetBlocksRaycasts(true);
    // The group blocks again here, so it is the graphic's own flag that lets this tap through:
    // both must allow a hit before the panel catches the pointer.
    cover->SetHitTestable(false);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 2);

    // An invisible panel that blocks still catches the pointer.
    cover->SetHitTestable(true);
    // Alpha affects drawing and not hit testing, so clicks stays at 2. A panel faded out with
    // alpha alone still swallows taps on whatever lies beneath it.
    group->SetAlpha(0);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventTest, ANonInteractableButtonIgnoresClicksAndShowsItsDisabledColour) {
    Image* img = button->Owner().GetComponent<Image>();
    button->SetInteractable(false);
    // No frame runs between the switch and this check: the tint has to change inside
    // SetInteractable itself.
    EXPECT_EQ(img->Tint(), button->colors.disabledColor);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 0);

    button->SetInteractable(true);
    EXPECT_EQ(img->Tint(), button->colors.normalColor);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 1);

    // A canvas group above that is not interactable (or does not block raycasts) disables it too.
    auto* group = canvas->AddComponent<CanvasGroup>();
    // The button's own flag is still true. The group above it overrides that, and the tint follows
    // at once although the change was made on another object.
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(img->Tint(), button->colors.disabledColor);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 1);
    group->SetInteractable(true);
    // The group is interactable again but lets rays through, and that alone is enough to make the
    // button report itself as not interactable.
    group->SetBlocksRaycasts(false);
    EXPECT_FALSE(button->IsInteractable());
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 1);
    // The group still disables the button at this point, yet Press raises clicks from 1 to 2.
    // Callers that want the interactable state respected must check it themselves.
    button->Press();   // code that fires the click itself is not refused
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventTest, PointerUpReachesThePressedObjectWhenReleasedElsewhere) {
    // Stick covers 500..700 on both axes and Other covers 800..1000, so the touch starts at the
    // centre of one and ends over the other.
    Listener* l = MakeGraphic(canvas, "Stick", {500, 500, 200, 200})->Owner().AddComponent<Listener>();
    Listener* other = MakeGraphic(canvas, "Other", {800, 800, 200, 200})->Owner().AddComponent<Listener>();
    Input::Script().TouchDown(3, {600, 600});
    e.Frames(1);
    // Moving 5 pixels logs nothing. The next move, 50 pixels from the press, logs the first
    // "drag", and the move to {900, 900} logs the second although it has left the object.
    Input::Script().TouchMove(3, {605, 600});   // under the drag threshold
    e.Frames(1);
    Input::Script().TouchMove(3, {650, 600});
    e.Frames(1);
    Input::Script().TouchMove(3, {900, 900});
    e.Frames(1);
    // The up goes to the object that was pressed, not the one under the finger. Since the two
    // differ there is no click, and Other hears nothing.
    Input::Script().TouchUp(3, {900, 900});
    e.Frames(1);
    EXPECT_EQ(l->log, (std::vector<std::string>{"down 3", "drag 3", "drag 3", "up 3"}));
    EXPECT_TRUE(other->log.empty());
}

TEST_F(EventTest, TwoFingersPressTwoObjectsIndependently) {
    Listener* a = MakeGraphic(canvas, "A", {500, 500, 100, 100})->Owner().AddComponent<Listener>();
    Listener* b = MakeGraphic(canvas, "B", {700, 500, 100, 100})->Owner().AddComponent<Listener>();
    // Both fingers go down in the same frame and lift in the opposite order, so press state has to
    // be kept per pointer: a single shared pressed object would mix up the two logs.
    Input::Script().TouchDown(0, {550, 550});
    Input::Script().TouchDown(1, {750, 550});
    e.Frames(1);
    Input::Script().TouchUp(1, {750, 550});
    e.Frames(1);
    Input::Script().TouchUp(0, {550, 550});
    e.Frames(1);
    EXPECT_EQ(a->log, (std::vector<std::string>{"down 0", "up 0", "click 0"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"down 1", "up 1", "click 1"}));
}

TEST_F(EventTest, HandlersAreFoundByWalkingUpFromTheHitObject) {
    Listener* parent = button->Owner().AddComponent<Listener>();
    // The icon covers 120..160 on both axes and lies in front of its parent button. It has no
    // handler of its own, so the search goes on to the parent, where both the Button and the
    // Listener respond.
    Image* icon = MakeGraphic(&button->Owner(), "Icon", {120, 120, 40, 40});
    (void)icon;
    Tap({130, 130}, {130, 130});
    EXPECT_EQ(clicks, 1) << "the icon's parent button gets the click";
    EXPECT_EQ(parent->log, (std::vector<std::string>{"down 0", "up 0", "click 0"}));
}

TEST_F(EventTest, PersistentBindingsCallRegisteredMethodsWithTheirArgument) {
    RegisterComponent<Counter>("UiTestCounter");
    RegisterMethod<&Counter::Bump>("Bump");
    RegisterMethod<&Counter::Add>("Add");
    SceneObject* target = e->CreateObject("Target");
    Counter* counter = target->AddComponent<Counter>();
    // The target names the object: the component with the method is found on it.
    button->onClickCalls.push_back({Ref<Object>(target), "Bump", false, 0});
    button->onClickCalls.push_back({Ref<Object>(counter), "Add", true, 2.5f});
    LogCapture log;
    // An unknown method name logs one warning and is skipped: the other two bindings still run,
    // giving calls 2, and so does the listener added in code.
    button->onClickCalls.push_back({Ref<Object>(counter), "Missing", false, 0});
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(counter->calls, 2);
    EXPECT_FLOAT_EQ(counter->last, 2.5f);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    button->Press();   // as if clicked
    EXPECT_EQ(counter->calls, 4);
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventTest, PointerOverUiAnswersForTheMouseAndForEachFinger) {
    // Finger 4 lands on the button and finger 5 on an empty part of the canvas, which shows that a
    // canvas alone does not count as UI under the pointer.
    Input::Script().TouchDown(4, {200, 150});
    Input::Script().TouchDown(5, {900, 2000});
    e.Frames(1);
    PointerDispatcher* es = PointerDispatcher::Current();
    ASSERT_NE(es, nullptr);
    EXPECT_TRUE(es->IsPointerOverUi(4));
    EXPECT_FALSE(es->IsPointerOverUi(5));
    EXPECT_FALSE(es->IsPointerOverUi(9)) << "a finger that is not down";
    EXPECT_TRUE(es->IsPointerOverUi()) << "the first touch moved the mouse";
    EXPECT_TRUE(Input::IsPointerOverUi(4));

    // No frame runs between these switches and the checks, so the answer must follow the present
    // state of the graphics and not a result saved when the finger went down.
    button->Owner().GetComponent<Image>()->SetHitTestable(false);
    EXPECT_FALSE(es->IsPointerOverUi(4));
    button->Owner().GetComponent<Image>()->SetHitTestable(true);
    canvas->SetActive(false);
    EXPECT_FALSE(es->IsPointerOverUi(4)) << "a switched-off canvas is not hit";
}

TEST_F(EventTest, AMaskStopsRaycastsOutsideItsRectangle) {
    SceneObject* view = MakeRect(canvas, "View", {500, 500, 100, 100});
    view->AddComponent<RectClip>();
    // Wide spans x 500..900 but its parent clips to 500..600. So x 550 hits it, while x 800 misses
    // although it is inside Wide's own rectangle.
    MakeGraphic(view, "Wide", {500, 500, 400, 100});
    EXPECT_TRUE(UiRaycaster::Raycast({550, 550}).Valid());
    EXPECT_FALSE(UiRaycaster::Raycast({800, 550}).Valid());
    std::vector<RaycastResult> all;
    UiRaycaster::RaycastAll({150, 150}, all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].object.Get(), &button->Owner());
    // A canvas whose raycaster is switched off is not hit at all.
    canvas->AddComponent<UiHitTest>()->SetEnabled(false);
    EXPECT_FALSE(UiRaycaster::Raycast({150, 150}).Valid());
}

TEST_F(EventTest, DraggingAScrollViewTakesThePointerFromAButtonInsideIt) {
    SceneObject* view = MakeRect(canvas, "View", {0, 1000, 500, 400});
    view->AddComponent<Image>();
    view->AddComponent<RectClip>();
    SceneObject* content = e->CreateObject("Content");
    UiRect* crt = content->AddComponent<UiRect>();
    content->GetTransform().SetParent(&view->GetTransform(), false);
    crt->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    auto* sr = view->AddComponent<ScrollView>();
    sr->content = Ref<UiRect>(crt);
    // Content is 1000 tall in a view 400 tall, so its bottom now sits at y 1000. This comes before
    // the item is made, because the item is placed in screen pixels and would move with a later
    // scroll.
    sr->SetVerticalNormalizedPosition(0);   // scrolled to the bottom
    Button* item = MakeGraphic(content, "Item", {50, 1050, 200, 100})->Owner().AddComponent<Button>();
    int itemClicks = 0;
    item->onClick.Add(Callback<void()>::Lambda([&] { ++itemClicks; }));

    // Dragging down from the bottom scrolls back up by the distance dragged.
    Input::Script().Drag(0, {100, 1140}, {100, 940}, e->FrameCount() + 1, 4);
    e.Frames(6);
    EXPECT_EQ(itemClicks, 0);
    // The scroll range is 1000 - 400 = 600, so dragging 200 pixels from the bottom gives 200 /
    // 600, about 0.333.
    EXPECT_NEAR(sr->VerticalNormalizedPosition(), 200.0f / 600.0f, 1e-3f);
}

TEST_F(EventTest, AButtonFromSceneDataCallsItsBoundMethodWhenClicked) {
    // Registration comes before loading, since the JSON names the component type and the method by
    // these strings. "#ctl" refers to the object whose id is "ctl".
    RegisterComponent<Counter>("UiTestCounter");
    RegisterMethod<&Counter::Bump>("Bump");
    std::unique_ptr<SceneObject> root = Loader::ObjectFromJson(R"({
        "name": "Hud",
        "components": [{"type": "UiRect"}, {"type": "Canvas", "m_DrawOrder": 3}],
        "children": [
            {"id": "ctl", "name": "Controller", "components": [{"type": "UiTestCounter"}]},
            {"name": "Continue",
             "components": [
                {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [0, 0], "m_Pivot": [0, 0],
                 "m_AnchorOffset": [600, 1200], "m_SizeOffset": [200, 100]},
                {"type": "Image", "m_Color": "#3366ff"},
                {"type": "Button", "onClick": [{"target": "#ctl", "method": "Bump"}]}]}
        ]})", "hud.json");
    ASSERT_NE(root, nullptr);
    // The plain pointer is taken before AdoptRoot moves the ownership away and leaves root null.
    SceneObject* hud = root.get();
    e->AdoptRoot(std::move(root), e->ActiveScene());
    Counter* counter = hud->GetTransform().Find("Controller")->Owner().GetComponent<Counter>();
    ASSERT_NE(counter, nullptr);
    Tap({650, 1250}, {650, 1250});
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(clicks, 0);

    // A clone's binding points at the clone's own controller.
    SceneObject* copy = e->Clone(*hud);
    // The clone lies exactly over the original, whose draw order is 3. Raising it to 9 puts it in
    // front, so the same tap reaches the clone's button and the original's count stays at 1.
    copy->GetComponent<Canvas>()->SetDrawOrder(9);
    Counter* copyCounter = copy->GetTransform().Find("Controller")->Owner().GetComponent<Counter>();
    Tap({650, 1250}, {650, 1250});
    EXPECT_EQ(copyCounter->calls, 1);
    EXPECT_EQ(counter->calls, 1);
}

TEST_F(EventTest, PointerHandlingLayoutAndTheDrawListAllocateNothingOnceWarm) {
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Coins", {600, 2200, 400, 100});
    label->SetText("1234");
    SceneObject* grid = MakeRect(canvas, "Grid", {0, 1000, 1080, 600});
    grid->AddComponent<GridLayout>()->SetCellSize({200, 200});
    for (int i = 0; i < 6; ++i) MakeGraphic(grid, "Cell", {0, 0, 1, 1});
    MakeGraphic(canvas, "Cooldown", {100, 400, 200, 200})->SetType(ImageType::Filled);
    std::vector<UiQuad> q;
    // Room for 256 quads is reserved up front, so growth of the test's own list is not counted as
    // an allocation by the UI.
    q.reserve(256);
    // Runs the stages of a frame by hand in the order they depend on: input first, then layout,
    // then dispatch against the laid-out rectangles, then the draw list.
    auto frame = [&](std::uint64_t f) {
        Input::Poll(f, static_cast<double>(f) / 60.0);
        UiSystem::RefreshLayout();
        PointerDispatcher::Current()->Process();
        UiSystem::BuildDrawList(q);
    };
    auto gesture = [&](std::uint64_t start) {
        Input::Script().Drag(0, {150, 150}, {200, 160}, start, 4);   // a press and release on the button
        Input::Script().Drag(1, {900, 1300}, {100, 1300}, start, 4); // a drag across the grid
    };
    gesture(1000);
    // The warm-up pass plays the same gesture over 8 frames so that buffers reach their working
    // size. The click count proves that the gesture really reached the button.
    for (std::uint64_t f = 1000; f < 1008; ++f) frame(f);
    ASSERT_EQ(clicks, 1);
    // Scripted before the scope opens, so that storing the gesture is not counted.
    gesture(2000);
    sftest::AllocationScope scope;
    for (std::uint64_t f = 2000; f < 2008; ++f) frame(f);
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(clicks, 2);
    // Guards against a hollow pass: zero allocations would mean little if nothing had been drawn.
    EXPECT_GT(q.size(), 8u);
}

TEST_F(EventTest, TheCurrentPointerDispatcherIsTheLatestActiveOne) {
    PointerDispatcher* first = PointerDispatcher::Current();
    ASSERT_NE(first, nullptr);
    SceneObject* second = e->CreateObject("Persistent PointerDispatcher");
    PointerDispatcher* es2 = second->AddComponent<PointerDispatcher>();
    EXPECT_EQ(PointerDispatcher::Current(), es2);
    // Switching the newest dispatcher off hands the role back to the earlier one, and with both
    // off Current returns null, so callers have to check for it.
    second->SetActive(false);
    EXPECT_EQ(PointerDispatcher::Current(), first);
    first->Owner().SetActive(false);
    EXPECT_EQ(PointerDispatcher::Current(), nullptr);
    Tap({200, 150}, {200, 150});
    EXPECT_EQ(clicks, 0) << "no event system, no clicks";
    // The tap above left the mouse position on the button, and the hit test works from that
    // position without a dispatcher.
    EXPECT_TRUE(Input::IsPointerOverUi(-1)) << "the pointer-over-UI test needs none";
}
