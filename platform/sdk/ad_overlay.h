#pragma once
// What the simulated ad network puts on screen in window and offscreen modes: the
// banner strip inside the safe area at its edge, and a full-screen stand-in ad card: a
// video panel with a play sign, an "Ad" badge, the seconds left, a progress bar, and a
// round close button: on interstitials from the start, on a rewarded video once it has run
// to its end and paid out. Headless runs draw nothing.
#include <cstddef>
#include <span>

#include "platform/core/engine.h"
#include "platform/render/overlay.h"
#include "platform/sdk/ad_network.h"

namespace sdk {

// The banner's height in pixels on this screen: 60 density points on large screens (at
// least 800 x 800 pixels and 6.5 inches across), else 54, or 32 on short screens.
float BannerHeightPixels(int widthPixels, int heightPixels, float dpi);

struct AdOverlayLayout {
    eng::Rect banner{};       // empty when no banner shows
    eng::Rect card{};         // empty when no card shows
    eng::Rect closeButton{};  // inside the card
    float countdown = 0;      // share of the ad's time left, 0..1
};
AdOverlayLayout LayoutAdOverlay(const SimulatedAdNetwork::Overlay& state, double showLength, int width, int height,
                                float dpi, const eng::Rect& safeArea);
// Fills `out` (room for kAdOverlayQuads) and returns how many quads it wrote.
inline constexpr std::size_t kAdOverlayQuads = 64;
std::size_t BuildAdOverlay(const SimulatedAdNetwork::Overlay& state, const AdOverlayLayout& layout,
                           std::span<eng::OverlayQuad> out);

// Once a frame when a renderer draws: submits the quads and closes the card when the
// close button is clicked.
void DrawAdOverlay(SimulatedAdNetwork& network);

}  // namespace sdk
