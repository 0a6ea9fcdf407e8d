// The browser's context: WebGL 2 on the page's canvas, which is the window. Its drawing
// buffer follows the canvas's CSS size times the device pixel ratio, so the picture is
// sharp on a phone; the page lays out the canvas.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/render/gl_context.h"

namespace eng::gpu {

namespace {
std::uint32_t g_nextSerial = 1;
constexpr const char* kCanvas = "#canvas";

class WebContext final : public GlContext {
public:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    ~WebContext() override {
        if (context) emscripten_webgl_destroy_context(context);
    }
    void MakeCurrent() override { emscripten_webgl_make_context_current(context); }
    bool IsWindow() const override { return true; }
    // The page's events arrive through their own callbacks; here the drawing buffer
    // follows the canvas's size on the page.
    void PumpEvents() override { FitCanvas(); }
    void DrawableSize(int& w, int& h) const override { emscripten_get_canvas_element_size(kCanvas, &w, &h); }
    void WindowSize(int& w, int& h) const override {
        double cw = 0, ch = 0;
        emscripten_get_element_css_size(kCanvas, &cw, &ch);
        w = static_cast<int>(std::lround(cw));
        h = static_cast<int>(std::lround(ch));
    }
    static void FitCanvas() {
        double cw = 0, ch = 0;
        emscripten_get_element_css_size(kCanvas, &cw, &ch);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int w = std::max(1, static_cast<int>(std::lround(cw * ratio))), h = std::max(1, static_cast<int>(std::lround(ch * ratio)));
        int now_w = 0, now_h = 0;
        emscripten_get_canvas_element_size(kCanvas, &now_w, &now_h);
        if (now_w != w || now_h != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    }
};
}  // namespace

GlContext::GlContext() : serial_(g_nextSerial++) {}

bool GlContext::DisplayAvailable() { return true; }

std::unique_ptr<GlContext> GlContext::CreateOffscreen(std::string& error) {
    error = "no offscreen contexts in the browser";
    return nullptr;
}

std::unique_ptr<GlContext> GlContext::CreateWindow(int, int, const std::string&, bool, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;    // we draw into our own screen target
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the screen target is multisampled; the page's buffer takes a blit
    attrs.premultipliedAlpha = EM_FALSE;
    auto ctx = std::make_unique<WebContext>();
    WebContext::FitCanvas();
    ctx->context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (ctx->context <= 0) {
        error = "WebGL 2 is not available";
        return nullptr;
    }
    ctx->MakeCurrent();
    Input::ListenToPage(kCanvas);
    return ctx;
}

}  // namespace eng::gpu
