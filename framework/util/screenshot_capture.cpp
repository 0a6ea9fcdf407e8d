/*
 * Renders the main camera once into a temporary target, copies the pixels into a texture, encodes
 * them as PNG and writes the file. The overload without a path only picks a free name and
 * delegates. Failures along the way gather in one error string, logged after the camera and render
 * state are restored.
 */
#include "framework/util/screenshot_capture.h"

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"

std::string ScreenshotCapture::Capture() {
    const auto& folder = eng::Application::DataPath();
    std::filesystem::path path;
    // The first gap is taken: with 1, 2 and 4 present, the result is 3.
    for (int n = 1;; ++n) {
        path = folder / ("Screenshot " + std::to_string(n) + ".png");
        if (!eng::fs::Exists(path)) break;
    }
    return Capture(path.string()) ? path.string() : std::string();
}

bool ScreenshotCapture::Capture(const std::string& path) {
    eng::Camera* camera = eng::Camera::Main();
    // Returns before any state is changed, so there is nothing to restore.
    if (!camera) {
        eng::Log::Error("Screenshot not taken: there is no main camera");
        return false;
    }
    const int w = eng::Screen::Width(), h = eng::Screen::Height();
    const eng::Ref<eng::RenderTexture> savedTarget = camera->targetTexture;
    const eng::Ref<eng::RenderTexture> savedActive = eng::RenderTexture::Active();
    eng::Ref<eng::RenderTexture> rt = eng::RenderTexture::GetTemporary(w, h, 24);

    bool ok = false;
    std::string error;
    {
        // ReadPixels is given no source; it reads the active render texture, so `rt` has to stay
        // active until then.
        eng::RenderTexture::SetActive(rt);
        camera->targetTexture = rt;
        std::unique_ptr<eng::Texture> shot;  // destroyed at once, whatever happens
        if (!camera->Render()) {
            error = "the camera could not render";
        } else {
            shot = eng::Texture::Create(w, h, eng::TextureFormat::RGB24);
            if (!shot->ReadPixels(eng::Rect{0, 0, float(w), float(h)}, 0, 0)) {
                error = "the pixels could not be read";
            } else {
                shot->Apply();
                std::vector<std::uint8_t> png = shot->EncodeToPng();
                if (png.empty()) error = "PNG encoding failed";
                else ok = eng::fs::WriteAtomic(path, png, &error);
            }
        }
    }
    // Restore in every case, success or not.
    camera->targetTexture = savedTarget;
    // Both uses of `rt` are undone before it is released, so neither the camera nor the active
    // slot refers to a target that may be reused.
    eng::RenderTexture::SetActive(savedActive);
    eng::RenderTexture::ReleaseTemporary(rt);
    if (!ok) eng::Log::Error("Screenshot not saved to " + path + ": " + error);
    return ok;
}
