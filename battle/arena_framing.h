#pragma once
// Frames the battle camera for the screen it draws on: the arena fills the screen from its
// bottom edge up to the HUD above it, as wide as the screen allows. The camera keeps its
// heading and field of view; its pitch and position follow the screen's shape: steep on a
// tall phone, flatter on a wide tablet so the arena spans its width there too. It frames
// before the first frame and again whenever the screen, its safe area or the bottom of
// the HUD element above the arena changes (panels moved out from under a notch or a banner).
// Points in the air stay in the frame too: the highest points of the longest throws. They
// stay under the safe area's top: a capsule at the top of its flight may pass behind the
// HUD (the health bars have a dark backing for it) but never leaves the screen, and the
// arena alone has to stay under the bars, which lets it span a wide tablet too.
//
//   {"type": "ArenaFraming", "_keepInView": ["#ground", "#aiCatapult", ...],
//    "_keepPointsInView": [[3, 18.8, 0.3], ...],
//    "_below": "#healthBars", "_minPitch": 36, "_maxPitch": 72}
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_rect.h"

class ArenaFraming final : public eng::Component {
public:
    // Serialized.
    std::vector<eng::Ref<eng::SceneObject>> _keepInView;  // their renderers' bounds (children too) stay on screen
    std::vector<eng::Vector3> _keepPointsInView;          // world points that stay on screen
    eng::Ref<eng::ui::UiRect> _below;  // the arena stays under this HUD element; none: under the safe area
    float _margin = 12;      // pixels at a 2400-pixel-high screen, kept free around the arena's sides and top
    float _minPitch = 48;    // degrees below the horizon
    float _maxPitch = 72;

    // Places the main camera of this object for the current screen. Public for tests and
    // for screens that change shape under a running battle.
    void Frame();
    float Pitch() const { return pitch_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    struct Fit {
        eng::Vector3 position{0};
        float width = 0;  // widest point, as a share of the half screen width
    };
    Fit Solve(float pitch, float bottomNdc, float topNdc, float pointsTopNdc, float tanHalf) const;
    void Gather();

    std::vector<eng::Vector3> points_;  // corners of the boxes to keep in view, then the points
    std::size_t boxPoints_ = 0;         // how many of points_ are box corners
    float centreX_ = 0;
    float pitch_ = 0;
    int framedWidth_ = 0, framedHeight_ = 0;
    eng::Rect framedSafe_{};
    float framedBelow_ = 0;  // the bottom of `_below` on screen when framed
};
