/*
 * Exercises the tween subsystem inside a running test engine, with frames stepped by hand so that
 * timing is exact. The fixture installs the tweens once per test; each test then starts tweens
 * through the static Tween calls, advances frames and reads back transforms or the active count.
 * Time scale and the current tween world are reached through static calls, so tests that pause
 * time set the scale back to 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/tween/tweens.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

// Aims like a launcher: a new rotation tween every frame, none killed.
struct Aimer : Component {
    float yaw = 0;
    // Holds the yaw as it stood after the tweens stepped; -1 until the first frame has run.
    float seenInAfterUpdate = -1;
    void OnUpdate() override {
        yaw -= 2;
        Tween::Rotate(GetTransform(), Vector3(0, yaw, 0), 0.5f);
    }
    void OnAfterUpdate() override { seenInAfterUpdate = GetTransform().EulerAngles().y; }
};

class TweensEngineTest : public ::testing::Test {
protected:
    // The engine member is already built when this body runs, so both calls can use it. Aimer is
    // registered before any test adds one.
    TweensEngineTest() {
        RegisterComponent<Aimer>("Aimer");
        Tweens::Install(*e);
    }
    sftest::TestEngine e;
};

TEST_F(TweensEngineTest, InstallingTwiceKeepsOneSubsystemThatOwnsTheCurrentWorld) {
    // Second install; the fixture constructor did the first.
    Tweens::Install(*e);
    auto* t = e->GetSubsystem<Tweens>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TweenWorld::Current(), &t->World());
    EXPECT_EQ(t->Order(), FrameOrder::Tweens);
}

TEST_F(TweensEngineTest, LocalMoveYReachesItsTargetOnGameTimeAndFreezesAtTimeScaleZero) {
    SceneObject* handle = e->CreateObject("Handle");
    handle->GetTransform().SetLocalPosition(Vector3(3, 0, 4));
    Tween::LocalMoveY(handle->GetTransform(), 1.0f, 0.5f);
    Time::SetScale(0);
    e.Frames(10, 0.1f);
    EXPECT_FLOAT_EQ(handle->GetTransform().LocalPosition().y, 0.0f);
    Time::SetScale(1);
    // Five steps of 0.1 s make up the full 0.5 s, so the ten frames at scale 0 must have added
    // nothing.
    e.Frames(5, 0.1f);
    Vector3 p = handle->GetTransform().LocalPosition();
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweensEngineTest, UnscaledTweensRunWhileTheGameIsPaused) {
    float alpha = 1;
    Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.5f).SetEase(Ease::InSine).SetUnscaled();
    Time::SetScale(0);
    // 0.6 s of unscaled time outlasts the 0.5 s tween, which also ends before the captured local
    // goes out of scope.
    e.Frames(6, 0.1f);
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    Time::SetScale(1);
}

TEST_F(TweensEngineTest, NewestRotationTweenWinsWithinTheFrameBeforeAfterUpdates) {
    SceneObject* catapult = e->CreateObject("Catapult");
    auto* aimer = catapult->AddComponent<Aimer>();
    // Thirty frames take yaw to -60 and last 0.5 s, one tween's length, so nearly all thirty
    // tweens are still live.
    e.Frames(30, 1.0f / 60);
    EXPECT_GT(Tween::ActiveCount(), 25u) << "old tweens are not killed";
    EXPECT_NEAR(aimer->seenInAfterUpdate, catapult->GetTransform().EulerAngles().y, 1e-4f)
        << "late updates see this frame's tween step";
    // Stop aiming; the newest tween (yaw -60) settles last.
    aimer->SetEnabled(false);
    // 40/60 s is about 0.67 s, longer than the 0.5 s the newest tween needs.
    e.Frames(40, 1.0f / 60);
    EXPECT_NEAR(math::Angle(catapult->GetTransform().Rotation(), math::Euler(0, -60, 0)), 0.0f, 0.05f);
}

TEST_F(TweensEngineTest, TweensOfADestroyedObjectEndQuietlyAtTheEndOfItsFrame) {
    SceneObject* weapon = e->CreateObject("Weapon");
    TweenHandle spin = Tween::Rotate(weapon->GetTransform(), Vector3(0, 360, 0), 8, RotateMode::Beyond360)
                           .SetEase(Ease::Linear)
                           .SetLoops(-1, LoopType::Restart);
    e.Frames(3);
    // Captures from here on, so only output caused by the destruction counts.
    LogCapture log;
    Destroy(weapon);
    EXPECT_TRUE(spin.IsActive()) << "destruction is deferred to the end of the frame";
    e.Frames(1);
    e.Frames(1);
    EXPECT_FALSE(spin.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweensEngineTest, AnEndlessSpinKilledWithCompleteThenDestroyedInOneFrameDoesNotHang) {
    SceneObject* weapon = e->CreateObject("Weapon");
    TweenHandle spin = Tween::Rotate(weapon->GetTransform(), Vector3(0, 360, 0), 8, RotateMode::Beyond360)
                           .SetEase(Ease::Linear)
                           .SetLoops(-1);
    e.Frames(30);
    // Completing has no last loop to jump to when loops is -1, so this call must still return.
    spin.Kill(true);
    Destroy(weapon);
    e.Frames(2);
    EXPECT_FALSE(spin.IsActive());
}

TEST_F(TweensEngineTest, KillAllOnLevelCloseLeavesValuesWhereTheyAre) {
    SceneObject* a = e->CreateObject("A");
    SceneObject* b = e->CreateObject("B");
    Tween::LocalMove(a->GetTransform(), Vector3(10, 0, 0), 1).SetEase(Ease::Linear);
    Tween::Scale(b->GetTransform(), Vector3(2), 1).SetEase(Ease::Linear);
    // Halfway through 1 s: x goes from 0 to 5 of 10, scale from 1 to 1.5 of 2.
    e.Frames(5, 0.1f);
    EXPECT_EQ(Tween::KillAll(), 2);
    e.Frames(10, 0.1f);
    EXPECT_NEAR(a->GetTransform().LocalPosition().x, 5.0f, 1e-4f);
    EXPECT_NEAR(b->GetTransform().LocalScale().x, 1.5f, 1e-4f);
}

}  // namespace
