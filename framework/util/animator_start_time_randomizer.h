#pragma once
// Desynchronises identical animated objects: before the first frame the animator's
// current states restart at a random point of their cycle, and its speed is drawn from
// [speedMin, speedMax].
#include "platform/core/engine.h"

class AnimatorStartTimeRandomizer : public eng::Component {
public:
    float speedMin = 1;
    float speedMax = 1;

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
};
