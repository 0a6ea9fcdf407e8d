/*
 * Checks how raw input becomes one steady snapshot per frame. Fed, scripted and SDL events wait
 * until a poll, which turns them into touch phases, mouse buttons and positions that the getters
 * then report until the next poll. The state is static, so the fixture resets it around each test.
 * Most tests poll by hand through the fixture; two run an engine with an InputSystem that does so
 * as part of its frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/input/input.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

// Gives tests a known start: no input left over, touches acting as the mouse, and a 1080 x 2400
// screen whose safe area is the whole of it.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetSimulateMouseWithTouches(true);
        Screen::Set(1080, 2400, 420, Rect{0, 0, 1080, 2400});
    }
    void TearDown() override { Input::Reset(); }
    // One poll per call, with frame numbers counting from 1 as the engine does.
    void Poll() {
        ++frame_;
        // Time runs at 60 frames a second, so frame 6 is polled at 0.1 seconds. Scripts that use
        // times instead of frame numbers depend on this.
        Input::Poll(frame_, static_cast<double>(frame_) / 60.0);
    }
    std::uint64_t frame_ = 0;
};

}  // namespace

// The numbers matter because later tests record phases as plain integers.
TEST_F(InputTest, PhaseNumbersAreBeganZeroMovedOneStationaryTwoEndedThreeCancelledFour) {
    EXPECT_EQ(static_cast<int>(TouchPhase::Began), 0);
    EXPECT_EQ(static_cast<int>(TouchPhase::Moved), 1);
    EXPECT_EQ(static_cast<int>(TouchPhase::Stationary), 2);
    EXPECT_EQ(static_cast<int>(TouchPhase::Ended), 3);
    EXPECT_EQ(static_cast<int>(TouchPhase::Canceled), 4);
}

TEST_F(InputTest, ATouchGoesThroughBeganStationaryMovedEndedAndIsThenGone) {
    Input::FeedTouchDown(3, {100, 200});
    Poll();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).touchId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 200));

    Poll();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    Input::FeedTouchMove(3, {130, 260});
    Poll();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the way travelled since the last poll: 130 - 100 and 260 - 200.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 60));

    Input::FeedTouchUp(3, {130, 260});
    Poll();
    // A lifted touch still counts for the one frame in which it reads Ended, so callers get to see
    // the end before it disappears.
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    Poll();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::FindTouch(3), nullptr);
}

TEST_F(InputTest, ATapBetweenTwoPollsReadsBeganThenEndedOnTheNextFrame) {
    Input::FeedTouchDown(0, {10, 10});
    // The release arrives before the first poll but is held back for the next one. Otherwise the
    // frame would show the end of a touch whose beginning nobody saw.
    Input::FeedTouchUp(0, {10, 10});
    Poll();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Poll();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Poll();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, ACancelledTouchReadsPhaseFour) {
    Input::FeedTouchDown(1, {5, 5});
    Poll();
    Input::FeedTouchCancel(1);
    Poll();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(static_cast<int>(Input::GetTouch(0).phase), 4);
}

TEST_F(InputTest, TheFirstTouchActsAsTheLeftMouseButtonAndASecondFingerDoesNot) {
    Input::FeedTouchDown(0, {50, 60});
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), Vector3(50, 60, 0));
    EXPECT_TRUE(Input::MouseFromTouch());

    // The button stays tied to the first finger: the pointer follows finger 0 to (70, 80) and
    // ignores the one at (500, 600).
    Input::FeedTouchDown(1, {500, 600});
    Input::FeedTouchMove(0, {70, 80});
    Poll();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector3(70, 80, 0));

    Input::FeedTouchUp(1, {500, 600});
    Poll();
    EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the second finger leaves the button held";

    Input::FeedTouchUp(0, {75, 85});
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The position is taken from the release itself, not from the last move.
    EXPECT_EQ(Input::MousePosition(), Vector3(75, 85, 0));
    Poll();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, WithoutMouseSimulationTouchesLeaveTheMouseAlone) {
    Input::SetSimulateMouseWithTouches(false);
    Input::FeedTouchDown(0, {50, 60});
    Poll();
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, MouseButtonEdgesLastOneFrameAndAClickWithinOnePollIsSeenOverTwoFrames) {
    Input::FeedMouseButton(0, true, {1, 2});
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Poll();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::FeedMouseButton(0, false, {3, 4});
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector3(3, 4, 0));

    Input::FeedMouseButton(0, true, {9, 9});
    // Press and release both come before one poll. As with a quick tap, the release waits a frame
    // so that both edges can be read.
    Input::FeedMouseButton(0, false, {9, 9});
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::MouseFromTouch());
}

TEST_F(InputTest, ScriptedEventsArriveAtTheirFramesAndTimes) {
    ScriptedInput& s = Input::Script();
    // The touch goes down at x 0 in frame 3, moves to 50 and 100 in frames 4 and 5, and lifts in
    // frame 6. That gives phases 0, 1, 1, 3 and repeats 100 as the last position.
    s.Drag(2, {0, 0}, {100, 0}, /*startFrame*/ 3, /*steps*/ 2);
    // Frame 5 is polled at about 0.083 seconds and frame 6 at 0.1, the first poll that reaches
    // 0.095.
    s.TouchDown(5, {7, 7}, ScriptTime::AtTime(0.095));  // frame 6 at 60 Hz
    std::vector<int> phases;   // finger 2's phase per frame, -1 when absent
    std::vector<float> xs;
    bool fiveSeen = false;
    std::uint64_t fiveFrame = 0;
    for (int f = 0; f < 8; ++f) {
        Poll();
        const Touch* t = Input::FindTouch(2);
        phases.push_back(t ? static_cast<int>(t->phase) : -1);
        xs.push_back(t ? t->position.x : -1);
        if (!fiveSeen && Input::FindTouch(5)) {
            fiveSeen = true;
            fiveFrame = frame_;
        }
    }
    EXPECT_EQ(phases, (std::vector<int>{-1, -1, 0, 1, 1, 3, -1, -1}));
    EXPECT_EQ(xs, (std::vector<float>{-1, -1, 0, 50, 100, 100, -1, -1}));
    EXPECT_TRUE(fiveSeen);
    EXPECT_EQ(fiveFrame, 6u);
    // Events leave the script once they have been delivered, so nothing is left after both
    // sequences have run.
    EXPECT_TRUE(s.Empty());
}

TEST_F(InputTest, SdlEventsAreFlippedToABottomLeftOriginInsideTheLetterboxViewport) {
    // A 600 x 1000 window showing the 1080 x 2400 screen in a 450 x 1000 band at x 75.
    Input::SetWindowViewport(600, 1000, Rect{75, 0, 450, 1000});
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = 75;
    e.button.y = 0;   // the top-left corner of the game's area
    Input::FeedSdlEvent(e);
    Poll();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(Input::MousePosition().x, 0);
    // Window y counts down from the top while the game's counts up from the bottom, so y 0 becomes
    // 2400.
    EXPECT_FLOAT_EQ(Input::MousePosition().y, 2400);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 7;
    f.tfinger.fingerId = 123456789;
    // SDL gives finger positions as fractions of the window, not pixels. Here x is 300, and (300 -
    // 75) / 450 of 1080 is 540; y 0.75 lies a quarter up, which is 600.
    f.tfinger.x = 0.5f;    // window centre
    f.tfinger.y = 0.75f;   // a quarter from the bottom
    Input::FeedSdlEvent(f);
    Poll();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).touchId, 0) << "SDL finger ids map to small numbers";
    EXPECT_NEAR(Input::GetTouch(0).position.x, 540, 1e-3);
    EXPECT_NEAR(Input::GetTouch(0).position.y, 600, 1e-3);

    SDL_Event copy{};
    copy.type = SDL_MOUSEBUTTONUP;
    copy.button.button = SDL_BUTTON_LEFT;
    copy.button.which = SDL_TOUCH_MOUSEID;   // SDL's mouse copy of a touch is ignored
    Input::FeedSdlEvent(copy);
    Poll();
    // The button pressed by the real mouse is still held; had the copy counted, it would have been
    // released.
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::SetWindowViewport(0, 0, Rect{});
}

namespace {
// Notes the phase seen by a component's update hook in each frame, or -1 without a touch, which
// shows whether the poll came before the hook.
struct PhaseRecorder : Component {
    std::vector<int> seen;
    void OnUpdate() override { seen.push_back(Input::TouchCount() ? static_cast<int>(Input::GetTouch(0).phase) : -1); }
};
}  // namespace

TEST_F(InputTest, TheEngineTakesTheSnapshotBeforeEveryFrameHooks) {
    sftest::TestEngine e;
    e->AddSubsystem(std::make_unique<InputSystem>());
    auto* rec = e->CreateObject("rec")->AddComponent<PhaseRecorder>();
    e.Frames(1);  // the recorder starts updating from this frame
    // Scripted frames are absolute numbers, so they are worked out from the frames the engine has
    // already run.
    const std::uint64_t next = e->FrameCount() + 1;
    Input::Script().TouchDown(0, {1, 1}, ScriptTime::AtFrame(next));
    Input::Script().TouchUp(0, {1, 1}, ScriptTime::AtFrame(next + 1));
    e.Frames(3);
    // One entry per frame: the first run without a touch, then Began, Ended and gone. A poll after
    // the hooks would show each phase one frame late.
    EXPECT_EQ(rec->seen, (std::vector<int>{-1, 0, 3, -1}));
}

TEST_F(InputTest, TheEventPumpFeedsTheSameFramesSnapshot) {
    sftest::TestEngine e;
    e->AddSubsystem(std::make_unique<InputSystem>());
    int pumped = 0;
    // The counter is handed over as the context pointer because the callback captures nothing. It
    // feeds a touch on its second call.
    Input::SetEventPump([](void* ctx) {
        int& n = *static_cast<int*>(ctx);
        if (++n == 2) Input::FeedTouchDown(7, {3, 4});
    }, &pumped);
    e.Frames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
    e.Frames(1);
    EXPECT_EQ(Input::TouchCount(), 1) << "fed by the pump, seen in the same frame";
    // The pump holds the address of a local counter, so it has to be removed before the test
    // returns. The extra frame shows that it is no longer called.
    Input::SetEventPump(nullptr, nullptr);
    e.Frames(1);
    EXPECT_EQ(pumped, 2);
}

TEST_F(InputTest, ThePointerOverUiTestAnswersFalseUntilOneIsInstalled) {
    Input::SetPointerOverUiTest(nullptr);
    EXPECT_FALSE(Input::IsPointerOverUi());
    // The installed test receives the pointer id and its answer is passed back: true for 4, false
    // for -1.
    Input::SetPointerOverUiTest([](int id) { return id == 4; });
    EXPECT_TRUE(Input::IsPointerOverUi(4));
    EXPECT_FALSE(Input::IsPointerOverUi(-1));
    Input::SetPointerOverUiTest(nullptr);
}

TEST_F(InputTest, TheEditorSwitchFollowsTheApplicationUnlessForced) {
    EXPECT_EQ(Input::IsEditor(), Application::IsEditor());
    Input::SetEditor(false);
    EXPECT_FALSE(Input::IsEditor());
    Input::SetEditor(true);
    EXPECT_TRUE(Input::IsEditor());
    // An empty optional takes the forced value away, and the switch follows the application again.
    Input::SetEditor(std::nullopt);
    EXPECT_EQ(Input::IsEditor(), Application::IsEditor());
}

TEST_F(InputTest, TheBackButtonIsDownForOneFrameAndTwoPressesCountInTwoFrames) {
    Poll();
    EXPECT_FALSE(Input::GetBackButtonDown());
    // Aimed at the very frame that the next poll makes, so it meets the fed press there. The
    // second of the two is carried into the frame after.
    Input::Script().BackButton(ScriptTime::AtFrame(frame_ + 1));
    Input::FeedBackButton();
    Poll();  // the fed press and the scripted one arrive together: one per frame
    EXPECT_TRUE(Input::GetBackButtonDown());
    Poll();
    EXPECT_TRUE(Input::GetBackButtonDown());
    Poll();
    EXPECT_FALSE(Input::GetBackButtonDown());

    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = key;
        Input::FeedSdlEvent(e);
        e.key.repeat = 1;  // a held key repeats: not another press
        // If the repeat counted as a press it would be carried over, and the second poll below
        // would still report the button down.
        Input::FeedSdlEvent(e);
        Poll();
        EXPECT_TRUE(Input::GetBackButtonDown()) << key;
        Poll();
        EXPECT_FALSE(Input::GetBackButtonDown()) << key;
    }
}
