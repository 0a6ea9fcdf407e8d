/*
 * Passes each frame's unscaled time, active scene changes and the module's own destruction on to
 * the registered animation systems, held as non-owning pointers.
 */
#include "framework/animation/animation_module.h"

#include <algorithm>

#include "framework/host/halyard.h"

namespace HalyardNamespace {

AnimationModule* CurrentAnimationModule() { return Halyard::Animation(); }

void AnimationModule::RegisterAnimationSystem(IAnimationSystem* system) {
    // Duplicates are not filtered: a system added twice would advance twice per frame, so callers
    // keep their own registered flag.
    if (system) animationSystems.push_back(system);
}

void AnimationModule::UnregisterAnimationSystem(IAnimationSystem* system) {
    if (!system) return;
    auto it = std::find(animationSystems.begin(), animationSystems.end(), system);
    if (it != animationSystems.end()) animationSystems.erase(it);
}

void AnimationModule::Clear(bool invalidAnimationsOnly) {
    // The size is checked again because a finishing job may unregister systems mid-walk: if three
    // shrink to one, index 1 is skipped.
    for (std::size_t i = animationSystems.size(); i-- > 0;)
        if (i < animationSystems.size()) animationSystems[i]->Clear(invalidAnimationsOnly, true);
}

void AnimationModule::Advance(float dt) {
    // Written as a negation so that NaN is rejected too.
    if (!(dt > 0)) return;
    for (std::size_t i = animationSystems.size(); i-- > 0;)
        if (i < animationSystems.size()) animationSystems[i]->Execute(dt);
}

void AnimationJobs::OnFrame() {
    if (AnimationModule* m = CurrentAnimationModule(); m && m->IsActiveAndEnabled()) m->Advance(eng::Time::UnscaledDelta());
}

void AnimationModule::OnActivated() {
    if (auto* e = eng::Engine::Current())
        e->activeSceneChanged += eng::Callback<void(eng::Scene*)>::Bind<&AnimationModule::OnActiveSceneChanged>(this);
}

void AnimationModule::OnDeactivated() {
    if (auto* e = eng::Engine::Current())
        e->activeSceneChanged -= eng::Callback<void(eng::Scene*)>::Bind<&AnimationModule::OnActiveSceneChanged>(this);
}

void AnimationModule::OnDestroyed() {
    // Resets each system's registered flag, so its next NewAnimation registers with the current
    // module.
    for (auto* s : animationSystems) s->OnModuleGone();
    animationSystems.clear();
}

}  // namespace HalyardNamespace
