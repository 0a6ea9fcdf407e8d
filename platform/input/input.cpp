/*
 * Turns raw touch, mouse and back-button events into input state that changes only when polled.
 * Feed calls and due scripted events join one queue. Poll ends the previous frame's one-frame
 * flags, applies the queue in order until an event has to wait, then copies the fingers into the
 * snapshot that the touch getters read. The mouse and back getters read the shared per-engine
 * state directly. The subsystem runs the event pump before polling, so whatever it feeds counts in
 * the same frame.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>

namespace eng {
namespace {

using RawKind = InputEvent::Kind;
using RawEvent = InputEvent;

// The flags describe the current frame only. An ended or cancelled finger keeps its slot until the
// next poll, so the snapshot can still report its last phase.
struct Finger {
    int id = 0;
    Vector2 pos{0};
    Vector2 lastPos{0};
    bool began = false, moved = false, ended = false, cancelled = false;
};

// held lasts from press to release; down and up last for one poll.
struct MouseButtonState {
    bool held = false, down = false, up = false;
};

struct State {
    // Raw events waiting for the next poll. Reserved once; a poll that cannot take an
    // event this frame keeps it and the ones after it, in order.
    std::vector<RawEvent> queue;
    // Scratch for Poll: takes the events left over and is swapped with the queue, so both buffers
    // keep their capacity.
    std::vector<RawEvent> carry;
    // The first fingerCount entries are in use, in the order the fingers landed.
    std::array<Finger, Input::kMaxTouches> fingers{};
    int fingerCount = 0;
    std::array<Touch, Input::kMaxTouches> snapshot{};
    int snapshotCount = 0;
    std::array<MouseButtonState, 3> mouse{};
    Vector2 mousePos{0};
    bool backDown = false;
    // The finger standing in for the left button, or none.
    bool mouseFromTouch = false;
    bool mouseTouchFrame = false;   // the left button's state this frame came from a touch
    // Meaningful only while mouseFromTouch is set.
    int mouseFinger = 0;
    bool simulateMouse = true;
    // Empty means the application's own answer is used.
    std::optional<bool> editor;
    Input::PointerOverUiTest overUi = nullptr;
    Input::EventPump pump = nullptr;
    void* pumpContext = nullptr;
    Input::Recorder recorder = nullptr;
    void* recorderContext = nullptr;
    // While set, fed and scripted events are dropped; only FeedRecorded still reaches the queue.
    bool playback = false;
    ScriptedInput script;
    State() {
        queue.reserve(256);
        carry.reserve(256);
    }
};

// The running engine's: a later engine of the process starts with no fingers down.
State& S() { return PerEngine<State>(); }

// Also finds fingers lifted this frame. The index holds only until the next poll closes the gaps.
int FindFinger(int id) {
    State& s = S();
    for (int i = 0; i < s.fingerCount; ++i)
        if (s.fingers[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
}

void Push(RawKind k, int id, Vector2 p) {
    State& s = S();
    if (!s.playback) s.queue.push_back({k, id, p});
}

// Frame and time are tested as "at or after", so an event for frame 10 still fires if the next
// poll is frame 12.
bool ScriptDue(const ScriptTime& w, std::uint64_t frame, double time) {
    switch (w.kind) {
        case ScriptTime::Kind::NextPoll: return true;
        case ScriptTime::Kind::Frame: return frame >= w.frame;
        case ScriptTime::Kind::Time: return time >= w.seconds;
    }
    return true;
}

// Applies one raw event. False when it must wait for the next poll: a finger (or button)
// that changed state this frame keeps that state for the whole frame.
bool Apply(const RawEvent& e) {
    // True also covers ignored events, such as a move of an unknown finger: returning false would
    // hold back everything queued behind them.
    State& s = S();
    switch (e.kind) {
        case RawKind::TouchDown: {
            int i = FindFinger(e.id);
            if (i >= 0) {
                Finger& f = s.fingers[static_cast<std::size_t>(i)];
                if (f.ended || f.cancelled) return false;   // lifted this frame; a new touch next frame
                f.pos = e.pos;                               // a repeated down is a move
                f.moved = true;
                return true;
            }
            // The later moves and lift of a dropped finger are ignored too, because FindFinger
            // does not know its id.
            if (s.fingerCount >= Input::kMaxTouches) return true;  // more fingers than we track: dropped
            Finger& f = s.fingers[static_cast<std::size_t>(s.fingerCount++)];
            // The slot may still hold an earlier finger's flags.
            f = Finger{};
            f.id = e.id;
            f.pos = f.lastPos = e.pos;
            f.began = true;
            // Only a finger landing alone can take the left button, and not while it is already
            // held. A finger already down never takes over later.
            if (s.simulateMouse && !s.mouseFromTouch && !s.mouse[0].held && s.fingerCount == 1) {
                s.mouseFromTouch = true;
                s.mouseFinger = e.id;
                s.mouse[0].held = s.mouse[0].down = true;
                s.mousePos = e.pos;
            }
            return true;
        }
        case RawKind::TouchMove: {
            int i = FindFinger(e.id);
            if (i < 0) return true;
            Finger& f = s.fingers[static_cast<std::size_t>(i)];
            if (f.ended || f.cancelled) return true;
            // Never cleared within the frame: a finger going from 5 to 8 and back to 5 reports
            // Moved with a zero delta.
            if (f.pos != e.pos) f.moved = true;
            f.pos = e.pos;
            if (s.mouseFromTouch && s.mouseFinger == e.id) s.mousePos = e.pos;
            return true;
        }
        case RawKind::TouchUp:
        case RawKind::TouchCancel: {
            int i = FindFinger(e.id);
            if (i < 0) return true;
            Finger& f = s.fingers[static_cast<std::size_t>(i)];
            // A tap that lands and lifts between two polls spans two frames: Began in the first,
            // Ended in the next.
            if (f.began || f.ended || f.cancelled) return false;
            if (e.kind == RawKind::TouchUp) {
                f.ended = true;
                if (f.pos != e.pos) f.moved = true;
                f.pos = e.pos;
            } else {
                // A cancel carries no real position (the feed passes zero), so the finger and the
                // mouse stay where they were.
                f.cancelled = true;
            }
            if (s.mouseFromTouch && s.mouseFinger == e.id) {
                s.mouse[0].held = false;
                s.mouse[0].up = true;
                // Noted here because mouseFromTouch is cleared just below, and the release frame
                // must still count as coming from a touch.
                s.mouseTouchFrame = true;
                if (e.kind == RawKind::TouchUp) s.mousePos = e.pos;
                s.mouseFromTouch = false;
            }
            return true;
        }
        case RawKind::MouseDown: {
            if (e.id < 0 || e.id > 2) return true;
            MouseButtonState& b = s.mouse[static_cast<std::size_t>(e.id)];
            s.mousePos = e.pos;
            if (b.up) return false;
            if (b.held) return true;
            if (e.id == 0 && s.mouseFromTouch) return true;  // a touch already holds it
            b.held = b.down = true;
            return true;
        }
        case RawKind::MouseUp: {
            if (e.id < 0 || e.id > 2) return true;
            MouseButtonState& b = s.mouse[static_cast<std::size_t>(e.id)];
            if (!b.held) return true;
            // Only the finger that took the button may release it.
            if (e.id == 0 && s.mouseFromTouch) return true;
            // A click within one frame shows its press now and its release in the next frame.
            if (b.down) return false;
            s.mousePos = e.pos;
            b.held = false;
            b.up = true;
            return true;
        }
        case RawKind::MouseMove:
            if (!s.mouseFromTouch) s.mousePos = e.pos;
            return true;
        case RawKind::Back:
            if (s.backDown) return false;  // a second press counts next frame
            s.backDown = true;
            return true;
    }
    return true;
}

}  // namespace

// ---- scripted source ----

void ScriptedInput::Push(Event e) { events_.push_back(e); }
// These calls only store the event; the first poll at which it is due moves it to the raw queue.
void ScriptedInput::TouchDown(int finger, Vector2 pos, ScriptTime when) { Push({when, Kind::Down, finger, pos}); }
void ScriptedInput::TouchMove(int finger, Vector2 pos, ScriptTime when) { Push({when, Kind::Move, finger, pos}); }
void ScriptedInput::TouchUp(int finger, Vector2 pos, ScriptTime when) { Push({when, Kind::Up, finger, pos}); }
void ScriptedInput::TouchCancel(int finger, ScriptTime when) { Push({when, Kind::Cancel, finger, Vector2(0)}); }
void ScriptedInput::BackButton(ScriptTime when) { Push({when, Kind::Back, 0, Vector2(0)}); }

// Takes steps + 2 frames. From x 0 to 100 with startFrame 10 and steps 4: down at 10, moves to 25,
// 50, 75 and 100 at frames 11 to 14, up at 15.
void ScriptedInput::Drag(int finger, Vector2 from, Vector2 to, std::uint64_t startFrame, int steps) {
    TouchDown(finger, from, ScriptTime::AtFrame(startFrame));
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        TouchMove(finger, from + (to - from) * t, ScriptTime::AtFrame(startFrame + static_cast<std::uint64_t>(i)));
    }
    // With zero or negative steps there are no moves, and the clamp puts the lift one frame after
    // the landing.
    TouchUp(finger, to, ScriptTime::AtFrame(startFrame + static_cast<std::uint64_t>(std::max(steps, 0) + 1)));
}

// ---- facade ----

int Input::TouchCount() { return S().snapshotCount; }

Touch Input::GetTouch(int index) {
    State& s = S();
    if (index < 0 || index >= s.snapshotCount) return Touch{};
    return s.snapshot[static_cast<std::size_t>(index)];
}

// A view of the snapshot itself, which the next poll overwrites.
std::span<const Touch> Input::Touches() {
    State& s = S();
    return {s.snapshot.data(), static_cast<std::size_t>(s.snapshotCount)};
}

const Touch* Input::FindTouch(int touchId) {
    for (const Touch& t : Touches())
        if (t.touchId == touchId) return &t;
    return nullptr;
}

// Null for an unknown button, which the getters below answer as false.
static const MouseButtonState* Button(int b) {
    if (b < 0 || b > 2) return nullptr;
    return &S().mouse[static_cast<std::size_t>(b)];
}
bool Input::GetMouseButtonDown(int b) { auto* m = Button(b); return m && m->down; }
bool Input::GetMouseButton(int b) { auto* m = Button(b); return m && m->held; }
bool Input::GetMouseButtonUp(int b) { auto* m = Button(b); return m && m->up; }
Vector3 Input::MousePosition() { return Vector3(S().mousePos, 0.0f); }

bool Input::AnyTouchBegan() {
    for (const Touch& t : Touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

bool Input::GetBackButtonDown() { return S().backDown; }

bool Input::IsEditor() { return S().editor.value_or(Application::IsEditor()); }
void Input::SetEditor(std::optional<bool> forced) { S().editor = forced; }

bool Input::MouseFromTouch() { return S().mouseTouchFrame; }
bool Input::SimulateMouseWithTouches() { return S().simulateMouse; }
// Turning this off does not release a button a finger already holds; that lasts until the finger
// ends.
void Input::SetSimulateMouseWithTouches(bool on) { S().simulateMouse = on; }

void Input::SetPointerOverUiTest(PointerOverUiTest test) { S().overUi = test; }
bool Input::IsPointerOverUi(int pointerId) { return S().overUi ? S().overUi(pointerId) : false; }

void Input::FeedTouchDown(int finger, Vector2 pos) { Push(RawKind::TouchDown, finger, pos); }
void Input::FeedTouchMove(int finger, Vector2 pos) { Push(RawKind::TouchMove, finger, pos); }
void Input::FeedTouchUp(int finger, Vector2 pos) { Push(RawKind::TouchUp, finger, pos); }
void Input::FeedTouchCancel(int finger) { Push(RawKind::TouchCancel, finger, Vector2(0)); }
void Input::FeedMouseButton(int button, bool down, Vector2 pos) { Push(down ? RawKind::MouseDown : RawKind::MouseUp, button, pos); }
void Input::FeedMouseMove(Vector2 pos) { Push(RawKind::MouseMove, 0, pos); }
void Input::FeedBackButton() { Push(RawKind::Back, 0, Vector2(0)); }

ScriptedInput& Input::Script() { return S().script; }

void Input::SetEventPump(EventPump pump, void* context) {
    S().pump = pump;
    S().pumpContext = pump ? context : nullptr;
}

// Meant to run once per frame: each call ends the one-frame flags of the call before.
void Input::Poll(std::uint64_t frame, double unscaledTime) {
    State& s = S();

    // Scripted events that are due join the raw queue in the order they were queued.
    auto& ev = s.script.events_;
    if (s.playback) ev.clear();
    // Events not yet due slide to the front in order and do not block later ones: at frame 3, an
    // event for frame 5 stays while one queued after it for frame 3 goes out.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        const auto& e = ev[i];
        if (!ScriptDue(e.when, frame, unscaledTime)) {
            ev[keep++] = e;
            continue;
        }
        // Indexed by the scripted kind, so the order here must match that enum.
        static constexpr RawKind kMap[] = {RawKind::TouchDown, RawKind::TouchMove, RawKind::TouchUp, RawKind::TouchCancel, RawKind::Back};
        s.queue.push_back({kMap[static_cast<int>(e.kind)], e.finger, e.pos});
    }
    ev.resize(keep);

    // Fingers lifted last frame are gone; the rest start the frame unchanged.
    int n = 0;
    for (int i = 0; i < s.fingerCount; ++i) {
        Finger f = s.fingers[static_cast<std::size_t>(i)];
        if (f.ended || f.cancelled) continue;
        f.began = f.moved = false;
        f.lastPos = f.pos;
        s.fingers[static_cast<std::size_t>(n++)] = f;
    }
    s.fingerCount = n;
    // Must come before the queue is applied: Apply reads these flags to decide whether an event
    // has to wait.
    for (auto& b : s.mouse) b.down = b.up = false;
    s.mouseTouchFrame = false;
    s.backDown = false;

    // Apply the queue in order; stop at the first event that belongs to the next frame.
    std::size_t i = 0;
    for (; i < s.queue.size(); ++i) {
        if (!Apply(s.queue[i])) break;
        // Records an event with the frame that consumed it, not the one in which it was fed.
        if (s.recorder) s.recorder(s.recorderContext, frame, s.queue[i]);
    }
    s.carry.clear();
    s.carry.insert(s.carry.end(), s.queue.begin() + static_cast<std::ptrdiff_t>(i), s.queue.end());
    s.queue.swap(s.carry);

    s.mouseTouchFrame = s.mouseTouchFrame || s.mouseFromTouch;
    s.snapshotCount = s.fingerCount;
    for (int k = 0; k < s.fingerCount; ++k) {
        const Finger& f = s.fingers[static_cast<std::size_t>(k)];
        Touch& t = s.snapshot[static_cast<std::size_t>(k)];
        t.touchId = f.id;
        t.position = f.pos;
        // Movement in the landing frame is not reported as a delta, even if the finger has already
        // left its first position.
        t.deltaPosition = f.began ? Vector2(0) : f.pos - f.lastPos;
        // The order sets precedence: a finger that moved and lifted in one frame reports Ended.
        t.phase = f.began ? TouchPhase::Began
                : f.cancelled ? TouchPhase::Canceled
                : f.ended ? TouchPhase::Ended
                : f.moved ? TouchPhase::Moved
                : TouchPhase::Stationary;
    }
}

// Clears events and state but keeps the pump, recorder, playback, UI test and editor settings.
void Input::Reset() {
    State& s = S();
    s.queue.clear();
    s.carry.clear();
    s.fingerCount = s.snapshotCount = 0;
    s.mouse = {};
    s.mousePos = Vector2(0);
    s.mouseFromTouch = s.mouseTouchFrame = false;
    s.backDown = false;
    s.script.Clear();
}

void Input::SetRecorder(Recorder recorder, void* context) {
    S().recorder = recorder;
    S().recorderContext = recorder ? context : nullptr;
}
void Input::SetPlayback(bool on) { S().playback = on; }
// Goes around Push, which would drop the event during playback.
void Input::FeedRecorded(const InputEvent& event) { S().queue.push_back(event); }

// ---- subsystem ----

InputSystem::InputSystem() { Input::Reset(); }

void InputSystem::OnInputPoll() {
    if (S().pump) S().pump(S().pumpContext);
    Input::Poll(Time::Frame(), Time::Unscaled());
}

}  // namespace eng
