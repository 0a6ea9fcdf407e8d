#include "platform/animation/animation_system.h"

#include <algorithm>
#include <memory>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/core/registry.h"

namespace eng {

namespace {
AnimationSystem* g_current = nullptr;
std::uint32_t g_serial = 0;  // tells one system's slots from another's
}  // namespace

AnimationSystem::AnimationSystem() : serial_(++g_serial) {
    animators_.reserve(256);
    animations_.reserve(64);
    g_current = this;
}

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

template <class T>
void AnimationSystem::AddTo(std::vector<Ref<T>>& list, T& item, std::size_t& count) {
    if (item.systemSlot_ != 0 && item.systemSerial_ == serial_) return;
    list.push_back(Ref<T>(&item));
    item.systemSlot_ = static_cast<std::uint32_t>(list.size());
    item.systemSerial_ = serial_;
    ++count;
}

template <class T>
void AnimationSystem::RemoveFrom(std::vector<Ref<T>>& list, T& item, std::size_t& count) {
    if (item.systemSlot_ == 0 || item.systemSerial_ != serial_) return;
    std::size_t i = item.systemSlot_ - 1;
    item.systemSlot_ = 0;
    if (i >= list.size() || list[i].Raw() != &item) return;
    list[i].Reset();
    --count;
    dirty_ = true;
    if (!walking_) Compact(list);
}

// Drops emptied entries, keeping activation order.
template <class T>
void AnimationSystem::Compact(std::vector<Ref<T>>& list) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        T* p = list[r].Get();
        if (!p) continue;
        list[w] = list[r];
        p->systemSlot_ = static_cast<std::uint32_t>(w + 1);
        ++w;
    }
    list.resize(w);
}

void AnimationSystem::Add(Animator& a) { AddTo(animators_, a, animatorCount_); }
void AnimationSystem::Remove(Animator& a) { RemoveFrom(animators_, a, animatorCount_); }
void AnimationSystem::Add(Animation& a) { AddTo(animations_, a, animationCount_); }
void AnimationSystem::Remove(Animation& a) { RemoveFrom(animations_, a, animationCount_); }

void AnimationSystem::OnFrame() { Step(Time::Delta(), Time::UnscaledDelta()); }

void AnimationSystem::Step(float dt, float udt) {
    walking_ = true;
    // Entries added during the walk (by events) advance from the next frame.
    for (std::size_t i = 0, n = animators_.size(); i < n; ++i) {
        Animator* a = animators_[i].Get();
        if (a && a->IsActiveAndEnabled()) a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? udt : dt);
    }
    for (std::size_t i = 0, n = animations_.size(); i < n; ++i) {
        Animation* a = animations_[i].Get();
        if (a && a->IsActiveAndEnabled()) a->Advance(a->unscaledTime ? udt : dt);
    }
    walking_ = false;
    if (dirty_) {
        dirty_ = false;
        Compact(animators_);
        Compact(animations_);
    }
}

void RegisterAnimationTypes() {
    RegisterComponent<Animator>("Animator");
    RegisterComponent<Animation>("Animation");
    RegisterAsset<AnimatorController>("AnimatorController");
    if (Engine* e = Engine::Current()) AnimationSystem::Install(*e);
}

}  // namespace eng
