#include "framework/util/animator_start_time_randomizer.h"

#include "platform/animation/animator.h"

void AnimatorStartTimeRandomizer::Fields(eng::Archive& ar) {
    eng::Field(ar, "speedMin", speedMin);
    eng::Field(ar, "speedMax", speedMax);
}

void AnimatorStartTimeRandomizer::OnStart() {
    eng::Animator* animator = GetComponent<eng::Animator>();
    if (!animator) return;
    // One random time for all layers, so layers that belong together stay together.
    const float t = eng::Random::Value();
    for (int layer = 0; layer < animator->LayerCount(); ++layer)
        animator->Play(animator->GetCurrentStateInfo(layer).fullPathHash, layer, t);
    animator->speed = eng::Random::Range(speedMin, speedMax);
}
