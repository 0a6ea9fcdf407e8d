#pragma once
// Animation jobs: small pooled time-based effects advanced every frame on unscaled time.
//
// One AnimationSystem<T> per job type holds the running jobs of that type and a pool of
// idle ones; the module drives every registered system once per frame. Starting a job
// takes an idle one (or constructs one when the pool is empty); finishing clears it and
// returns it to the pool. Nothing is freed in normal operation.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/engine.h"

namespace HalyardNamespace {

class IAnimationJob : public eng::pool::Pooled {
public:
    virtual ~IAnimationJob() = default;
    // Advances; true while it should keep running. +infinity jumps to the final state.
    virtual bool Execute(float deltaTime) = 0;
    [[nodiscard]] virtual bool CheckAnimatedObject(const void* animatedObject) const = 0;
    virtual bool IsValid() const = 0;
    virtual void Clear() = 0;
};

class IAnimationSystem : public eng::pool::Pooled {
public:
    virtual ~IAnimationSystem() = default;
    virtual void Execute(float deltaTime) = 0;
    virtual void Clear(bool invalidAnimationsOnly, bool completeAnimations = true) = 0;
    virtual void OnModuleGone() {}  // the module it was registered with was destroyed
};

class AnimationModule : public eng::Component {
public:
    static constexpr bool POOL_INVALID_ANIMATIONS_ON_SCENE_CHANGE = true;

    AnimationModule() { animationSystems.reserve(8); }

    void RegisterAnimationSystem(IAnimationSystem* system);
    void UnregisterAnimationSystem(IAnimationSystem* system);
    // Last to first: Clear(invalidAnimationsOnly, complete = true) on each system.
    void Clear(bool invalidAnimationsOnly = false);
    // Every frame: the unscaled frame time to each system, last to first; nothing when dt <= 0.
    void Advance(float unscaledDelta);
    std::size_t SystemCount() const { return animationSystems.size(); }

    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    void OnActiveSceneChanged(eng::Scene*) { Clear(POOL_INVALID_ANIMATIONS_ON_SCENE_CHANGE); }
    std::vector<IAnimationSystem*> animationSystems;
};

// The module systems register with (the host's animation module).
AnimationModule* CurrentAnimationModule();

// Advances the host's animation module in the frame's animation step, before tweens,
// animators and particles, with the unscaled frame time.
class AnimationJobs final : public eng::Subsystem {
public:
    eng::FrameOrder Order() const override { return eng::FrameOrder::AnimationJobs; }
    void OnFrame() override;
};

template <class T>
class AnimationSystem final : public IAnimationSystem {
public:
    static constexpr int DEFAULT_INITIAL_CAPACITY = 4;

    static void Initialize(int initialCapacity, float animationSpeed = 1) {
        initialCapacity = initialCapacity < 0 ? 0 : initialCapacity;
        if (auto& instance = Instance()) {
            instance->PopulatePool(static_cast<std::size_t>(initialCapacity));
            instance->animationSpeed = animationSpeed;
        } else {
            Create(initialCapacity, animationSpeed);
        }
    }

    static T& NewAnimation() {
        auto& instance = Instance();
        if (!instance) Create(DEFAULT_INITIAL_CAPACITY, 1);
        AnimationSystem& s = *instance;
        if (!s.registered_) s.Register();
        T* job;
        if (!s.animationsPool.empty()) {
            job = s.animationsPool.back();
            s.animationsPool.pop_back();
        } else {
            job = s.Make();
        }
        s.animations.push_back(job);
        return *job;
    }

    static void StopAnimation(const void* animatedObject, bool completeAnimations = true) {
        auto& instance = Instance();
        if (!instance) return;
        AnimationSystem& s = *instance;
        for (std::size_t i = s.animations.size(); i-- > 0;)
            if (i < s.animations.size() && s.animations[i]->CheckAnimatedObject(animatedObject)) s.RemoveAnimationAt(i, completeAnimations);
    }

    static void StopAllAnimations(bool completeAnimations = true) {
        if (auto& instance = Instance()) instance->Clear(false, completeAnimations);
    }

    static void Kill() {
        auto& instance = Instance();
        if (!instance) return;
        if (AnimationModule* m = CurrentAnimationModule()) m->UnregisterAnimationSystem(instance.get());
        instance.reset();
    }

    static AnimationSystem* Get() { return Instance().get(); }
    std::size_t RunningCount() const { return animations.size(); }
    std::size_t PoolCount() const { return animationsPool.size(); }
    float animationSpeed = 1;

    void Execute(float deltaTime) override {
        const float step = animationSpeed * deltaTime;
        // Downwards: a removal moves the last job into the freed index, so every job that
        // was running when the walk began runs exactly once.
        for (std::size_t i = animations.size(); i-- > 0;) {
            if (i >= animations.size()) continue;
            if (!animations[i]->Execute(step)) RemoveAnimationAt(i, false);
        }
    }

    void Clear(bool invalidAnimationsOnly, bool completeAnimations = true) override {
        if (!invalidAnimationsOnly) {
            for (std::size_t i = animations.size(); i-- > 0;) {
                T* job = animations[i];
                if (completeAnimations && job->IsValid()) job->Execute(std::numeric_limits<float>::infinity());
                job->Clear();
                animationsPool.push_back(job);
            }
            animations.clear();
        } else {
            for (std::size_t i = animations.size(); i-- > 0;)
                if (i < animations.size() && !animations[i]->IsValid()) RemoveAnimationAt(i, completeAnimations);
        }
    }

private:
    static void Create(int capacity, float speed) {
        auto& instance = Instance();
        instance.reset(new AnimationSystem());
        auto& s = *instance;
        s.animations.reserve(static_cast<std::size_t>(capacity));
        s.animationsPool.reserve(static_cast<std::size_t>(capacity));
        s.animationSpeed = speed;
        s.PopulatePool(static_cast<std::size_t>(capacity));
        s.Register();
    }

    void Register() {
        if (AnimationModule* m = CurrentAnimationModule()) {
            m->RegisterAnimationSystem(this);
            registered_ = true;
        }
    }
    void OnModuleGone() override { registered_ = false; }

    T* Make() {
        storage.push_back(std::make_unique<T>());
        return storage.back().get();
    }

    void PopulatePool(std::size_t capacity) {
        while (animationsPool.size() < capacity) animationsPool.push_back(Make());
    }

    void RemoveAnimationAt(std::size_t index, bool completeAnimation) {
        T* job = animations[index];
        if (completeAnimation && job->IsValid()) job->Execute(std::numeric_limits<float>::infinity());
        job->Clear();
        animationsPool.push_back(job);
        animations[index] = animations.back();
        animations.pop_back();
    }

    // The running engine's system of T, once made.
    struct Slot { std::unique_ptr<AnimationSystem> system; };
    static std::unique_ptr<AnimationSystem>& Instance() { return eng::PerEngine<Slot>().system; }
    eng::pool::List<T*> animations, animationsPool;
    eng::pool::List<std::unique_ptr<T>> storage;  // owns every job ever made
    bool registered_ = false;
};

}  // namespace HalyardNamespace
