#pragma once
// Moves UI panels out from under the display notch, the home bar and a banner ad.
// Top panels only ever move down and bottom panels only ever move up, to the edge of the
// safe area plus the banner's height when the banner shows on that edge.
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui_rect.h"

class NotchCompensator : public eng::Component {
public:
    float referenceResolution = 1080;  // the canvas height in canvas units
    std::vector<eng::Ref<eng::ui::UiRect>> topPanels;
    std::vector<eng::Ref<eng::ui::UiRect>> bottomPanels;

    // Places the panels for the banner as the ads module reports it (none without one).
    void Refresh();
    void OnBannerAdVisibilityChanged(bool isVisible);

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnStart() override;
    void OnDeactivated() override;

private:
    void RefreshTop(float extra);
    void RefreshBottom(float extra);
    void Subscribe(bool on);
    bool started_ = false;
};
