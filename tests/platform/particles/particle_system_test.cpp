/*
 * Drives particle systems on a test engine in fixed steps of simulated time and checks what can be
 * read back: live count, playback clock, playing, paused and alive state, and the fields of single
 * particles. Emitters come from the fixture's Make, which configures a system while its object is
 * inactive and then activates it, so play-on-activate already sees the final settings. The last
 * test instead loads its emitter from JSON and clones it. Simulated time passes through Frames or
 * Simulate, so expected counts follow from rate times elapsed time, limited by lifetime and buffer
 * size.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particles.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

class ParticlesTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so e is already a live engine when Install
    // receives it.
    ParticlesTest() {
        RegisterParticleTypes();
        ParticleSystems::Install(*e);
    }

    // A system configured before its object first activates.
    ParticleSystem* Make(const std::function<void(ParticleSystem&)>& configure, Transform* parent = nullptr) {
        SceneObject* o = e->CreateObject("Emitter");
        if (parent) o->GetTransform().SetParent(parent, false);
        // Deactivated before the component is added; otherwise the system would start with its
        // default settings before configure could change them.
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        // At 100 particles per second living 1 s each, the population levels off near 100, so the
        // 500-slot buffer never limits a test that keeps these values.
        ps->startLifetime = 1;
        ps->startSpeed = 0;
        ps->emissionRate = 100;
        ps->maxParticles = 500;
        // Runs after the shared defaults, so a test overrides just the values it cares about.
        configure(*ps);
        o->SetActive(true);
        return ps;
    }
    void Frames(int n, float dt = 0.1f) { e.Frames(n, dt); }

    sftest::TestEngine e;
};

TEST_F(ParticlesTest, APlayingSystemEmitsAtItsRateIntoABufferAllocatedOnce) {
    ParticleSystem* ps = Make([](ParticleSystem&) {});
    EXPECT_TRUE(ps->IsPlaying()) << "plays when its object activates";
    EXPECT_EQ(ps->Capacity(), 500);
    Frames(5);
    // Five frames of 0.1 s at 100 per second give 50, and none has reached its 1 s life yet. The
    // tolerance of one absorbs rounding of the summed frame times.
    EXPECT_NEAR(ps->ParticleCount(), 50, 1);
    EXPECT_EQ(ps->Capacity(), 500);
    EXPECT_EQ(ParticleSystems::Current()->Count(), 1u);
}

TEST_F(ParticlesTest, AfterStopNothingIsEmittedAndTheParticlesDieOut) {
    ParticleSystem* ps = Make([](ParticleSystem&) {});
    Frames(5);
    ps->Stop();
    int left = ps->ParticleCount();
    ASSERT_GT(left, 0);
    EXPECT_TRUE(ps->IsAlive());
    Frames(1);
    EXPECT_LE(ps->ParticleCount(), left) << "no new particles";
    EXPECT_TRUE(ps->IsAlive());
    // With the frame above this makes 1.1 s since Stop, longer than the 1 s life of even the
    // youngest particle.
    Frames(10);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticlesTest, StopWithClearAndClearEmptyAtOnce) {
    ParticleSystem* ps = Make([](ParticleSystem&) {});
    Frames(3);
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_TRUE(ps->IsPlaying()) << "Clear does not stop emission";
    Frames(1);
    EXPECT_GT(ps->ParticleCount(), 0);
    ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticlesTest, EmitAddsParticlesAtOnceUpToTheBuffer) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.playOnActivate = false;
        p.maxParticles = 8;
    });
    EXPECT_FALSE(ps->IsPlaying());
    ps->Emit(5);
    EXPECT_EQ(ps->ParticleCount(), 5);
    // Three slots of the eight are left, so two of these five particles are dropped instead of
    // growing the buffer.
    ps->Emit(5);
    EXPECT_EQ(ps->ParticleCount(), 8);
    EXPECT_TRUE(ps->IsAlive()) << "live particles keep a stopped system alive";
}

TEST_F(ParticlesTest, ANonLoopingSystemStopsByItselfAndBurstsFireOncePerLap) {
    ParticleSystem* once = Make([](ParticleSystem& p) {
        p.looping = false;
        p.duration = 0.5f;
        p.emissionRate = 0;
        p.bursts = {{0, 10}};
        // Outlives the 0.5 s duration, so at 1 s the system has stopped but its ten particles
        // remain; they are gone by 2.2 s.
        p.startLifetime = 2;
    });
    ParticleSystem* looped = Make([](ParticleSystem& p) {
        p.duration = 0.5f;
        p.emissionRate = 0;
        p.bursts = {{0, 10}};
        // Long enough that no particle dies during the test, so the count is ten times the number
        // of bursts fired.
        p.startLifetime = 10;
    });
    Frames(1);
    EXPECT_EQ(once->ParticleCount(), 10);
    Frames(9);  // 1 s
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->ParticleCount(), 10);
    EXPECT_TRUE(once->IsAlive());
    EXPECT_EQ(looped->ParticleCount(), 20) << "bursts at 0 and 0.5";
    Frames(12);
    EXPECT_FALSE(once->IsAlive());
}

TEST_F(ParticlesTest, PlayAfterStopRestartsAtZeroAndPlayWhilePlayingKeepsGoing) {
    // A lap of 10 s keeps the clock from wrapping, so PlaybackTime equals the time elapsed since
    // the start.
    ParticleSystem* ps = Make([](ParticleSystem& p) { p.duration = 10; });
    Frames(5);
    ps->Play();
    EXPECT_NEAR(ps->PlaybackTime(), 0.5f, 1e-4f);
    ps->Stop();
    ps->Play();
    EXPECT_FLOAT_EQ(ps->PlaybackTime(), 0.0f);
}

TEST_F(ParticlesTest, SimulateZeroRewindsClearsAndPausesUntilPlay) {
    ParticleSystem* ps = Make([](ParticleSystem& p) { p.duration = 10; });
    Frames(5);
    ps->Simulate(0);
    EXPECT_FLOAT_EQ(ps->PlaybackTime(), 0.0f);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_TRUE(ps->IsPaused());
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->Play();
    Frames(1);
    EXPECT_NEAR(ps->PlaybackTime(), 0.1f, 1e-4f);
    EXPECT_GT(ps->ParticleCount(), 0);
    // Simulate restarts from zero instead of adding to the 0.1 s already played: the clock reads
    // 0.5, not 0.6, and 0.5 s of emission leaves about 50 particles.
    ps->Simulate(0.5f);
    EXPECT_NEAR(ps->PlaybackTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(ps->ParticleCount(), 50, 1);
}

TEST_F(ParticlesTest, UnscaledEmittersRunAtTimeScaleZeroAndScaledOnesFreeze) {
    ParticleSystem* ui = Make([](ParticleSystem& p) { p.useUnscaledTime = true; });
    ParticleSystem* game = Make([](ParticleSystem&) {});
    Time::SetScale(0);
    Frames(3);
    EXPECT_NEAR(ui->ParticleCount(), 30, 1);
    EXPECT_EQ(game->ParticleCount(), 0);
    // Failed EXPECTs do not return early, so this line is reached and the zero scale is not left
    // behind.
    Time::SetScale(1);
}

TEST_F(ParticlesTest, ChildEmittersFollowOnlyWhenAskedTo) {
    ParticleSystem* root = Make([](ParticleSystem& p) { p.playOnActivate = false; });
    ParticleSystem* child = Make([](ParticleSystem& p) { p.playOnActivate = false; }, &root->GetTransform());
    root->Play(false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    // The root is already playing, yet the call must still reach the child.
    root->Play(true);
    EXPECT_TRUE(child->IsPlaying());
    root->Stop(false, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive(false));
    EXPECT_TRUE(root->IsAlive(true)) << "its child still plays";
    // No frame has run since the child began to play, so it holds no particles and one frame later
    // nothing is alive.
    root->Stop(true);
    Frames(1);
    EXPECT_FALSE(root->IsAlive(true));
    // A child switched off is neither played nor counted as alive.
    child->Owner().SetActive(false);
    root->Play(true);
    // Emit on a system whose object is inactive adds nothing, unlike on one that is merely
    // stopped.
    child->Emit(3);
    EXPECT_FALSE(child->IsPlaying());
    EXPECT_EQ(child->ParticleCount(), 0);
    root->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(root->IsAlive(true));
}

TEST_F(ParticlesTest, GravityModifierPullsAndLocalScaleScalesTheEffect) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.playOnActivate = false;
        p.gravityModifier = 2;
        p.startSize = 0.5f;
        p.shapeRadius = 0;
    });
    ps->GetTransform().SetLocalScale(Vector3(3));
    ps->GetTransform().SetLocalPosition(Vector3(0, 10, 0));
    ps->Emit(1);
    EXPECT_FLOAT_EQ(ps->Particles()[0].size, 1.5f);
    Frames(5);
    const Particle& p = ps->Particles()[0];
    // Twice gravity for five frames of 0.1 s: 2 * 9.81 * 0.5 = 9.81 downwards, starting from speed
    // 0.
    EXPECT_NEAR(p.velocity.y, -2 * 9.81f * 0.5f, 1e-3f);
    EXPECT_LT(ps->WorldPosition(p).y, 10.0f);
    // Local simulation: the particles move with their emitter.
    float before = ps->WorldPosition(p).x;
    // No frame runs before the next check, so WorldPosition must apply the emitter's current
    // transform when it is called.
    ps->GetTransform().SetLocalPosition(Vector3(4, 10, 0));
    EXPECT_NEAR(ps->WorldPosition(p).x, before + 4, 1e-4f);
}

TEST_F(ParticlesTest, DeactivatingStopsAndClearsAndActivatingPlaysAgainFromZero) {
    ParticleSystem* ps = Make([](ParticleSystem& p) { p.duration = 10; });
    Frames(3);
    ps->Owner().SetActive(false);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    ps->Owner().SetActive(true);
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_FLOAT_EQ(ps->PlaybackTime(), 0.0f);
    // Still one: activating again must not register the system a second time.
    EXPECT_EQ(ParticleSystems::Current()->Count(), 1u);
}

TEST_F(ParticlesTest, ColourOverLifetimeTintsParticlesAsTheyAge) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.playOnActivate = false;
        p.useColorOverLifetime = true;
        // The colour keys stay white while alpha runs from 1 to 0, so halfway through the 1 s life
        // alpha is 0.5.
        p.colorOverLifetime.SetKeys({{Color::White(), 0}, {Color::White(), 1}}, {{1, 0}, {0, 1}});
    });
    ps->Emit(1);
    Frames(5);
    EXPECT_NEAR(ps->Particles()[0].color.a, 0.5f, 1e-3f);
}

TEST_F(ParticlesTest, AnImpactBlueprintPlaysItsBurstWhenCloned) {
    auto blueprint = Loader::ObjectFromJson(R"({"name": "Impact", "components": [
        {"type": "ParticleSystem", "looping": false, "duration": 0.5, "emissionRate": 0, "startLifetime": 0.3,
         "bursts": [{"time": 0, "count": 12}], "shape": "Sphere", "startColor": "#ff0000",
         "simulationSpace": "World", "maxParticles": 16}]})", "Impact.json");
    ASSERT_NE(blueprint, nullptr);
    SceneObject* impact = Instantiate(*blueprint, Vector3(5, 0, 0), math::Identity());
    auto* ps = impact->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->Capacity(), 16);
    Frames(1);
    ASSERT_EQ(ps->ParticleCount(), 12);
    EXPECT_EQ(ps->Particles()[0].color, Color::Red());
    EXPECT_NEAR(ps->WorldPosition(ps->Particles()[0]).x, 5.0f, 1.5f);
    // Brings the total to 0.7 s, past both the 0.5 s duration and the 0.3 s particle life.
    Frames(6);
    EXPECT_FALSE(ps->IsAlive());
}

}  // namespace
