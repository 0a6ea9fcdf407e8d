/*
 * Reduces mouse or touch input to one state and one position per call, and mutes gestures that
 * belong to the UI. The memory of a muted gesture and the last touch position live in the current
 * GameSession, not in the component.
 */
#include "battle/throwing/touch_control.h"

#include "battle/game_session.h"
#include "platform/input/input.h"

TouchState TouchControl::GetTouchState() { return ReadState(eng::Input::IsEditor()); }
eng::Vector3 TouchControl::GetTouchPosition() { return ReadPosition(eng::Input::IsEditor()); }

TouchState TouchControl::ReadState(bool editorPath) {
    using eng::Input;
    bool& uiGesture = GameSession::Current().touchUiGesture[editorPath ? 1 : 0];
    if (editorPath) {
        const bool over = Input::IsPointerOverUi(eng::kMouseLeftPointerId);
        if (Input::GetMouseButtonDown(0)) uiGesture = over;  // each gesture decides anew
        else if (!Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0)) uiGesture = false;
        if (over || uiGesture) return TouchState::None;
        if (Input::GetMouseButtonDown(0)) return TouchState::Start;
        if (Input::GetMouseButton(0)) return TouchState::Moved;
        if (Input::GetMouseButtonUp(0)) return TouchState::Ended;
        return TouchState::None;
    }
    if (Input::TouchCount() == 0) {
        uiGesture = false;
        return TouchState::None;
    }
    eng::Touch t = Input::GetTouch(0);
    const bool over = Input::IsPointerOverUi(t.touchId);
    if (t.phase == eng::TouchPhase::Began) uiGesture = over;
    if (over || uiGesture) return TouchState::None;
    // The cast relies on TouchPhase and TouchState sharing their numbers, so neither enum can be
    // reordered alone.
    return static_cast<TouchState>(static_cast<std::int32_t>(t.phase));
}

eng::Vector3 TouchControl::ReadPosition(bool editorPath) {
    using eng::Input;
    if (editorPath) {
        eng::Vector3 m = Input::MousePosition();
        return {m.x, m.y, 0};
    }
    // Without a finger down the answer is zero, not the stored last position.
    if (Input::TouchCount() == 0) return eng::Vector3(0);
    eng::Touch t = Input::GetTouch(0);
    eng::Vector3& touchPos = GameSession::Current().touchPos;
    touchPos.x = t.position.x;
    touchPos.y = t.position.y;
    return touchPos;
}
