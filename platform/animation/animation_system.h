#pragma once
// Drives every active and enabled Animator and legacy Animation once per frame, in the
// frame step at FrameOrder::Animators (after FrameOrder::Tweens), in activation order.
// Events fire from here.
#include <cstdint>
#include <vector>

#include "platform/animation/active_list.h"
#include "platform/animation/frame_system.h"

namespace eng {

class Animator;
class Animation;

class AnimationSystem final : public FrameSystem<AnimationSystem> {
public:
    FrameOrder Order() const override { return FrameOrder::Animators; }
    void OnFrame() override;                 // game and unscaled frame time
    void Step(float deltaTime, float unscaledDelta);

    void Add(Animator& a);
    void Remove(Animator& a);
    void Add(Animation& a);
    void Remove(Animation& a);
    std::size_t AnimatorCount() const { return animators_.Count(); }
    std::size_t AnimationCount() const { return animations_.Count(); }

private:
    ActiveList<Animator> animators_{256};
    ActiveList<Animation> animations_{64};
};

// Registers Animator, Animation and AnimatorController (AnimationSystem::Install adds
// the frame step).
void RegisterAnimationTypes();

}  // namespace eng
