#pragma once
// The engine subsystem that advances tweens in the frame step at FrameOrder::Tweens
// (after the routines, before FrameOrder::Animators and FrameOrder::Particles).
#include <cstddef>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

namespace eng {

class Tweens final : public Subsystem {
public:
    explicit Tweens(std::size_t capacity = 256);
    ~Tweens() override;
    FrameOrder Order() const override { return FrameOrder::Tweens; }
    void OnFrame() override;  // game dt and unscaled dt of this frame
    TweenWorld& World() { return world_; }

    // Adds the subsystem to the engine unless it is there; makes its world current.
    static Tweens& Install(Engine& engine);

private:
    TweenWorld world_;
};

}  // namespace eng
