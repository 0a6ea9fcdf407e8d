#include <gtest/gtest.h>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "platform/sdk/sdk.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/sprite.h"
#include "tests/framework/services/services_fixture.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;

namespace {
// The panel's numbers are chosen so that changes show: the horizontal anchors, the pivot's x and
// the width offset must survive a shown banner, while the vertical values are replaced. A "#"
// reference points to the object with that id.
const char* kHostWithBanner = R"({"name": "Halyard",
  "components": [{"type": "Halyard", "uiModule": "#ui", "adsModule": "#ads"}],
  "children": [
    {"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
    {"id": "ads", "name": "Ads", "components": [{"type": "AdsModule", "bannerAdBackground": "#bg"}]},
    {"id": "canvas", "name": "BannerCanvas", "components": [{"type": "UiRect"}, {"type": "Canvas"}],
     "children": [{"id": "bg", "name": "BannerBackground",
                   "components": [{"type": "UiRect", "m_AnchorMin": [0.1, 0.3], "m_AnchorMax": [0.9, 0.6],
                                   "m_Pivot": [0.25, 0.5], "m_AnchorOffset": [5, 40], "m_SizeOffset": [-20, 80]},
                                  {"type": "Image"},
                                  {"type": "BannerBackground", "background": "#bg", "canvas": "#canvas"}]}]}]})";

struct BannerHost : ::testing::Test {
    svc::StandIns sdk;
    std::unique_ptr<svc::Host> host;
    AdsModule* ads = nullptr;
    BannerBackground* background = nullptr;
    eng::ui::Image* image = nullptr;
    eng::ui::UiRect* rect = nullptr;

    void SetUp() override {
        eng::ui::RegisterUiTypes();
        sdk = svc::InstallStandIns(svc::ManualAds(1, 0.5), sftest::TempDir("remote") / "none.json", -1);
        host = std::make_unique<svc::Host>(svc::MakeAssets(kHostWithBanner));
        eng::Screen::Set(1080, 1920, 420, eng::Rect{0, 60, 1080, 1760});  // 60 px below, 100 px above the safe area
        host->Frames(1);
        ads = Halyard::Ads();
        ASSERT_NE(ads, nullptr);
        background = ads->bannerAdBackground.Get();
        ASSERT_NE(background, nullptr);
        image = background->background.Get();
        rect = background->backgroundTransform.Get();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(rect, nullptr);
    }
    void TearDown() override {
        host.reset();
        sdk::Shutdown();
    }
    // Switching the owner off and on makes the panel read the current banner state again and renew
    // its subscription.
    void Reactivate() {
        background->Owner().SetActive(false);
        background->Owner().SetActive(true);
    }
};
}  // namespace

TEST_F(BannerHost, ActivatedWhileTheBannerIsHiddenItDisablesItsImageAndKeepsItsRectangle) {
    ASSERT_FALSE(ads->BannerAdVisible());
    Reactivate();
    EXPECT_FALSE(image->Enabled());
    EXPECT_EQ(rect->AnchorMin(), eng::Vector2(0.1f, 0.3f));
    EXPECT_EQ(rect->SizeOffset(), eng::Vector2(-20, 80));
}

TEST_F(BannerHost, AVisibleBannerSizesThePanelToTheBannerAndTheBandOutsideTheSafeArea) {
    Reactivate();
    ads->TarsierBannerShown("sim-banner");
    host->Frames(1);
    ASSERT_TRUE(ads->BannerAdVisible());
    EXPECT_TRUE(image->Enabled());
    // The panel is pinned to the bottom edge: anchors and pivot get y = 0 and keep their own x
    // values.
    EXPECT_EQ(rect->AnchorMin(), eng::Vector2(0.1f, 0));
    EXPECT_EQ(rect->AnchorMax(), eng::Vector2(0.9f, 0));
    EXPECT_EQ(rect->Pivot(), eng::Vector2(0.25f, 0));
    EXPECT_FLOAT_EQ(rect->SizeOffset().x, -20);
    // The height is the banner's 141.75 plus the 60 px below the safe area, 201.75 in all, so the
    // panel reaches the screen edge.
    EXPECT_FLOAT_EQ(rect->SizeOffset().y, 141.75f + 60);

    ads->ShowBannerAd(false);  // hidden at once, then shown at the top
    EXPECT_FALSE(image->Enabled());
    sdk.tarsier->Network().Advance(0.5);
    host->Frames(1);
    ASSERT_TRUE(ads->BannerAdVisible());
    EXPECT_EQ(rect->AnchorMin(), eng::Vector2(0.1f, 1));
    EXPECT_EQ(rect->Pivot(), eng::Vector2(0.25f, 1));
    EXPECT_FLOAT_EQ(rect->SizeOffset().y, 141.75f + 100);
}

TEST_F(BannerHost, ReactivationSubscribesOnceAndDeactivationUnsubscribes) {
    // The panel is active after SetUp, so its own subscription is already part of this count. That
    // is why deactivation ends at base - 1.
    std::size_t base = ads->OnBannerAdVisibilityChanged.Count();
    Reactivate();
    Reactivate();
    EXPECT_EQ(ads->OnBannerAdVisibilityChanged.Count(), base);
    background->Owner().SetActive(false);
    EXPECT_EQ(ads->OnBannerAdVisibilityChanged.Count(), base - 1);
}

TEST_F(BannerHost, ShowingTheBackgroundActivatesItsCanvasWithTheColour) {
    ads->ShowBannerAdBackground(eng::Color{0.2f, 0.4f, 0.6f, 1});
    EXPECT_TRUE(background->canvas->Owner().ActiveSelf());
    EXPECT_EQ(image->GetColor(), (eng::Color{0.2f, 0.4f, 0.6f, 1}));
    ads->HideBannerAdBackground();
    EXPECT_FALSE(background->canvas->Owner().ActiveSelf());
}
