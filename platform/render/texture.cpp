#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image_write.h>

#include "platform/core/log.h"
#include "platform/render/gpu_release.h"

namespace eng {

int BytesPerPixel(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA32: return 4;
        case TextureFormat::RGB24: return 3;
        case TextureFormat::Alpha8: return 1;
    }
    return 4;
}

namespace {
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }
}  // namespace

Texture::~Texture() { gpu::ReleaseTexture(gpu); }

std::unique_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, const std::uint8_t* pixels) {
    auto t = std::make_unique<Texture>();
    t->width_ = std::max(0, width);
    t->height_ = std::max(0, height);
    t->format_ = format;
    t->pixels_.assign(static_cast<std::size_t>(t->width_) * static_cast<std::size_t>(t->height_) * static_cast<std::size_t>(BytesPerPixel(format)), 0);
    if (pixels) std::memcpy(t->pixels_.data(), pixels, t->pixels_.size());
    return t;
}

std::unique_ptr<Texture> Texture::Solid(int width, int height, Color c) {
    auto t = Create(width, height, TextureFormat::RGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t->SetPixel(x, y, c);
    return t;
}

void Texture::SetPixels(const std::uint8_t* pixels) {
    if (pixels) std::memcpy(pixels_.data(), pixels, pixels_.size());
    Apply();
}

void Texture::SetPixels(int x, int y, int w, int h, const std::uint8_t* pixels) {
    if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) {
        Log::Error("Texture.SetPixels: region outside the texture");
        return;
    }
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    for (int row = 0; row < h; ++row) {
        std::memcpy(&pixels_[((static_cast<std::size_t>(y + row) * static_cast<std::size_t>(width_)) + static_cast<std::size_t>(x)) * bpp],
                    pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(w) * bpp, static_cast<std::size_t>(w) * bpp);
    }
    Apply();
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp];
    switch (format_) {
        case TextureFormat::RGBA32: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); p[3] = ToByte(c.a); break;
        case TextureFormat::RGB24: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); break;
        case TextureFormat::Alpha8: p[0] = ToByte(c.a); break;
    }
    ++revision_;
}

Color Texture::GetPixel(int x, int y) const {
    if (width_ <= 0 || height_ <= 0) return Color::Clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp];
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
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    Color a = math::Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = math::Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return math::Lerp(a, b, ty);
}

namespace {
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> Texture::EncodeToPng() const {
    std::vector<std::uint8_t> out;
    if (width_ <= 0 || height_ <= 0) return out;
    const int bpp = BytesPerPixel(format_);
    const int stride = width_ * bpp;
    // Image files list the top row first: start at our last row and step backwards.
    const std::uint8_t* last = pixels_.data() + static_cast<std::ptrdiff_t>(height_ - 1) * stride;
    if (stbi_write_png_to_func(&AppendBytes, &out, width_, height_, bpp, last, -stride) == 0) out.clear();
    return out;
}

}  // namespace eng

namespace eng {

// ---- RenderTexture ----

namespace {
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
    p.erase(std::remove_if(p.begin(), p.end(), [](const std::unique_ptr<RenderTexture>& rt) { return !rt->inUse; }), p.end());
}

Ref<RenderTexture> RenderTexture::Active() { return ActiveTarget(); }
void RenderTexture::SetActive(const Ref<RenderTexture>& rt) { ActiveTarget() = rt; }

}  // namespace eng
