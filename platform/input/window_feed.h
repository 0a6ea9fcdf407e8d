#pragma once
// What every window source of input shares (input_sdl.cpp, input_web.cpp): window points
// to screen pixels through the letterbox viewport, and a window system's arbitrary finger
// ids to small numbers from 0, as a phone gives them.
#include <cstdint>

#include "platform/core/math.h"

namespace eng::window_feed {

// Window point (y down) to screen pixels (origin bottom-left).
Vector2 ToScreen(float windowX, float windowY);
// The window's size, or the screen's while none was given.
Vector2 Extent();
// The slot of finger `id`; a free one when `allocate` and it has none. -1 when none.
int Finger(std::int64_t id, bool allocate);
void ReleaseFinger(int finger);

}  // namespace eng::window_feed
