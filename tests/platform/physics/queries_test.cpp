// Ray, line and sphere queries, the ray-box test, and the character mover.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/resources.h"
#include "tests/platform/physics/physics_fixture.h"
#include "tests/support/alloc_counter.h"

using namespace eng;
using sftest::EventRecorder;

namespace {

// Adds an optional row of boxes to the physics fixture. A test that wants the row calls Lane
// itself; the others start from an empty world.
class Queries : public sftest::PhysicsFixture {
protected:
    // Along +Z from the origin: a layer-2 volume at 3, a box on layer 0 at 5, one on layer 8 at 10.
    void Lane() {
        // The boxes are one unit deep, so each front face lies half a unit before its centre: at
        // 2.5, 4.5 and 9.5, the distances the ray tests expect.
        volume = Box("Volume", {0, 0, 3}, {1, 1, 1}, kIgnoreRaycastLayer, true);
        near = Box("Near", {0, 0, 5}, {1, 1, 1}, 0);
        far = Box("Far", {0, 0, 10}, {1, 1, 1}, 8);
    }
    BoxCollider *volume = nullptr, *near = nullptr, *far = nullptr;
};

}  // namespace

TEST_F(Queries, RaycastReturnsTheFirstHitThatTheLayerMaskSees) {
    Lane();
    struct Case {
        std::uint32_t mask;
        float maxDistance;
        const char* expect;  // object name, or "" for no hit
        float distance;
    };
    // Bit n of a mask stands for layer n. Clearing bits 0 and 2 hides Near and Volume, so the ray
    // goes on to Far on layer 8, whose face is at 9.5; with a reach of 9 even that one is missed.
    const Case cases[] = {
        {kDefaultRaycastLayers, INFINITY, "Near", 4.5f},
        {kAllLayers, INFINITY, "Volume", 2.5f},       // triggers on visible layers are hit
        {~1u, INFINITY, "Volume", 2.5f},              // everything but layer 0
        {~1u & ~(1u << 2), INFINITY, "Far", 9.5f},
        {1u << 8, 9.0f, "", 0},                       // out of reach
        {0u, INFINITY, "", 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, c.maxDistance, c.mask);
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask);
        if (!*c.expect) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.Object()->Name(), c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs along +Z, so the hit point's z equals the distance.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
}

TEST_F(Queries, RaycastAllReturnsEveryHitNearestFirst) {
    Lane();
    Box("Farther", {0, 0, 20}, {1, 1, 1}, 3);
    std::vector<RaycastHit> hits;
    // Fatal, because the loop below indexes four hits.
    ASSERT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), hits, INFINITY, kAllLayers), 4);
    const char* order[] = {"Volume", "Near", "Far", "Farther"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hits[static_cast<std::size_t>(i)].Object()->Name(), order[i]);
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), hits), 3) << "the default mask skips layer 2";
}

// A ray walks only the layers of its mask, so it must find every collider where it is now
// and on the layer it is on now, however it got there.
TEST_F(Queries, RaysFindCollidersThatMovedOrChangedLayerOnlyThroughTheirMask) {
    Floor();
    // The four colliders stand at x = -6, -3, 0 and 3 and on layers of their own, so a downward
    // ray can meet only one of them besides the floor, and its mask decides which of the two it
    // sees.
    BoxCollider* relayered = Box("Relayered", {-6, 0.5f, 5}, {1, 1, 1}, 3);
    BoxCollider* teleported = Box("Teleported", {-3, 0.5f, 5}, {1, 1, 1}, 4);
    SceneObject* body = Object("Body", {0, 6, 5}, 5);
    body->AddComponent<SphereCollider>()->SetRadius(0.5f);
    body->AddComponent<Rigidbody>();
    SceneObject* mover = Object("Mover", {3, 1, 0}, 6);
    auto* cc = mover->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.4f);
    Steps(1);
    relayered->Owner().SetLayer(7);
    teleported->GetTransform().SetPosition({-3, 0.5f, 15});
    Steps(100);  // the ball falls five metres onto the floor
    // Moved after the last step, so the rays below must find the mover at z = 5 without a step in
    // between.
    cc->Move({0, 0, 5});
    struct Case {
        float x, z;
        std::uint32_t mask;
        const char* expect;  // object name, or "" for no hit
    };
    // Where a collider changed its layer or place, the new one is paired with the old one, which
    // must now be empty. The last ray passes through the mover on layer 6, because its mask holds
    // only the floor's layer 0.
    const Case cases[] = {
        {-6, 5, 1u << 7, "Relayered"}, {-6, 5, 1u << 3, ""},
        {-3, 15, 1u << 4, "Teleported"}, {-3, 5, 1u << 4, ""},
        {0, 5, 1u << 5, "Body"},
        {3, 5, 1u << 6, "Mover"}, {3, 0, 1u << 6, ""},
        {3, 5, 1u << 0, "Floor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.z << " mask " << std::hex << c.mask);
        RaycastHit hit;
        const bool got = Physics::Raycast(Ray({c.x, 3, c.z}, {0, -1, 0}), hit, 10.0f, c.mask);
        ASSERT_EQ(got, *c.expect != 0);
        if (got) {
            EXPECT_EQ(hit.Object()->Name(), c.expect);
        }
    }
    EXPECT_LT(body->GetTransform().Position().y, 1.0f) << "the ball fell";
    relayered->SetEnabled(false);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({-6, 3, 5}, {0, -1, 0}), hit, 10.0f, 1u << 7)) << "a disabled collider leaves its tree";
    // Enabling puts the collider back for queries at once: no step or sync runs before the next
    // ray.
    relayered->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(Ray({-6, 3, 5}, {0, -1, 0}), hit, 10.0f, 1u << 7));
}

TEST_F(Queries, ARayIgnoresTheColliderThatHoldsItsOrigin) {
    far = Box("Far", {0, 0, 10}, {1, 1, 1});
    SceneObject* sphere = Object("Sphere", {0, 0, 0});
    sphere->AddComponent<SphereCollider>()->SetRadius(2);
    SceneObject* capsule = Object("Capsule", {0, 0, 0});
    capsule->AddComponent<CapsuleCollider>();
    Box("Around", {0, 0, 0}, {3, 3, 3});
    SceneObject* mover = Object("Mover", {0, 0, 0});
    mover->AddComponent<CharacterController>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.Object()->Name(), "Far") << "the origin lies inside four colliders, all skipped";
    // The soldier's water probe: straight down from inside its own mover.
    Floor();
    // The origin at y = 0.5 is still inside all four colliders, and the ray leaves them on its way
    // down without a hit on their inner sides. The floor's top is at y = 0, hence the distance of
    // 0.5.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0.5f, 0}, {0, -1, 0}), hit, 5.0f));
    EXPECT_EQ(hit.Object()->Name(), "Floor");
    EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);
}

TEST_F(Queries, RaysGrazingConvexShapesHitJustInsideAndMissJustOutside) {
    // Rays that pass at `offset` from each surface, on each side of it (negative: inside).
    SceneObject* ball = Object("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    SceneObject* pill = Object("Pill", {4, 0, 0});
    pill->AddComponent<CapsuleCollider>();  // radius 0.5, height 2: from y = -1 to 1
    SceneObject* lying = Object("Lying", {8, 0, 0});
    lying->GetTransform().SetEulerAngles({0, 0, 90});  // its axis along X, from x = 7 to 9 caps included
    lying->AddComponent<CapsuleCollider>();
    SceneObject* crate = Object("Crate", {12, 0, 0});
    crate->GetTransform().SetEulerAngles({0, 45, 0});  // a corner at x = 12 + 0.707 along X
    crate->AddComponent<BoxCollider>();
    // If the capsule followed this rotation it would lie along X from 15 to 17, and the ray at x =
    // 16.56 would hit where a miss is expected.
    SceneObject* mover = Object("Mover", {16, 0, 0});
    mover->GetTransform().SetEulerAngles({0, 0, 90});  // movers stay upright whatever their rotation
    mover->AddComponent<CharacterController>();
    struct Case {
        const char* name;
        Vector3 from;
        Vector3 dir;
    };
    // The two offsets are not symmetric: 0.005 inside must hit and 0.06 outside must miss. Rays
    // that pass between 0 and 0.06 outside a surface are left untested.
    for (float offset : {-0.005f, 0.06f}) {
        const bool hits = offset < 0;
        const Case cases[] = {
            {"Ball", {0.5f + offset, 0, -3}, {0, 0, 1}},
            {"Pill", {4.5f + offset, 0.3f, -3}, {0, 0, 1}},        // along the straight side
            {"Pill", {4, 1 + offset, -3}, {0, 0, 1}},              // over the top cap
            {"Lying", {8.6f, 0.5f + offset, -3}, {0, 0, 1}},
            {"Lying", {9 + offset, 0, -3}, {0, 0, 1}},             // past the end cap
            {"Crate", {12 + 0.7071f + offset, 0, -3}, {0, 0, 1}},  // past the corner
            {"Crate", {12, 0.5f + offset, -3}, {0, 0, 1}},
            {"Mover", {16.5f + offset, 0, -3}, {0, 0, 1}},
            {"Mover", {16, 1 + offset, -3}, {0, 0, 1}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at offset " << offset << " from " << c.from.x << "," << c.from.y);
            RaycastHit hit;
            // The reach of 6 takes the ray from z = -3 to z = 3, right across every shape. The
            // objects stand 4 apart along X, so a ray that misses its own target cannot meet a
            // neighbour.
            const bool got = Physics::Raycast(Ray(c.from, c.dir), hit, 6.0f);
            EXPECT_EQ(got, hits);
            if (got) {
                EXPECT_EQ(hit.Object()->Name(), c.name);
            }
        }
    }
}

TEST_F(Queries, RayMayReachTaggedAnswersForTheCollidersCarryingTheTagAsQueriesSeeThem) {
    BoxCollider* pond = Box("Pond", {0, 0.1f, 0}, {2, 0.2f, 2}, 4, /*trigger*/ true);
    pond->Owner().SetTag("Water");
    BoxCollider* puddle = Box("Puddle", {6, 0.1f, 0}, {1, 0.2f, 1}, kIgnoreRaycastLayer);
    const Ray over({0, 1, 0}, {0, -1, 0}), beside({3, 1, 0}, {0, -1, 0}), overPuddle({6, 1, 0}, {0, -1, 0});
    EXPECT_TRUE(Physics::RayMayReachTagged(over, 5, "Water"));
    // The pond's top is at y = 0.2, which is 0.8 below the ray's origin: a reach of 0.5 ends above
    // it, a reach of 5 does not.
    EXPECT_FALSE(Physics::RayMayReachTagged(over, 0.5f, "Water")) << "too short";
    EXPECT_FALSE(Physics::RayMayReachTagged(beside, 5, "Water"));
    EXPECT_FALSE(Physics::RayMayReachTagged(over, 5, "Lava"));
    EXPECT_FALSE(Physics::RayMayReachTagged(overPuddle, 5, "Water"));

    puddle->Owner().SetTag("Water");  // any layer, ignored or not, trigger or not
    EXPECT_TRUE(Physics::RayMayReachTagged(overPuddle, 5, "Water")) << "a new tag is seen at once";
    pond->Owner().SetTag("Untagged");
    EXPECT_FALSE(Physics::RayMayReachTagged(over, 5, "Water"));
    // Writing the transform does not move the collider for queries yet; SyncTransforms carries the
    // new place over. Tags and SetActive, by contrast, take effect here without a sync.
    puddle->Owner().GetTransform().SetPosition({3, 0.1f, 0});
    EXPECT_FALSE(Physics::RayMayReachTagged(beside, 5, "Water")) << "as rays see it: not yet in this frame";
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::RayMayReachTagged(beside, 5, "Water")) << "a moved collider is seen where it went";
    EXPECT_FALSE(Physics::RayMayReachTagged(overPuddle, 5, "Water"));
    puddle->Owner().SetActive(false);
    EXPECT_FALSE(Physics::RayMayReachTagged(beside, 5, "Water")) << "out of the world";
    puddle->Owner().SetActive(true);
    EXPECT_TRUE(Physics::RayMayReachTagged(beside, 5, "Water"));

    // Counting starts here, after the set-up and the first calls, so only the ten queries are
    // measured.
    sftest::AllocationScope allocs;
    for (int i = 0; i < 10; ++i) Physics::RayMayReachTagged(beside, 5, "Water");
    EXPECT_EQ(allocs.Count(), 0u);
}

TEST_F(Queries, MeshCollidersAreHitOnTheirFrontFacesOnly) {
    SceneObject* o = Object("Quad", {0, 1, 0});
    auto* mesh = o->AddComponent<MeshCollider>();
    // Counter-clockwise seen from above: faces +Y.
    mesh->SetMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3});
    RaycastHit hit;
    // x = 0.2 and z = 0.3 keep the ray off the diagonal x = z, the edge that the two triangles
    // share. The quad lies at y = 1, so the distance from y = 5 is 4.
    ASSERT_TRUE(Physics::Raycast(Ray({0.2f, 5, 0.3f}, {0, -1, 0}), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // The same spot from below meets only the back of the triangles, and the ray has to pass
    // through.
    EXPECT_FALSE(Physics::Raycast(Ray({0.2f, -5, 0.3f}, {0, 1, 0}), hit)) << "back face";
    Bounds b = mesh->GetBounds();
    EXPECT_NEAR(b.center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.extents.y, 0.0f, 1e-5f);
}

TEST_F(Queries, AMeshColliderWithoutAMeshStandsInAsItsBox) {
    SceneObject* o = Object("Shield", {0, 0, 6});
    auto* mesh = o->AddComponent<MeshCollider>();
    // SetSize takes full lengths and Bounds holds half of them: 4, 2, 1 become 2, 1, 0.5. The
    // front face is therefore at z = 6 - 0.5 = 5.5.
    mesh->SetSize({4, 2, 1});
    Bounds b = mesh->GetBounds();
    EXPECT_EQ(b.center, Vector3(0, 0, 6));
    EXPECT_EQ(b.extents, Vector3(2, 1, 0.5f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
}

TEST_F(Queries, LinecastSeesOnlyTheSegment) {
    Lane();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}, hit)) << "ends before the near box (the volume is on layer 2)";
    ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, hit));
    EXPECT_EQ(hit.Object()->Name(), "Near");
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, hit, kAllLayers));
    EXPECT_EQ(hit.Object()->Name(), "Volume");
    // Start and end coincide, so the segment has no length and no direction; the result must be a
    // plain miss.
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 0}, hit));
}

TEST_F(Queries, OverlapSphereFindsEveryColliderTriggersIncludedWithinItsMask) {
    Box("Weapon", {1, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0, /*trigger*/ true);
    Box("Crate", {-1.5f, 1.5f, 0}, {1, 1, 1}, 4);
    Box("FarAway", {10, 1.5f, 0}, {1, 1, 1});
    SceneObject* ball = Object("Ball", {0, 3, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>()->SetUseGravity(false);
    SceneObject* hidden = Object("Hidden", {0, 1.5f, 0});
    hidden->AddComponent<BoxCollider>();
    hidden->SetActive(false);

    ColliderList out;
    // Room for more colliders than the scene has, so that filling the list never grows it. The
    // allocation count at the end depends on this.
    out.reserve(16);
    // Sorted, because the test makes no demand on the order in which colliders come back.
    auto names = [&] {
        std::vector<std::string> n;
        for (auto& c : out) n.push_back(c->Owner().Name());
        std::sort(n.begin(), n.end());
        return n;
    };
    // The sphere's centre lies inside Hidden, which is inactive and must not count. Ball and Crate
    // both come within 1 of the centre and Weapon within 0.75, while FarAway begins at x = 9.5.
    EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 0}, 2.0f, out), 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ball", "Crate", "Weapon"}));
    // The same list is passed again without being cleared. Crate would still be among the names if
    // the call appended to the list instead of replacing its content.
    EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 0}, 2.0f, out, ~(1u << 4)), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ball", "Weapon"}));
    EXPECT_EQ(Physics::OverlapSphere({0, 1.5f, 0}, 0.1f, out), 0) << "exact shapes, not just bounds";

    sftest::AllocationScope allocs;
    for (int i = 0; i < 10; ++i) Physics::OverlapSphere({0, 1.5f, 0}, 2.0f, out);
    EXPECT_EQ(allocs.Count(), 0u) << "fills the caller's vector without allocating";
}

TEST(BoundsRay, EntryDistanceMatchesAHandComputedCase) {
    // Ray along (1,1,0)/sqrt(2) into the box [2,4] x [1,3] x [-1,1]: the x slab is entered
    // last, at t = 2 / (1/sqrt(2)) = 2 sqrt(2).
    Bounds box{Vector3(3, 2, 0), Vector3(1, 1, 1)};
    float d = 0;
    // The direction is passed with length sqrt(2). Measured in multiples of it the entry would be
    // at 2; the expected 2 sqrt(2) shows that distances are in world units.
    ASSERT_TRUE(box.IntersectRay(Ray({0, 0, 0}, {1, 1, 0}), d));
    EXPECT_NEAR(d, 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_FALSE(box.IntersectRay(Ray({0, 0, 0}, {-1, -1, 0}), d)) << "behind the origin";
    EXPECT_FALSE(box.IntersectRay(Ray({0, 5, 0}, {1, 0, 0}), d)) << "passes above";
    // A start inside the box returns true with a negative distance, so true alone does not mean
    // that the entry lies ahead. Here the x slab begins at 2, one unit behind the origin at 3.
    ASSERT_TRUE(box.IntersectRay(Ray({3, 2, 0}, {1, 0, 0}), d));
    EXPECT_NEAR(d, -1.0f, 1e-5f) << "from inside: how far behind the origin the box was entered";
}

// ---- character mover ----

TEST_F(Queries, ACharacterSlidesAlongAWallAndReportsTheVelocityOfItsMove) {
    Floor();
    Box("Wall", {0, 1, 2}, {10, 2, 1});  // its face at z = 1.5
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.4f);
    Steps(1);
    // Diagonally into the wall: the z part is stopped at the face, the x part goes on.
    for (int i = 0; i < 20; ++i) cc->Move({0.1f, 0, 0.1f});
    Vector3 p = s->GetTransform().Position();
    // Twenty moves ask for 2.0 along both axes. x gets all of it, while z must end near 1.5 - 0.4
    // = 1.1, the wall's face less the radius; the two checks after this one bound z from both
    // sides.
    EXPECT_NEAR(p.x, 2.0f, 0.05f);
    EXPECT_LE(p.z, 1.5f - 0.4f + 1e-3f);
    EXPECT_GT(p.z, 1.5f - 0.4f - 0.05f);
    // Velocity is the actual displacement over the frame time.
    Steps(1);
    cc->Move({0.1f, 0, 0});
    EXPECT_NEAR(cc->Velocity().x, 0.1f / Time::Delta(), 1e-3f);
    // Velocity describes the latest Move alone, so a move of nothing sets it to zero.
    cc->Move(Vector3(0));
    EXPECT_EQ(cc->Velocity(), Vector3(0));
    // Straight into the wall: no progress, velocity zero.
    cc->Move({0, 0, 0.5f});
    // The tolerance allows for the small gap of up to 0.05 that may remain before the wall and
    // that this move can still close.
    EXPECT_NEAR(cc->Velocity().z, 0.0f, 0.05f / Time::Delta());
}

TEST_F(Queries, ACharacterStandsOnTheFloorAndFollowsDirectTransformWrites) {
    Floor();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();  // height 2: its feet touch the floor
    cc->Move({0.2f, 0, 0});
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(s->GetTransform().Position().x, 0.2f, 1e-4f) << "the floor under its feet does not stop it";
    // The feet are now at y = 2, well above the floor. The zero move below makes the mover probe
    // the ground again from there, since IsGrounded answers for the last Move.
    s->GetTransform().SetPosition({5, 3, 0});
    Steps(1);
    cc->Move(Vector3(0));
    EXPECT_FALSE(cc->IsGrounded());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({5, 3, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.GetCollider(), cc) << "rays see the mover where its transform was put";
}

TEST_F(Queries, ACharacterSweepsOnlyAgainstStaticCollidersAndProbesTheGroundAfresh) {
    BoxCollider* floor = Floor();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();  // height 2: its feet touch the floor
    SceneObject* other = Object("Other", {1, 1, 0});
    other->AddComponent<CharacterController>();
    SceneObject* body = Object("Crate", {0, 1, 2});
    body->AddComponent<BoxCollider>();
    body->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Box("Volume", {0, 1, -2}, {1, 2, 1}, 0, /*trigger*/ true);
    // Each direction leads into one of the obstacles: +X into the other mover, +Z into the
    // kinematic crate, -Z into the trigger. Covering the full 20 * 0.1 = 2 means that nothing held
    // the mover back.
    for (Vector3 step : {Vector3(0.1f, 0, 0), Vector3(0, 0, 0.1f), Vector3(0, 0, -0.1f)}) {
        const Vector3 from = s->GetTransform().Position();
        for (int i = 0; i < 20; ++i) cc->Move(step);
        EXPECT_NEAR(math::Magnitude(s->GetTransform().Position() - from), 2.0f, 1e-3f) << "movers, bodies and triggers do not stop it";
        // Back to the start, so that the next direction meets only its own obstacle.
        s->GetTransform().SetPosition({0, 1, 0});
    }
    Steps(1);
    cc->Move(Vector3(0));
    EXPECT_TRUE(cc->IsGrounded());
    cc->Move(Vector3(0));
    EXPECT_TRUE(cc->IsGrounded()) << "standing still over the same ground";
    // Only the floor moves; the mover stays where it was. A ground answer kept from the previous
    // Move would still say grounded, so the probe has to notice the change in the world.
    floor->Owner().GetTransform().SetPosition({0, -2, 0});
    Physics::SyncTransforms();
    cc->Move(Vector3(0));
    EXPECT_FALSE(cc->IsGrounded()) << "the ground moved away";
    floor->Owner().GetTransform().SetPosition({0, -0.5f, 0});
    Physics::SyncTransforms();
    cc->Move(Vector3(0));
    EXPECT_TRUE(cc->IsGrounded());
    floor->Owner().SetActive(false);
    cc->Move(Vector3(0));
    EXPECT_FALSE(cc->IsGrounded()) << "the ground left the world";
    floor->Owner().SetActive(true);
    cc->SetSkinWidth(0.5f);
    // The feet now hang 0.3 above the floor, within the skin of 0.5.
    s->GetTransform().SetPosition({0, 1.3f, 0});
    cc->Move(Vector3(0));
    EXPECT_TRUE(cc->IsGrounded()) << "a wider skin reaches further down";
}

TEST_F(Queries, DynamicBodiesHittingACharacterReportContactEnterOnTheBodySide) {
    Floor();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    s->AddComponent<CharacterController>();
    SceneObject* capsule = Object("Capsule", {0, 4, 0});
    capsule->AddComponent<BoxCollider>();
    capsule->AddComponent<Rigidbody>();
    auto* rec = capsule->AddComponent<EventRecorder>();
    // The box's underside starts at 3.5 and the mover's top is at 2. Falling 1.5 takes about 0.55
    // s, or 28 steps, so 40 leave time for the contact.
    Steps(40);
    ASSERT_GE(rec->enter, 1);
    EXPECT_EQ(rec->lastOther->Owner().Name(), "Soldier");
    // A box held up by the mover has its centre near 2.5; one that fell past it would rest on the
    // floor at 0.5.
    EXPECT_GT(capsule->GetTransform().Position().y, 2.0f) << "the mover's capsule holds the body up";
}

TEST_F(Queries, ABodyRestingAgainstAnIdleCharacterSleepsAndWakesWhenTheCharacterMoves) {
    Floor();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();
    cc->SetRadius(0.4f);
    // A box leaning on the mover's side: it touches it the whole time it rests.
    SceneObject* capsule = Object("Capsule", {0.85f, 0.5f, 0});
    // The box's near face is at x = 0.35, within the mover's radius of 0.4, so the two are in
    // touch from the start.
    capsule->AddComponent<BoxCollider>();
    auto* rb = capsule->AddComponent<Rigidbody>();
    auto* rec = capsule->AddComponent<EventRecorder>();
    Steps(60);
    ASSERT_GE(rec->enter, 1);
    EXPECT_EQ(rec->exit, 0) << "still touching";
    EXPECT_TRUE(rb->IsSleeping()) << "an idle mover does not keep what it touches awake";
    EXPECT_EQ(rb->Velocity(), Vector3(0));
    // The mover walks into it: the body wakes and is pushed aside.
    for (int i = 0; i < 10; ++i) {
        cc->Move({0.05f, 0, 0});
        // The step after each Move lets the body be pushed. The mover's own sweep ignores bodies,
        // so it walks its full 0.5 whatever the box does.
        Steps(1);
    }
    EXPECT_FALSE(rb->IsSleeping());
    // The mover ends at x = 0.5 with its side at 0.9, which would put the box's centre near 1.4;
    // the check asks only for a clear shift beyond 1.05.
    EXPECT_GT(capsule->GetTransform().Position().x, 0.85f + 0.2f);
    Steps(80);
    EXPECT_TRUE(rb->IsSleeping()) << "and rests again once the mover stops";
}

TEST_F(Queries, ABodyRestingAgainstACharacterThatOnlyTurnsSleepsButAStepWakesIt) {
    Floor();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();
    cc->SetRadius(0.4f);
    SceneObject* capsule = Object("Capsule", {0.85f, 0.5f, 0});
    capsule->AddComponent<BoxCollider>();
    auto* rb = capsule->AddComponent<Rigidbody>();
    // A soldier facing its target turns a little every frame, on the spot.
    for (int i = 0; i < 60; ++i) {
        // The transform is written every frame, so a write alone must not count as movement. The
        // turn is about the capsule's own upright axis and leaves its shape in place.
        s->GetTransform().SetRotation(s->GetTransform().Rotation() * math::AngleAxis(3, Vector3(0, 1, 0)));
        Steps(1);
    }
    EXPECT_TRUE(rb->IsSleeping()) << "its upright capsule fills the same space";
    EXPECT_EQ(rb->Velocity(), Vector3(0));
    // As little as 0.01 of real displacement, written to the transform without Move, has to wake
    // the body.
    s->GetTransform().SetPosition(s->GetTransform().Position() + Vector3(0.01f, 0, 0));
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping()) << "a step does";
}

TEST_F(Queries, ACharacterMovingIntoATriggerRaisesTriggerEnterOnBothSides) {
    Floor();
    auto* hazard = Box("Hazard", {3, 1, 0}, {2, 2, 2}, kIgnoreRaycastLayer, true);
    auto* hRec = hazard->Owner().AddComponent<EventRecorder>();
    SceneObject* s = Object("Soldier", {0, 1, 0});
    auto* cc = s->AddComponent<CharacterController>();
    auto* sRec = s->AddComponent<EventRecorder>();
    // The mover ends at x = 3, the hazard's centre, after several steps inside it. The enter count
    // must still be 1: entering is reported once, not for each step.
    for (int i = 0; i < 30; ++i) {
        cc->Move({0.1f, 0, 0});
        Steps(1);
    }
    EXPECT_EQ(hRec->triggerEnter, 1);
    EXPECT_EQ(sRec->triggerEnter, 1);
    EXPECT_EQ(hRec->lastOther.Get(), cc);
    EXPECT_GT(s->GetTransform().Position().x, 2.5f) << "triggers do not block the mover";
    EXPECT_EQ(hRec->enter + sRec->enter, 0) << "the floor and the mover are not a contact pair";
}

namespace {
// A mesh asset as another layer would own it.
struct TriangleAsset : Asset {
    std::vector<Vector3> points;
};
// Reads every three points in a row as one triangle, so three points give the indices 0, 1, 2. For
// an asset of another type it returns false and leaves both lists as they were.
bool ReadTriangleAsset(const Asset& a, std::vector<Vector3>& v, std::vector<std::int32_t>& i) {
    auto* t = dynamic_cast<const TriangleAsset*>(&a);
    if (!t) return false;
    v = t->points;
    i.clear();
    for (std::size_t k = 0; k < v.size(); ++k) i.push_back(static_cast<std::int32_t>(k));
    return true;
}
}  // namespace

TEST_F(Queries, AMeshColliderReadsItsTrianglesFromASharedMeshAsset) {
    // The reader is one setting for all mesh colliders, not part of this object, so the last line
    // of the test takes it out again.
    MeshCollider::SetMeshReader(&ReadTriangleAsset);
    TriangleAsset tri;
    tri.points = {{-2, 0, -2}, {0, 0, 2}, {2, 0, -2}};  // faces +Y
    SceneObject* o = Object("Ground", {0, 0, 0});
    auto* mesh = o->AddComponent<MeshCollider>();
    mesh->SetSharedMesh(Ref<Asset>(&tri));
    EXPECT_TRUE(mesh->HasMesh());
    EXPECT_NEAR(mesh->GetBounds().extents.x, 2.0f, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 3, 0}, {0, -1, 0}), hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    // At z = 1.8 the triangle is only 0.1 wide on each side of x = 0. The ray at x = 1.8 is inside
    // the bounds but outside the triangle, so a test against the box alone would wrongly hit.
    EXPECT_FALSE(Physics::Raycast(Ray({1.8f, 3, 1.8f}, {0, -1, 0}), hit)) << "outside the triangle";
    // The asset lives on this function's stack and is destroyed before the fixture's engine, so
    // the object that refers to it leaves the world first.
    o->SetActive(false);
    MeshCollider::SetMeshReader(nullptr);
}
