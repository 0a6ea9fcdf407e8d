#pragma once
// The GL context under the renderer. On the desktop (gl_context.cpp): a GL 3.3 core SDL2
// window, or an EGL surfaceless context (Mesa's EGL_PLATFORM_SURFACELESS_MESA: no display,
// no window system). In the browser (gl_context_web.cpp): a WebGL 2 context on the page's
// canvas, which is the window.
#include <cstdint>
#include <memory>
#include <string>

namespace eng::gpu {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Null and `error` set when the context cannot be made.
    static std::unique_ptr<GlContext> CreateOffscreen(std::string& error);
    static std::unique_ptr<GlContext> CreateWindow(int width, int height, const std::string& title, bool vsync, std::string& error);

    virtual void MakeCurrent() = 0;
    virtual void Present() {}                          // swap buffers (window)
    virtual bool IsWindow() const { return false; }
    // Window: its events into the input feed, right before the input poll.
    virtual void PumpEvents() {}
    // True when a window can be shown on a real display.
    static bool DisplayAvailable();
    virtual void DrawableSize(int& w, int& h) const { w = h = 0; }  // window pixels
    virtual void WindowSize(int& w, int& h) const { w = h = 0; }    // logical window size
    std::uint32_t Serial() const { return serial_; }  // unique per context made

protected:
    GlContext();

private:
    std::uint32_t serial_;
};

}  // namespace eng::gpu
