/*
 * Draws the simulated ads over the game and passes a click on the card's close button back to the
 * network. Each frame takes one snapshot of the network's state, lays it out as pixel rectangles,
 * turns those into coloured quads and submits them. Layout and quad building depend only on their
 * arguments. Here y grows upwards: a bottom banner starts at the safe area's lowest y.
 */
#include "platform/sdk/ad_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>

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
        // The strip spans the full screen width; only its y respects the safe area.
        l.banner = {0, y, w, bh};
    }
    if (s.card != AdFormat::None) {
        const float margin = 0.06f * std::min(w, h);
        l.card = {safe.x + margin, safe.y + margin, safe.width - 2 * margin, safe.height - 2 * margin};
        const float size = 0.1f * std::min(w, h);
        l.closeButton = {l.card.XMax() - size - margin * 0.5f, l.card.YMax() - size - margin * 0.5f, size, size};
        // With 1.5 of 3 seconds left this is 0.5. A show length of zero skips the division and
        // leaves the bar empty.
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
    // Half the thickness, at right angles to the bar. Coinciding ends give a zero offset instead
    // of a division by zero.
    eng::Vector2 n = len > 0 ? eng::Vector2(-d.y, d.x) * (thick * 0.5f / len) : eng::Vector2(0);
    q.pos[0] = a - n;
    q.pos[1] = a + n;
    q.pos[2] = b + n;
    q.pos[3] = b - n;
    return q;
}
}  // namespace

std::size_t BuildAdOverlay(const SimulatedAdNetwork::Overlay& s, const AdOverlayLayout& l, std::span<eng::OverlayQuad> out) {
    std::size_t n = 0;
    // Quads that do not fit in `out` are dropped. A banner takes 2 and a card 7, so 9 at most.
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
        const bool rewarded = s.card == AdFormat::Rewarded;
        // Order matters from here: the dimming comes after the banner and before the card, so it
        // covers the one and not the other.
        put(eng::OverlayQuad::FromRect({0, 0, 1e6f, 1e6f}, {0, 0, 0, 0.8f}));  // dims everything behind
        put(eng::OverlayQuad::FromRect(l.card, rewarded ? eng::Color{0.95f, 0.7f, 0.15f, 1} : eng::Color{0.2f, 0.45f, 0.85f, 1}));
        const float barH = l.card.height * 0.015f;
        put(eng::OverlayQuad::FromRect({l.card.x, l.card.YMax() - barH, l.card.width, barH}, {0, 0, 0, 0.35f}));
        put(eng::OverlayQuad::FromRect({l.card.x, l.card.YMax() - barH, l.card.width * l.countdown, barH}, {1, 1, 1, 1}));
        const eng::Rect& b = l.closeButton;
        put(eng::OverlayQuad::FromRect(b, {0, 0, 0, 0.6f}));
        const float inset = b.width * 0.25f, thick = b.width * 0.12f;
        put(Bar({b.x + inset, b.y + inset}, {b.XMax() - inset, b.YMax() - inset}, thick, eng::Color::White()));
        put(Bar({b.x + inset, b.YMax() - inset}, {b.XMax() - inset, b.y + inset}, thick, eng::Color::White()));
    }
    return n;
}

void DrawAdOverlay(SimulatedAdNetwork& network) {
    if (!eng::Overlay::Drawing()) return;
    // One snapshot serves both drawing and the click test, so the button reacts where it was drawn
    // this frame.
    const SimulatedAdNetwork::Overlay state = network.GetOverlay();
    if (!state.bannerVisible && state.card == AdFormat::None) return;
    const AdOverlayLayout layout = LayoutAdOverlay(state, network.Config().showLength, eng::Screen::Width(),
                                                   eng::Screen::Height(), eng::Screen::Dpi(), eng::Screen::SafeArea());
    std::array<eng::OverlayQuad, 12> quads;
    eng::Overlay::Submit(quads.data(), BuildAdOverlay(state, layout, quads));
    if (state.card != AdFormat::None && eng::Input::GetMouseButtonDown(0)) {
        eng::Vector3 m = eng::Input::MousePosition();
        if (layout.closeButton.Contains({m.x, m.y})) network.CloseAd();
    }
}

}  // namespace sdk
