// Navigation mesh bakes, the bake cache, and crowd agents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "platform/core/fs.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "tests/platform/physics/physics_fixture.h"
#include "tests/support/navmesh_workout.h"
#include "tests/support/special_files.h"

using namespace eng;

namespace {

// Physics and navigation subsystems on a test engine.
NavigationSystem* AddNavigation(sftest::TestEngine& te) {
    // Physics is set up first because the bake takes its geometry from the box colliders that the
    // tests place in that world.
    sftest::AddPhysics(te);
    RegisterNavigationTypes();
    auto n = std::make_unique<NavigationSystem>();
    // The pointer is taken before the move, which leaves `n` null. The engine owns the system from
    // then on, so the result is good only as long as `te` lives.
    NavigationSystem* raw = n.get();
    te->AddSubsystem(std::move(n));
    return raw;
}

class Navigation : public sftest::PhysicsFixture {
protected:
    Navigation() {
        RegisterNavigationTypes();
        auto n = std::make_unique<NavigationSystem>();
        nav = n.get();
        e->AddSubsystem(std::move(n));
    }

    // A 20 x 20 floor (top at y = 0) with a wall across the middle, from x = -6 to 6.
    void Arena() {
        Floor();
        Box("Wall", {0, 1.5f, 0}, {12, 3, 1});
    }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
    void BakeNow() { ASSERT_TRUE(nav->Bake()); }

    // An inactive agent's object is switched off before the component is added, so the component
    // never sees an active owner until the test turns it on. Speed 4 with acceleration 40 means
    // full speed after 0.1 s, or five of the fixture's frames, so the distances in the tests can
    // be estimated from speed alone.
    NavigationAgent* Agent(const Vector3& pos, bool active = true) {
        SceneObject* o = Object("Agent", pos);
        if (!active) o->SetActive(false);
        auto* a = o->AddComponent<NavigationAgent>();
        a->SetSpeed(4);
        a->SetAcceleration(40);
        return a;
    }

    void Floor() { Box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }
    // With 0.02 s a frame, 50 frames are one second, and an agent at speed 4 covers 0.08 a frame.
    void Frames(int n) { e.Frames(n, 0.02f); }

    // Not owned: the engine holds the system once the constructor has moved it in.
    NavigationSystem* nav = nullptr;
};

}  // namespace

TEST_F(Navigation, TheBakeLeavesObstaclesAndTheFloorUnderThemOutOfTheMesh) {
    Arena();
    BakeNow();
    EXPECT_GT(nav->Mesh()->PolygonCount(), 0);
    Vector3 p;
    ASSERT_TRUE(nav->SamplePosition({5, 0, 5}, p, 0.5f));
    // Mesh heights are rounded to cells during a bake, so the surface is near the floor's top and
    // not exactly on it.
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    // Under the wall: the nearest walkable point is beside it, one agent radius off its face.
    ASSERT_TRUE(nav->SamplePosition({0, 0, 0}, p, 3.0f));
    // Half the wall's thickness is 0.5 and the default agent radius is 0.5, which gives 1.0. The
    // check asks for 0.95, leaving 0.05 for rounding to cells. The absolute value is needed
    // because both sides of the wall are equally near the sampled point.
    EXPECT_GE(std::abs(p.z), 0.5f + 0.45f);
}

// Covers the three results of FindPath: a goal in the same half, a goal on the mesh but in the
// other half, and a goal with no mesh near it. A partial path still has corners, so a caller must
// look at the status and not just at whether the list is empty.
TEST_F(Navigation, APathSaysWhetherItReachesItsGoal) {
    Floor();
    Box("Wall", {0, 1.5f, 0}, {20, 3, 1});  // across the whole floor: two halves
    BakeNow();
    const NavMesh& mesh = *nav->Mesh();
    std::vector<Vector3> corners;
    ASSERT_EQ(mesh.FindPath({-5, 0, -5}, {5, 0, -8}, corners), NavMesh::PathStatus::Complete);
    ASSERT_FALSE(corners.empty());
    EXPECT_LT(math::Magnitude(corners.back() - Vector3(5, 0, -8)), 0.3f) << "ends at the goal";

    ASSERT_EQ(mesh.FindPath({-5, 0, -5}, {0, 0, 5}, corners), NavMesh::PathStatus::Partial) << "the goal is beyond the wall";
    ASSERT_FALSE(corners.empty());
    EXPECT_LT(corners.back().z, -0.5f) << "ends on this side of the wall";
    EXPECT_LT(std::abs(corners.back().x), 1.0f) << "at the reachable point nearest the goal";

    EXPECT_EQ(mesh.FindPath({-5, 0, -5}, {100, 0, 100}, corners), NavMesh::PathStatus::Failed) << "the goal is off the mesh";
    // `corners` still held the partial path from the query before, so this shows that a failed
    // query clears its output.
    EXPECT_TRUE(corners.empty());
}

TEST_F(Navigation, AgentsRouteAroundAnObstacle) {
    Arena();
    BakeNow();
    std::vector<Vector3> corners;
    ASSERT_EQ(nav->Mesh()->FindPath({0, 0, -5}, {0, 0, 5}, corners), NavMesh::PathStatus::Complete);
    bool aroundTheEnd = false;
    // The straight line from start to goal runs through the wall, whose ends are at x = -6 and 6.
    // A valid detour therefore needs a corner at least that far out on one side; which side is
    // left open.
    for (const Vector3& c : corners) aroundTheEnd = aroundTheEnd || std::abs(c.x) >= 6.0f;
    EXPECT_TRUE(aroundTheEnd) << "the path turns past an end of the wall";

    NavigationAgent* a = Agent({0, 0, -5});
    ASSERT_TRUE(a->IsOnNavMesh());
    ASSERT_TRUE(a->SetDestination({0, 0, 5}));
    float widest = 0;
    // The way round is about 17 long: 7.6 to the wall's end, 2 past it and 7.6 back. At speed 4
    // that is some 4.3 s, or 216 frames, so 400 leaves ample room and still ends the loop if the
    // agent gets stuck.
    for (int i = 0; i < 400 && math::Magnitude(a->GetTransform().Position() - Vector3(0, 0, 5)) > 0.3f; ++i) {
        Frames(1);
        widest = std::max(widest, std::abs(a->GetTransform().Position().x));
        const Vector3 p = a->GetTransform().Position();
        EXPECT_FALSE(std::abs(p.x) < 6.0f && std::abs(p.z) < 0.5f) << "walked through the wall at " << ToString(p);
    }
    // The loop also ends when its frames run out, so arrival has to be checked separately.
    EXPECT_NEAR(a->GetTransform().Position().z, 5.0f, 0.3f);
    EXPECT_GE(widest, 6.0f);
}

// SetDestination records a request that a later agent update answers. Callers that test for
// arrival right after a request depend on PathPending being true in that gap, as there is no path
// and no velocity yet.
TEST_F(Navigation, ANewDestinationIsPendingAtLeastUntilTheNextAgentUpdate) {
    Arena();
    BakeNow();
    NavigationAgent* a = Agent({-8, 0, -8});
    EXPECT_FALSE(a->PathPending());
    a->SetDestination({8, 0, 8});
    EXPECT_TRUE(a->PathPending()) << "pending in the frame of the request";
    EXPECT_EQ(a->DesiredVelocity(), Vector3(0));
    int frames = 0;
    // The limit of 50 turns a request that is never answered into a failed check on HasPath and
    // not an endless loop.
    while (a->PathPending() && frames < 50) {
        Frames(1);
        ++frames;
    }
    EXPECT_GE(frames, 1);
    EXPECT_TRUE(a->HasPath());
    Frames(1);
    EXPECT_GT(math::Magnitude(a->DesiredVelocity()), 0.5f);
    // The same destination again is not a new request.
    a->SetDestination({8, 0, 8});
    // Code that sets the same goal every frame relies on this: if each call began a new request,
    // the path would be pending again all the time.
    EXPECT_FALSE(a->PathPending());
    // A chased target moves: the new request is pending, and the agent walks on meanwhile.
    const Vector3 before = a->DesiredVelocity();
    a->SetDestination({8, 0, 7.5f});
    EXPECT_TRUE(a->PathPending());
    // The velocity is compared exactly, because nothing may touch it before the next update. An
    // agent chasing a target that moves each frame would otherwise halt at every new request.
    EXPECT_EQ(a->DesiredVelocity(), before);
    Frames(1);
    EXPECT_FALSE(a->PathPending());
    EXPECT_GT(math::Magnitude(a->DesiredVelocity()), 0.5f);
}

// With both updates off, the agent only simulates: the owner reads DesiredVelocity and
// NextPosition and moves the object itself. The test goes through walking, stopping, resuming and
// arriving in that mode.
TEST_F(Navigation, DesiredVelocityPointsAlongThePathAndIsZeroWhenStoppedOrArrived) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({-5, 0, 0});
    a->SetUpdatePosition(false);
    a->SetUpdateRotation(false);
    a->SetStoppingDistance(0.5f);
    a->SetDestination({5, 0, 0});
    Frames(2);
    Vector3 v = a->DesiredVelocity();
    EXPECT_GT(v.x, 0.5f);
    EXPECT_NEAR(v.z, 0.0f, 0.1f);
    EXPECT_EQ(a->GetTransform().Position(), Vector3(-5, 0, 0)) << "with updatePosition off the transform stays";
    EXPECT_GT(a->NextPosition().x, -5.0f) << "while the simulated position moves on its own";
    a->Stop();
    EXPECT_TRUE(a->IsStopped());
    // Stop takes effect in the same frame, with no update in between, while Resume needs one
    // before the velocity comes back.
    EXPECT_EQ(a->DesiredVelocity(), Vector3(0));
    a->Resume();
    Frames(1);
    EXPECT_GT(a->DesiredVelocity().x, 0.5f) << "resume asks for the kept destination again";
    // Arrival within the stopping distance.
    a->SetNextPosition({4.7f, 0, 0});
    // The goal is at x = 5, so 4.7 is 0.3 short of it and inside the stopping distance of 0.5. The
    // agent counts as arrived there without reaching the exact point.
    Frames(1);
    EXPECT_EQ(a->DesiredVelocity(), Vector3(0));
}

// SetNextPosition keeps x and z as given and takes the height from the mesh. The path survives the
// write, so code that moves the object itself can report its position each frame without causing a
// new search.
TEST_F(Navigation, WritingTheSimulatedPositionPutsItOnTheMeshAndKeepsThePath) {
    Arena();
    BakeNow();
    NavigationAgent* a = Agent({-5, 0, -5});
    a->SetUpdatePosition(false);
    a->SetDestination({5, 0, 5});
    Frames(3);
    a->SetNextPosition({-4.5f, 0.7f, -4.8f});
    EXPECT_NEAR(a->NextPosition().x, -4.5f, 1e-3f);
    EXPECT_NEAR(a->NextPosition().z, -4.8f, 1e-3f);
    EXPECT_NEAR(a->NextPosition().y, 0.0f, 0.15f) << "on the mesh surface";
    EXPECT_FALSE(a->PathPending());
    EXPECT_TRUE(a->HasPath());
    // A jump to the far side of the wall still lands exactly there, and the agent goes on.
    a->SetNextPosition({0, 0, 5});
    EXPECT_NEAR(a->NextPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(a->NextPosition().z, 5.0f, 1e-3f);
    // From (0, 0, 5) the goal is 5 away along x. 150 frames are 3 s, enough for 12 at speed 4.
    Frames(150);
    EXPECT_NEAR(a->NextPosition().x, 5.0f, 0.3f);
    EXPECT_NEAR(a->NextPosition().z, 5.0f, 0.3f);
    // The transform has stayed at its start through all of this, since updatePosition is off and
    // only the simulated position moved.
    EXPECT_EQ(a->GetTransform().Position(), Vector3(-5, 0, -5));
}

TEST_F(Navigation, AnAgentThatDrivesItsTransformTurnsItAlongItsWayAndFollowsCodeThatMovesIt) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({-6, 0, 0});
    // 720 degrees a second is 14.4 a frame, so even a half turn takes 13 frames and is over well
    // within the 30 that follow.
    a->SetAngularSpeed(720);
    a->SetDestination({6, 0, 0});
    Frames(30);
    // A reference, so the later checks through `t` read the transform as it is at that time.
    const Transform& t = a->GetTransform();
    EXPECT_GT(t.Position().x, -6.0f + 1.0f);
    EXPECT_GT(t.Forward().x, 0.95f) << "facing +X, where it walks";
    // Code moves the object: the agent goes on from there.
    a->GetTransform().SetPosition({0, 0, 6});
    Frames(1);
    // The simulated position has taken over the place that code wrote to the transform. The
    // tolerance covers the step of up to 0.08 that the agent walks in that same frame.
    EXPECT_NEAR(a->NextPosition().z, 6.0f, 0.2f);
    // The way from (0, 0, 6) to (6, 0, 0) is about 8.5 long, and 200 frames allow 16.
    Frames(200);
    EXPECT_NEAR(t.Position().x, 6.0f, 0.3f);
    EXPECT_NEAR(t.Position().z, 0.0f, 0.3f);
}

// An agent that steers its transform sets a rotation about the vertical axis only. Pitch and roll
// left from before, here 70 and -40 degrees, have to go with the first turn and not fade out over
// several frames.
TEST_F(Navigation, AnAgentThatTurnsItsTransformStandsUprightFromItsFirstTurn) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({-6, 0, 0});
    a->GetTransform().SetRotation(math::Euler(70, 30, -40));  // knocked over
    a->SetDestination({6, 0, 0});
    const Transform& t = a->GetTransform();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // An agent turns only while it moves, so in frames before it sets off the object may still
        // lie as it was.
        if (a->Velocity() == Vector3(0)) continue;
        // An up.y of 0.9999 allows a tilt of about 0.8 degrees, which leaves room for rounding but
        // not for a gradual righting.
        EXPECT_GT(t.Up().y, 0.9999f) << "frame " << i;
    }
    // Repeated after the loop because an agent that never moved would skip every check inside it.
    EXPECT_GT(t.Up().y, 0.9999f);
}

// Follows a pooled object through one use and back. After ten frames with updatePosition off, the
// simulated position has left the transform behind, so switching the object on again must place it
// from the transform and drop the old path. The object is moved while inactive, and its height of
// 1.15 is brought down to the mesh.
TEST_F(Navigation, ActivationPlacesTheSimulatedPositionAtTheTransform) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({0, 0, 0}, /*active*/ false);
    SceneObject& o = a->Owner();
    o.SetActive(true);
    a->SetUpdatePosition(false);
    a->SetDestination({5, 0, 5});
    Frames(10);
    o.SetActive(false);  // back to its pool
    o.GetTransform().SetPosition({-3, 1.15f, 2});
    a->SetNextPosition(o.GetTransform().Position());  // as a pooled soldier's set-up does
    o.SetActive(true);
    EXPECT_NEAR(a->NextPosition().x, -3.0f, 1e-3f);
    EXPECT_NEAR(a->NextPosition().z, 2.0f, 1e-3f);
    EXPECT_NEAR(a->NextPosition().y, 0.0f, 0.15f) << "the nearest point on the mesh";
    EXPECT_FALSE(a->HasPath()) << "a pooled agent comes back without its old path";
}

TEST_F(Navigation, ADestinationOffTheMeshGoesToTheNearestPointOnIt) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({0, 0, 0});
    // Unlike NavMesh::FindPath, which fails for a goal off the mesh, the agent accepts it and
    // heads for the nearest point it can stand on.
    ASSERT_TRUE(a->SetDestination({40, 0, 0}));
    Frames(300);
    Vector3 edge;
    // The search distance has to span the gap to the mesh: the floor ends at x = 10, so the
    // nearest point is about 30.5 away.
    ASSERT_TRUE(nav->SamplePosition({40, 0, 0}, edge, 50.0f));
    EXPECT_GT(edge.x, 8.5f) << "the mesh's edge, about an agent radius in";
    EXPECT_NEAR(a->GetTransform().Position().x, edge.x, 0.3f);
    EXPECT_NEAR(a->GetTransform().Position().z, 0.0f, 0.3f);
}

// Deactivating an agent frees its crowd slot for the next one. The old component still exists and
// can still be called, so its calls have to notice that the slot is no longer its own: they return
// false or do nothing, and must not steer the new agent.
TEST_F(Navigation, ReusedCrowdSlotsDoNotAliasAnOldAgent) {
    Floor();
    BakeNow();
    NavigationAgent* a = Agent({-5, 0, 0});
    a->Owner().SetActive(false);
    NavigationAgent* b = Agent({5, 0, 0});  // takes the slot a left
    EXPECT_FALSE(a->IsOnNavMesh());
    EXPECT_TRUE(b->IsOnNavMesh());
    a->SetNextPosition({0, 0, 7});
    EXPECT_NEAR(b->NextPosition().x, 5.0f, 1e-3f) << "a stale agent never reaches the slot's new owner";
    EXPECT_FALSE(a->SetDestination({0, 0, 0}));
    EXPECT_FALSE(b->PathPending());
    Destroy(&a->Owner());
    Frames(1);
    // Destroying the old agent must not remove the new one from the crowd through the shared slot.
    EXPECT_EQ(nav->AgentCount(), 1);
}

TEST_F(Navigation, AnAgentWithoutAMeshWarnsOnceAndStandsStill) {
    // The capture starts before the agent exists, so a warning given while the component is added
    // is counted too.
    LogCapture log;
    NavigationAgent* a = Agent({1, 0, 1});
    EXPECT_FALSE(a->SetDestination({5, 0, 5}));
    EXPECT_FALSE(a->SetDestination({6, 0, 5}));
    Frames(10);
    EXPECT_EQ(a->DesiredVelocity(), Vector3(0));
    EXPECT_FALSE(a->PathPending());
    EXPECT_EQ(a->GetTransform().Position(), Vector3(1, 0, 1));
    EXPECT_EQ(log.Count("NavigationAgent on 'Agent': no navigation mesh here; the agent stands still"), 1);
    // The line above fixes the text of the warning; this total shows that neither the second
    // request nor the ten frames added another one.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Creating a scene only marks a bake as due. It runs in the first step, so colliders added after
// the scene was created are still part of the mesh. While it is due, an agent's request is kept
// and waits; with no bake due, SetDestination returns false at once.
TEST_F(Navigation, ALoadedSceneBakesAtItsFirstStepAndQueuedAgentsJoinThen) {
    e->CreateEmptyScene("Arena");
    EXPECT_TRUE(nav->BakePending());
    Floor();
    NavigationAgent* a = Agent({-5, 0, -5});
    a->SetDestination({5, 0, 5});
    EXPECT_TRUE(a->PathPending()) << "waiting for the mesh";
    Frames(1);
    EXPECT_TRUE(nav->HasMesh());
    EXPECT_TRUE(a->IsOnNavMesh());
    // 200 frames at speed 4 allow 16, and the diagonal from (-5, -5) to (5, 5) is 14.1 long.
    Frames(200);
    EXPECT_NEAR(a->GetTransform().Position().x, 5.0f, 0.3f);
}

namespace {

// The cache file of the one bake in `dir`.
std::filesystem::path CacheFile(const std::filesystem::path& dir) {
    // Returns the first file whose name begins with the cache prefix, or an empty path if there is
    // none, which the tests use to ask whether a cache was written. The folder itself must exist,
    // or the iterator throws.
    for (auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("navmesh-")) return entry.path();
    return {};
}

// A start of the engine on `dir` with a floor: it bakes or loads the cache, and an agent walks.
struct Start {
    // True if the mesh came from a cache file. NavigationSystem::Bake returns true in both cases,
    // so this and the count of real bakes are what tells them apart.
    bool cached = false;
    int bakes = 0;
};
Start StartOnFloor(const std::filesystem::path& dir) {
    // Each call builds a new engine and tears it down on return, so the files on disk are all that
    // one start can hand to the next. The geometry is the same every time, which makes the second
    // start look for the same cache.
    sftest::TestEngine te(1, dir);
    NavigationSystem* nav = AddNavigation(te);
    sftest::AddBox(*te, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    EXPECT_TRUE(nav->Bake());
    auto* agent = te->CreateObject("Agent")->AddComponent<NavigationAgent>();
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({5, 0, 5}));
    // Walking the agent shows that a mesh read from a file carries a crowd just as a new one does.
    te.Frames(30);
    return {nav->LoadedFromCache(), nav->BakeCount()};
}

// The data of a bake of the floor-and-wall arena.
std::vector<std::uint8_t> ArenaData() {
    // Builds the fixture's arena again for tests that have no fixture. The bytes are returned by
    // value because the mesh goes away with the engine here.
    sftest::TestEngine te(1);
    NavigationSystem* nav = AddNavigation(te);
    sftest::AddBox(*te, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    sftest::AddBox(*te, "Wall", {0, 1.5f, 0}, {12, 3, 1});
    EXPECT_TRUE(nav->Bake());
    return nav->Mesh()->Data();
}

}  // namespace

TEST(NavigationCache, ASecondStartWithTheSameGeometryLoadsTheCachedBake) {
    const auto dir = sftest::TempDir("navcache");
    Start s = StartOnFloor(dir);
    EXPECT_FALSE(s.cached);
    EXPECT_EQ(s.bakes, 1);
    EXPECT_FALSE(CacheFile(dir).empty());
    s = StartOnFloor(dir);
    EXPECT_TRUE(s.cached);
    EXPECT_EQ(s.bakes, 0);
}

// Processes of one run, each on a data folder of its own, share bakes through one folder.
TEST(NavigationCache, ABakeInTheSharedFolderSparesAnotherDataFolderItsBake) {
    const auto shared = sftest::TempDir("navshared");
    NavigationSystem::SetSharedCacheFolder(shared);
    // The shared folder is a static setting, so it would stay in force for later tests. The
    // destructor clears it however the test ends, also when an ASSERT returns early.
    struct Unset {
        ~Unset() { NavigationSystem::SetSharedCacheFolder({}); }
    } unset;
    const auto first = sftest::TempDir("navfirst"), second = sftest::TempDir("navsecond");
    Start s = StartOnFloor(first);
    EXPECT_EQ(s.bakes, 1);
    ASSERT_FALSE(CacheFile(shared).empty()) << "the bake went to the shared folder too";
    s = StartOnFloor(second);
    EXPECT_TRUE(s.cached);
    EXPECT_EQ(s.bakes, 0);
    // The second start has copied the file into its own folder, so it no longer needs the shared
    // one.
    EXPECT_FALSE(CacheFile(second).empty()) << "and from there into the data folder";

    // A damaged shared file is said once, baked again and replaced.
    const auto file = CacheFile(shared);
    auto bytes = *fs::ReadBytes(file);
    // XOR with a value other than zero is sure to change the byte. The middle of the file lies
    // beyond the header, so the size and the tag still match and only the checksum can notice.
    bytes[bytes.size() / 2] ^= 0x5a;
    ASSERT_TRUE(fs::WriteAtomic(file, bytes));
    {
        LogCapture log;
        // A new data folder holds no cache of its own, which forces the read of the damaged shared
        // file.
        s = StartOnFloor(sftest::TempDir("navthird"));
        EXPECT_FALSE(s.cached);
        EXPECT_EQ(s.bakes, 1);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("Navigation mesh cache " + file.string() + " is not usable (the checksum does not match); baking again"));
    }
    // This folder is new as well, so a cached start can only come from the shared file that the
    // third start replaced.
    EXPECT_TRUE(StartOnFloor(sftest::TempDir("navfourth")).cached);
}

TEST(NavigationCache, ABakeRoundTripsThroughItsCacheBytes) {
    const auto data = ArenaData();
    std::string error;
    auto mesh = NavMesh::FromData(data, &error);
    ASSERT_TRUE(mesh) << error;
    // The number goes into the header when the bytes are written and must be given again when they
    // are read. The tile data has to come back byte for byte.
    auto cached = NavMesh::FromCache(mesh->CacheBytes(42), 42, &error);
    ASSERT_TRUE(cached) << error;
    EXPECT_EQ(cached->Data(), data);
    EXPECT_EQ(cached->PolygonCount(), mesh->PolygonCount());
}

TEST(NavigationCache, ADamagedCacheIsRefusedWithTheReason) {
    const auto data = ArenaData();
    auto mesh = NavMesh::FromData(data, nullptr);
    ASSERT_TRUE(mesh);
    const auto good = mesh->CacheBytes(7);
    constexpr std::size_t head = 32;  // tag, bake hash, size, checksum
    // `damage` changes a fresh copy of the good bytes, `hash` is the value the reader asks for,
    // and `why` is the exact error expected.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::uint64_t hash;
        const char* why;
    };
    // The first case leaves the bytes whole and asks for hash 8 where 7 was written. The shortened
    // data keeps its header, so it is reported by size although its checksum would fail too: the
    // order of the reader's checks decides which reason the user sees.
    const Case cases[] = {
        {"another bake's file", [](auto&) {}, 8, "made from other geometry or settings"},
        {"an older format", [](auto& b) { b[7] = '1'; }, 7, "not a cache of this format"},
        {"cut short", [](auto& b) { b.resize(b.size() - 5); }, 7, "the data size does not match"},
        {"shorter than its header", [](auto& b) { b.resize(20); }, 7, "shorter than its header"},
        {"one changed byte", [](auto& b) { b[head + b.size() / 2] ^= 0x5a; }, 7, "the checksum does not match"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(NavMesh::FromCache(bytes, c.hash, &error)) << c.name;
        EXPECT_EQ(error, c.why) << c.name;
    }
}

// A matching checksum does not prove that the tile data makes sense, so FromData checks the
// contents itself before Detour follows any count or index in them. Each case starts from a real
// bake and breaks one thing, apart from the empty one and the bare header.
TEST(NavigationCache, TileDataWithCountsOrIndicesOutOfRangeIsRefused) {
    const auto data = ArenaData();
    // Header fields by their place in the tile header.
    auto withInt = [&](std::size_t field, std::int32_t v) {
        // `field` counts four-byte values from the start of Detour's tile header, so field 6 is at
        // byte 24. memcpy is used because a byte vector promises no alignment for an int.
        auto d = data;
        std::memcpy(d.data() + field * 4, &v, 4);
        return d;
    };
    const std::size_t polyCount = 6, vertCount = 7, maxLinkCount = 8, detailTriCount = 11, bvNodeCount = 12, offMeshConCount = 13;
    std::int32_t polys = 0, verts = 0, links = 0;
    std::memcpy(&polys, data.data() + polyCount * 4, 4);
    std::memcpy(&verts, data.data() + vertCount * 4, 4);
    std::memcpy(&links, data.data() + maxLinkCount * 4, 4);
    // The first detail mesh's triangle count, and the first vertex's x, set by hand.
    auto withByte = [&](std::size_t at, std::uint8_t v) {
        auto d = data;
        d[at] = v;
        return d;
    };
    // Detour starts each section on a multiple of four bytes. The rounding leaves a size of 100 as
    // it is and would turn 101 into 104.
    const std::size_t header = (sizeof(dtMeshHeader) + 3) & ~std::size_t(3);
    // Sections follow one another in Detour's order: header, vertices of three floats (12 bytes),
    // polygons, links, then detail meshes. The offset is the sum of all that comes before the
    // first detail mesh.
    const std::size_t firstDetail = header + 12 * static_cast<std::size_t>(verts) + sizeof(dtPoly) * static_cast<std::size_t>(polys) +
                                    sizeof(dtLink) * static_cast<std::size_t>(links);
    // The first detail mesh's triangles lose their outline flags.
    auto noOutline = data;
    {
        std::int32_t details = 0, detailVerts = 0;
        std::memcpy(&details, data.data() + 9 * 4, 4);
        std::memcpy(&detailVerts, data.data() + 10 * 4, 4);
        dtPolyDetail first;
        std::memcpy(&first, data.data() + firstDetail, sizeof first);
        // The detail triangles come after the detail meshes and the detail vertices, which are
        // again 12 bytes each.
        const std::size_t tris = firstDetail + sizeof(dtPolyDetail) * static_cast<std::size_t>(details) + 12 * static_cast<std::size_t>(detailVerts);
        // A detail triangle is four bytes: three vertex indices and then its edge flags, hence the
        // + 3. With triBase 0 and triCount 2, the bytes at tris + 3 and tris + 7 become zero.
        for (std::size_t t = first.triBase; t < first.triBase + first.triCount; ++t) noOutline[tris + t * 4 + 3] = 0;
    }
    // Polygon 0 wound the other way; a neighbour edge that names its own polygon.
    const std::size_t firstPoly = header + 12 * static_cast<std::size_t>(verts);
    auto reversed = data, selfNeighbour = data;
    {
        dtPoly p;
        std::memcpy(&p, data.data() + firstPoly, sizeof p);
        // Only the first vertCount entries are in use, so the reversal stops there. The neighbour
        // list keeps its order.
        std::reverse(p.verts, p.verts + p.vertCount);
        std::memcpy(reversed.data() + firstPoly, &p, sizeof p);
        for (std::int32_t i = 0; i < polys; ++i) {
            std::memcpy(&p, data.data() + firstPoly + sizeof p * static_cast<std::size_t>(i), sizeof p);
            // In Detour a neighbour of 0 means a border edge, and DT_EXT_LINK marks an edge to
            // another tile. What is left is an inner edge holding the neighbour's index plus one,
            // so writing i + 1 makes polygon i its own neighbour.
            auto* nei = std::find_if(p.neis, p.neis + p.vertCount, [](unsigned short n) { return n != 0 && !(n & DT_EXT_LINK); });
            if (nei == p.neis + p.vertCount) continue;
            *nei = static_cast<unsigned short>(i + 1);
            std::memcpy(selfNeighbour.data() + firstPoly + sizeof p * static_cast<std::size_t>(i), &p, sizeof p);
            break;
        }
        // If no polygon had an inner edge, the copy would be unchanged and its case below would
        // test good data.
        EXPECT_NE(selfNeighbour, data) << "the arena has neighbouring polygons";
    }
    auto farVertex = data;
    // The number is huge but finite, so a test for infinity or NaN alone would let it pass. It is
    // written to the first four bytes after the header, the x of vertex 0.
    const float far = 1e30f;
    std::memcpy(farVertex.data() + header, &far, 4);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"a header alone", std::vector<std::uint8_t>(data.begin(), data.begin() + 100)},
        {"more polygons than the data holds", withInt(polyCount, polys + 1)},
        {"a negative vertex count", withInt(vertCount, -3)},
        {"no links", withInt(maxLinkCount, 0)},
        {"a huge triangle count", withInt(detailTriCount, 0x7fffffff)},
        {"a tree of another size", withInt(bvNodeCount, 5)},
        {"an off-mesh connection", withInt(offMeshConCount, 1)},
        {"a tile elsewhere in the grid", withInt(2, 3)},
        {"a detail mesh without a triangle", withByte(firstDetail + offsetof(dtPolyDetail, triCount), 0)},
        {"a vertex a long way out", farVertex},
        {"a detail mesh without an edge on its outline", noOutline},
        {"a polygon wound the other way", reversed},
        {"a neighbour that does not name the polygon back", selfNeighbour},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(NavMesh::FromData(c.bytes, &error)) << c.name;
        // Only the presence of a reason is checked, not its wording, as one change can break
        // several rules at once.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// What a cache with a matching checksum hands on: the tile data, changed by hand.
TEST(NavigationCache, NoOneByteChangeOfTheTileDataCrashesTheQueriesOnIt) {
    // A change may be refused or loaded; either is fine, as long as the queries on a loaded mesh
    // return. The fixed seed gives the same 600 changes on every run, so a failure can be
    // repeated.
    const auto data = ArenaData();
    std::mt19937 rng(17);
    int loaded = 0;
    for (int i = 0; i < 600; ++i) {
        auto d = data;
        // The right side of an assignment is evaluated first, so the first number drawn is the new
        // byte and the second is its place.
        d[rng() % d.size()] = static_cast<std::uint8_t>(rng());
        if (auto m = NavMesh::FromData(d, nullptr)) {
            ++loaded;
            sftest::WorkOutMesh(*m);
        }
    }
    EXPECT_GT(loaded, 0) << "changes to heights and flags still load";
}

TEST(NavigationCache, ADamagedCacheFileIsSaidOnceAndBakedAgain) {
    const auto dir = sftest::TempDir("navdamaged");
    // Run only for the cache file it leaves behind.
    StartOnFloor(dir);
    const auto file = CacheFile(dir);
    ASSERT_FALSE(file.empty());
    auto bytes = *fs::ReadBytes(file);
    bytes[bytes.size() / 2] ^= 0x5a;
    ASSERT_TRUE(fs::WriteAtomic(file, bytes));
    {
        LogCapture log;
        const Start s = StartOnFloor(dir);
        EXPECT_FALSE(s.cached);
        EXPECT_EQ(s.bakes, 1);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("Navigation mesh cache " + file.string() + " is not usable (the checksum does not match); baking again"));
    }
    EXPECT_TRUE(StartOnFloor(dir).cached) << "the new bake replaced the damaged file";
}

TEST(NavigationCache, ACacheThatIsNoRegularFileOrTooLargeIsSaidOnceAndBakedAgainWithoutBlocking) {
    // The argument is 32 MiB (33554432 bytes). Each case supplies `make`, which puts something
    // unusable at a path, and `said`, the part of the warning that names the problem.
    for (const auto& c : sftest::SpecialFiles(32u << 20)) {
        const auto dir = sftest::TempDir("navspecial");
        StartOnFloor(dir);
        const auto file = CacheFile(dir);
        ASSERT_FALSE(file.empty());
        // The good file has to go first so that `make` can put its own thing under the same name.
        std::filesystem::remove(file);
        c.make(file);
        LogCapture log;
        const Start s = StartOnFloor(dir);
        EXPECT_FALSE(s.cached) << c.name;
        EXPECT_EQ(s.bakes, 1) << c.name;
        // An ASSERT, because the message of the next check reads the first log line and needs it
        // to exist.
        ASSERT_EQ(log.Count(LogLevel::Warning), 1) << c.name;
        EXPECT_TRUE(log.ContainsSubstring(c.said)) << c.name << ": " << log.Lines()[0].text;
        EXPECT_TRUE(StartOnFloor(dir).cached) << c.name << ": the new bake took its place";
    }
}

TEST(NavigationSettings, SceneSettingsNameTheBakeParameters) {
    auto s = NavMeshSettings::FromSceneJson(
        R"({"navigation": {"agentRadius": 0.3, "agentHeight": 1.8, "maxClimb": 0.25, "cellSize": 0.1, "maxAgents": 64}})");
    EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
    EXPECT_FLOAT_EQ(s.agentHeight, 1.8f);
    EXPECT_FLOAT_EQ(s.maxClimb, 0.25f);
    EXPECT_FLOAT_EQ(s.cellSize, 0.1f);
    EXPECT_EQ(s.maxAgents, 64);
    // Fields that are absent keep their defaults, and text that cannot be parsed gives a full set
    // of defaults as well.
    auto d = NavMeshSettings::FromSceneJson("{}");
    EXPECT_FLOAT_EQ(d.agentRadius, 0.5f);
    EXPECT_FLOAT_EQ(NavMeshSettings::FromSceneJson("not json").cellSize, 0.2f);
}

TEST(NavigationSettings, ASettingOutOfItsRangeIsOneErrorNamingFileAndFieldAndKeepsTheDefault) {
    struct Case {
        const char* navigation;
        // The end of the message, after the file name and the settings object that all the cases
        // share.
        const char* expect;
    } cases[] = {
        {R"({"maxAgents": 2000000000})", "field 'navigation.maxAgents': 2000000000 is out of range [1, 16384]"},
        {R"({"maxAgents": 0})", "field 'navigation.maxAgents': 0 is out of range [1, 16384]"},
        {R"({"maxAgents": 12.5})", "field 'navigation.maxAgents': expected an integer, got number"},
        {R"({"cellSize": 0})", "field 'navigation.cellSize': 0 is out of range [0.05, 10]"},
        {R"({"cellSize": -1})", "field 'navigation.cellSize': -1 is out of range [0.05, 10]"},
        {R"({"cellHeight": 1e30})", "field 'navigation.cellHeight': 1e+30 is out of range [0.02, 10]"},
        {R"({"agentRadius": 40})", "field 'navigation.agentRadius': 40 is out of range [0, 5]"},
        {R"({"maxSlope": "steep"})", "field 'navigation.maxSlope': expected a number, got string"},
    };
    const NavMeshSettings defaults;
    for (const Case& c : cases) {
        LogCapture log;
        // The fragment is wrapped into a whole document, such as {"navigation": {"maxAgents": 0}}.
        // The second argument is the name that the error begins with.
        auto s = NavMeshSettings::FromSceneJson(std::string(R"({"navigation": )") + c.navigation + "}", "Arena.json");
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.navigation;
        EXPECT_EQ(log.Lines()[0].text, std::string("Arena.json: object 'settings': ") + c.expect);
        EXPECT_EQ(s.maxAgents, defaults.maxAgents) << c.navigation;
        EXPECT_EQ(s.cellSize, defaults.cellSize) << c.navigation;
        EXPECT_EQ(s.cellHeight, defaults.cellHeight) << c.navigation;
        EXPECT_EQ(s.agentRadius, defaults.agentRadius) << c.navigation;
    }
}

TEST(NavigationSettings, ABakeRefusesSettingsOutOfRangeAndGeometryTooWideForItsCells) {
    // Four corners of a square 2000 wide, as x, y, z triples, and two triangles that index them.
    // Both are wound so that their normals point up.
    const std::vector<float> floor = {-1000, 0, -1000, 1000, 0, -1000, 1000, 0, 1000, -1000, 0, 1000};
    const std::vector<int> tris = {0, 2, 1, 0, 3, 2};
    std::string error;
    NavMeshSettings zero;
    zero.cellSize = 0;  // set in code, where no file is checked
    EXPECT_FALSE(NavMesh::Bake(floor, tris, zero, {}, &error));
    EXPECT_EQ(error, "setting 'cellSize' 0 is out of range [0.05, 10]");
    NavMeshSettings fine;
    fine.cellSize = 0.05f;
    // 2000 / 0.05 is 40000 cells a side, or 1.6 billion in all, against a limit of 4194304, which
    // is 2048 x 2048. The cell size is within its own range here; it is the product with the
    // geometry that is refused, before the memory for it is needed.
    EXPECT_FALSE(NavMesh::Bake(floor, tris, fine, {}, &error)) << "a 2 km floor in 5 cm cells is 1.6 billion cells";
    EXPECT_NE(error.find("more than 4194304 cells"), std::string::npos) << error;
}

// Settings out of range are reported and replaced by defaults, so the scene still loads, bakes and
// moves its agent.
TEST(NavigationSceneFile, AHugeCrowdOrAZeroCellInTheSceneFileIsSaidOnceAndTheBattleRuns) {
    for (const char* navigation : {R"({"maxAgents": 2000000000})", R"({"cellSize": 0, "cellHeight": -1})"}) {
        const auto assets = sftest::TempDir("navrange");
        std::filesystem::create_directories(assets / "scenes");
        const std::string scene = std::string(R"({"settings": {"navigation": )") + navigation + R"(},
          "objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
                      {"name": "Walker", "position": [-5, 0, -5], "components": [{"type": "NavigationAgent", "speed": 4}]}]})";
        ASSERT_TRUE(fs::WriteAtomic(assets / "scenes" / "Arena.json", std::string_view(scene)));
        sftest::TestEngine te(1, {}, assets);
        NavigationSystem* nav = AddNavigation(te);
        LogCapture log;
        ASSERT_TRUE(te->LoadSceneNow("Arena"));
        te.Frames(2, 0.02f);
        // The second scene has two bad fields and may give an error for each, so the count is a
        // lower bound.
        EXPECT_GE(log.Count(LogLevel::Error), 1) << navigation;
        const std::string prefix = (assets / "scenes" / "Arena.json").string() + ": object 'settings': field 'navigation.";
        for (const LogLine& l : log.Lines()) {
            if (l.level == LogLevel::Error) {
                // rfind with position 0 can only match at the start, so this asks whether the line
                // begins with the prefix.
                EXPECT_EQ(l.text.rfind(prefix, 0), 0u) << l.text;
            }
        }
        ASSERT_TRUE(nav->HasMesh()) << navigation;
        auto* agent = te->FindByName("Walker")->GetComponent<NavigationAgent>();
        EXPECT_TRUE(agent->SetDestination({5, 0, 5}));
        te.Frames(120, 0.02f);
        EXPECT_GT(agent->GetTransform().Position().x, -4.0f) << navigation << ": it walks";
    }
}

// A component field is treated more strictly than a bake setting: no default takes its place, and
// the whole object is refused with a null result.
TEST(NavigationSceneFile, AgentFieldsOutOfRangeFailTheFileNamingObjectAndField) {
    sftest::TestEngine te(1);
    // Registering the types is enough for the loader to know the component's name; no navigation
    // system is added.
    RegisterNavigationTypes();
    for (const char* field : {R"("radius": 1e6)", R"("speed": -3)", R"("height": -1)"}) {
        LogCapture log;
        auto o = Loader::ObjectFromJson(std::string(R"({"name": "Soldier", "components": [{"type": "NavigationAgent", )") + field + "}]}",
                                        "soldier.json");
        EXPECT_EQ(o, nullptr) << field;
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << field;
        EXPECT_EQ(log.Lines()[0].text.rfind("soldier.json: object 'Soldier': component 'NavigationAgent': field '", 0), 0u) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find("is out of range"), std::string::npos) << log.Lines()[0].text;
    }
}

TEST(NavigationDeterminism, ACrowdRunIsIdenticalForTheSameSeedAndFrameTime) {
    // The engine is built inside the lambda, so each run starts from the same seed with nothing
    // left from the one before.
    sftest::ExpectIdenticalRuns([](std::vector<float>& out) {
        sftest::TestEngine te(3);
        NavigationSystem* nav = AddNavigation(te);
        sftest::AddBox(*te, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        sftest::AddBox(*te, "Wall", {0, 1.5f, 0}, {12, 3, 1});
        ASSERT_TRUE(nav->Bake());
        std::vector<NavigationAgent*> agents;
        for (int i = 0; i < 24; ++i) {
            SceneObject* o = te->CreateObject("Agent");
            // Agents start on one side of the wall and get goals on the other, so all 24 have to
            // pass its ends and crowd each other there. Braced lists are evaluated from left to
            // right, which fixes the order of the random draws.
            o->GetTransform().SetPosition({Random::Range(-8.0f, 8.0f), 0, Random::Range(-8.0f, -2.0f)});
            auto* a = o->AddComponent<NavigationAgent>();
            a->SetDestination({Random::Range(-8.0f, 8.0f), 0, Random::Range(2.0f, 8.0f)});
            agents.push_back(a);
        }
        te.Frames(200, 1.0f / 60.0f);
        for (auto* a : agents) {
            // Positions are stored in the order of creation, so the two runs line up value by
            // value.
            Vector3 p = a->GetTransform().Position();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    });
}

TEST(NavigationSceneFile, ASceneFileBringsColliderFieldsBakeSettingsAndAgents) {
    const auto assets = sftest::TempDir("navassets");
    std::filesystem::create_directories(assets / "scenes");
    const char* scene = R"({
      "settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.25}, "physics": {"gravity": [0, -9.81, 0]}},
      "objects": [
        {"name": "Ground", "tag": "Respawn", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Area", "layer": 2, "position": [0, 2, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]}]},
        {"name": "Capsule", "position": [3, 3, 3],
         "components": [{"type": "BoxCollider", "center": [0, 0.1, 0]}, {"type": "Rigidbody", "mass": 2.5}]},
        {"name": "Soldier", "position": [-5, 0, -5],
         "components": [{"type": "CharacterController", "center": [0, 1, 0], "radius": 0.4, "height": 1.8},
                        {"type": "NavigationAgent", "speed": 4, "updatePosition": false, "updateRotation": false}]}
      ]})";
    ASSERT_TRUE(fs::WriteAtomic(assets / "scenes" / "Arena.json", std::string_view(scene)));
    EngineConfig cfg;
    cfg.assetsDir = assets;
    cfg.dataDir = sftest::TempDir("navdata");
    Engine engine(cfg);
    // Types must be registered before the scene is loaded, since the loader finds components by
    // the type names in the file.
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    engine.AddSubsystem(std::make_unique<PhysicsWorld>());
    auto n = std::make_unique<NavigationSystem>();
    NavigationSystem* nav = n.get();
    engine.AddSubsystem(std::move(n));
    ASSERT_TRUE(engine.LoadSceneNow("Arena"));
    // The settings are in place right after loading, while the mesh comes only with the first
    // tick.
    EXPECT_FLOAT_EQ(nav->Settings().agentRadius, 0.4f);
    engine.Tick(0.02f);
    ASSERT_TRUE(nav->HasMesh());
    // The data folder is new, so the mesh cannot have come from a cache and the count is exactly
    // one.
    EXPECT_EQ(nav->BakeCount(), 1);
    auto* rb = engine.FindByName("Capsule")->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->Mass(), 2.5f);
    auto* agent = engine.FindByName("Soldier")->GetComponent<NavigationAgent>();
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_FLOAT_EQ(agent->Speed(), 4.0f);
    auto* cc = engine.FindByName("Soldier")->GetComponent<CharacterController>();
    EXPECT_EQ(cc->Center(), Vector3(0, 1, 0));
    ColliderList found;
    // The area spans y from 0 to 4 and the sphere reaches from 1.5 to 2.5, clear of the ground.
    // The one hit shows that overlap queries report triggers.
    EXPECT_EQ(Physics::OverlapSphere({0, 2, 0}, 0.5f, found), 1) << "the trigger area";
    RaycastHit hit;
    // On its way down from y = 5 the ray meets the top of the area at 4 first, so a hit on the
    // ground means that the area was passed over.
    EXPECT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.Object()->Tag(), "Respawn") << "the area on layer 2 is not seen by default";
    // The body drops no more than about 3, which takes under 0.8 s, so 100 frames leave over a
    // second for it to settle and fall asleep.
    engine.RunFrames(100, 0.02f);
    EXPECT_TRUE(rb->IsSleeping());
}
