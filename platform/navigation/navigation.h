#pragma once
// Navigation meshes (Recast) and agents (Detour's crowd).
//
//     engine.AddSubsystem(std::make_unique<eng::PhysicsWorld>());
//     engine.AddSubsystem(std::make_unique<eng::NavigationSystem>());
//
// When a scene loads, its navigation mesh is baked from the walkable static geometry:
// every active, enabled, non-trigger collider without a rigid body, on the layers of
// "layers". The bake runs at the first physics step or frame after the load (once the
// scene's objects exist), or at an explicit Bake(). A bake is cached in the data folder
// as "navmesh-<content hash>.bin": the same geometry and settings load it back instead
// of baking again. A folder shared by several processes may hold them too
// (SetSharedCacheFolder).
//
// Settings: the scene file's "settings" object, key "navigation" (all optional):
//   "agentRadius" 0.5    m, the walkable area is eroded by this much           0 .. 5
//   "agentHeight" 2.0    m, the clearance an agent needs                       0.1 .. 50
//   "maxClimb"    0.4    m, the highest step an agent walks up                 0 .. 50
//   "maxSlope"    45     degrees, the steepest walkable surface                0 .. 90
//   "cellSize"    0.2    m, horizontal voxel size (smaller is finer and slower) 0.05 .. 10
//   "cellHeight"  0.1    m, vertical voxel size                                0.02 .. 10
//   "maxAgents"   1024   agents the crowd holds at once (fixed at bake time)   1 .. 16384
//   "layers"      all but layer 2   layer mask of the geometry taken into the bake
//
// Frame: agents are advanced once per frame after the every-frame hooks and routines
// (Subsystem::OnFrame), by the frame time. A new destination is pending at least until
// that update.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace eng {

class StateHasher;

struct NavMeshSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float maxClimb = 0.4f;
    float maxSlope = 45.0f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    int maxAgents = 1024;
    std::uint32_t layers = ~(1u << kIgnoreRaycastLayer);
    // Reads the "navigation" object of a scene's settings JSON; defaults for what is missing.
    // A value out of its range (see above) is one error naming `file`, and its default stays.
    static NavMeshSettings FromSceneJson(const std::string& settingsJson, const std::string& file = {});
};

// A baked navigation mesh and a query object on it.
class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Bakes triangles (world space, counter-clockwise seen from their front). `solid`
    // marks points inside obstacles so floors under them are not walkable (may be empty).
    // None, with `error` set, when nothing walkable is found.
    static std::unique_ptr<NavMesh> Bake(const std::vector<float>& vertices, const std::vector<int>& triangles,
                                         const NavMeshSettings& settings,
                                         const std::function<bool(const Vector3&)>& solid, std::string* error);
    // From the bytes of an earlier bake. Detour trusts every count and index of a tile, so
    // the data is checked first: one tile laid out exactly as a bake lays it out, every
    // index in range and every number finite. None, with `error` set, otherwise.
    static std::unique_ptr<NavMesh> FromData(std::span<const std::uint8_t> data, std::string* error);

    // The bake cache file: a format tag, the bake's content hash, the size and checksum of
    // the navigation data, then the data.
    std::vector<std::uint8_t> CacheBytes(std::uint64_t bakeHash) const;
    // From a cache file's bytes: none, with `error` set, unless tag, hash, size and
    // checksum match and the data passes FromData's checks.
    static std::unique_ptr<NavMesh> FromCache(std::span<const std::uint8_t> bytes, std::uint64_t bakeHash, std::string* error);

    // The nearest point on the mesh within `searchRadius` (horizontally and vertically).
    [[nodiscard]] bool SamplePosition(const Vector3& p, Vector3& out, float searchRadius) const;
    // A corner path from a to b (their nearest points on the mesh). Partial: b cannot be
    // reached from a, and the corners lead to the reachable point nearest it. Failed: a or
    // b is off the mesh; no corners.
    enum class PathStatus { Complete, Partial, Failed };
    [[nodiscard]] PathStatus FindPath(const Vector3& a, const Vector3& b, std::vector<Vector3>& corners) const;
    int PolygonCount() const;

    const std::vector<std::uint8_t>& Data() const { return data_; }
    dtNavMesh* Detour() const { return nav_; }
    dtNavMeshQuery* Query() const { return query_; }

private:
    NavMesh() = default;
    bool Init(std::string* error);
    std::vector<std::uint8_t> data_;
    dtNavMesh* nav_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
};

class NavigationAgent;

// The navigation subsystem: the active scene's mesh and the crowd that drives agents.
class NavigationSystem : public Subsystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;
    static NavigationSystem* Current();

    FrameOrder Order() const override { return FrameOrder::Navigation; }
    void OnFixedStep(float dt) override;
    void OnFrame() override;
    void OnSceneLoaded(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;

    // Bakes (or loads from the cache) now, from the current static geometry.
    bool Bake();
    // Whether `file` (in a data folder) is a bake cache: named by the hash of what was
    // baked, so loading it gives the mesh baking gives.
    [[nodiscard]] static bool IsBakeCache(const std::filesystem::path& file);
    // A folder, beside each engine's data folder, that the processes of one run share
    // their bakes through (empty: none): looked in when the data folder has no usable
    // cache, and given every new bake. Process-wide.
    static void SetSharedCacheFolder(const std::filesystem::path& folder);
    void SetSettings(const NavMeshSettings& s) { settings_ = s; }
    const NavMeshSettings& Settings() const { return settings_; }
    [[nodiscard]] bool HasMesh() const { return mesh_ != nullptr; }
    const NavMesh* Mesh() const { return mesh_.get(); }
    [[nodiscard]] bool BakePending() const { return bakePending_; }
    int BakeCount() const { return bakes_; }          // real bakes (not cache loads) so far
    [[nodiscard]] bool LoadedFromCache() const { return fromCache_; }
    int AgentCount() const { return static_cast<int>(agents_.size()); }
    // Folds every active agent's simulated position into `h`, in activation order.
    void HashAgents(StateHasher& h) const;

    [[nodiscard]] bool SamplePosition(const Vector3& p, Vector3& out, float searchRadius) const;

    // Internal: agent plumbing.
    void Activate(NavigationAgent& a);
    void Deactivate(NavigationAgent& a);
    dtCrowd* Crowd() const { return crowd_; }
    [[nodiscard]] bool AgentValid(const NavigationAgent& a) const;

private:
    void EnsureMesh();
    void ResetCrowd();
    void AddToCrowd(NavigationAgent& a);
    void UpdateAgents(float dt);

    struct Slot {
        std::uint32_t generation = 1;
        NavigationAgent* owner = nullptr;
    };
    NavMeshSettings settings_;
    std::unique_ptr<NavMesh> mesh_;
    dtCrowd* crowd_ = nullptr;
    std::vector<Slot> slots_;             // one per crowd index: wraps Detour's aliasing indices
    std::vector<NavigationAgent*> agents_;   // active agents, in activation order
    bool bakePending_ = false;
    bool fromCache_ = false;
    bool fullWarned_ = false;
    int bakes_ = 0;
};

// An agent that plans paths on the navigation mesh. With updatePosition and
// updateRotation off, it only plans: the caller moves the object (a character mover)
// and writes the simulated position back.
class NavigationAgent : public Component {
public:
    NavigationAgent();
    ~NavigationAgent() override;

    // Sets a destination (the nearest point on the mesh when it lies off it). False
    // without a mesh or when no point on the mesh is near enough.
    bool SetDestination(const Vector3& target);
    Vector3 Destination() const { return destination_; }
    [[nodiscard]] bool IsStopped() const { return stopped_; }
    void SetStopped(bool stopped);          // stop keeps the destination; resume re-requests it
    void Stop() { SetStopped(true); }
    void Resume() { SetStopped(false); }
    [[nodiscard]] bool PathPending() const;               // a requested path is still being computed
    bool HasPath() const;
    // Towards the next corner at the agent's speed (avoidance included); zero when
    // stopped, arrived (within stoppingDistance) or without a path. While a new
    // destination is pending it keeps following the old path, as the crowd does.
    Vector3 DesiredVelocity() const;
    Vector3 Velocity() const;               // the simulated agent's velocity
    float RemainingDistance() const;        // straight-line distance to the destination
    // The simulated position; writing it moves the agent along the mesh surface.
    Vector3 NextPosition() const;
    void SetNextPosition(const Vector3& p);
    [[nodiscard]] bool IsOnNavMesh() const;

    [[nodiscard]] bool UpdatePosition() const { return updatePosition_; }
    void SetUpdatePosition(bool on) { updatePosition_ = on; }
    [[nodiscard]] bool UpdateRotation() const { return updateRotation_; }
    void SetUpdateRotation(bool on) { updateRotation_ = on; }
    float Speed() const { return speed_; }
    void SetSpeed(float v) { speed_ = v; ParamsChanged(); }
    float AngularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float v) { angularSpeed_ = v; }
    float Acceleration() const { return acceleration_; }
    void SetAcceleration(float v) { acceleration_ = v; ParamsChanged(); }
    float Radius() const { return radius_; }
    void SetRadius(float v) { radius_ = v; ParamsChanged(); }
    float Height() const { return height_; }
    void SetHeight(float v) { height_ = v; ParamsChanged(); }
    float StoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float v) { stoppingDistance_ = v; }
    // Avoidance steers round other agents; without it an agent only gets pushed off the
    // agents it touches (and looks for no others), while the others still steer round it.
    [[nodiscard]] bool Avoidance() const { return avoidance_; }
    void SetAvoidance(bool on) { avoidance_ = on; ParamsChanged(); }

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void Fields(Archive& ar) override;

private:
    friend class NavigationSystem;
    void ParamsChanged();
    void Request();            // sends destination_ to the crowd
    void WarnNoMesh();

    float speed_ = 3.5f, angularSpeed_ = 120.0f, acceleration_ = 8.0f;
    float radius_ = 0.5f, height_ = 2.0f, stoppingDistance_ = 0.0f;
    bool avoidance_ = true, updatePosition_ = true, updateRotation_ = true;

    Vector3 destination_{0};
    Vector3 position_{0};       // the simulated position while outside the crowd
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool queued_ = false;       // active, waiting for the mesh
    bool warned_ = false;
    int index_ = -1;            // crowd index, valid while slots_[index_].generation == generation_
    std::uint32_t generation_ = 0;
    std::uint32_t syncedVersion_ = 0;
};

// Registers the navigation component types by their class names.
void RegisterNavigationTypes();

}  // namespace eng
