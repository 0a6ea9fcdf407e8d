// Launch speed, launch velocity and the drawn arc of both launchers.
#include <cmath>

#include "battle/throwing/projectile_throw.h"
#include "tests/support/alloc_counter.h"
#include "tests/battle/throwing/throwing_fixture.h"

using eng::Vector3;

namespace {

// Checks how a launcher turns a target and a fixed launch angle into a speed, a velocity and a
// drawn arc, for ProjectileThrow and AIProjectileThrow alike. Launcher builds a component with
// known settings and runs one frame. A test then aims with CheckVector or throws with ShootObject,
// and reads the result back through SpeedOfLastAim, LaunchVelocity and Line. The aim is kept in
// the component, so these getters are read after an aim. Several expectations share one shot: 10
// units away at equal height, speed 9.905, which is 7.004 along and 7.004 up.
class TrajectoryTest : public sftest::ThrowingFixture {
protected:
    // Puts a launcher of type T on its own object at the shoot point. The settings are written
    // before the first frame runs, so whatever the component sets up then already sees them.
    // Gravity is signed, negative meaning down, and archHeightLimit is the floor height at which
    // arcs end. A test may still change a field afterwards; the next CheckVector uses it.
    template <class T = ProjectileThrow>
    T* Launcher(const Vector3& at) {
        eng::SceneObject* o = Object("Shoot Manager", at);
        T* t = o->AddComponent<T>();
        t->throwAngle = 45;
        t->gravity = -9.81f;
        t->showTrajectory = true;
        t->archLineCount = 50;
        t->archCalcInterval = 0.2f;
        t->archHeightLimit = 0;
        e.Frames(1);  // before its first frame: the line renderer, the material
        return t;
    }
};

TEST_F(TrajectoryTest, ATargetTenUnitsAwayAtShootHeightNeedsSpeed9905) {
    auto* t = Launcher({0, 2, 0});
    // At equal height and 45 degrees the range is v * v / 9.81, so v = sqrt(9.81 * 10) = 9.905.
    // CheckVector must arrive at the same speed.
    EXPECT_NEAR(t->CalculateVectorFromAngle({10, 2, 0}, 45), 9.905f, 1e-3f);
    t->CheckVector({10, 2, 0});
    EXPECT_NEAR(t->SpeedOfLastAim(), 9.905f, 1e-3f);
    Vector3 v = t->LaunchVelocity();
    // 9.905 * cos 45 = 9.905 * sin 45 = 7.004, so the two parts are equal. The target lies along
    // x, which leaves nothing for z.
    EXPECT_NEAR(v.x, 7.004f, 1e-3f);
    EXPECT_NEAR(v.y, 7.004f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
}

TEST_F(TrajectoryTest, TheHorizontalPartPointsAtTheTargetInEveryDirection) {
    auto* t = Launcher({1, 2, -3});
    struct Case { Vector3 target; };
    // Each direction has length 1, the slanted one too (0.36 + 0.64 = 1), so every target is 10
    // units off at launcher height and the speed stays 9.905. Only the heading may differ between
    // the rounds.
    for (Vector3 dir : {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector3(0.6f, 0, -0.8f)}) {
        Vector3 target = Vector3(1, 2, -3) + dir * 10.0f;
        t->CheckVector(target);
        Vector3 v = t->LaunchVelocity();
        SCOPED_TRACE(eng::ToString(dir));
        EXPECT_NEAR(v.y, 7.004f, 1e-3f);  // never turned upside down, also straight along -x
        EXPECT_NEAR(v.x, dir.x * 7.004f, 1e-3f);
        EXPECT_NEAR(v.z, dir.z * 7.004f, 1e-3f);
    }
}

TEST_F(TrajectoryTest, TheArcIsSampledEveryIntervalUntilBelowTheFloorAndShownLandingFirst) {
    auto* t = Launcher({0, 2, 0});
    t->CheckVector({10, 2, 0});
    eng::LineDrawer* line = t->Line();
    ASSERT_NE(line, nullptr);
    // At 1.6 s the arc is at 2 + 11.21 - 12.56 = 0.65, still above the floor; at 1.8 s it is at 2
    // + 12.61 - 15.89 = -1.29. That first sample below the floor is kept and ends the arc, which
    // makes ten.
    ASSERT_EQ(line->positionCount(), 10);  // t = 0, 0.2, ..., 1.8
    const float vx = 7.0036f, vy = 7.0036f, g = -9.81f;
    for (int i = 0; i < 10; ++i) {
        float time = 0.2f * static_cast<float>(i);
        // The line runs from landing to launcher, so the sample taken at step i sits at index 9 -
        // i.
        Vector3 p = line->GetPosition(9 - i);
        EXPECT_NEAR(p.x, vx * time, 2e-3f) << i;
        EXPECT_NEAR(p.y, 2 + vy * time + 0.5f * g * time * time, 2e-3f) << i;
        EXPECT_NEAR(p.z, 0, 1e-4f) << i;
    }
    EXPECT_NEAR(line->GetPosition(0).y, -1.29f, 0.01f);
    EXPECT_NEAR(line->GetPosition(9).y, 2.0f, 1e-5f);
    EXPECT_TRUE(line->Enabled());
    // The start settings sit at the launcher end of the line.
    EXPECT_FLOAT_EQ(line->startWidth, t->endLineWidth);
    EXPECT_FLOAT_EQ(line->endWidth, t->startLineWidth);
    ASSERT_TRUE(line->material);
    EXPECT_EQ(line->material->ShaderName(), "Sprites/Default");
}

TEST_F(TrajectoryTest, AnArcStopsAtTheFirstColliderItCrosses) {
    Box("Wall", {5, 0, 0}, {1, 20, 20});  // faces at x = 4.5 and 5.5
    auto* t = Launcher({0, 2, 0});
    t->CheckVector({10, 2, 0});
    eng::LineDrawer* line = t->Line();
    ASSERT_GT(line->positionCount(), 1);
    Vector3 landing = line->GetPosition(0);
    // Samples are 1.4 apart in x: 4.20 at 0.6 s and 5.60 at 0.8 s, so neither lies inside the
    // wall. The hit has to be found on the stretch between them, and the near face at 4.5 becomes
    // the landing point.
    EXPECT_NEAR(landing.x, 4.5f, 1e-3f);
    EXPECT_LT(line->positionCount(), 10);
}

TEST_F(TrajectoryTest, OnlyTheArchLineCountSamplesNearestTheLandingAreShown) {
    auto* t = Launcher({0, 2, 0});
    t->archCalcInterval = 0.02f;  // about 93 samples
    t->CheckVector({10, 2, 0});
    const auto& samples = t->ArcSamples();
    ASSERT_GT(samples.size(), 80u);
    eng::LineDrawer* line = t->Line();
    ASSERT_EQ(line->positionCount(), 50);
    // ArcSamples is stored landing first as well, so the line is its first 50 entries and the
    // samples dropped are those at the launcher end.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(line->GetPosition(i), samples[static_cast<std::size_t>(i)]);
    EXPECT_LT(line->GetPosition(0).y, 0.0f);
}

TEST_F(TrajectoryTest, AimingEveryFrameAllocatesNothingOnceTheArcWasDrawnOnce) {
    Floor();
    auto* t = Launcher({0, 2, 0});
    t->CheckVector({9, 0, 3});  // the first drawing sizes the buffers
    // Counting starts only after the first drawing, whose allocations are allowed. The aims that
    // follow sweep across the floor and reach about 10 units, close to the 9.5 of the first one.
    sftest::AllocationScope scope;
    for (int i = 0; i < 200; ++i) t->CheckVector({4 + 0.03f * static_cast<float>(i), 0, -3 + 0.02f * static_cast<float>(i)});
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_GT(t->Line()->positionCount(), 1);
}

TEST_F(TrajectoryTest, UnreachableTargetsAreLoggedAndKeepTheLastAim) {
    auto* t = Launcher({0, 2, 0});
    t->CheckVector({10, 2, 0});
    const Vector3 good = t->LaunchVelocity();
    const int count = t->Line()->positionCount();
    const Vector3 landing = t->Line()->GetPosition(0);

    struct Case { const char* what; Vector3 target; float gravity; };
    // At 45 degrees the speed squared is 9.81 * d * d / (d - h), with d the horizontal distance
    // and h the rise. The elevation line is where d equals h: {5, 7, 0} gives 5 - 5 = 0, and {5,
    // 7.5, 0} gives 5 - 5.5 = -0.5, which has no root. Straight up makes d zero, the shoot point
    // makes both zero, and without gravity the speed comes out as zero.
    const Case cases[] = {
        {"straight up", {0, 12, 0}, -9.81f},
        {"above the elevation line", {5, 7.5f, 0}, -9.81f},
        {"on the elevation line", {5, 7, 0}, -9.81f},
        {"the shoot point itself", {0, 2, 0}, -9.81f},
        {"no gravity", {10, 2, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->gravity = c.gravity;
        // A new capture in each round makes the count of one belong to this aim alone.
        eng::LogCapture log;
        t->CheckVector(c.target);
        EXPECT_EQ(log.Count("impossible hit point"), 1);
        // A speed of zero is how a caller can tell that the aim failed, because the velocity, the
        // line and its landing point all still hold the last good aim.
        EXPECT_EQ(t->SpeedOfLastAim(), 0.0f);
        EXPECT_EQ(t->LaunchVelocity(), good);
        EXPECT_EQ(t->Line()->positionCount(), count);
        EXPECT_EQ(t->Line()->GetPosition(0), landing);
    }
}

TEST_F(TrajectoryTest, AShootPointAtOrBelowTheFloorDrawsNoArc) {
    // The shoot point is at height 0, equal to archHeightLimit, so there is no stretch above the
    // floor to draw. The aim itself succeeds: the target lies lower and gets a real speed.
    auto* t = Launcher({0, 0, 0});
    t->CheckVector({10, -1, 0});
    EXPECT_GT(t->SpeedOfLastAim(), 0.0f);
    EXPECT_EQ(t->Line()->positionCount(), 0);
}

TEST_F(TrajectoryTest, WithTheTrajectoryHiddenTheLineIsEmptied) {
    auto* t = Launcher({0, 2, 0});
    t->CheckVector({10, 2, 0});
    // Hiding takes effect at the next aim, which empties the line drawn before but still works out
    // a velocity, so throws do not depend on the drawing.
    t->showTrajectory = false;
    t->CheckVector({8, 2, 0});
    EXPECT_EQ(t->Line()->positionCount(), 0);
    EXPECT_GT(t->LaunchVelocity().x, 0.0f);
}

TEST_F(TrajectoryTest, BuiltInSettingsReplaceTheDrawingValuesAndReadTheGroundHeight) {
    // The ground object exists before the launchers run their first frame, and its height of -0.25
    // turns up below as archHeightLimit.
    Object("Ground", {0, -0.25f, 0});
    eng::SceneObject* p = Object("Player Shoot", {0, 2, 0});
    auto* player = p->AddComponent<ProjectileThrow>();
    player->useDefaultSetting = true;
    eng::SceneObject* a = Object("AI Shoot", {0, 2, 20});
    auto* ai = a->AddComponent<AIProjectileThrow>();
    ai->useDefaultSetting = true;
    e.Frames(1);
    for (BallisticThrow* t : {static_cast<BallisticThrow*>(player), static_cast<BallisticThrow*>(ai)}) {
        EXPECT_TRUE(t->showTrajectory);
        EXPECT_EQ(t->archLineCount, 50);
        EXPECT_FLOAT_EQ(t->archCalcInterval, 0.2f);
        EXPECT_FLOAT_EQ(t->archHeightLimit, -0.25f);
        EXPECT_FLOAT_EQ(t->startAlpha, 1.0f);
        EXPECT_FLOAT_EQ(t->endAlpha, 0.1f);
    }
    EXPECT_FLOAT_EQ(player->startLineWidth, 0.7f);
    EXPECT_FLOAT_EQ(player->endLineWidth, 0.1f);
    EXPECT_EQ(player->startColor, (eng::Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(ai->startLineWidth, 0.1f);
    EXPECT_FLOAT_EQ(ai->endLineWidth, 1.0f);
    EXPECT_EQ(ai->endColor, (eng::Color{0, 0, 0, 1}));
}

TEST_F(TrajectoryTest, TheAimCircleLiesFlatOnTheLandingPoint) {
    auto* t = Launcher({0, 2, 0});
    eng::SceneObject* circle = Object("Aim Circle", {0, 0, 0});
    t->aimCircle = eng::Ref<eng::SceneObject>(circle);
    t->CheckVector({10, 2, 0});
    EXPECT_EQ(circle->GetTransform().Position(), t->Line()->GetPosition(0));
    // A turn of 90 degrees about x lays the circle's own xy plane onto the ground.
    EXPECT_LT(eng::math::Angle(circle->GetTransform().Rotation(), eng::math::Euler(90, 0, 0)), 0.01f);
}

TEST_F(TrajectoryTest, TheAiLaunchGivesTheCloneTheAimedVelocity) {
    auto* t = Launcher<AIProjectileThrow>({0, 2, 0});
    eng::SceneObject* capsule = Object("Capsule", {0, 30, 0});
    capsule->AddComponent<eng::BoxCollider>();
    // The mass must not matter: the clone is expected to leave with the aimed velocity itself, not
    // with one divided by 3.
    capsule->AddComponent<eng::Rigidbody>()->SetMass(3);
    eng::SceneObject* clone = t->ShootObject(capsule, {0, 2, 10});
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform().Position(), Vector3(0, 2, 0));
    Steps(1);
    Vector3 v = clone->GetComponent<eng::Rigidbody>()->Velocity();
    EXPECT_NEAR(v.z, 7.004f, 0.01f);
    // One step of 0.02 s has already let gravity take 9.81 * 0.02 = 0.196 off the upward speed,
    // leaving about 6.81.
    EXPECT_NEAR(v.y, 7.004f - 9.81f * 0.02f, 0.02f);
}

TEST_F(TrajectoryTest, APlayerLaunchMakesTheLoadedCloneDynamicAndAimsThroughTheCamera) {
    Floor();
    eng::Camera* cam = MainCamera({0, 10, -10}, {45, 0, 0});
    auto* t = Launcher({0, 2, 0});
    eng::SceneObject* loaded = Object("Loaded", {0, 2, -2});
    loaded->AddComponent<eng::BoxCollider>();
    auto* rb = loaded->AddComponent<eng::Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);

    // For ProjectileThrow the second argument of ShootObject is a point on the screen, whereas the
    // AI launcher above was given one in the world. The test repeats the conversion: a ray through
    // the point gives the distance to the scene, and the point 5 px right and 50 px up is then
    // taken at that depth.
    const Vector3 screen(eng::Screen::Width() * 0.5f, eng::Screen::Height() * 0.5f, 0);
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::Physics::Raycast(cam->ScreenPointToRay(screen), hit, 1500.0f));
    const Vector3 target = cam->ScreenToWorldPoint(Vector3(screen.x + 5, screen.y + 50, hit.distance));

    eng::SceneObject* clone = t->ShootObject(loaded, screen);
    ASSERT_NE(clone, nullptr);
    auto* body = clone->GetComponent<eng::Rigidbody>();
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(body->UseGravity());
    EXPECT_NEAR(t->SpeedOfLastAim(), t->CalculateVectorFromAngle(target, 45), 1e-4f);
    EXPECT_TRUE(rb->IsKinematic());  // the loaded capsule stays where it is
}

TEST_F(TrajectoryTest, LaunchingNothingIsAnErrorAndClonesNothing) {
    auto* t = Launcher<AIProjectileThrow>({0, 2, 0});
    eng::LogCapture log;
    // A null object is refused with one logged line and a null result, so callers have to check
    // what they get back.
    EXPECT_EQ(t->ShootObject(nullptr, {0, 2, 10}), nullptr);
    EXPECT_EQ(log.Count("shootObj"), 1);
}

}  // namespace
