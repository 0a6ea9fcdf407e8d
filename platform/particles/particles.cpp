#include "platform/particles/particles.h"

#include <memory>

#include "platform/core/registry.h"
#include "platform/particles/particle_system.h"

namespace eng {

namespace {
ParticleSystems* g_current = nullptr;
}  // namespace

ParticleSystems::ParticleSystems() { g_current = this; }

ParticleSystems::~ParticleSystems() {
    if (g_current == this) g_current = nullptr;
}

ParticleSystems* ParticleSystems::Current() { return g_current; }

ParticleSystems& ParticleSystems::Install(Engine& engine) {
    if (auto* s = engine.GetSubsystem<ParticleSystems>()) {
        g_current = s;
        return *s;
    }
    auto owned = std::make_unique<ParticleSystems>();
    ParticleSystems& ref = *owned;
    engine.AddSubsystem(std::move(owned));
    return ref;
}

void ParticleSystems::Add(ParticleSystem& ps) { systems_.Add(ps); }
void ParticleSystems::Remove(ParticleSystem& ps) { systems_.Remove(ps); }

void ParticleSystems::OnFrame() { Step(Time::Delta(), Time::UnscaledDelta()); }

void ParticleSystems::Step(float dt, float udt) {
    systems_.ForEach([&](ParticleSystem& ps) {
        if (ps.IsActiveAndEnabled()) ps.Advance(ps.useUnscaledTime ? udt : dt);
    });
}

void RegisterParticleTypes() {
    RegisterComponent<ParticleSystem>("ParticleSystem");
    if (Engine* e = Engine::Current()) ParticleSystems::Install(*e);
}

}  // namespace eng
