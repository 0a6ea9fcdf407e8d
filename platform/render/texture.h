#pragma once
// Textures and render textures.
//
// A `Texture` keeps its pixels on the CPU (so headless runs and hit tests can read them)
// and the renderer uploads them to the GPU on first use and after every change. Rows are
// stored bottom row first: texture coordinate v = 0 is the bottom edge, as in GL.
//
// A `RenderTexture` is a colour + depth target the renderer draws into (a camera's
// target texture, screenshots). `RenderTexture::Active()` is the target that pixel reads
// take from; none means the screen (the window's or the offscreen frame).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/resources.h"

namespace eng {

enum class TextureFormat : std::uint8_t {
    RGBA32,  // 4 bytes a pixel
    RGB24,   // 3 bytes a pixel
    Alpha8,  // 1 byte a pixel: coverage (glyph atlases); samples as white with that alpha
};
enum class FilterMode : std::uint8_t { Point, Bilinear };
enum class TextureWrapMode : std::uint8_t { Clamp, Repeat };

int BytesPerPixel(TextureFormat f);
// PNG bytes of pixels stored bottom row first, 1 (grey), 3 (RGB) or 4 (RGBA) bytes a
// pixel; empty on failure. Fast rather than small: frames are written by the dozen.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);

class Texture : public Asset {
public:
    Texture() = default;
    ~Texture() override;
    // A new texture; `pixels` (bottom row first, tightly packed) may be null: all zero.
    static std::unique_ptr<Texture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32, const std::uint8_t* pixels = nullptr);
    // A texture of one colour (the white default, solid swatches).
    static std::unique_ptr<Texture> Solid(int width, int height, Color c);

    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFormat Format() const { return format_; }
    const std::vector<std::uint8_t>& Pixels() const { return Storage(); }

    // Replace all pixels, or a region (x, y from the bottom-left). Uploaded at next use.
    void SetPixels(const std::uint8_t* pixels);
    void SetPixels(int x, int y, int w, int h, const std::uint8_t* pixels);
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;                  // clamped to the edges
    Color GetPixelBilinear(float u, float v) const;       // u, v in 0..1, clamped
    // Reads a rect of the active render target (or the screen) into this texture at
    // (destX, destY). False, with one error line, when nothing can be read (headless, out of range).
    bool ReadPixels(const Rect& source, int destX, int destY);
    void Apply() { ++revision_; }                         // marks the pixels changed
    // The pixels as a PNG file (top row first, as image files are).
    std::vector<std::uint8_t> EncodeToPng() const;

    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;

    // Renderer bookkeeping: bumps on every change of the pixels.
    std::uint32_t Revision() const { return revision_; }
    struct Gpu {
        std::uint32_t handle = 0;    // GL texture name (0: not uploaded)
        std::uint32_t revision = 0;  // pixel revision last uploaded
        std::uint32_t context = 0;   // the GL context it belongs to
    } mutable gpu;

private:
    // The pixels, made (all zero) on first use: a headless run never looks at most of its
    // textures.
    std::vector<std::uint8_t>& Storage() const;

    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    mutable std::vector<std::uint8_t> pixels_;
    std::uint32_t revision_ = 1;
};

// Colour (RGBA8) and depth target. The GPU side exists only while a renderer runs.
class RenderTexture : public Asset {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture() override;
    int Width() const { return width_; }
    int Height() const { return height_; }
    int DepthBits() const { return depthBits_; }

    // A pooled render texture of that size; give it back with ReleaseTemporary.
    static Ref<RenderTexture> GetTemporary(int width, int height, int depthBits = 24);
    static void ReleaseTemporary(const Ref<RenderTexture>& rt);
    static int TemporaryCount();  // taken and not released (tests)
    static void ClearPool();      // frees the idle pooled ones
    // The target pixel reads take from; none = the screen.
    static Ref<RenderTexture> Active();
    static void SetActive(const Ref<RenderTexture>& rt);

    // Renderer bookkeeping.
    struct Gpu {
        std::uint32_t fbo = 0, color = 0, depth = 0;     // the resolved target pixel reads take
        std::uint32_t msFbo = 0, msColor = 0, msDepth = 0; // multisampled twin drawn into (or 0)
        std::uint32_t context = 0;
    } gpu;
    bool inUse = false;  // taken from the temporary pool

private:
    int width_, height_, depthBits_;
};

}  // namespace eng
