#include "platform/sdk/ad_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/input/input.h"

namespace sdk {

// Sizes scale by dpi / 160. At 480 dpi a 1080 x 1920 screen is about 4.6 inches across, so not
// large; 400 * 3 = 1200 is below 1920, giving 54 * 3 = 162 pixels. Turned to 1920 x 1080, 1200
// exceeds the height, giving 32 * 3 = 96.
float BannerHeightPixels(int width, int height, float dpi) {
    if (dpi <= 0) dpi = 160;
    const float scale = dpi / 160.0f;
    const float w = float(width) / dpi, h = float(height) / dpi;
    if (width >= 800 && height >= 800 && std::sqrt(w * w + h * h) >= 6.5f) return scale * 60.0f;
    return scale * 400.0f < float(height) ? scale * 54.0f : scale * 32.0f;
}

AdOverlayLayout LayoutAdOverlay(const SimulatedAdNetwork::Overlay& s, double showLength, int width, int height, float dpi,
                                const eng::Rect& safe) {
    AdOverlayLayout l;
    const float w = float(width), h = float(height);
    if (s.bannerVisible) {
        const float bh = BannerHeightPixels(width, height, dpi);
        const float y = s.bannerPosition == BannerPosition::BottomCenter ? safe.y : safe.YMax() - bh;
        l.banner = {0, y, w, bh};
    }
    if (s.card != AdFormat::None) {
        const float margin = 0.06f * std::min(w, h);
        l.card = {safe.x + margin, safe.y + margin, safe.width - 2 * margin, safe.height - 2 * margin};
        const float size = 0.13f * std::min(w, h);  // a thumb's width: 140 of 1080
        l.closeButton = {l.card.XMax() - size - margin * 0.5f, l.card.YMax() - size - margin * 0.5f, size, size};
        l.countdown = showLength > 0 ? static_cast<float>(std::clamp(s.cardSecondsLeft / showLength, 0.0, 1.0)) : 0.0f;
    }
    return l;
}

namespace {
// A bar from a to b, `thick` pixels across (a convex quad).
eng::OverlayQuad Bar(eng::Vector2 a, eng::Vector2 b, float thick, const eng::Color& c) {
    eng::OverlayQuad q = eng::OverlayQuad::FromRect({0, 0, 1, 1}, c);
    eng::Vector2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    eng::Vector2 n = len > 0 ? eng::Vector2(-d.y, d.x) * (thick * 0.5f / len) : eng::Vector2(0);
    q.pos[0] = a - n;
    q.pos[1] = a + n;
    q.pos[2] = b + n;
    q.pos[3] = b - n;
    return q;
}
// A seven-segment figure (0-9, 0xD for a small d) in `box`: one quad per lit segment.
std::size_t Digit(int figure, const eng::Rect& box, float t, const eng::Color& c, std::span<eng::OverlayQuad> out) {
    // Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left), f (top left), g (middle).
    static constexpr std::uint8_t kLit[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0, 0, 0, 0x5E, 0, 0};
    const std::uint8_t lit = kLit[figure & 15];
    const float x0 = box.x, x1 = box.XMax(), y0 = box.y, y1 = box.YMax(), ym = box.y + box.height * 0.5f;
    const eng::Rect seg[7] = {{x0, y1 - t, box.width, t}, {x1 - t, ym, t, y1 - ym}, {x1 - t, y0, t, ym - y0}, {x0, y0, box.width, t},
                              {x0, y0, t, ym - y0},       {x0, ym, t, y1 - ym},   {x0, ym - t * 0.5f, box.width, t}};
    std::size_t n = 0;
    for (int i = 0; i < 7; ++i)
        if ((lit >> i) & 1)
            if (n < out.size()) out[n++] = eng::OverlayQuad::FromRect(seg[i], c);
    return n;
}
// A filled disc in `box` as a fan of triangles (quads with two corners together).
std::size_t Disc(const eng::Rect& box, const eng::Color& c, std::span<eng::OverlayQuad> out) {
    constexpr int kSides = 16;
    const eng::Vector2 mid{box.x + box.width * 0.5f, box.y + box.height * 0.5f};
    const float r = box.width * 0.5f;
    std::size_t n = 0;
    for (int i = 0; i < kSides && n < out.size(); ++i) {
        const float a0 = 2 * eng::math::kPi * float(i) / kSides, a1 = 2 * eng::math::kPi * float(i + 1) / kSides;
        eng::OverlayQuad q = eng::OverlayQuad::FromRect({0, 0, 1, 1}, c);
        q.pos[0] = mid;
        q.pos[1] = mid + eng::Vector2(std::cos(a0), std::sin(a0)) * r;
        q.pos[2] = mid + eng::Vector2(std::cos(a1), std::sin(a1)) * r;
        q.pos[3] = q.pos[2];
        out[n++] = q;
    }
    return n;
}
}  // namespace

std::size_t BuildAdOverlay(const SimulatedAdNetwork::Overlay& s, const AdOverlayLayout& l, std::span<eng::OverlayQuad> out) {
    std::size_t n = 0;
    auto put = [&](const eng::OverlayQuad& q) {
        if (n < out.size()) out[n++] = q;
    };
    if (l.banner.width > 0) {
        put(eng::OverlayQuad::FromRect(l.banner, {0.93f, 0.93f, 0.93f, 1}));
        const float pad = l.banner.height * 0.15f;
        put(eng::OverlayQuad::FromRect({l.banner.x + pad, l.banner.y + pad, l.banner.height * 2.2f, l.banner.height - 2 * pad},
                                       {0.98f, 0.75f, 0.1f, 1}));
    }
    if (l.card.width > 0) {
        // A stand-in for a real ad: a dark card with a video panel and its play sign, an
        // "Ad" badge, the seconds left, the progress bar and a close button: at once on an
        // interstitial, on a rewarded video once it has paid out (its end card: a tick in
        // place of the play sign, no seconds).
        const bool rewarded = s.card == AdFormat::Rewarded;
        const bool endCard = rewarded && s.rewardEarned;
        const eng::Rect& c = l.card;
        put(eng::OverlayQuad::FromRect({0, 0, 1e6f, 1e6f}, {0, 0, 0, 0.8f}));  // dims everything behind
        put(eng::OverlayQuad::FromRect(c, {0.06f, 0.09f, 0.16f, 1}));
        const float vw = c.width * 0.9f, vh = vw * 9.0f / 16.0f;
        const eng::Rect video{c.x + (c.width - vw) * 0.5f, c.y + (c.height - vh) * 0.5f, vw, vh};
        put(eng::OverlayQuad::FromRect(video, rewarded ? eng::Color{0.95f, 0.7f, 0.15f, 1} : eng::Color{0.2f, 0.45f, 0.85f, 1}));
        const eng::Vector2 mid{video.x + video.width * 0.5f, video.y + video.height * 0.5f};
        const float r = video.height * 0.18f;
        if (endCard) {
            put(Bar({mid.x - r, mid.y}, {mid.x - r * 0.3f, mid.y - r * 0.7f}, r * 0.3f, eng::Color::White()));
            put(Bar({mid.x - r * 0.4f, mid.y - r * 0.6f}, {mid.x + r, mid.y + r * 0.8f}, r * 0.3f, eng::Color::White()));
        } else {
            eng::OverlayQuad play = eng::OverlayQuad::FromRect({0, 0, 1, 1}, eng::Color::White());
            play.pos[0] = {mid.x - r * 0.6f, mid.y - r};
            play.pos[1] = {mid.x - r * 0.6f, mid.y + r};
            play.pos[2] = {mid.x + r, mid.y};
            play.pos[3] = {mid.x + r, mid.y};
            put(play);
        }
        // "Ad" in a yellow badge, top left: an A of three bars and a seven-segment d.
        const float u = std::min(c.width, c.height) * 0.02f;  // one stroke
        const eng::Rect badge{c.x + 2 * u, c.YMax() - 9 * u, 9 * u, 6 * u};
        put(eng::OverlayQuad::FromRect(badge, {0.98f, 0.75f, 0.14f, 1}));
        const eng::Color ink{0.06f, 0.09f, 0.16f, 1};
        const float bx = badge.x + u, by = badge.y + u, gh = 4 * u;
        put(Bar({bx, by}, {bx + 1.5f * u, by + gh}, 0.8f * u, ink));
        put(Bar({bx + 1.5f * u, by + gh}, {bx + 3 * u, by}, 0.8f * u, ink));
        put(Bar({bx + 0.7f * u, by + 1.6f * u}, {bx + 2.3f * u, by + 1.6f * u}, 0.7f * u, ink));
        n += Digit(0xD, {bx + 4 * u, by, 2.6f * u, gh}, 0.7f * u, ink, out.subspan(std::min(n, out.size())));
        const bool closable = !rewarded || endCard;
        if (!endCard) {  // the whole seconds left, top right
            const int seconds = static_cast<int>(std::ceil(s.cardSecondsLeft));
            const float digitX = closable ? l.closeButton.x - 6 * u : c.XMax() - 7 * u;
            const eng::Rect digit{digitX, c.YMax() - 9 * u, 3.4f * u, 6 * u};
            n += Digit(std::clamp(seconds, 0, 9), digit, 0.9f * u, eng::Color::White(), out.subspan(std::min(n, out.size())));
        }
        const float barH = c.height * 0.015f;
        put(eng::OverlayQuad::FromRect({c.x, c.y, c.width, barH}, {1, 1, 1, 0.25f}));
        put(eng::OverlayQuad::FromRect({c.x, c.y, c.width * (1 - l.countdown), barH}, {1, 1, 1, 1}));
        if (closable) {  // a white ring round a slate disc with a white cross
            const eng::Rect& b = l.closeButton;
            const float ring = b.width * 0.06f;
            n += Disc(b, eng::Color::White(), out.subspan(std::min(n, out.size())));
            n += Disc({b.x + ring, b.y + ring, b.width - 2 * ring, b.height - 2 * ring}, {0.2f, 0.25f, 0.33f, 1},
                      out.subspan(std::min(n, out.size())));
            const float inset = b.width * 0.3f, thick = b.width * 0.1f;
            put(Bar({b.x + inset, b.y + inset}, {b.XMax() - inset, b.YMax() - inset}, thick, eng::Color::White()));
            put(Bar({b.x + inset, b.YMax() - inset}, {b.XMax() - inset, b.y + inset}, thick, eng::Color::White()));
        }
    }
    return n;
}

void DrawAdOverlay(SimulatedAdNetwork& network) {
    if (!eng::Overlay::Drawing()) return;
    const SimulatedAdNetwork::Overlay state = network.GetOverlay();
    if (!state.bannerVisible && state.card == AdFormat::None) return;
    const AdOverlayLayout layout = LayoutAdOverlay(state, network.Config().showLength, eng::Screen::Width(),
                                                   eng::Screen::Height(), eng::Screen::Dpi(), eng::Screen::SafeArea());
    std::array<eng::OverlayQuad, kAdOverlayQuads> quads;
    eng::Overlay::Submit(quads.data(), BuildAdOverlay(state, layout, quads));
    if (state.card != AdFormat::None && eng::Input::GetMouseButtonDown(0)) {
        eng::Vector3 m = eng::Input::MousePosition();
        // An interstitial can be closed at once, a rewarded video once it has paid out.
        const bool closable = state.card == AdFormat::Interstitial || state.rewardEarned;
        if (closable && layout.closeButton.Contains({m.x, m.y})) network.CloseAd();
    }
}

}  // namespace sdk
