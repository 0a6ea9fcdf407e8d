/*
 * Maps window points to screen pixels and a window system's finger ids to slot numbers, with both
 * tables kept per engine. SetWindowViewport stores the geometry that ToScreen and Extent read at
 * each call. A slot given out by Finger stays taken until ReleaseFinger, so a source must release
 * it when the touch ends.
 */
#include "platform/input/window_feed.h"

#include <array>

#include "platform/input/input.h"

namespace eng {
namespace {

struct WindowMap {
    float windowWidth = 0, windowHeight = 0;
    Rect viewport{};  // window coordinates, y down
};

WindowMap& Map() { return PerEngine<WindowMap>(); }

struct FingerSlot {
    std::int64_t id = 0;
    bool used = false;
};
struct FingerSlots {
    std::array<FingerSlot, Input::kMaxTouches> slots{};
};
// The running engine's: its window's fingers.
std::array<FingerSlot, Input::kMaxTouches>& Slots() { return PerEngine<FingerSlots>().slots; }

}  // namespace

void Input::SetWindowViewport(float windowWidth, float windowHeight, Rect viewport) {
    Map() = WindowMap{windowWidth, windowHeight, viewport};
}

namespace window_feed {

Vector2 ToScreen(float wx, float wy) {
    const WindowMap& m = Map();
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    Rect vp = m.viewport;
    if (vp.width <= 0 || vp.height <= 0) vp = Rect{0, 0, m.windowWidth > 0 ? m.windowWidth : sw, m.windowHeight > 0 ? m.windowHeight : sh};
    // With an 800x600 viewport at (100, 0) and a 1600x1200 screen, the point (500, 150) gives x
    // 400 / 800 * 1600 = 800 and y 450 / 600 * 1200 = 900.
    return {(wx - vp.x) / vp.width * sw, (vp.y + vp.height - wy) / vp.height * sh};
}

Vector2 Extent() {
    const WindowMap& m = Map();
    return {m.windowWidth > 0 ? m.windowWidth : static_cast<float>(Screen::Width()),
            m.windowHeight > 0 ? m.windowHeight : static_cast<float>(Screen::Height())};
}

int Finger(std::int64_t id, bool allocate) {
    auto& slots = Slots();
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].used && slots[i].id == id) return static_cast<int>(i);
    if (!allocate) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].used) {
            slots[i] = {id, true};
            return static_cast<int>(i);
        }
    // Ten fingers are already down; the caller ignores this one.
    return -1;
}

void ReleaseFinger(int finger) {
    if (finger >= 0 && finger < Input::kMaxTouches) Slots()[static_cast<std::size_t>(finger)].used = false;
}

}  // namespace window_feed
}  // namespace eng
