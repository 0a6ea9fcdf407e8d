/*
 * Checks how the state of the simulated ads becomes screen geometry: LayoutAdOverlay places the
 * banner or card within the safe area, and BuildAdOverlay fills a caller's buffer with quads and
 * returns how many it used.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/sdk/ad_overlay.h"

using namespace sdk;

TEST(AdOverlay, TheBannerStripSitsInsideTheSafeAreaAtItsEdge) {
    const eng::Rect safe{0, 66, 1080, 2250};
    SimulatedAdNetwork::Overlay s;
    s.bannerVisible = true;
    auto bottom = LayoutAdOverlay(s, 3, 1080, 2400, 420, safe);
    // The bottom strip starts at y 66, the low edge of the safe area, so y grows upwards; the top
    // strip ends at 66 + 2250 = 2316.
    EXPECT_EQ(bottom.banner, (eng::Rect{0, 66, 1080, 141.75f}));
    EXPECT_EQ(bottom.card.width, 0);
    s.bannerPosition = BannerPosition::TopCenter;
    auto top = LayoutAdOverlay(s, 3, 1080, 2400, 420, safe);
    EXPECT_FLOAT_EQ(top.banner.YMax(), safe.YMax());
    std::array<eng::OverlayQuad, 12> quads;
    EXPECT_EQ(BuildAdOverlay(s, top, quads), 2u);
}

TEST(AdOverlay, TheCardCountsDownAndCarriesACloseButtonInsideIt) {
    SimulatedAdNetwork::Overlay s;
    s.card = AdFormat::Rewarded;
    s.cardSecondsLeft = 0.75;
    const eng::Rect safe{0, 0, 720, 1280};
    auto l = LayoutAdOverlay(s, 3, 720, 1280, 320, safe);
    // The time left over the show length: 0.75 / 3 = 0.25.
    EXPECT_FLOAT_EQ(l.countdown, 0.25f);
    EXPECT_GT(l.card.width, 0);
    EXPECT_GE(l.closeButton.x, l.card.x);
    EXPECT_LE(l.closeButton.XMax(), l.card.XMax());
    EXPECT_LE(l.closeButton.YMax(), l.card.YMax());
    std::array<eng::OverlayQuad, 12> quads;
    std::size_t n = BuildAdOverlay(s, l, quads);
    EXPECT_EQ(n, 7u);
    // The countdown bar is a quarter of the card wide.
    EXPECT_FLOAT_EQ(quads[3].pos[2].x - quads[3].pos[0].x, l.card.width * 0.25f);
}

TEST(AdOverlay, NothingIsDrawnHeadless) {
    AdNetworkConfig c;
    c.clock = Scheduler::Mode::Manual;
    c.loadLatency = 0;
    SimulatedAdNetwork net(c);
    net.Start();
    // With zero latency this finishes the load, so the Show below has an ad to put up.
    net.Advance(0);
    net.Show(AdFormat::Interstitial, std::make_shared<ShowRequest>());
    DrawAdOverlay(net);
    EXPECT_EQ(eng::Overlay::Pending(), 0u);
    EXPECT_EQ(net.GetOverlay().card, AdFormat::Interstitial);  // still up: no click closed it
}
