/*
 * Simulates the particles of one emitter and controls its playback, alone or together with the
 * emitters below it in the scene tree. Live particles fill the first count_ slots of a buffer
 * sized by maxParticles, and whatever lies behind them is free. Advance scales the frame time and
 * hands it to Step, which ages and moves the live particles, then emits new ones if the state is
 * Playing. A stopped system thus lets its particles run out, while a paused one stands still.
 * Simulate drives Step directly.
 */
#include "platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/particles/particles.h"

namespace eng {

// One value shared by all emitters, which each scales by its gravityModifier.
Vector3 ParticleSystem::gravity{0, -9.81f, 0};

void ParticleBurst::Fields(Archive& ar) {
    Field(ar, "time", time);
    Field(ar, "count", count);
}

// Covers settings only: playback state, clock and live particles are not among the fields.
void ParticleSystem::Fields(Archive& ar) {
    Field(ar, "duration", duration);
    Field(ar, "looping", looping);
    Field(ar, "playOnActivate", playOnActivate);
    Field(ar, "startDelay", startDelay);
    Field(ar, "startLifetime", startLifetime);
    Field(ar, "startSpeed", startSpeed);
    Field(ar, "startSize", startSize);
    Field(ar, "startColor", startColor);
    Field(ar, "gravityModifier", gravityModifier);
    Field(ar, "simulationSpace", simulationSpace);
    Field(ar, "useUnscaledTime", useUnscaledTime);
    Field(ar, "simulationSpeed", simulationSpeed);
    Field(ar, "maxParticles", maxParticles);
    Field(ar, "emissionRate", emissionRate);
    Field(ar, "bursts", bursts);
    Field(ar, "shape", shape);
    Field(ar, "shapeRadius", shapeRadius);
    Field(ar, "shapeAngle", shapeAngle);
    Field(ar, "useColorOverLifetime", useColorOverLifetime);
    Field(ar, "colorOverLifetime", colorOverLifetime);
    Field(ar, "randomSeed", randomSeed);
}

// ---- lifecycle ----

void ParticleSystem::OnCreated() {
    EnsureBuffer();
    // Seed 0 means one derived from the object's index, so that emitters do not all run the same
    // sequence.
    rng_ = randomSeed ? randomSeed : 0x9E3779B9u ^ (Id().index * 2654435761u);
    // Xorshift never leaves zero, so a zero state would return 0 forever.
    if (rng_ == 0) rng_ = 1;
}

void ParticleSystem::OnActivated() {
    if (auto* s = ParticleSystems::Current()) s->Add(*this);
    else Log::Warning("ParticleSystem on '" + Name() + "': no particle system is running; it will not advance");
    if (playOnActivate) {
        Restart();
        // Restart resets the clock but leaves live particles alone, so they are dropped here.
        count_ = 0;
        state_ = State::Playing;
    }
}

void ParticleSystem::OnDeactivated() {
    if (auto* s = ParticleSystems::Current()) s->Remove(*this);
    state_ = State::Stopped;
    count_ = 0;
}

void ParticleSystem::EnsureBuffer() {
    // A negative maxParticles counts as 0. While the size is unchanged nothing is touched, which
    // makes this cheap enough to call on every emission.
    auto want = static_cast<std::size_t>(std::max(0, maxParticles));
    if (particles_.size() == want) return;
    particles_.assign(want, Particle{});
    count_ = std::min(count_, want);
}

// ---- tree walks ----

namespace {
template <class F>
void Walk(SceneObject& o, F& f) {
    if (auto* ps = o.GetComponent<ParticleSystem>()) f(*ps);
    for (const auto& child : o.Children()) Walk(*child, f);
}
template <class F>
bool WalkAny(const SceneObject& o, F& f) {
    if (auto* ps = o.GetComponent<ParticleSystem>())
        if (f(*ps)) return true;
    // Stops at the first emitter for which f returns true.
    for (const auto& child : o.Children())
        if (WalkAny(*child, f)) return true;
    return false;
}
}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    f(*this);
    auto others = [&](ParticleSystem& ps) {
        if (&ps != this) f(ps);
    };
    for (const auto& child : Owner().Children()) Walk(*child, others);
}

template <class F>
bool ParticleSystem::AnyInTree(bool withChildren, F&& f) const {
    if (f(*this)) return true;
    if (!withChildren) return false;
    for (const auto& child : Owner().Children())
        if (WalkAny(*child, f)) return true;
    return false;
}

// ---- control ----

void ParticleSystem::Restart() {
    EnsureBuffer();
    time_ = 0;
    delayLeft_ = std::max(0.0f, startDelay);
    emitCarry_ = 0;
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        // A paused system resumes where it was, and only a stopped one starts over. Particles left
        // from before stay alive in both cases.
        if (ps.state_ == State::Playing || !ps.IsActiveAndEnabled()) return;
        if (ps.state_ == State::Stopped) ps.Restart();
        ps.state_ = State::Playing;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForTree(withChildren, [behavior](ParticleSystem& ps) {
        ps.state_ = State::Stopped;
        // Without clearing, the particles live on, because Step ages them in the stopped state
        // too.
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.count_ = 0;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        if (ps.state_ == State::Playing) ps.state_ = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps.count_ = 0; });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForTree(withChildren, [t, restart](ParticleSystem& ps) {
        if (!ps.IsActiveAndEnabled()) return;
        if (restart) {
            ps.Restart();
            ps.count_ = 0;
        }
        ps.state_ = State::Playing;
        // Fixed small steps, so a long simulated time looks like played time.
        constexpr float kStep = 1.0f / 30.0f;
        // Negative, infinite or NaN times count as 0. simulationSpeed is not applied to t.
        float left = std::isfinite(t) ? std::max(0.0f, t) : 0.0f;
        for (int guard = 0; left > 0 && guard < 100000 && ps.state_ == State::Playing; ++guard) {
            float dt = std::min(kStep, left);
            ps.Step(dt);
            left -= dt;
        }
        // Aging goes on for particles of a system that stopped itself on the way.
        if (left > 0) ps.Step(left);
        // Holds the result in place: Advance skips paused systems until Play is called.
        ps.state_ = State::Paused;
    });
}

void ParticleSystem::Emit(int n) {
    if (!IsActiveAndEnabled()) return;  // nothing would ever age them
    EnsureBuffer();
    // Surplus particles are dropped once the buffer is full, and a negative n emits nothing. The
    // state is not changed, so a stopped system can emit too.
    for (int i = 0; i < n && count_ < particles_.size(); ++i) EmitOne();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    return AnyInTree(withChildren, [](const ParticleSystem& ps) {
        // A paused system counts as alive even with no particles, since it can be resumed.
        return ps.IsActiveAndEnabled() && (ps.state_ != State::Stopped || ps.count_ > 0);
    });
}

// ---- simulation ----

float ParticleSystem::NextRandom() {
    // xorshift32: each emitter has its own stream, apart from the game's random source.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and is never rounded up to
    // 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

float ParticleSystem::EffectScale() const {
    Vector3 s = GetTransform().LocalScale();
    // The largest axis counts, without its sign: a scale of (1, -3, 2) gives 3.
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSimulationSpace::World) return p.position;
    const Transform& t = GetTransform();
    // No scale here, as EmitOne has already applied it to the position.
    return t.Position() + t.Rotation() * p.position;
}

void ParticleSystem::EmitOne() {
    Vector3 dir, pos;
    // Three numbers are drawn for either shape and in fixed order, so a given seed repeats the
    // same effect. The caller must make sure a slot is free.
    const float u = NextRandom(), v = NextRandom(), w = NextRandom();
    const float phi = 2.0f * math::kPi * v;
    if (shape == ParticleShape::Sphere) {
        // Height spread evenly over [-1, 1) gives directions spread evenly over the sphere.
        float z = 2.0f * u - 1.0f;
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = Vector3(r * std::cos(phi), r * std::sin(phi), z);
        // The cube root fills the volume evenly: w = 0.125 lands at half the radius, which
        // encloses an eighth of the volume.
        pos = dir * (shapeRadius * std::cbrt(w));
    } else {
        // Directions spread evenly inside the cone around local +Z, from a disc.
        float cosMax = std::cos(math::Clamp(shapeAngle, 0.0f, 90.0f) * math::kDeg2Rad);
        float cz = 1.0f - u * (1.0f - cosMax);
        float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        dir = Vector3(sz * std::cos(phi), sz * std::sin(phi), cz);
        // The square root does the same for the disc's area, so w = 0.25 lands at half the radius.
        float rr = shapeRadius * std::sqrt(w);
        pos = Vector3(rr * std::cos(phi), rr * std::sin(phi), 0);
    }
    const Transform& t = GetTransform();
    const Vector3 scale = t.LocalScale();
    Particle& p = particles_[count_++];
    p.position = scale * pos;
    p.velocity = scale * (dir * startSpeed);
    if (simulationSpace == ParticleSimulationSpace::World) {
        Quaternion r = t.Rotation();
        p.position = t.Position() + r * p.position;
        p.velocity = r * p.velocity;
    }
    p.color = startColor;
    p.size = startSize * EffectScale();
    // Kept above zero because Step divides by it.
    p.lifetime = std::max(1e-4f, startLifetime);
    p.remaining = p.lifetime;
}

void ParticleSystem::Step(float dt) {
    if (!(dt > 0)) return;
    // Age and move what is alive. Gravity is a world direction.
    Vector3 g = gravity * gravityModifier;
    // Local particles are stored in the emitter's frame, so the world direction is turned into it.
    if (simulationSpace == ParticleSimulationSpace::Local) g = glm::inverse(GetTransform().Rotation()) * g;
    for (std::size_t i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.remaining -= dt;
        if (p.remaining <= 0) {
            // The last live particle fills the gap, and i stays put so that it gets its own turn.
            // Order is not preserved.
            p = particles_[--count_];
            continue;
        }
        // Velocity changes before position, so the move already uses the new speed.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        if (useColorOverLifetime) p.color = startColor * colorOverLifetime.Evaluate(1.0f - p.remaining / p.lifetime);
        ++i;
    }
    if (state_ != State::Playing) return;

    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // Time beyond the delay goes to emission: with 0.1 s of delay left and a step of 0.25 s,
        // 0.15 s remain.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    // A minimum length, so that each lap uses up time even when duration is zero or negative.
    const float dur = duration > 1e-3f ? duration : 1e-3f;
    // Emit lap by lap: bursts fire in [start, end) of each stretch of system time.
    for (int laps = 0; dt > 1e-6f && laps < 8; ++laps) {  // float crumbs do not start a lap
        float t0 = time_;
        float t1 = std::min(t0 + dt, dur);
        emitCarry_ += std::max(0.0f, emissionRate) * (t1 - t0);
        // Whole particles are emitted and the fraction is carried over: 10 per second over 0.25 s
        // gives 2.5, so 2 now and 3 after the next such step.
        auto n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        for (const ParticleBurst& b : bursts)
            if (b.time >= t0 && b.time < t1) n += std::max(0, b.count);
        // Runs after the aging above, so new particles first move in the next step.
        Emit(n);
        dt -= t1 - t0;
        time_ = t1;
        if (time_ >= dur) {
            if (!looping) {
                state_ = State::Stopped;  // emission is over; the particles run out
                return;
            }
            time_ = 0;
        }
    }
}

void ParticleSystem::Advance(float dt) {
    if (!std::isfinite(dt) || dt <= 0 || state_ == State::Paused) return;
    // A negative speed counts as 0, for which Step does nothing.
    Step(dt * std::max(0.0f, simulationSpeed));
}

}  // namespace eng
