/*
 * Checks the geometry of the ad overlay from hand-made states, without a screen. LayoutAdOverlay
 * turns a state and the safe area into rectangles, and BuildAdOverlay turns those into quads and
 * returns how many it wrote. The tests recognise parts of the card by that count and by their
 * place near the end of the list, so a change to the drawing order or to the number of quads in a
 * part shows up here. The last test passes a live network to DrawAdOverlay.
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
    // y grows upwards, so the strip begins at 66, the lower edge of the safe area, and not at the
    // screen's 0.
    EXPECT_EQ(bottom.banner, (eng::Rect{0, 66, 1080, 141.75f}));
    EXPECT_EQ(bottom.card.width, 0);
    s.bannerPosition = BannerPosition::TopCenter;
    auto top = LayoutAdOverlay(s, 3, 1080, 2400, 420, safe);
    // The upper edge is 66 + 2250 = 2316, below the screen's 2400.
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
    // The share of the time still left: 0.75 s of 3 s.
    EXPECT_FLOAT_EQ(l.countdown, 0.25f);
    EXPECT_GT(l.card.width, 0);
    EXPECT_GE(l.closeButton.x, l.card.x);
    EXPECT_LE(l.closeButton.XMax(), l.card.XMax());
    EXPECT_LE(l.closeButton.YMax(), l.card.YMax());
    std::array<eng::OverlayQuad, kAdOverlayQuads> quads;
    const std::size_t rewarded = BuildAdOverlay(s, l, quads);
    // The progress bar (the quad before the close button's, or the last) has run three quarters.
    EXPECT_FLOAT_EQ(quads[rewarded - 1].pos[2].x - quads[rewarded - 1].pos[0].x, l.card.width * 0.75f);
    s.card = AdFormat::Interstitial;
    const std::size_t interstitial = BuildAdOverlay(s, l, quads);
    EXPECT_EQ(interstitial, rewarded + 34) << "an interstitial carries the close button at once (two discs and a cross)";
    EXPECT_FLOAT_EQ(l.closeButton.width, 0.13f * 720) << "a thumb's width";
    // A rewarded video that has paid out: the close button, a tick for the play sign, no
    // seconds, the bar run out.
    s.card = AdFormat::Rewarded;
    s.rewardEarned = true;
    s.cardSecondsLeft = 0;
    const auto earned = LayoutAdOverlay(s, 3, 720, 1280, 320, safe);
    const std::size_t endCard = BuildAdOverlay(s, earned, quads);
    EXPECT_LE(endCard, kAdOverlayQuads);
    // The close button adds 34 quads, the tick's two bars in place of the single play sign add
    // one, and the figure 1 takes its two segments away.
    EXPECT_EQ(endCard, rewarded + 34 + 1 - 2) << "the cross's quads, a tick's two bars for the play sign, no figure";
    // The close button's 34 quads come last, so the bar is the 35th from the end.
    EXPECT_FLOAT_EQ(quads[endCard - 35].pos[2].x - quads[endCard - 35].pos[0].x, earned.card.width);
}

TEST(AdOverlay, TheCardShowsTheWholeSecondsLeftAsASevenSegmentFigure) {
    SimulatedAdNetwork::Overlay s;
    s.card = AdFormat::Rewarded;
    const eng::Rect safe{0, 0, 720, 1280};
    std::array<eng::OverlayQuad, kAdOverlayQuads> quads;
    // The figure's lit segments: 1 has two, 2 five, 3 five; the rest of the card stays the same.
    struct Case {
        double left;
        int segments;
    };
    s.cardSecondsLeft = 0.5;
    const std::size_t one = BuildAdOverlay(s, LayoutAdOverlay(s, 3, 720, 1280, 320, safe), quads);
    // Seconds are rounded up: 1.5 shows 2, 2.2 shows 3 and 0.2 shows 1. Taking away the two
    // segments of the 1 leaves the quads that do not depend on the figure.
    for (const Case& c : {Case{1.5, 5}, Case{2.2, 5}, Case{0.2, 2}}) {
        s.cardSecondsLeft = c.left;
        EXPECT_EQ(BuildAdOverlay(s, LayoutAdOverlay(s, 3, 720, 1280, 320, safe), quads), one - 2 + c.segments) << c.left;
    }
}

TEST(AdOverlay, NothingIsDrawnHeadless) {
    AdNetworkConfig c;
    c.clock = Scheduler::Mode::Manual;
    c.loadLatency = 0;
    SimulatedAdNetwork net(c);
    net.Start();
    net.Advance(0);
    net.Show(AdFormat::Interstitial, std::make_shared<ShowRequest>());
    DrawAdOverlay(net);
    EXPECT_EQ(eng::Overlay::Pending(), 0u);
    EXPECT_EQ(net.GetOverlay().card, AdFormat::Interstitial);  // still up: no click closed it
}
