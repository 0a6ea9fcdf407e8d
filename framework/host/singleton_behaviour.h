#pragma once
// Base of every scene singleton.
//   SingletonBehaviour<>   keeps the registry of live singletons and broadcasts the four
//                          level hooks to them (the non-generic base);
//   SingletonBehaviour<T>  gives one Instance per concrete type T (per engine: the registry
//                          and the instances are the running engine's). A destroyed instance
//                          counts as absent, so the next one created takes over; a
//                          duplicate destroys its own component (deferred) and is never
//                          registered.
// Subclasses that add their own when-created steps call the base OnCreated first.
#include <vector>

#include "platform/core/engine.h"

template <class T = void>
class SingletonBehaviour;

template <>
class SingletonBehaviour<void> : public eng::Component {
public:
    // Walk the registry by index, re-reading its count at every step: singletons
    // registered by a hook during the walk are reached in the same walk.
    static void TriggerLevelInitialized();
    static void TriggerLevelStarted();
    static void TriggerLevelFinished(bool success);
    static void TriggerLevelClosed();
    static const std::vector<eng::Ref<SingletonBehaviour<>>>& Registered() { return singletons(); }

protected:
    virtual void OnLevelInitialized() {}
    virtual void OnLevelStarted() {}
    virtual void OnLevelFinished(bool /*success*/) {}
    virtual void OnLevelClosed() {}

    static std::vector<eng::Ref<SingletonBehaviour<>>>& singletons();
};

template <class T>
class SingletonBehaviour : public SingletonBehaviour<void> {
public:
    static T* Instance() { return Slot().Get(); }

    void OnCreated() override {
        eng::Ref<T>& instance_ = Slot();
        if (instance_ == nullptr) {
            instance_ = eng::Ref<T>(static_cast<T*>(this));
            singletons().push_back(eng::Ref<SingletonBehaviour<>>(this));
        } else if (instance_.Get() != static_cast<T*>(this)) {
            eng::Destroy(this);
        }
    }
    void OnDestroyed() override {
        auto& list = singletons();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].Raw() == this) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

private:
    struct Instance_ { eng::Ref<T> ref; };
    static eng::Ref<T>& Slot() { return eng::PerEngine<Instance_>().ref; }
};
