// SDL window events into the input queue. Only the window build calls this; headless
// runs never touch SDL.
#include <SDL.h>

#include "platform/input/input.h"
#include "platform/input/window_feed.h"

namespace eng {
namespace {

// The feed counts 0 left, 1 right, 2 middle, while SDL's own numbers run left, middle, right, so
// the buttons are mapped by name. Any further button gives -1, which the caller drops.
int MouseButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

void Input::FeedSdlEvent(const SDL_Event& e) {
    using window_feed::ToScreen;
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
            const Vector2 extent = window_feed::Extent();
            // SDL reports a finger as a fraction of the window, so it is scaled to window points
            // first: x 0.5 in a window 800 wide becomes 400, and only then goes through the
            // viewport.
            Vector2 p = ToScreen(e.tfinger.x * extent.x, e.tfinger.y * extent.y);
            // Only a finger going down may take a slot. A motion or an up whose finger holds none
            // gets -1 and is dropped.
            int f = window_feed::Finger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (f < 0) return;
            if (e.type == SDL_FINGERDOWN) FeedTouchDown(f, p);
            else if (e.type == SDL_FINGERMOTION) FeedTouchMove(f, p);
            else {
                FeedTouchUp(f, p);
                // Freed once the up is queued, so that a later finger can take the number.
                window_feed::ReleaseFinger(f);
            }
            return;
        }
        case SDL_KEYDOWN:
            // A held key keeps sending downs; only the first is a press.
            if (e.key.repeat) return;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) FeedBackButton();
            return;
        default:
            return;
    }
}

}  // namespace eng
