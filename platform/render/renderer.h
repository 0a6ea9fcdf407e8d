#pragma once
// The renderer: an OpenGL 3.3 core context (an SDL2 window, or an EGL surfaceless
// offscreen context on Mesa) and the drawing of cameras, meshes, lines and the 2D overlay.
// Headless runs have no renderer; every component still works as data.
//
//     eng::EngineConfig ec;  ec.headless = false;        // the engine runs OnRender only then
//     eng::Engine engine(ec);
//     eng::RegisterRenderAssets();                         // before loading data naming "@Box" ...
//     auto r = eng::Renderer::Create({eng::RenderConfig::Mode::Offscreen, 1080, 2400});
//     if (r) engine.AddSubsystem(std::move(r));           // draws in the frame's render step
//     ...
//     eng::Renderer::Current()->SavePng("frame.png");     // the last frame drawn
//
// Headless runs call RegisterRenderAssets too (components and meshes are data there) and
// create no renderer. The renderer sets `Screen` to its size when it differs.
// The "screen" is a frame of width x height pixels (origin bottom-left) that every camera
// without a target texture draws into. In window mode it is scaled into the window with
// letterbox bars, keeping its aspect, at the window's full (high-dpi) resolution.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/overlay.h"
#include "platform/render/texture.h"

namespace eng {

class Camera;

struct RenderConfig {
    enum class Mode { Window, Offscreen };
    Mode mode = Mode::Offscreen;
    int width = 1080, height = 2400;              // the screen in pixels
    int windowWidth = 540, windowHeight = 1200;   // window mode: logical window size
    int samples = 4;                              // multisampling of the screen (1: off)
    bool vsync = true;
    // Draw in every frame's render step. Off: only RenderFrame() draws (offscreen runs
    // that save a frame now and then need not pay for the frames between).
    bool renderEveryFrame = true;
    std::string title;                            // window mode: the window's title
    // Offscreen: when this renderer goes, its context, compiled programs and screen wait
    // for the process's next renderer of the same size and samples, which starts without
    // making them again (a run of battles, each on an engine of its own).
    bool keepForNext = false;
};

struct RenderStats {
    int drawCalls = 0;       // draw calls of the last rendered frame
    int triangles = 0;
    int instances = 0;       // mesh instances drawn
};

class Renderer final : public Subsystem {
public:
    // Opens the context and the screen. Null, with one error line, when it cannot (no
    // display for a window, no EGL device offscreen).
    static std::unique_ptr<Renderer> Create(const RenderConfig& config);
    // The renderer that is running, or null (headless).
    static Renderer* Current();
    // True when a window can be shown on a real display. SDL quietly falls back to its
    // offscreen video driver when there is none, so a window opening says nothing.
    static bool DisplayAvailable();
    // Closes the context a renderer left for the next one (keepForNext); process exit does
    // it too.
    static void ReleaseKept();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const RenderConfig& Config() const { return config_; }
    int Width() const { return config_.width; }
    int Height() const { return config_.height; }

    // Frame steps: the window's events reach the input feed right before the input poll
    // (through the input layer's event pump), and the frame is drawn and shown in the
    // render step. Escape and closing the window ask the engine to quit.
    FrameOrder Order() const override { return FrameOrder::Render; }
    void OnRender() override;
    void PumpEvents();  // window mode: SDL's queue into the input feed (no-op offscreen)

    // Draws every camera and the overlay into the screen and shows it (window mode).
    void RenderFrame();
    void SetRenderEveryFrame(bool on) { config_.renderEveryFrame = on; }
    // Draws one camera into its target (its texture, or the screen). False headless.
    bool RenderCamera(Camera& camera);
    // Waits until the GPU has finished every command (timing).
    void Finish();

    // The screen's pixels, RGBA8, bottom row first (the last frame drawn).
    bool ReadPixels(std::vector<std::uint8_t>& rgba);
    // The screen as a PNG file, written atomically. False, with one error line, on failure.
    bool SavePng(const std::filesystem::path& path);
    // The same, encoded and written on a worker thread while the caller goes on (the next
    // frame simulates): the pixels are read now. One file is in hand at a time, so a call
    // first waits for the last one. False when the screen cannot be read; a file that
    // cannot be written says so in one error line at the next call or WaitForPngs.
    bool SavePngAsync(const std::filesystem::path& path);
    // Waits until the file in hand is written; false when one since the last wait failed.
    bool WaitForPngs();

    // Overlay quads for the next frame (see overlay.h).
    void SubmitOverlay(const OverlayQuad* quads, std::size_t count);
    std::size_t PendingOverlayQuads() const;

    const RenderStats& Stats() const { return stats_; }
    int DrawCalls() const { return stats_.drawCalls; }

    // Internal: the GL context serial (GPU handles of another context are stale).
    std::uint32_t ContextSerial() const;
    struct Impl;
    Impl& Internal() { return *impl_; }

private:
    explicit Renderer(const RenderConfig& config);
    RenderConfig config_;
    RenderStats stats_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
