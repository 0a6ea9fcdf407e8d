#pragma once
// Base of the frame-step-6 subsystems that components find on their own (animators,
// particles): one current instance, installed into an engine once.
#include <memory>

#include "platform/core/engine.h"

namespace eng {

template <class T>
class FrameSystem : public Subsystem {
public:
    static T* Current() { return static_cast<T*>(current_); }
    // Adds T to the engine unless it is there; either way it becomes current.
    static T& Install(Engine& engine) {
        if (T* s = engine.GetSubsystem<T>()) {
            current_ = s;
            return *s;
        }
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        engine.AddSubsystem(std::move(owned));
        return ref;
    }

protected:
    FrameSystem() { current_ = this; }  // not cast: T is not built yet
    ~FrameSystem() override {
        if (current_ == this) current_ = nullptr;
    }

private:
    static inline FrameSystem* current_ = nullptr;
};

}  // namespace eng
