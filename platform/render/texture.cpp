/*
 * Keeps texture pixels in CPU memory, reads and writes them one by one or in blocks, encodes them
 * as PNG, and manages a pool of reusable render targets. Pixel access goes through Storage(),
 * which allocates the buffer on first use, and each write raises revision_ so that a changed
 * texture can be told from the copy last uploaded. Render targets are owned by one static pool;
 * GetTemporary and ReleaseTemporary only flip their inUse flag, and ClearPool destroys the idle
 * ones. The active target is a second piece of static state, which releasing that target resets.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <spng.h>

#include "platform/core/log.h"
#include "platform/render/gpu_release.h"

namespace eng {

int BytesPerPixel(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA32: return 4;
        case TextureFormat::RGB24: return 3;
        case TextureFormat::Alpha8: return 1;
    }
    // Reached only by a value outside the enum; it is then sized as four bytes a pixel.
    return 4;
}

namespace {
// Rounds to the nearest step instead of truncating: 0.5 * 255 = 127.5 gives 128. Values outside
// 0..1 are clamped first, as the cast to a byte would otherwise wrap them.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }
}  // namespace

Texture::~Texture() { gpu::ReleaseTexture(gpu); }

std::unique_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, const std::uint8_t* pixels) {
    auto t = std::make_unique<Texture>();
    t->width_ = std::max(0, width);
    t->height_ = std::max(0, height);
    t->format_ = format;
    // `pixels` must hold width * height * bytes per pixel. Without it the vector stays empty and
    // Storage() fills it later. The factors are widened before multiplying, so a large texture
    // does not overflow int.
    if (pixels) t->pixels_.assign(pixels, pixels + static_cast<std::size_t>(t->width_) * static_cast<std::size_t>(t->height_) * static_cast<std::size_t>(BytesPerPixel(format)));
    return t;
}

std::vector<std::uint8_t>& Texture::Storage() const {
    // An empty vector means "not made yet". This runs from const readers too, so even a first
    // GetPixel can write to pixels_. A texture of zero area stays empty however often this is
    // called.
    if (pixels_.empty()) pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * static_cast<std::size_t>(BytesPerPixel(format_)), 0);
    return pixels_;
}

std::unique_ptr<Texture> Texture::Solid(int width, int height, Color c) {
    auto t = Create(width, height, TextureFormat::RGBA32);
    // A negative size runs neither loop, in keeping with Create, which clamps it to 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t->SetPixel(x, y, c);
    return t;
}

void Texture::SetPixels(const std::uint8_t* pixels) {
    // The source must be as large as the whole texture. A null source copies nothing, yet the
    // revision still goes up.
    if (pixels) std::memcpy(Storage().data(), pixels, Storage().size());
    Apply();
}

void Texture::SetPixels(int x, int y, int w, int h, const std::uint8_t* pixels) {
    // A region that sticks out is refused whole, not clipped, so the texture and its revision stay
    // as they were.
    if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) {
        Log::Error("Texture.SetPixels: region outside the texture");
        return;
    }
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    for (int row = 0; row < h; ++row) {
        // The source is packed at w pixels a row while the texture steps by width_. In an RGB24
        // texture 4 wide, x = 1, y = 2 starts at byte (2 * 4 + 1) * 3 = 27.
        std::memcpy(&Storage()[((static_cast<std::size_t>(y + row) * static_cast<std::size_t>(width_)) + static_cast<std::size_t>(x)) * bpp],
                    pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(w) * bpp, static_cast<std::size_t>(w) * bpp);
    }
    Apply();
}

void Texture::SetPixel(int x, int y, Color c) {
    // Points outside are dropped without a message, so drawing code may run over the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    std::uint8_t* p = &Storage()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp];
    switch (format_) {
        case TextureFormat::RGBA32: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); p[3] = ToByte(c.a); break;
        case TextureFormat::RGB24: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); break;
        case TextureFormat::Alpha8: p[0] = ToByte(c.a); break;
    }
    ++revision_;
}

Color Texture::GetPixel(int x, int y) const {
    // This must come before the clamps: with a size of 0 their upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    if (width_ <= 0 || height_ <= 0) return Color::Clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    const std::uint8_t* p = &Storage()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp];
    constexpr float k = 1.0f / 255.0f;
    switch (format_) {
        case TextureFormat::RGBA32: return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
        case TextureFormat::RGB24: return {p[0] * k, p[1] * k, p[2] * k, 1};
        case TextureFormat::Alpha8: return {1, 1, 1, p[0] * k};
    }
    return Color::Clear();
}

Color Texture::GetPixelBilinear(float u, float v) const {
    if (width_ <= 0 || height_ <= 0) return Color::Clear();
    // Texel centres sit at (i + 0.5) / size, as the GPU samples them.
    float fx = math::Clamp01(u) * static_cast<float>(width_) - 0.5f;
    float fy = math::Clamp01(v) * static_cast<float>(height_) - 0.5f;
    // floor rather than a plain cast, because fx can be negative: u = 0 gives -0.5, so x0 = -1 and
    // tx = 0.5, and GetPixel clamps both columns to 0. With width 4, u = 0.5 gives fx = 1.5, an
    // even mix of columns 1 and 2. The wrap mode plays no part.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    Color a = math::Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = math::Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return math::Lerp(a, b, ty);
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0 || !pixels) return out;
    std::uint8_t colorType;
    switch (bytesPerPixel) {
        case 1: colorType = SPNG_COLOR_TYPE_GRAYSCALE; break;
        case 3: colorType = SPNG_COLOR_TYPE_TRUECOLOR; break;
        case 4: colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA; break;
        default: return out;
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return out;
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // A low zlib level and the Up filter alone: a tenth of the time of the smallest file,
    // for a file about half again as large.
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = colorType;
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    int rc = spng_set_ihdr(ctx, &ihdr);
    // With no image passed, this only sets up row-by-row encoding; FINALIZE has the end of the
    // file written after the last row.
    if (rc == 0) rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    // Image files list the top row first: feed our rows from the last one back.
    for (int y = height - 1; rc == 0 && y >= 0; --y)
        rc = spng_encode_row(ctx, pixels + static_cast<std::size_t>(y) * stride, stride);
    // The last row returns SPNG_EOI, not 0, so that is the sign of success. Any other code leaves
    // `out` empty.
    if (rc == SPNG_EOI) {
        std::size_t size = 0;
        int error = 0;
        if (void* png = spng_get_png_buffer(ctx, &size, &error)) {
            if (error == 0) out.assign(static_cast<std::uint8_t*>(png), static_cast<std::uint8_t*>(png) + size);
            // spng_get_png_buffer hands the buffer over to the caller, so it is freed here once
            // copied.
            std::free(png);
        }
    }
    spng_ctx_free(ctx);
    return out;
}

// Alpha8 has one byte a pixel and so comes out as a greyscale image of its coverage.
std::vector<std::uint8_t> Texture::EncodeToPng() const { return EncodePng(Storage().data(), width_, height_, BytesPerPixel(format_)); }

}  // namespace eng

namespace eng {

// ---- RenderTexture ----

namespace {
// The pool holds pointers, so a target stays at its address when the vector grows and Refs to it
// remain good.
std::vector<std::unique_ptr<RenderTexture>>& Pool() {
    static std::vector<std::unique_ptr<RenderTexture>> pool;
    return pool;
}
Ref<RenderTexture>& ActiveTarget() {
    static Ref<RenderTexture> active;
    return active;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(1, width)), height_(std::max(1, height)), depthBits_(depthBits) {}

RenderTexture::~RenderTexture() { gpu::ReleaseRenderTexture(gpu); }

Ref<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    // Only an idle target with the same size and depth is reused. Nothing clears it here, so it
    // may still hold what its last user drew.
    for (auto& rt : Pool())
        if (!rt->inUse && rt->width_ == width && rt->height_ == height && rt->depthBits_ == depthBits) {
            rt->inUse = true;
            return Ref<RenderTexture>(rt.get());
        }
    Pool().push_back(std::make_unique<RenderTexture>(width, height, depthBits));
    Pool().back()->SetName("TempBuffer " + std::to_string(Pool().size()));
    Pool().back()->inUse = true;
    return Ref<RenderTexture>(Pool().back().get());
}

void RenderTexture::ReleaseTemporary(const Ref<RenderTexture>& rt) {
    if (RenderTexture* t = rt.Get()) {
        // Otherwise pixel reads would go on taking from a target that the next GetTemporary may
        // give to someone else. The target itself stays in the pool for reuse.
        if (ActiveTarget() == t) ActiveTarget().Reset();
        t->inUse = false;
    }
}

int RenderTexture::TemporaryCount() {
    int n = 0;
    for (auto& rt : Pool()) n += rt->inUse ? 1 : 0;
    return n;
}

void RenderTexture::ClearPool() {
    auto& p = Pool();
    // Destroying an idle target also releases its GPU side through the destructor; targets still
    // in use are kept.
    p.erase(std::remove_if(p.begin(), p.end(), [](const std::unique_ptr<RenderTexture>& rt) { return !rt->inUse; }), p.end());
}

Ref<RenderTexture> RenderTexture::Active() { return ActiveTarget(); }
void RenderTexture::SetActive(const Ref<RenderTexture>& rt) { ActiveTarget() = rt; }

}  // namespace eng
