/*
 * Makes the desktop GL contexts: an EGL one with no surface, for drawing without a display, and
 * one on an SDL window. Each factory makes its context object early and fills it step by step, so
 * a later failure returns null and lets the destructor undo just what was done, with the reason
 * left in `error`. On success the new context is already current. Window events pass from SDL's
 * queue to Input, except quit, which goes to the engine.
 */
#include "platform/render/gl_context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

#include "platform/core/engine.h"
#include "platform/core/stderr_muted.h"
#include "platform/input/input.h"

namespace eng::gpu {

namespace {
std::uint32_t g_nextSerial = 1;

class EglContext final : public GlContext {
public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // The display stays initialised for the life of the process: terminating it unloads
    // the driver, and a later renderer would pay to load it again.
    ~EglContext() override {
        // No display means creation stopped before there was anything to undo. Otherwise the
        // context is unbound first, because EGL puts off destroying a context while it is current.
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    }
    void MakeCurrent() override { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }
};

class SdlContext final : public GlContext {
public:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~SdlContext() override {
        // Runs after a partial creation too, hence the null checks. The context goes before its
        // window, and the last call balances the SDL_InitSubSystem in CreateWindow, which has
        // succeeded before this object is made.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void MakeCurrent() override { SDL_GL_MakeCurrent(window, context); }
    void Present() override { SDL_GL_SwapWindow(window); }
    bool IsWindow() const override { return true; }
    void PumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // Escape is the back button (the input layer's); the game decides what it does.
            if (e.type == SDL_QUIT) {
                if (Engine* eng = Engine::Current()) eng->RequestQuit();
                continue;
            }
            Input::FeedSdlEvent(e);
        }
    }
    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window, &w, &h); }
    void WindowSize(int& w, int& h) const override { SDL_GetWindowSize(window, &w, &h); }
};
}  // namespace

GlContext::GlContext() : serial_(g_nextSerial++) {}

std::unique_ptr<GlContext> GlContext::CreateOffscreen(std::string& error) {
    if (!epoxy_has_egl()) {
        error = "no EGL library";
        return nullptr;
    }
    auto ctx = std::make_unique<EglContext>();
    // Surfaceless needs no display server; fall back to the default display elsewhere.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        ctx->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (ctx->display == EGL_NO_DISPLAY) ctx->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (ctx->display == EGL_NO_DISPLAY) {
        error = "no EGL display";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(ctx->display, &major, &minor)) {  // again on a live display: a no-op
        // Cleared so that the destructor makes no EGL calls on a display that did not initialise.
        ctx->display = EGL_NO_DISPLAY;
        error = "EGL initialisation failed";
        return nullptr;
    }
    // EGL's current API is OpenGL ES until told otherwise, and eglCreateContext follows the
    // current API.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The attributes name no surface type, so EGL's default of window-capable configs applies and
    // a surfaceless display may match none. `count` is then 0 and the context is made without a
    // config.
    eglChooseConfig(ctx->display, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Surfaceless contexts may be made without a config (EGL_KHR_no_config_context).
    ctx->context = eglCreateContext(ctx->display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (ctx->context == EGL_NO_CONTEXT) {
        error = "no OpenGL 3.3 core context";
        return nullptr;
    }
    if (!eglMakeCurrent(ctx->display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx->context)) {
        error = "surfaceless contexts unsupported";
        return nullptr;
    }
    return ctx;
}

// Starts video just to see which driver SDL picked: some drivers start without a display, so
// success alone proves nothing. SDL counts these starts, so a probe while a window is open leaves
// its video running.
bool GlContext::DisplayAvailable() {
    StderrMuted quiet;  // Wayland's line about a missing runtime folder, on a machine without a display
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::unique_ptr<GlContext> GlContext::CreateWindow(int width, int height, const std::string& title, bool vsync, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    auto ctx = std::make_unique<SdlContext>();
    // SDL uses these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // we draw into our own screen target
    ctx->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!ctx->window) {
        // Copied before `ctx` is destroyed on return, as its destructor makes further SDL calls.
        error = SDL_GetError();
        return nullptr;
    }
    ctx->context = SDL_GL_CreateContext(ctx->window);
    if (!ctx->context) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(ctx->window, ctx->context);
    // Acts on the current context, so it must follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return ctx;
}

}  // namespace eng::gpu
