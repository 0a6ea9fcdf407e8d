#include "platform/animation/animation_system.h"

#include <algorithm>
#include <memory>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/registry.h"

namespace eng {

namespace {
AnimationSystem* g_current = nullptr;
}  // namespace

AnimationSystem::AnimationSystem() { g_current = this; }

AnimationSystem::~AnimationSystem() {
    if (g_current == this) g_current = nullptr;
}

AnimationSystem* AnimationSystem::Current() { return g_current; }

AnimationSystem& AnimationSystem::Install(Engine& engine) {
    if (auto* s = engine.GetSubsystem<AnimationSystem>()) {
        g_current = s;
        return *s;
    }
    auto owned = std::make_unique<AnimationSystem>();
    AnimationSystem& ref = *owned;
    engine.AddSubsystem(std::move(owned));
    return ref;
}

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
    animations_.ForEach([&](Animation& a) {
        if (a.IsActiveAndEnabled()) a.Advance(a.unscaledTime ? udt : dt);
    });
}

void RegisterAnimationTypes() {
    RegisterComponent<Animator>("Animator");
    RegisterComponent<Animation>("Animation");
    RegisterAsset<AnimatorController>("AnimatorController");
    if (Engine* e = Engine::Current()) AnimationSystem::Install(*e);
}

}  // namespace eng
