#pragma once
// Steps every active particle system once per frame, in the frame step at
// FrameOrder::Particles (after FrameOrder::Animators), in activation order.
#include "platform/animation/active_list.h"
#include "platform/animation/frame_system.h"

namespace eng {

class ParticleSystem;

class ParticleSystems final : public FrameSystem<ParticleSystems> {
public:
    FrameOrder Order() const override { return FrameOrder::Particles; }
    void OnFrame() override;  // game and unscaled frame time
    void Step(float deltaTime, float unscaledDelta);

    void Add(ParticleSystem& ps);
    void Remove(ParticleSystem& ps);
    std::size_t Count() const { return systems_.Count(); }
    // Every active system, for drawing.
    template <class F> void ForEach(F&& f) { systems_.ForEach(std::forward<F>(f)); }

private:
    ActiveList<ParticleSystem> systems_{128};
};

// Registers ParticleSystem (ParticleSystems::Install adds the frame step).
void RegisterParticleTypes();

}  // namespace eng
