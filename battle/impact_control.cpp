/*
 * Plays a pooled particle effect and hands it back through a callback when its lifetime is over.
 * SetupImpact places it and stores the callback, DoImpact plays it, and OnUpdate makes the return.
 * Activation and DoImpact both restart the clock, so the lifetime counts from the later one.
 */
#include "battle/impact_control.h"

void ImpactControl::Fields(eng::Archive& ar) {
    eng::Field(ar, "_aliveTime", _aliveTime);
    eng::Field(ar, "_particle", _particle);
}

void ImpactControl::OnActivated() {
    _aliveTimer = eng::Time::Now();
    if (_particle) _particle->Owner().SetActive(true);
}

void ImpactControl::OnDeactivated() {
    // An effect on this same object is already going inactive with it, so only a separate object
    // is switched off.
    if (_particle && &_particle->Owner() != &Owner()) _particle->Owner().SetActive(false);
}

void ImpactControl::SetupImpact(const eng::Vector3& position, const eng::Vector3& normal, std::function<void(ImpactControl*)> push) {
    eng::Transform& t = GetTransform();
    t.SetPosition(position);
    t.SetRotation(eng::math::LookRotation(normal));
    PushHandler = std::move(push);
    _isAlive = true;
}

void ImpactControl::DoImpact() {
    if (_particle) {
        _particle->Simulate(0, true, true);
        _particle->Play();
    }
    _aliveTimer = eng::Time::Now();
}

void ImpactControl::OnUpdate() {
    // The push deactivates the effect, which ends these updates; _isAlive stays set
    // until the next SetupImpact sets it again.
    if (_isAlive && eng::Time::Now() - _aliveTimer >= _aliveTime && PushHandler) PushHandler(this);
}
