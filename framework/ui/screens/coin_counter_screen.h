#pragma once
// The HUD's coin counter (UI_HudCoins), where flying coins land. Setting the total also
// writes the main menu's balance.
#include <cstdint>

#include "framework/ui/ui_screen_controller.h"
#include "platform/animation/animation.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

class CoinCounterScreen : public UIScreenController {
public:
    eng::Ref<eng::ui::TextLabel> totalCoinsText;
    eng::Ref<eng::ui::Image> totalCoinsIcon;      // optional: where coins fly to (else the label)
    eng::Ref<eng::Animation> totalCoinsTextAnim;  // its bump, played on animated updates

    void SetTotalCoins(std::int64_t totalCoins, bool animate);
    std::int64_t DisplayedTotalCoins() const { return displayedTotalCoins_; }  // -1: nothing shown yet
    // Where flying coins land, in world space; false without a counter.
    bool LandingPoint(eng::Vector3& out) const;

    void Fields(eng::Archive& ar) override;

private:
    std::int64_t displayedTotalCoins_ = -1;
};

}  // namespace HalyardNamespace
