#pragma once
// A loading spinner: turns an image through 12 fixed angles, 30 degrees apart, one step
// every `animationDelay` seconds of real time. After a long frame it catches up step by
// step. It turns its own transform (jigglyMovement) or its child named "Overlay".
#include <array>

#include "platform/core/engine.h"

namespace HalyardNamespace {

class LoadingBar : public eng::Component {
public:
    float animationDelay = 0.1f;  // seconds per step, 0.01 to 1
    bool clockwise = true;
    bool jigglyMovement = false;

    int Index() const { return index; }
    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnUpdate() override;

private:
    static const std::array<eng::Vector3, 12> rotations;
    eng::Ref<eng::Transform> cachedTransform;
    double nextFrameTime = 0;
    int index = 0;
};

}  // namespace HalyardNamespace
