// The browser page's events into the input queue (the WebAssembly build): touches and the
// mouse on the canvas, in CSS pixels, which are the window's coordinates; Escape and the
// page's back gesture (sf_input_back, called by the page) are the back button.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/input/input.h"
#include "platform/input/window_feed.h"

namespace eng {
namespace {

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vector2 p = window_feed::ToScreen(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
        const int f = window_feed::Finger(t.identifier, type == EMSCRIPTEN_EVENT_TOUCHSTART);
        if (f < 0) continue;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: Input::FeedTouchDown(f, p); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: Input::FeedTouchMove(f, p); break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                Input::FeedTouchUp(f, p);
                window_feed::ReleaseFinger(f);
                break;
            default:
                Input::FeedTouchCancel(f);
                window_feed::ReleaseFinger(f);
                break;
        }
    }
    return EM_TRUE;  // no scrolling, zooming or copied mouse events
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    const Vector2 p = window_feed::ToScreen(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        Input::FeedMouseMove(p);
        return EM_FALSE;
    }
    // The page numbers buttons left, middle, right.
    const int button = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
    if (button >= 0) Input::FeedMouseButton(button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, p);
    return EM_TRUE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat || std::strcmp(e->key, "Escape") != 0) return EM_FALSE;
    Input::FeedBackButton();
    return EM_TRUE;
}

}  // namespace

void Input::ListenToPage(const char* selector) {
    emscripten_set_touchstart_callback(selector, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(selector, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(selector, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(selector, nullptr, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(selector, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(selector, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(selector, nullptr, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
}

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void sf_input_back() { eng::Input::FeedBackButton(); }
