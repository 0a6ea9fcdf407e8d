#pragma once
// The player's finger (or, on the desktop path, the left mouse button) as one of five
// states per frame. Positions are screen pixels, origin bottom-left.
//
// A touch over the UI reads None. So does the rest of a gesture that began over the UI,
// wherever it goes: the press on a menu's button that hides the menu must not end as a
// throw where the button was.
#include <cstdint>

#include "platform/core/engine.h"

enum class TouchState : std::int32_t {
    Start = 0,   // touched down this frame
    Moved = 1,   // moved (the mouse: held, moving or not)
    Stay = 2,    // resting on the screen
    Ended = 3,   // lifted this frame
    None = 9,    // no usable touch
};
// A cancelled touch reads as 4, which names no state; the launcher ignores it.

class TouchControl : public eng::Component {
public:
    static TouchState GetTouchState();
    static eng::Vector3 GetTouchPosition();

    // The two paths, chosen by GetTouchState / GetTouchPosition from Input::IsEditor().
    // Reading a path again in the same frame gives the same answer.
    static TouchState ReadState(bool editorPath);
    static eng::Vector3 ReadPosition(bool editorPath);
};
