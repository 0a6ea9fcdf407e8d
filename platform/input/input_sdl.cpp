// SDL window events into the input queue. Only the window build calls this; headless
// runs never touch SDL.
#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/input/input.h"

namespace eng {
namespace {

struct WindowMap {
    float windowWidth = 0, windowHeight = 0;
    Rect viewport{};  // window coordinates, y down
};

WindowMap& Map() { return PerEngine<WindowMap>(); }

// Window point (y down) to screen pixels (origin bottom-left).
Vector2 ToScreen(float wx, float wy) {
    const WindowMap& m = Map();
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    Rect vp = m.viewport;
    if (vp.width <= 0 || vp.height <= 0) vp = Rect{0, 0, m.windowWidth > 0 ? m.windowWidth : sw, m.windowHeight > 0 ? m.windowHeight : sh};
    return {(wx - vp.x) / vp.width * sw, (vp.y + vp.height - wy) / vp.height * sh};
}

// SDL finger ids are arbitrary 64-bit values; the game sees small numbers from 0, like a phone.
struct FingerSlot {
    SDL_FingerID sdl = 0;
    bool used = false;
};
struct FingerSlots {
    std::array<FingerSlot, Input::kMaxTouches> slots{};
};
// The running engine's: its window's fingers.
std::array<FingerSlot, Input::kMaxTouches>& Slots() { return PerEngine<FingerSlots>().slots; }

int FingerFor(SDL_FingerID id, bool allocate) {
    auto& slots = Slots();
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].used && slots[i].sdl == id) return static_cast<int>(i);
    if (!allocate) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].used) {
            slots[i] = {id, true};
            return static_cast<int>(i);
        }
    return -1;
}

int MouseButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

void Input::SetWindowViewport(float windowWidth, float windowHeight, Rect viewport) {
    Map() = WindowMap{windowWidth, windowHeight, viewport};
}

void Input::FeedSdlEvent(const SDL_Event& e) {
    const WindowMap& m = Map();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;  // SDL's copy of a touch: the touch itself counts
            int b = MouseButton(e.button.button);
            if (b < 0) return;
            FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            FeedMouseMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of the mouse
            const float ww = m.windowWidth > 0 ? m.windowWidth : static_cast<float>(Screen::Width());
            const float wh = m.windowHeight > 0 ? m.windowHeight : static_cast<float>(Screen::Height());
            Vector2 p = ToScreen(e.tfinger.x * ww, e.tfinger.y * wh);
            int f = FingerFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (f < 0) return;
            if (e.type == SDL_FINGERDOWN) FeedTouchDown(f, p);
            else if (e.type == SDL_FINGERMOTION) FeedTouchMove(f, p);
            else {
                FeedTouchUp(f, p);
                Slots()[static_cast<std::size_t>(f)].used = false;
            }
            return;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat) return;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) FeedBackButton();
            return;
        default:
            return;
    }
}

}  // namespace eng
