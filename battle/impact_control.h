#pragma once
// A pooled, self-returning particle effect: bullet impacts on bases and soldier deaths.
#include <functional>

#include "platform/core/engine.h"
#include "platform/particles/particle_system.h"

class ImpactControl : public eng::Component {
public:
    float _aliveTime = 0.5f;                  // lifetime in seconds
    eng::Ref<eng::ParticleSystem> _particle;  // the effect

    // Places the effect at `position` facing along `normal`; `push` returns it to its pool.
    void SetupImpact(const eng::Vector3& position, const eng::Vector3& normal, std::function<void(ImpactControl*)> push);
    // Rewinds the effect to its start and plays it.
    void DoImpact();

    [[nodiscard]] bool IsAlive() const { return _isAlive; }
    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnUpdate() override;

private:
    bool _isAlive = false;
    double _aliveTimer = 0;
    std::function<void(ImpactControl*)> PushHandler;
};
