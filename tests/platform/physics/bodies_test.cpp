// Bodies, contacts, triggers and the world's life cycle.
#include <gtest/gtest.h>

#include <cmath>


#include "platform/core/math.h"
#include "tests/platform/physics/physics_fixture.h"
#include "tests/support/alloc_counter.h"

using namespace eng;
using sftest::EventRecorder;

namespace {

// Most scenes here use the fixture's floor, whose top face lies at y = 0, so a shape with a half
// height of 0.5 comes to rest with its centre near y = 0.5. Steps advances 0.02 s per frame, which
// is how step counts below turn into seconds.
class Bodies : public sftest::PhysicsFixture {
protected:
    // A capsule lying along X, dropped from `height` above the floor.
    Rigidbody* DropCapsule(float height, EventRecorder** rec = nullptr) {
        // The recorder is attached whether or not the caller asks for it; `rec` just hands out the
        // pointer. Direction 0 lays the capsule along X.
        SceneObject* o = Object("Capsule", {0, height, 0});
        auto* cap = o->AddComponent<CapsuleCollider>();
        cap->SetDirection(0);
        auto* rb = o->AddComponent<Rigidbody>();
        auto* r = o->AddComponent<EventRecorder>();
        if (rec) *rec = r;
        return rb;
    }
};

}  // namespace

TEST_F(Bodies, ACapsuleDroppedOnAFloorEntersThenStaysEveryStepThenRestsAndSleeps) {
    Floor();
    EventRecorder* rec = nullptr;
    Rigidbody* rb = DropCapsule(2.0f, &rec);
    std::uint64_t sleepStep = 0;
    // Advances one step at a time so that sleepStep is the exact step on which the body fell
    // asleep. The loop gives up after 150 steps, 3 s of simulated time, and leaves sleepStep at 0.
    for (int i = 0; i < 150 && !sleepStep; ++i) {
        Steps(1);
        if (rb->IsSleeping()) sleepStep = world->StepCount();
    }
    ASSERT_GT(sleepStep, 0u) << "the capsule never slept";
    // Step numbers differ by whole steps of 0.02 s, so the limit of one second means fewer than 50
    // steps between landing and sleep.
    EXPECT_LT(static_cast<float>(sleepStep - rec->enterStep) * 0.02f, 1.0f) << "at rest well within a second of landing";
    EXPECT_EQ(rec->enter, 1);
    EXPECT_EQ(rec->exit, 0);
    // Must be an ASSERT: back() below on an empty list would be undefined behaviour.
    ASSERT_GT(rec->stay, 0);
    // Stay arrives on every step after the enter step, without a gap.
    for (std::size_t i = 0; i < rec->stayStepsSeen.size(); ++i) EXPECT_EQ(rec->stayStepsSeen[i], rec->enterStep + 1 + i);
    // The loop above proves there is no gap between stays; this proves that they also run up to
    // the present step.
    EXPECT_EQ(rec->stayStepsSeen.back(), world->StepCount());
    EXPECT_LT(math::SqrMagnitude(rb->Velocity()), 1e-10f);
    EXPECT_EQ(rb->Velocity(), Vector3(0)) << "sleep zeroes the velocity exactly";
    EXPECT_NEAR(rb->GetTransform().Position().y, 0.5f, 0.05f) << "resting on the floor";
    // Still touching while asleep: stay keeps coming.
    int before = rec->stay;
    Steps(3);
    EXPECT_EQ(rec->stay, before + 3);
    EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(Bodies, ContactNormalsPointAwayFromTheOtherCollider) {
    auto* floor = Floor();
    auto* floorRec = floor->Owner().AddComponent<EventRecorder>();
    EventRecorder* rec = nullptr;
    DropCapsule(1.0f, &rec);
    // Falling 0.5 m takes about 0.32 s, or 16 steps, so 40 steps leave ample time to land.
    Steps(40);
    ASSERT_EQ(rec->enter, 1);
    EXPECT_GT(rec->lastContactCount, 0);
    EXPECT_GT(rec->lastNormal.y, 0.9f) << "the floor pushes the capsule up";
    EXPECT_EQ(rec->lastOther.Get(), floor);
    ASSERT_EQ(floorRec->enter, 1) << "both objects of a pair hear about it";
    // Each side receives the normal from its own point of view, so the floor sees the capsule's
    // normal reversed.
    EXPECT_LT(floorRec->lastNormal.y, -0.9f);
}

TEST_F(Bodies, ATriggerVolumeSeesAFallingBodyEnterOnce) {
    Floor();
    // The volume spans y = 2.5 to 6.5. The capsule starts at 8, wholly above it, and ends on the
    // floor with its top near y = 1, wholly below it, so exactly one enter and one exit are due.
    auto* area = Box("Area", {0, 4.5f, 0}, {6, 4, 6}, kIgnoreRaycastLayer, /*trigger*/ true);
    auto* areaRec = area->Owner().AddComponent<EventRecorder>();
    EventRecorder* rec = nullptr;
    DropCapsule(8.0f, &rec);
    Steps(150);
    EXPECT_EQ(areaRec->triggerEnter, 1);
    EXPECT_EQ(areaRec->triggerExit, 1) << "it fell through the volume onto the floor";
    EXPECT_EQ(rec->triggerEnter, 1);
    EXPECT_EQ(areaRec->enter + areaRec->stay, 0) << "a trigger has no contacts";
    EXPECT_EQ(rec->enter, 1) << "only the floor is a contact";
}

TEST_F(Bodies, ABodyThatAppearsInsideATriggerEntersOnTheNextStep) {
    auto* area = Box("Area", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* areaRec = area->Owner().AddComponent<EventRecorder>();
    SceneObject* o = Object("Body", {0, 0, 0});
    o->AddComponent<SphereCollider>();
    // Without gravity the body stays inside the volume, so any exit or second enter would be an
    // error in the pair tracking.
    o->AddComponent<Rigidbody>()->SetUseGravity(false);
    // Adding the components raises nothing by itself; the overlap is found by the next step.
    EXPECT_EQ(areaRec->triggerEnter, 0);
    Steps(1);
    EXPECT_EQ(areaRec->triggerEnter, 1);
    Steps(5);
    EXPECT_EQ(areaRec->triggerEnter, 1);
    EXPECT_EQ(areaRec->triggerExit, 0);
}

TEST_F(Bodies, TriggersMeetMoversAndBallsWhereTheirSurfacesMeet) {
    // A mover (radius 0.5, height 2) or a ball (radius 0.5) stands `gap` beyond a trigger's
    // surface along +X; pairs closer than the contact slop (0.01) touch, two spheres only
    // when they overlap.
    enum Trigger { kBox, kTurnedBox, kSphere, kLyingCapsule };
    struct Case {
        Trigger trigger;
        float surface;  // x of the trigger's surface on the line y = 0, z = 0
        bool mover;
    };
    // A 2 x 2 x 2 box keeps a margin of 0.04: its edges are rounded by that much, so the
    // turned box's leading edge lies at (1 - 0.04) * sqrt 2 + 0.04, not at sqrt 2.
    const Case cases[] = {{kBox, 1, true}, {kTurnedBox, 0.96f * std::sqrt(2.0f) + 0.04f, true}, {kSphere, 1, true},
                          {kLyingCapsule, 1.5f, true}, {kBox, 1, false}, {kSphere, 1, false}, {kLyingCapsule, 1.5f, false}};
    for (const Case& c : cases) {
        // One gap overlaps, one lies inside the contact slop and one lies beyond it. The middle
        // value is the telling one: 0.004 counts as touching for all pairs but ball against
        // sphere.
        for (float gap : {-0.005f, 0.004f, 0.03f}) {
            SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << (c.mover ? " mover" : " ball") << " gap " << gap);
            // A fresh engine for each combination, so the trigger and its visitor are the only
            // pair in that world and the recorder starts from zero.
            sftest::TestEngine te;
            sftest::AddPhysics(te);
            SceneObject* t = te->CreateObject("Trigger");
            // Turning the box 45 degrees about Y points one of its vertical edges along +X,
            // straight at the visitor.
            if (c.trigger == kTurnedBox) t->GetTransform().SetEulerAngles({0, 45, 0});
            if (c.trigger == kBox || c.trigger == kTurnedBox) t->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
            if (c.trigger == kSphere) t->AddComponent<SphereCollider>()->SetRadius(1);
            if (c.trigger == kLyingCapsule) {
                auto* cap = t->AddComponent<CapsuleCollider>();  // along X, from -1.5 to 1.5
                cap->SetDirection(0);
                cap->SetHeight(3);
                cap->SetRadius(1);
            }
            t->GetComponent<Collider>()->SetIsTrigger(true);
            auto* rec = t->AddComponent<EventRecorder>();
            SceneObject* o = te->CreateObject("Visitor");
            // The visitor's centre lies its own radius of 0.5 plus the gap beyond the surface: for
            // the plain box with gap 0.004 that is x = 1 + 0.5 + 0.004 = 1.504.
            o->GetTransform().SetPosition({c.surface + 0.5f + gap, 0, 0});
            if (c.mover) {
                o->AddComponent<CharacterController>();
            } else {
                o->AddComponent<SphereCollider>()->SetRadius(0.5f);
                o->AddComponent<Rigidbody>()->SetUseGravity(false);
            }
            te.Frames(1, 0.02f);
            // Two spheres have no slop to help them, so gap 0.004 gives no event there (0.004 < 0
            // is false), while elsewhere 0.004 < 0.01 expects one enter. Gap -0.005 enters in both
            // cases and 0.03 in neither.
            const float reach = c.trigger == kSphere && !c.mover ? 0.0f : 0.01f;
            EXPECT_EQ(rec->triggerEnter, gap < reach ? 1 : 0);
        }
    }
}

TEST_F(Bodies, KinematicAndStaticPairsRaiseNoContactEvents) {
    auto* floor = Floor();
    auto* floorRec = floor->Owner().AddComponent<EventRecorder>();
    // A loaded, kinematic capsule lying on the floor, and a static box sunk into it.
    SceneObject* k = Object("Loaded", {0, 0.45f, 0});
    k->AddComponent<BoxCollider>();
    auto* rb = k->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);
    auto* kRec = k->AddComponent<EventRecorder>();
    // Centred at y = 0, so its lower half is inside the floor: a deep overlap that must still stay
    // silent because neither side is dynamic.
    auto* s = Box("Static", {3, 0, 0}, {1, 1, 1});
    auto* sRec = s->Owner().AddComponent<EventRecorder>();
    Steps(20);
    EXPECT_EQ(kRec->Total(), 0);
    EXPECT_EQ(sRec->Total(), 0);
    EXPECT_EQ(floorRec->Total(), 0);
    EXPECT_EQ(rb->Velocity(), Vector3(0));
    // Once launched (kinematic off, gravity on) the same body reports its contact.
    rb->SetIsKinematic(false);
    rb->SetUseGravity(true);
    // The body already overlaps the floor slightly when it turns dynamic, so the contact is
    // reported as a new one without any fall.
    Steps(5);
    EXPECT_EQ(kRec->enter, 1);
}

TEST_F(Bodies, AnImpulseChangesTheVelocityByImpulseOverMassAtTheNextStep) {
    SceneObject* o = Object("Body", {0, 10, 0});
    o->AddComponent<SphereCollider>();
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetMass(2.0f);
    rb->SetUseGravity(false);
    // The impulse is the wanted velocity times the mass: 4 * 2 = 8, which divided by the mass of 2
    // gives 4 along X.
    rb->AddImpulse(Vector3(4, 0, 0) * 2.0f);
    EXPECT_EQ(rb->Velocity(), Vector3(0)) << "applied at the next step";
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x, 4.0f, 1e-4f);
    // The position already moves in the step that applies the impulse, by 4 * 0.02 = 0.08.
    EXPECT_NEAR(rb->GetTransform().Position().x, 4.0f * 0.02f, 1e-4f);
}

TEST_F(Bodies, GravityIsReadAndSetAndPullsOnlyBodiesThatUseIt) {
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -9.81f, 0));
    Physics::SetGravity({0, -20, 0});
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -20, 0));
    SceneObject* a = Object("A", {0, 10, 0});
    a->AddComponent<SphereCollider>();
    auto* ra = a->AddComponent<Rigidbody>();
    // Placed 5 units aside so that the two bodies cannot touch and disturb each other's velocity.
    SceneObject* b = Object("B", {5, 10, 0});
    b->AddComponent<SphereCollider>();
    auto* rb = b->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    Steps(10);
    // Ten steps of 0.02 s make 0.2 s, so the speed is 20 * 0.2 = 4 downwards.
    EXPECT_NEAR(ra->Velocity().y, -20.0f * 0.2f, 1e-3f);
    EXPECT_EQ(rb->Velocity(), Vector3(0));
}

TEST_F(Bodies, ExplicitSleepZeroesTheVelocityAndWakeUpResumes) {
    SceneObject* o = Object("Body", {0, 10, 0});
    o->AddComponent<SphereCollider>();
    auto* rb = o->AddComponent<Rigidbody>();
    Steps(5);
    // Ensures the body is really moving, at about 0.98 after 0.1 s, since the zero velocity after
    // Sleep would otherwise prove nothing.
    ASSERT_LT(rb->Velocity().y, -0.5f);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->Velocity(), Vector3(0));
    const float y = o->GetTransform().Position().y;
    Steps(5);
    // Exact equality is intended: a sleeping body is not moved at all, not even by rounding.
    EXPECT_EQ(o->GetTransform().Position().y, y);
    rb->WakeUp();
    Steps(5);
    EXPECT_LT(o->GetTransform().Position().y, y);
}

TEST_F(Bodies, CollidersLeaveTheWorldWhenDeactivatedDisabledOrDestroyedAndComeBack) {
    auto* box = Box("Box", {0, 0, 5}, {1, 1, 1});
    SceneObject& o = box->Owner();
    RaycastHit hit;
    const Ray ray({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    o.SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit)) << "inactive objects have no physics presence";
    o.SetActive(true);
    EXPECT_TRUE(Physics::Raycast(ray, hit));
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit)) << "a disabled collider leaves all queries";
    box->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(ray, hit));
    // From the end of the next frame on, neither `o` nor `box` may be used; the remaining checks
    // go through the ray and the world alone.
    Destroy(&o);
    EXPECT_TRUE(Physics::Raycast(ray, hit)) << "destruction waits for the end of the frame";
    Steps(1);
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    EXPECT_EQ(world->ColliderCount(), 0);
}

TEST_F(Bodies, ClonesOfABodyFallOnTheirOwnAndTheOriginalStaysPut) {
    Floor();
    SceneObject* proto = Object("Proto", {0, 5, 0});
    proto->AddComponent<BoxCollider>();
    auto* prb = proto->AddComponent<Rigidbody>();
    prb->SetIsKinematic(true);
    // Three units to the side, so the falling clone cannot touch the original.
    SceneObject* clone = Instantiate(*proto, Vector3(3, 5, 0), math::Identity());
    auto* crb = clone->GetComponent<Rigidbody>();
    ASSERT_NE(crb, nullptr);
    EXPECT_TRUE(crb->IsKinematic()) << "serialized fields are copied";
    // The clone copied the kinematic flag, and it would hang in the air beside the original if the
    // flag were not cleared here.
    crb->SetIsKinematic(false);
    Steps(100);
    EXPECT_NEAR(clone->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_EQ(proto->GetTransform().Position().y, 5.0f);
    RaycastHit hit;
    // Starts at y = 3, below the original and in the clone's column, so it meets the clone before
    // the floor.
    ASSERT_TRUE(Physics::Raycast(Ray({3, 3, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.GetCollider(), clone->GetComponent<BoxCollider>());
}

TEST_F(Bodies, ATransformMovedByCodeTeleportsItsBodyAndStaticCollider) {
    auto* box = Box("Static", {0, 0, 5}, {1, 1, 1});
    box->GetTransform().SetPosition({10, 0, 5});
    // Hands the changed transform to the physics world without running a step, so the queries
    // below already see the new place.
    Physics::SyncTransforms();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_TRUE(Physics::Raycast(Ray({10, 0, 0}, {0, 0, 1}), hit));
    // Without an explicit sync, the next frame's first query sees the move.
    box->GetTransform().SetPosition({20, 0, 5});
    Steps(1);
    EXPECT_TRUE(Physics::Raycast(Ray({20, 0, 0}, {0, 0, 1}), hit));
    SceneObject* o = Object("Body", {0, 10, 0});
    o->AddComponent<SphereCollider>();
    o->AddComponent<Rigidbody>()->SetUseGravity(false);
    // Lets the body be simulated at its first position, so the next move is a teleport of a live
    // body and not its initial placement.
    Steps(1);
    o->GetTransform().SetPosition({-5, 2, 0});
    Steps(1);
    // Had the step written the body's old pose back over the transform, x would be 0 again.
    EXPECT_NEAR(o->GetTransform().Position().x, -5.0f, 1e-5f);
    EXPECT_NEAR(o->GetTransform().Position().y, 2.0f, 1e-5f);
}

TEST_F(Bodies, ScaledCollidersGrowWithTheirObject) {
    auto* box = Box("Box", {0, 0, 10}, {1, 1, 1});
    box->GetTransform().SetLocalScale({4, 4, 4});
    Bounds b = box->GetBounds();
    // Half of 1 * 4. The bounds reflect the new scale before any step has run.
    EXPECT_NEAR(b.extents.x, 2.0f, 1e-5f);
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    // The scaled box reaches 2 towards the ray's origin from its centre at z = 10, so its front
    // face is at 8.
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
}

TEST(PhysicsDeterminism, ASceneRunIsIdenticalForTheSameSeedAndFrameTime) {
    sftest::ExpectIdenticalRuns([](std::vector<float>& out) {
        sftest::TestEngine te(7);
        sftest::AddPhysics(te);
        sftest::AddBox(*te, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 12; ++i) {
            SceneObject* o = te->CreateObject("B");
            // Both random numbers are drawn inside a braced list, which C++ evaluates left to
            // right, so x gets the first draw and z the second in each run.
            o->GetTransform().SetPosition({Random::Range(-2.0f, 2.0f), 1.0f + static_cast<float>(i) * 1.1f, Random::Range(-2.0f, 2.0f)});
            o->GetTransform().SetRotation(Random::Rotation());
            o->AddComponent<BoxCollider>();
            bodies.push_back(o->AddComponent<Rigidbody>());
        }
        te.Frames(120, 1.0f / 60.0f);
        // Read in creation order, giving 12 * 3 = 36 floats that line up between the two runs.
        for (auto* b : bodies) {
            Vector3 p = b->GetTransform().Position();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    });
}

TEST_F(Bodies, ARestingBodyWakesAndFallsWhenItsFloorLeaves) {
    auto* floor = Floor();
    EventRecorder* rec = nullptr;
    Rigidbody* rb = DropCapsule(1.0f, &rec);
    auto* floorRec = floor->Owner().AddComponent<EventRecorder>();
    Steps(100);
    // The body must be asleep first, otherwise the test would not show that losing the floor wakes
    // it.
    ASSERT_TRUE(rb->IsSleeping());
    floor->Owner().SetActive(false);
    Steps(1);
    EXPECT_EQ(rec->exit, 1) << "the pair ends when the floor leaves the world";
    EXPECT_EQ(floorRec->exit, 0) << "an inactive object hears nothing";
    Steps(10);
    EXPECT_FALSE(rb->IsSleeping());
    // Eleven steps without support are 0.22 s of free fall, roughly a quarter of a metre, which
    // takes it from 0.5 to below 0.3.
    EXPECT_LT(rb->GetTransform().Position().y, 0.3f);
}

TEST_F(Bodies, SceneSettingsSetTheGravity) {
    Scene scene("Battle", 0, Scene::Kind::Regular);
    scene.SetSettingsJson(R"({"physics": {"gravity": [0, -12.5, 0]}})");
    // Passes the scene to the world directly, so just the reading of its settings is tested and no
    // scene is loaded.
    world->OnSceneLoaded(scene);
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -12.5f, 0));
    scene.SetSettingsJson(R"({"physics": {"gravity": "down"}})");
    world->OnSceneLoaded(scene);
    // The expected value is the one set before and not the default, which shows that a bad value
    // neither applies nor resets gravity.
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -12.5f, 0)) << "a malformed value changes nothing";
}

TEST_F(Bodies, ABodyDoesNotCollideWithCollidersOnItsOwnChildren) {
    Floor();
    SceneObject* o = Object("Weapon", {0, 3, 0});
    o->AddComponent<BoxCollider>();
    auto* rb = o->AddComponent<Rigidbody>();
    SceneObject* head = Object("Head", {0, 3.4f, 0});  // overlaps its parent's box
    // Keeps the world position, so the head sits 0.4 above its parent's centre.
    head->GetTransform().SetParent(&o->GetTransform(), true);
    head->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    Steps(100);
    EXPECT_NEAR(o->GetTransform().Position().y, 0.5f, 0.05f) << "it fell and rests like a lone box";
    EXPECT_NEAR(o->GetTransform().Position().x, 0.0f, 0.05f);
    EXPECT_TRUE(rb->IsSleeping());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit));
    // At rest the head's top is near 0.5 + 0.4 + 0.25 = 1.15, above the parent's top at 1.0, so a
    // ray from above meets the head first.
    EXPECT_EQ(hit.Object(), head) << "the child's collider followed its parent down";
}

TEST_F(Bodies, APooledObjectLeavesAndReentersTheWorldWithoutAllocating) {
    Floor();
    SceneObject* capsule = Object("Projectile", {0, 3, 0});
    capsule->AddComponent<BoxCollider>();
    capsule->AddComponent<Rigidbody>();
    SceneObject* soldier = Object("Soldier", {4, 1, 0});
    soldier->AddComponent<CharacterController>();
    Steps(2);
    // One full round outside the measurement, so that storage set up on first reuse is not
    // counted.
    capsule->SetActive(false);
    soldier->SetActive(false);
    capsule->SetActive(true);
    soldier->SetActive(true);  // warm
    sftest::AllocationScope allocs;
    for (int i = 0; i < 5; ++i) {
        capsule->SetActive(false);
        soldier->SetActive(false);
        // Moved while inactive, as a pool would do, so the body must take up the new position when
        // it re-enters.
        capsule->GetTransform().SetPosition({0, 3, 0});
        capsule->SetActive(true);
        soldier->SetActive(true);
    }
    EXPECT_EQ(allocs.Count(), 0u);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({4, 1, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.Object(), soldier);
    // The fall of 2.5 m takes about 0.7 s, and 60 steps give 1.2 s.
    Steps(60);
    EXPECT_NEAR(capsule->GetTransform().Position().y, 0.5f, 0.05f) << "the body simulates again";
}

TEST_F(Bodies, AThrownBoxCapsuleComesToRestAndSleepsSoonAfterLanding) {
    Floor();
    SceneObject* o = Object("Projectile", {0, 2, 0});
    o->AddComponent<BoxCollider>()->SetSize({0.6f, 1.2f, 0.6f});
    auto* rb = o->AddComponent<Rigidbody>();
    auto* rec = o->AddComponent<EventRecorder>();
    rb->AddImpulse(Vector3(4, 3, 1));  // a throw
    std::uint64_t sleepStep = 0;
    for (int i = 0; i < 300 && !sleepStep; ++i) {
        Steps(1);
        if (rb->IsSleeping()) sleepStep = world->StepCount();
    }
    // Exactly one enter also means that the box never lost and regained the floor in a way that
    // starts a new contact while it tumbled.
    ASSERT_EQ(rec->enter, 1);
    ASSERT_GT(sleepStep, 0u) << "never slept";
    // Under 2 s, so fewer than 100 steps from first touch to sleep.
    EXPECT_LT(static_cast<float>(sleepStep - rec->enterStep) * 0.02f, 2.0f);
    EXPECT_LT(math::SqrMagnitude(rb->Velocity()), 1e-10f);
}
