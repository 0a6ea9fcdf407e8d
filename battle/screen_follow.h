#pragma once
// Keeps a HUD element over a point of the world: each frame after the updates it moves its
// rect so that the rect's pivot sits on the screen point of the target (plus a world
// offset), as the main camera sees it. The element's anchors must meet in one point
// (anchor min = anchor max). Used for the cooldown ring around the player's catapult.
//
//   {"type": "ScreenFollow", "_target": "#playerCatapult", "_worldOffset": [0, 1.2, 0]}
#include "platform/core/engine.h"
#include "platform/ui/ui_rect.h"

class ScreenFollow final : public eng::Component {
public:
    // Serialized.
    eng::Ref<eng::SceneObject> _target;
    eng::Vector3 _worldOffset{0};

    // Moves the element now; false without a target, a camera or a parent rect.
    bool Follow();

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override { Follow(); }
    void OnAfterUpdate() override { Follow(); }
};
