// The five touch states on both paths: the desktop path (mouse, or the first touch
// standing in for it) and the device path (the first touch's phase).
#include <gtest/gtest.h>

#include <vector>

#include "battle/game_session.h"
#include "battle/throwing/touch_control.h"
#include "platform/input/input.h"

using eng::Input;
using eng::Vector2;

namespace {

bool g_overUi = false;
bool OverUi(int) { return g_overUi; }

class TouchControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetSimulateMouseWithTouches(true);
        g_overUi = false;
        Input::SetPointerOverUiTest(&OverUi);
        GameSession::Current().touchPos = eng::Vector3(0);
    }
    void TearDown() override {
        Input::SetPointerOverUiTest(nullptr);
        Input::Reset();
    }
    void Poll() {
        ++frame_;
        Input::Poll(frame_, static_cast<double>(frame_) / 60.0);
    }
    std::uint64_t frame_ = 0;
};

enum class Feed { Down, Move, Up, Cancel, Nothing };

struct Step {
    Feed feed;
    TouchState editor;
    int device;  // the phase number (4: cancelled)
};

TEST_F(TouchControlTest, AGestureReadsAsStartMovedEndedOnBothPaths) {
    // The desktop path reads a held button as Moved every frame, moving or not; the device
    // path tells a resting finger (Stay) from a moving one.
    const std::vector<Step> steps = {
        {Feed::Nothing, TouchState::None, 9},
        {Feed::Down, TouchState::Start, 0},
        {Feed::Nothing, TouchState::Moved, 2},
        {Feed::Move, TouchState::Moved, 1},
        {Feed::Up, TouchState::Ended, 3},
        {Feed::Nothing, TouchState::None, 9},
    };
    Vector2 pos{300, 700};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].feed == Feed::Down) Input::FeedTouchDown(2, pos);
        if (steps[i].feed == Feed::Move) Input::FeedTouchMove(2, pos += Vector2(40, 90));
        if (steps[i].feed == Feed::Up) Input::FeedTouchUp(2, pos);
        Poll();
        EXPECT_EQ(TouchControl::ReadState(true), steps[i].editor);
        EXPECT_EQ(static_cast<int>(TouchControl::ReadState(false)), steps[i].device);
    }
}

TEST_F(TouchControlTest, ACancelledTouchReadsFourOnTheDevicePath) {
    Input::FeedTouchDown(0, {10, 10});
    Poll();
    Input::FeedTouchCancel(0);
    Poll();
    EXPECT_EQ(static_cast<int>(TouchControl::ReadState(false)), 4);
}

TEST_F(TouchControlTest, AGestureThatBeganOverTheUiReadsNoneToItsEndOnBothPaths) {
    g_overUi = true;
    Input::FeedTouchDown(0, {10, 10});
    Poll();
    EXPECT_EQ(TouchControl::ReadState(true), TouchState::None);
    EXPECT_EQ(TouchControl::ReadState(false), TouchState::None);
    // The menu under it goes (a button hid it), the finger moves and lifts: still the UI's.
    g_overUi = false;
    Input::FeedTouchMove(0, {20, 20});
    Poll();
    EXPECT_EQ(TouchControl::ReadState(true), TouchState::None);
    EXPECT_EQ(TouchControl::ReadState(false), TouchState::None);
    Input::FeedTouchUp(0, {20, 20});
    Poll();
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(TouchControl::ReadState(true), TouchState::None);
        EXPECT_EQ(TouchControl::ReadState(false), TouchState::None);
    }
    // The next gesture, begun off the UI, is the player's, even when it crosses the UI later.
    Poll();
    Input::FeedTouchDown(0, {30, 30});
    Poll();
    EXPECT_EQ(TouchControl::ReadState(true), TouchState::Start);
    EXPECT_EQ(TouchControl::ReadState(false), TouchState::Start);
    g_overUi = true;
    Input::FeedTouchMove(0, {40, 40});
    Poll();
    EXPECT_EQ(TouchControl::ReadState(false), TouchState::None);  // over the UI this frame
    g_overUi = false;
    Input::FeedTouchUp(0, {50, 50});
    Poll();
    EXPECT_EQ(TouchControl::ReadState(true), TouchState::Ended);
    EXPECT_EQ(TouchControl::ReadState(false), TouchState::Ended);
}

TEST_F(TouchControlTest, PositionsAreThePixelsOfTheFirstTouchAndZeroWithoutOne) {
    EXPECT_EQ(TouchControl::ReadPosition(false), eng::Vector3(0));
    Input::FeedTouchDown(5, {123, 456});
    Poll();
    EXPECT_EQ(TouchControl::ReadPosition(false), eng::Vector3(123, 456, 0));
    EXPECT_EQ(GameSession::Current().touchPos, eng::Vector3(123, 456, 0));
    EXPECT_EQ(TouchControl::ReadPosition(true), eng::Vector3(123, 456, 0));
    Input::FeedTouchUp(5, {123, 456});
    Poll();
    Poll();
    // The last touch position stays in touchPos; the device path answers zero without a touch.
    EXPECT_EQ(TouchControl::ReadPosition(false), eng::Vector3(0));
    EXPECT_EQ(GameSession::Current().touchPos, eng::Vector3(123, 456, 0));
}

TEST_F(TouchControlTest, StateNumbersAreFixed) {
    EXPECT_EQ(static_cast<int>(TouchState::Start), 0);
    EXPECT_EQ(static_cast<int>(TouchState::Moved), 1);
    EXPECT_EQ(static_cast<int>(TouchState::Stay), 2);
    EXPECT_EQ(static_cast<int>(TouchState::Ended), 3);
    EXPECT_EQ(static_cast<int>(TouchState::None), 9);
}

}  // namespace
