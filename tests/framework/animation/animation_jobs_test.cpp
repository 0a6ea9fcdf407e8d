/*
 * Checks how pooled animation jobs are advanced, completed, dropped and returned, using a small
 * job that fades a float. Each test sizes the pool with Initialize, registers the system with the
 * module, takes jobs from NewAnimation and moves time on by calling Advance itself. The system is
 * reached through static calls and is shared by the tests, so SetUp kills it before each one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/animation/animation_module.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;

namespace {
// Moves a value to 1 over `duration`; animates one object.
struct FadeJob final : IAnimationJob {
    eng::Ref<eng::SceneObject> target;
    // Not owned: the float has to outlive the job, which writes to it on each Execute.
    float* value = nullptr;
    float duration = 1, t = 0;
    void Initialize(eng::SceneObject* o, float* v, float d) {
        target = eng::Ref<eng::SceneObject>(o);
        value = v;
        duration = d;
        // Clear leaves the elapsed time as it was, so a reused job would start partway through
        // without this.
        t = 0;
    }
    bool Execute(float dt) override {
        t += dt;
        // Testing t >= duration first also avoids a division by zero when the duration is 0. An
        // infinite step ends the job at exactly 1, where inf / inf would give NaN.
        float k = std::isinf(t) || t >= duration ? 1.0f : t / duration;
        *value = k;
        // False means finished, and the job then leaves the running list.
        return k < 1.0f;
    }
    bool CheckAnimatedObject(const void* o) const override { return o == target.Raw(); }
    bool IsValid() const override { return target != nullptr; }
    void Clear() override {
        target.Reset();
        value = nullptr;
    }
};

class AnimationJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationSystem<FadeJob>::Kill();
        module = e->CreateObject("Animation")->AddComponent<AnimationModule>();
        // Must be paired with the read in TearDown, since googletest allows one stdout capture at
        // a time.
        testing::internal::CaptureStdout();
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    sftest::TestEngine e;
    AnimationModule* module = nullptr;
};
}  // namespace

// The tests drive the module directly: the host is not needed to advance jobs.
TEST_F(AnimationJobsTest, AZeroFrameTimeAdvancesNothingAndStoppingWithCompletionAppliesTheEnd) {
    float v = 0;
    auto* o = e->CreateObject("O");
    // Register by hand: the host's accessor is empty in this test.
    AnimationSystem<FadeJob>::Initialize(4);
    auto* sys = AnimationSystem<FadeJob>::Get();
    module->RegisterAnimationSystem(sys);
    AnimationSystem<FadeJob>::NewAnimation().Initialize(o, &v, 1.0f);
    module->Advance(0);
    EXPECT_EQ(v, 0);
    module->Advance(0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    AnimationSystem<FadeJob>::StopAnimation(o, /*complete*/ true);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(sys->RunningCount(), 0u);
    AnimationSystem<FadeJob>::StopAnimation(e->CreateObject("Other"), false);  // nothing to stop
}

TEST_F(AnimationJobsTest, TakingMoreJobsThanThePoolHoldsMakesNewOnesThatAllReturn) {
    AnimationSystem<FadeJob>::Initialize(4);
    auto* sys = AnimationSystem<FadeJob>::Get();
    module->RegisterAnimationSystem(sys);
    float v[6] = {};
    auto* o = e->CreateObject("O");
    for (float& x : v) AnimationSystem<FadeJob>::NewAnimation().Initialize(o, &x, 0.1f);
    EXPECT_EQ(sys->RunningCount(), 6u);
    module->Advance(1.0f);
    // One step of 1.0 outlasts each 0.1 fade. The two jobs made beyond the initial four stay in
    // the pool as well.
    EXPECT_EQ(sys->RunningCount(), 0u);
    EXPECT_EQ(sys->PoolCount(), 6u);
}

TEST_F(AnimationJobsTest, ASceneChangeDropsJobsOfDestroyedObjectsAndKeepsTheOthers) {
    AnimationSystem<FadeJob>::Initialize(4);
    auto* sys = AnimationSystem<FadeJob>::Get();
    module->RegisterAnimationSystem(sys);
    // The module's own object must survive the load too, or nothing would be left to advance the
    // kept job.
    e->KeepAcrossLoads(&module->Owner());
    auto* keep = e->CreateObject("Keep");
    e->KeepAcrossLoads(keep);
    auto* gone = e->CreateObject("Gone");
    float a = 0, b = 0;
    AnimationSystem<FadeJob>::NewAnimation().Initialize(keep, &a, 1.0f);
    AnimationSystem<FadeJob>::NewAnimation().Initialize(gone, &b, 1.0f);
    module->Advance(0.5f);
    e->CreateEmptyScene("Next");
    EXPECT_EQ(sys->RunningCount(), 1u);
    EXPECT_EQ(b, 0.5f) << "an invalid job is not completed";
    module->Advance(0.25f);
    EXPECT_FLOAT_EQ(a, 0.75f);
}

// The 5 second fade has not advanced at all, so the final value of 1 comes from Clear alone.
TEST_F(AnimationJobsTest, ClearCompletesEveryValidJob) {
    AnimationSystem<FadeJob>::Initialize(4);
    auto* sys = AnimationSystem<FadeJob>::Get();
    module->RegisterAnimationSystem(sys);
    float a = 0;
    AnimationSystem<FadeJob>::NewAnimation().Initialize(e->CreateObject("O"), &a, 5.0f);
    module->Clear(false);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(sys->RunningCount(), 0u);
}
