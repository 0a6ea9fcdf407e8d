#pragma once
// Drives every active and enabled Animator and legacy Animation once per frame, in frame
// step 6 after the tweens, in activation order. Events fire from here.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"

namespace eng {

class Animator;
class Animation;

class AnimationSystem final : public Subsystem {
public:
    static constexpr int kPriority = 20;  // after tweens (10), before particles (30)

    AnimationSystem();
    ~AnimationSystem() override;
    static AnimationSystem* Current();
    static AnimationSystem& Install(Engine& engine);  // adds it unless there; makes it current

    int Priority() const override { return kPriority; }
    void OnFrame() override;                 // game and unscaled frame time
    void Step(float deltaTime, float unscaledDeltaTime);

    void Add(Animator& a);
    void Remove(Animator& a);
    void Add(Animation& a);
    void Remove(Animation& a);
    std::size_t AnimatorCount() const { return animatorCount_; }
    std::size_t AnimationCount() const { return animationCount_; }

private:
    template <class T> void AddTo(std::vector<Ref<T>>& list, T& item, std::size_t& count);
    template <class T> void RemoveFrom(std::vector<Ref<T>>& list, T& item, std::size_t& count);
    template <class T> void Compact(std::vector<Ref<T>>& list);

    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animation>> animations_;
    std::size_t animatorCount_ = 0, animationCount_ = 0;
    std::uint32_t serial_;
    bool walking_ = false;
    bool dirty_ = false;
};

// Registers Animator, Animation and AnimatorController, and installs the animation
// system into the running engine if there is one.
void RegisterAnimationTypes();

}  // namespace eng
