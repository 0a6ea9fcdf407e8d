#pragma once
// Particle emitters simulated on the CPU (headless too); the renderer draws the live
// particles as billboards.
//
//   {"type": "ParticleSystem", "duration": 1, "looping": false, "playOnActivate": true,
//    "startLifetime": 0.5, "startSpeed": 4, "startSize": 0.2, "startColor": "#ffcc00",
//    "emissionRate": 0, "bursts": [{"time": 0, "count": 20}], "gravityModifier": 1,
//    "shape": "Sphere", "shapeRadius": 0.2, "maxParticles": 64}
//
// States: stopped, playing, paused.
//   - Play from stopped restarts at time 0 (particles still alive stay); from paused it
//     resumes; while playing it does nothing.
//   - Stop ends emission; live particles run out, or vanish at once with
//     StopEmittingAndClear. A non-looping system stops by itself after `duration`.
//   - Simulate(t, restart) clears, rewinds to 0, runs t seconds and leaves it paused.
//   - Activating the object plays it when `playOnActivate`; deactivating stops and clears.
//   - IsAlive: playing, paused, or any particle still alive.
//   - Runs on game time, or unscaled time with `useUnscaledTime`; `simulationSpeed`
//     scales either. The transform's local scale scales positions, speeds and sizes.
//   - The particle buffer (`maxParticles`) is allocated once; nothing is allocated per frame.
//   - withChildren: the same call on every particle system below this object too.
//   - Systems on inactive objects do not play, emit or simulate, and are never alive.
#include <cstdint>
#include <span>
#include <string_view>
#include <typeinfo>  // archive.h uses typeid
#include <vector>

#include "platform/animation/active_list.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace eng {

enum class ParticleSimulationSpace { Local, World };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticleShape { Sphere, Cone };

template <> struct EnumNames<ParticleSimulationSpace> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Local", "World"};
        return n;
    }
};
template <> struct EnumNames<ParticleShape> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Sphere", "Cone"};
        return n;
    }
};

struct ParticleBurst {
    float time = 0;
    int count = 10;
    void Fields(Archive& ar);
};

struct Particle {
    Vector3 position{0};  // simulation space: local to the emitter (scaled) or world
    Vector3 velocity{0};
    Color color;
    float size = 1;
    float lifetime = 1;
    float remaining = 1;  // seconds left
};

class ParticleSystem : public Component {
public:
    // Serialized (blueprint data).
    float duration = 5;
    bool looping = true;
    bool playOnActivate = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    float gravityModifier = 0;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    bool useUnscaledTime = false;
    float simulationSpeed = 1;
    int maxParticles = 1000;
    float emissionRate = 10;  // particles per second
    pool::List<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1;
    float shapeAngle = 25;  // cone half-angle, degrees
    bool useColorOverLifetime = false;
    Gradient colorOverLifetime;  // multiplies startColor by the particle's age
    std::uint32_t randomSeed = 0;  // 0: one derived from the object
    void Fields(Archive& ar) override;

    // Run time: a UI graphic draws this system on a canvas, so the world renderer skips it.
    bool drawnByUi = false;

    static Vector3 gravity;  // world gravity the modifier multiplies

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Emit(int count);
    void Simulate(float t, bool withChildren = true, bool restart = true);
    [[nodiscard]] bool IsAlive(bool withChildren = true) const;

    [[nodiscard]] bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }
    [[nodiscard]] bool IsStopped() const { return state_ == State::Stopped; }
    bool IsEmitting() const { return state_ == State::Playing; }
    float PlaybackTime() const { return time_; }  // seconds into the current lap
    int ParticleCount() const { return static_cast<int>(count_); }
    int Capacity() const { return static_cast<int>(particles_.size()); }

    // The live particles, for drawing.
    std::span<const Particle> Particles() const { return {particles_.data(), count_}; }
    Vector3 WorldPosition(const Particle& p) const;
    float EffectScale() const;  // largest local-scale component: sizes are multiplied by it

    void Advance(float dt);  // one step of dt seconds before simulationSpeed; the system calls it

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    enum class State { Stopped, Playing, Paused };
    template <class F> void ForTree(bool withChildren, F&& f);
    template <class F> bool AnyInTree(bool withChildren, F&& f) const;
    void Restart();
    void EnsureBuffer();
    void EmitOne();
    void Step(float dt);
    float NextRandom();  // [0, 1)

    pool::List<Particle> particles_;
    std::size_t count_ = 0;
    State state_ = State::Stopped;
    float time_ = 0;
    float delayLeft_ = 0;
    float emitCarry_ = 0;  // fractional particles owed by the rate
    std::uint32_t rng_ = 0;
    ActiveListSlot activeSlot_;
    friend class ActiveList<ParticleSystem>;
};

}  // namespace eng
