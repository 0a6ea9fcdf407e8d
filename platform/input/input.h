#pragma once
// Touches and the mouse, as one snapshot per frame.
//
// Every position is in screen pixels with the origin at the BOTTOM-LEFT (SDL reports y
// down; the feed flips it). The snapshot is taken in the frame's input step, before any
// every-frame hook, and stays fixed for the rest of the frame.
//
// Sources feed raw events between polls: the SDL window (Input::FeedSdlEvent, in
// input_sdl.cpp so headless builds need no window), the browser page's canvas
// (Input::ListenToPage, input_web.cpp, in the WebAssembly build), the scripted source (tests,
// autoplay), or the Feed* calls directly. A touch that begins and ends between two polls
// is still seen: it reads Began in one frame and Ended in the next.
//
// The first touch can act as the mouse's left button (on by default), so code on the
// mouse path (the desktop "editor" path) also works with touches and scripted input.
//
// The back button is a phone's system back key; on the desktop the Escape key stands in.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

union SDL_Event;

namespace eng {

// The numbers are part of the contract: game code casts the phase to its own states.
enum class TouchPhase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int touchId = 0;
    Vector2 position{0};        // pixels, origin bottom-left
    Vector2 deltaPosition{0};   // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// One raw event from a source, as the poll applies it (positions in screen pixels).
struct InputEvent {
    enum class Kind : std::uint8_t { TouchDown, TouchMove, TouchUp, TouchCancel, MouseDown, MouseUp, MouseMove, Back };
    static constexpr int kKinds = 8;
    Kind kind = Kind::TouchDown;
    int id = 0;        // finger id or mouse button
    Vector2 pos{0};
};

// Pointer id the UI event system gives the mouse's left button.
constexpr int kMouseLeftPointerId = -1;

// When and how a scripted event happens.
struct ScriptTime {
    enum class Kind { NextPoll, Frame, Time };
    Kind kind = Kind::NextPoll;
    std::uint64_t frame = 0;   // engine frame number (Time::Frame()) of the poll that takes it
    double seconds = 0;        // unscaled time at or after which a poll takes it
    static ScriptTime Next() { return {}; }
    static ScriptTime AtFrame(std::uint64_t f) { return {Kind::Frame, f, 0}; }
    static ScriptTime AtTime(double s) { return {Kind::Time, 0, s}; }
};

// A queue of touches for headless runs and tests: down, move and up at given frames or times.
class ScriptedInput {
public:
    void TouchDown(int finger, Vector2 pos, ScriptTime when = ScriptTime::Next());
    void TouchMove(int finger, Vector2 pos, ScriptTime when = ScriptTime::Next());
    void TouchUp(int finger, Vector2 pos, ScriptTime when = ScriptTime::Next());
    void TouchCancel(int finger, ScriptTime when = ScriptTime::Next());
    void BackButton(ScriptTime when = ScriptTime::Next());  // one press of the back button
    // A whole gesture: down at `startFrame`, `steps` moves on the following frames along a
    // straight line, up one frame after the last move.
    void Drag(int finger, Vector2 from, Vector2 to, std::uint64_t startFrame, int steps);
    [[nodiscard]] bool Empty() const { return events_.empty(); }
    std::size_t Pending() const { return events_.size(); }
    void Clear() { events_.clear(); }

private:
    friend class Input;
    enum class Kind { Down, Move, Up, Cancel, Back };
    struct Event { ScriptTime when; Kind kind; int finger; Vector2 pos; };
    void Push(Event e);
    std::vector<Event> events_;
};

class Input {
public:
    static constexpr int kMaxTouches = 10;

    // ---- the frame's snapshot ----
    static int TouchCount();
    static Touch GetTouch(int index);                // index out of range: a default touch
    static std::span<const Touch> Touches();
    static const Touch* FindTouch(int touchId);     // null when that finger is not down
    [[nodiscard]] static bool GetMouseButtonDown(int button);      // went down this frame (0 = left)
    static bool GetMouseButton(int button);          // held
    [[nodiscard]] static bool GetMouseButtonUp(int button);        // went up this frame
    static Vector3 MousePosition();                  // pixels, z 0
    [[nodiscard]] static bool AnyTouchBegan();
    static bool GetBackButtonDown();                 // the back button was pressed this frame
    // The left button's state this frame comes from the first touch standing in for it.
    static bool MouseFromTouch();

    // ---- switches ----
    // The desktop ("editor") path reads the mouse; the device path reads touches. Follows
    // Application::IsEditor() unless a test or tool forces one path (SetEditor).
    [[nodiscard]] static bool IsEditor();
    static void SetEditor(std::optional<bool> forced);
    static bool SimulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool on);

    // ---- pointer over UI (installed by the UI toolkit; false while none is) ----
    using PointerOverUiTest = bool (*)(int pointerId);
    static void SetPointerOverUiTest(PointerOverUiTest test);
    [[nodiscard]] static bool IsPointerOverUi(int pointerId = kMouseLeftPointerId);

    // ---- raw feeds (applied at the next poll, in order) ----
    static void FeedTouchDown(int finger, Vector2 pos);
    static void FeedTouchMove(int finger, Vector2 pos);
    static void FeedTouchUp(int finger, Vector2 pos);
    static void FeedTouchCancel(int finger);
    static void FeedMouseButton(int button, bool down, Vector2 pos);
    static void FeedMouseMove(Vector2 pos);
    static void FeedBackButton();
    // SDL events of the window (input_sdl.cpp). Window coordinates are mapped to screen
    // pixels through the letterbox viewport given by SetWindowViewport.
    static void FeedSdlEvent(const SDL_Event& event);
    // The game's area inside the window, in window coordinates (y down), and the window size.
    static void SetWindowViewport(float windowWidth, float windowHeight, Rect viewport);
#ifdef __EMSCRIPTEN__
    // The page's touch, mouse and key events on the canvas `selector` (CSS pixels are the
    // window's coordinates) into the feed; Escape is the back button.
    static void ListenToPage(const char* selector);
#endif

    static ScriptedInput& Script();

    // A source that must deliver its events right before the poll (the window's SDL queue),
    // so they count in the same frame. One at a time; null removes it.
    using EventPump = void (*)(void* context);
    static void SetEventPump(EventPump pump, void* context);

    // Takes the snapshot: scripted events due at (frame, unscaledTime), then the raw queue.
    static void Poll(std::uint64_t frame, double unscaledTime);

    // ---- recording and playback ----
    // Called for every event a poll applies, in order, with the poll's frame: fed again
    // before the polls of the same frames, they give the same snapshots. Null removes it.
    using Recorder = void (*)(void* context, std::uint64_t frame, const InputEvent& event);
    static void SetRecorder(Recorder recorder, void* context);
    // While on, every live source (devices, the Feed* calls, the scripted source) is
    // ignored and only FeedRecorded enters.
    static void SetPlayback(bool on);
    static void FeedRecorded(const InputEvent& event);
    // Forgets every touch, button, queued and scripted event.
    static void Reset();
};

// The input poll at FrameOrder::Input: runs the event pump, then polls the input, before
// every other subsystem of the poll (FrameOrder::UiEvents reads the snapshot right after).
class InputSystem final : public Subsystem {
public:
    InputSystem();
    FrameOrder Order() const override { return FrameOrder::Input; }
    void OnInputPoll() override;
};

}  // namespace eng
