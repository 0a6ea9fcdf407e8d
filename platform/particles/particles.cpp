#include "platform/particles/particles.h"

#include "platform/core/registry.h"
#include "platform/particles/particle_system.h"

namespace eng {

void ParticleSystems::Add(ParticleSystem& ps) { systems_.Add(ps); }
void ParticleSystems::Remove(ParticleSystem& ps) { systems_.Remove(ps); }

void ParticleSystems::OnFrame() { Step(Time::Delta(), Time::UnscaledDelta()); }

void ParticleSystems::Step(float dt, float udt) {
    systems_.ForEach([&](ParticleSystem& ps) {
        // A crowd carries many idle systems (muzzle flashes between shots): nothing to age,
        // nothing to emit, so not even their object is looked at.
        if (ps.ParticleCount() == 0 && !ps.IsPlaying()) return;
        if (ps.IsActiveAndEnabled()) ps.Advance(ps.useUnscaledTime ? udt : dt);
    });
}

void RegisterParticleTypes() {
    RegisterComponent<ParticleSystem>("ParticleSystem");
}

}  // namespace eng
