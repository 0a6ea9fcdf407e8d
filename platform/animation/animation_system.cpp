/*
 * Forwards component registration to two ActiveLists and walks them each frame, animators first.
 * Each component picks scaled or unscaled time by its own setting, so both deltas are passed down
 * to Step.
 */
#include "platform/animation/animation_system.h"

#include <algorithm>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/registry.h"

namespace eng {

void AnimationSystem::Add(Animator& a) { animators_.Add(a); }
void AnimationSystem::Remove(Animator& a) { animators_.Remove(a); }
void AnimationSystem::Add(Animation& a) { animations_.Add(a); }
void AnimationSystem::Remove(Animation& a) { animations_.Remove(a); }

void AnimationSystem::OnFrame() { Step(Time::Delta(), Time::UnscaledDelta()); }

void AnimationSystem::Step(float dt, float udt) {
    // Entries added during the walk (by events) advance from the next frame.
    animators_.ForEach([&](Animator& a) {
        if (a.IsActiveAndEnabled()) a.Advance(a.updateMode == AnimatorUpdateMode::UnscaledTime ? udt : dt);
    });
    // This walk takes its length after the animators are done, so an Animation activated by an
    // animator's event already advances in this frame.
    animations_.ForEach([&](Animation& a) {
        if (a.IsActiveAndEnabled()) a.Advance(a.unscaledTime ? udt : dt);
    });
}

void RegisterAnimationTypes() {
    RegisterComponent<Animator>("Animator");
    RegisterComponent<Animation>("Animation");
    RegisterAsset<AnimatorController>("AnimatorController");
}

}  // namespace eng
