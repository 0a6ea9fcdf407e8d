/*
 * Turns the screen's safe area and the banner's height, both in pixels, into canvas offsets for
 * two lists of panels. Start, later activations and the ads module's visibility callback all end
 * in the same top and bottom refresh, which moves a panel only if that takes it further from its
 * screen edge.
 */
#include "framework/util/notch_compensator.h"

#include <algorithm>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "platform/core/log.h"

namespace {
using Panels = std::vector<eng::Ref<eng::ui::UiRect>>;

// Runs once at creation, so the warning in MovePanels concerns entries that are empty after that.
void Compact(Panels& panels) {
    std::erase_if(panels, [](const eng::Ref<eng::ui::UiRect>& p) { return p == nullptr; });
    panels.shrink_to_fit();
}
}  // namespace

void NotchCompensator::Fields(eng::Archive& ar) {
    eng::Field(ar, "referenceResolution", referenceResolution);
    eng::Field(ar, "topPanels", topPanels);
    eng::Field(ar, "bottomPanels", bottomPanels);
}

void NotchCompensator::OnCreated() {
    Compact(topPanels);
    Compact(bottomPanels);
}

// The UI switches a canvas off while nothing on it shows, so the subscription follows
// activation rather than lasting from the first frame to the first deactivation: a
// compensator switched off and on again still hears of the banner.
void NotchCompensator::Subscribe(bool on) {
    HalyardNamespace::AdsModule* ads = Halyard::Ads();
    if (!ads) return;
    auto handler = HalyardNamespace::AdsModule::BannerAdVisibilityChangeCallback::Bind<&NotchCompensator::OnBannerAdVisibilityChanged>(this);
    // Removing first keeps a repeated Subscribe(true) from registering the handler twice, and is
    // all that switching off needs.
    ads->OnBannerAdVisibilityChanged.Remove(handler);
    if (on) ads->OnBannerAdVisibilityChanged.Add(handler);
}

void NotchCompensator::OnActivated() {
    if (!started_) return;  // the first activation subscribes before the first frame
    Subscribe(true);
    Refresh();
}

void NotchCompensator::OnStart() {
    // Never reset, so each later activation subscribes and refreshes by itself.
    started_ = true;
    Subscribe(true);
    Refresh();
}

void NotchCompensator::OnDeactivated() { Subscribe(false); }

void NotchCompensator::Refresh() {
    if (HalyardNamespace::AdsModule* ads = Halyard::Ads()) {
        OnBannerAdVisibilityChanged(ads->BannerAdVisible());
        return;
    }
    RefreshTop(0);
    RefreshBottom(0);
}

void NotchCompensator::OnBannerAdVisibilityChanged(bool isVisible) {
    HalyardNamespace::AdsModule* ads = Halyard::Ads();
    // Without an ads module the last branch below runs even for a visible banner, leaving only the
    // safe area to count.
    const float banner = ads ? ads->BannerAdHeightInPixels() : 0.0f;
    if (isVisible && ads && ads->BannerAdAtBottom()) {
        RefreshTop(0);
        RefreshBottom(banner);
    } else if (isVisible && ads) {
        RefreshTop(banner);
        RefreshBottom(0);
    } else {
        RefreshTop(0);
        RefreshBottom(0);
    }
}

namespace {
// Top panels only move down (`down`), bottom panels only up.
void MovePanels(const Panels& panels, float y, bool down, const char* unassigned) {
    for (const auto& panel : panels) {
        eng::ui::UiRect* rt = panel.Get();
        if (!rt) {
            eng::Log::Warning(unassigned);
            continue;
        }
        const eng::Vector2 p = rt->AnchorOffset();
        // Offsets grow upwards: a top panel at -120 ignores y = -54, while one at 0 takes it.
        // Panels moved for a banner therefore stay put when it hides.
        if (down ? y < p.y : y > p.y) rt->SetAnchorOffset(eng::Vector2(p.x, y));
    }
}
}  // namespace

void NotchCompensator::RefreshTop(float extra) {
    const float height = static_cast<float>(eng::Screen::Height());
    if (topPanels.empty() || height <= 0) return;
    // Pixels above the safe area plus the banner, scaled to canvas units: with a reference of
    // 1080, a height of 2000, YMax 1900 and no banner, y = -1080 * 100 / 2000 = -54.
    const float y = -referenceResolution * (height - eng::Screen::SafeArea().YMax() + extra) / height;
    MovePanels(topPanels, y, true, "Unassigned top panel in Notch Compensator!");
}

void NotchCompensator::RefreshBottom(float extra) {
    const float height = static_cast<float>(eng::Screen::Height());
    if (bottomPanels.empty() || height <= 0) return;
    // The safe area's `y` is the strip below it: 60 pixels plus a 140 pixel banner on a height of
    // 2000 give 108.
    const float y = referenceResolution * (eng::Screen::SafeArea().y + extra) / height;
    MovePanels(bottomPanels, y, false, "Unassigned bottom panel in Notch Compensator!");
}
