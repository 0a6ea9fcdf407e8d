// The navigation subsystem (mesh per scene, bake cache) and the crowd agents.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/state_hash.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics_world.h"

namespace eng {

namespace {

// Agents reach the system through this pointer and must expect null, before a system exists and
// after it is gone.
NavigationSystem* g_nav = nullptr;

// FNV-1a over n bytes. It starts from the hash passed in, so that several blocks chain into one
// value and their order counts.
std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The content hash of a bake: its settings and its triangles, bit for bit.
std::uint64_t BakeHash(const NavMeshSettings& s, const std::vector<float>& v, const std::vector<int>& t) {
    std::uint64_t h = 1469598103934665603ull;
    // Only the settings that shape the mesh are hashed. The layers act through the triangles they
    // select, and maxAgents only sizes the crowd, so changing it keeps the cache valid.
    const float f[] = {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight};
    h = Fnv(h, f, sizeof f);
    h = Fnv(h, v.data(), v.size() * sizeof(float));
    h = Fnv(h, t.data(), t.size() * sizeof(int));
    return h;
}

constexpr char kCachePrefix[] = "navmesh-";
constexpr char kCacheSuffix[] = ".bin";

std::string CacheName(std::uint64_t hash) {
    char name[40];
    // The hash is padded to 16 hex digits, so every name has the same length: 0x1f gives
    // "navmesh-000000000000001f.bin", 28 characters. IsBakeCache relies on that length.
    std::snprintf(name, sizeof name, "%s%016llx%s", kCachePrefix, static_cast<unsigned long long>(hash), kCacheSuffix);
    return name;
}

// Where processes of one run that each have a data folder of their own share their bakes.
std::filesystem::path& SharedCacheFolder() {
    static std::filesystem::path folder;
    return folder;
}

// A cache that is there but does not load is said once; the caller bakes again.
std::unique_ptr<NavMesh> LoadCache(const std::filesystem::path& path, std::uint64_t hash) {
    // A missing file is the normal case of a first bake, so it gives null without a warning.
    if (!fs::Exists(path)) return nullptr;
    // A bake of the largest walkable area the builder allows is a few MiB.
    constexpr std::uintmax_t kMaxCacheBytes = 32u << 20;
    std::string why;
    auto bytes = fs::ReadBytes(path, &why, kMaxCacheBytes);
    std::string error = "cannot read the file: " + why;
    std::unique_ptr<NavMesh> mesh;
    if (bytes) mesh = NavMesh::FromCache(*bytes, hash, &error);
    if (!mesh) Log::Warning("Navigation mesh cache " + path.string() + " is not usable (" + error + "); baking again");
    return mesh;
}

// A failed write costs only another bake in a later run; the mesh in memory is still used, so this
// warns and returns nothing.
void SaveCache(const std::filesystem::path& path, std::uint64_t hash, const NavMesh& mesh) {
    std::string error;
    if (!fs::WriteAtomic(path, mesh.CacheBytes(hash), &error) && fs::FailureIsNews(path))
        Log::Warning("Navigation mesh cache not written: " + error);
}

// The largest agent radius the crowd is made for (its neighbour grid's cells follow it).
float CrowdRadius(const NavMeshSettings& s) { return std::max(s.agentRadius * 2.0f, 1.0f); }

dtCrowdAgentParams ParamsOf(const NavigationAgent& a, const NavMeshSettings& settings) {
    dtCrowdAgentParams p{};
    // The fields may hold 0, but the crowd gets a small positive size, and the two ranges below
    // are multiples of the radius.
    p.radius = std::max(a.Radius(), 0.01f);
    p.height = std::max(a.Height(), 0.01f);
    p.maxAcceleration = std::max(a.Acceleration(), 0.0f);
    p.maxSpeed = std::max(a.Speed(), 0.0f);
    // Avoidance looks ahead; without it the neighbours only push apart agents that touch,
    // so the search reaches no further than the widest agent that could.
    p.collisionQueryRange = a.Avoidance() ? p.radius * 12.0f : p.radius + CrowdRadius(settings);
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.Avoidance()) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // Index of the avoidance quality set, the middle one of the three that ResetCrowd fills in.
    p.obstacleAvoidanceType = 1;
    // The same filter 0 that is passed to Nearest, so agents walk on the kinds of polygon their
    // points are snapped to.
    p.queryFilterType = 0;
    return p;
}

Vector3 V3(const float* p) { return Vector3(p[0], p[1], p[2]); }

// The nearest mesh point, searching wider until something is found.
bool Nearest(const NavMesh* mesh, const dtQueryFilter* filter, const Vector3& p, dtPolyRef& ref, Vector3& out) {
    if (!mesh || !mesh->Query()) return false;
    // Half extents of the search box, so the first reaches 1 to each side and 2 up and down. Small
    // boxes come first because they are cheap and enough for a point close to the mesh.
    static const float extents[][3] = {{1, 2, 1}, {5, 10, 5}, {50, 50, 50}, {1e4f, 1e4f, 1e4f}};
    for (const auto& e : extents) {
        float nearest[3];
        ref = 0;
        // Detour also reports success when the box holds no polygon and then leaves ref 0, so both
        // must be checked before the point is used.
        if (dtStatusSucceed(mesh->Query()->findNearestPoly(&p.x, e, filter, &ref, nearest)) && ref) {
            out = V3(nearest);
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- NavigationSystem ----

NavigationSystem::NavigationSystem() {
    agents_.reserve(1024);
    g_nav = this;
}

// Agents can outlive the system, so they are detached before the crowd goes. dtFreeCrowd accepts
// null, which is the case when no mesh was ever made.
NavigationSystem::~NavigationSystem() {
    for (NavigationAgent* a : agents_) {
        a->index_ = -1;
        a->queued_ = false;
    }
    agents_.clear();
    dtFreeCrowd(crowd_);
    // Another system may have taken the pointer since; then it must stay.
    if (g_nav == this) g_nav = nullptr;
}

NavigationSystem* NavigationSystem::Current() { return g_nav; }

// Drops the old mesh and crowd but does not bake yet: the next fixed step or frame, whichever
// comes first, does that through EnsureMesh. The mesh is reset before ResetCrowd, which then sees
// none and leaves the crowd null.
void NavigationSystem::OnSceneLoaded(Scene& scene) {
    settings_ = NavMeshSettings::FromSceneJson(scene.SettingsJson(), scene.File());
    mesh_.reset();
    ResetCrowd();
    bakePending_ = true;
    // Agents that live across the load wait for the new mesh.
    for (NavigationAgent* a : agents_) a->queued_ = true;
}

void NavigationSystem::OnSceneUnloading(Scene&) {}

void NavigationSystem::OnFixedStep(float) { EnsureMesh(); }

void NavigationSystem::OnFrame() {
    EnsureMesh();
    UpdateAgents(Time::Delta());
}

void NavigationSystem::SetSharedCacheFolder(const std::filesystem::path& folder) { SharedCacheFolder() = folder; }

bool NavigationSystem::IsBakeCache(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Each sizeof counts the terminating zero, hence the two -1: 8 + 16 + 4 = 28 characters.
    return name.size() == sizeof kCachePrefix - 1 + 16 + sizeof kCacheSuffix - 1 && name.starts_with(kCachePrefix) && name.ends_with(kCacheSuffix);
}

void NavigationSystem::EnsureMesh() {
    if (bakePending_) Bake();
}

// Gathers the static geometry, takes the mesh from a cache or builds it, then makes a new crowd
// and puts the registered agents into it. Returns whether there is a mesh. The pending flag is
// cleared first, so a bake that fails is not tried again on every frame.
bool NavigationSystem::Bake() {
    bakePending_ = false;
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<const Collider*> obstacles;
    if (PhysicsWorld* pw = PhysicsWorld::Current()) {
        // Objects moved since the last physics step must reach their colliders before these are
        // read, or the mesh would describe old places.
        pw->SyncTransforms();
        pw->CollectStaticGeometry(verts, tris, settings_.layers);
        pw->CollectStaticColliders(obstacles, settings_.layers);
    }
    // The crowd still refers to the mesh dropped here until ResetCrowd below replaces it, so
    // nothing in between may use the crowd.
    mesh_.reset();
    fromCache_ = false;
    // A scene without static triangles gets no mesh and no bake; its agents are told so at the
    // end.
    if (!tris.empty()) {
        std::uint64_t hash = BakeHash(settings_, verts, tris);
        // Spheres and capsules give the bake box triangles but round obstacle interiors:
        // the kinds take part in the hash too.
        for (const Collider* c : obstacles) {
            // The type name is the compiler's own text, so builds from different compilers may
            // hash the same scene differently. That only leads to another bake.
            const char* kind = typeid(*c).name();
            hash = Fnv(hash, kind, std::strlen(kind));
        }
        const std::string name = CacheName(hash);
        const auto path = Application::DataPath() / name;
        const std::filesystem::path& shared = SharedCacheFolder();
        mesh_ = LoadCache(path, hash);
        // The process's own folder is tried first, then the shared one, and only then is the mesh
        // built. A shared hit is copied to the own folder, so later runs find it there.
        if (!mesh_ && !shared.empty())
            if ((mesh_ = LoadCache(shared / name, hash))) SaveCache(path, hash, *mesh_);
        if (mesh_) {
            fromCache_ = true;
            Log::Debug("Navigation mesh loaded from " + path.string());
        } else {
            std::string error;
            // Tells the bake whether a point lies inside a collider. It borrows the obstacle list
            // by reference and so must not be kept beyond this call.
            auto solid = [&obstacles](const Vector3& p) {
                for (const Collider* c : obstacles)
                    if (c->ContainsPoint(p)) return true;
                return false;
            };
            mesh_ = NavMesh::Bake(verts, tris, settings_, solid, &error);
            // Counts builds, failed ones too, but not meshes loaded from a cache.
            ++bakes_;
            if (mesh_) {
                SaveCache(path, hash, *mesh_);
                if (!shared.empty()) SaveCache(shared / name, hash, *mesh_);
            } else {
                Log::Warning("Navigation mesh not baked: " + error);
            }
        }
    }
    // Needed even when there is no mesh, since the old crowd was made for the mesh that is gone.
    ResetCrowd();
    // Agents that became active before the mesh existed join now (or learn there is none).
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavigationAgent* a = agents_[i];
        a->queued_ = false;
        // This also files the request for a destination that was set while the agent waited.
        if (mesh_) AddToCrowd(*a);
        else a->WarnNoMesh();
    }
    return mesh_ != nullptr;
}

// Replaces the crowd, or only removes it when there is no mesh. The agents stay registered but
// lose their place, so the caller has to add them again or leave them queued.
void NavigationSystem::ResetCrowd() {
    // Every crowd index handed out so far becomes stale.
    for (Slot& s : slots_) {
        ++s.generation;
        s.owner = nullptr;
    }
    for (NavigationAgent* a : agents_) a->index_ = -1;
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    if (!mesh_) return;
    crowd_ = dtAllocCrowd();
    // A setting of 0 still gives room for 1 agent, and 100000 is cut to 16384.
    const int maxAgents = std::clamp(settings_.maxAgents, 1, 16384);  // Detour's pools are sized from it
    if (!crowd_ || !crowd_->init(maxAgents, CrowdRadius(settings_), mesh_->Detour())) {
        Log::Error("Navigation crowd could not be created");
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        return;
    }
    // The slots only grow, so their generations carry on from one crowd to the next; starting them
    // again at a lower count could make a stale index look valid.
    if (slots_.size() < static_cast<std::size_t>(maxAgents)) slots_.resize(static_cast<std::size_t>(maxAgents));
    // A new crowd has free places again, so being full may be reported once more.
    fullWarned_ = false;
    // Avoidance qualities, low to high (as Detour's own demo sets them).
    dtObstacleAvoidanceParams base = *crowd_->getObstacleAvoidanceParams(0);
    base.velBias = 0.5f;
    base.adaptiveDivs = 5;
    base.adaptiveRings = 2;
    base.adaptiveDepth = 1;
    // Detour copies the parameters, so the same struct can be changed and passed again for the
    // next set.
    crowd_->setObstacleAvoidanceParams(0, &base);
    base.adaptiveDivs = 5;
    base.adaptiveRings = 2;
    base.adaptiveDepth = 2;
    crowd_->setObstacleAvoidanceParams(1, &base);
    base.adaptiveDivs = 7;
    base.adaptiveRings = 2;
    base.adaptiveDepth = 3;
    crowd_->setObstacleAvoidanceParams(2, &base);
}

void NavigationSystem::HashAgents(StateHasher& h) const {
    // The hash depends on the order of agents_, which is the order of activation. Two runs agree
    // only if they activate their agents in the same order.
    for (const NavigationAgent* a : agents_) h.Add(a->NextPosition());
}

// The test to make before any use of an agent's crowd index. The slot must belong to this agent
// and carry the generation it got on joining: after a removal or a crowd reset the number no
// longer matches, even if the slot has been given out again.
bool NavigationSystem::AgentValid(const NavigationAgent& a) const {
    if (!crowd_ || a.index_ < 0 || static_cast<std::size_t>(a.index_) >= slots_.size()) return false;
    const Slot& s = slots_[static_cast<std::size_t>(a.index_)];
    return s.owner == &a && s.generation == a.generation_;
}

bool NavigationSystem::SamplePosition(const Vector3& p, Vector3& out, float searchRadius) const {
    return mesh_ && mesh_->SamplePosition(p, out, searchRadius);
}

// Registers the agent once, then takes one of three ways: join the crowd now, wait for the pending
// bake, or warn that there is no mesh.
void NavigationSystem::Activate(NavigationAgent& a) {
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
    // Gives NextPosition an answer while the agent is not in the crowd.
    a.position_ = a.GetTransform().Position();
    a.syncedVersion_ = a.GetTransform().Version();
    if (mesh_) {
        AddToCrowd(a);
    } else if (bakePending_) {
        // While this is set, SetDestination accepts and stores a target although the agent has no
        // place in the crowd.
        a.queued_ = true;
    } else {
        a.WarnNoMesh();
    }
}

// Puts the agent on the mesh point nearest to its transform, which may lie some way off. The
// transform itself is moved later by UpdateAgents, if the agent drives it.
void NavigationSystem::AddToCrowd(NavigationAgent& a) {
    if (!crowd_) return;
    dtPolyRef ref = 0;
    Vector3 start;
    if (!Nearest(mesh_.get(), crowd_->getFilter(0), a.GetTransform().Position(), ref, start)) {
        a.WarnNoMesh();
        return;
    }
    dtCrowdAgentParams params = ParamsOf(a, settings_);
    const int idx = crowd_->addAgent(&start.x, &params);
    // The agent stays registered without a place and does not move. It is tried again at the next
    // bake or activation, not on each frame.
    if (idx < 0) {
        if (!fullWarned_) {
            fullWarned_ = true;
            Log::Error("Navigation crowd is full (" + std::to_string(settings_.maxAgents) + " agents); raise \"maxAgents\"");
        }
        return;
    }
    Slot& s = slots_[static_cast<std::size_t>(idx)];
    s.owner = &a;
    a.index_ = idx;
    a.generation_ = s.generation;
    a.position_ = start;
    // A destination set before joining, or kept from an earlier mesh, has no request in this crowd
    // yet.
    if (a.hasDestination_ && !a.stopped_) a.Request();
}

// Can run twice for one agent, from OnDeactivated and again from the destructor; the second call
// finds neither a list entry nor a valid slot and changes nothing.
void NavigationSystem::Deactivate(NavigationAgent& a) {
    auto it = std::find(agents_.begin(), agents_.end(), &a);
    // Erasing keeps the order of the others, which HashAgents depends on.
    if (it != agents_.end()) agents_.erase(it);
    if (AgentValid(a)) {
        // The crowd and slot are released while index_ still names the place; it is cleared only
        // below.
        crowd_->removeAgent(a.index_);
        Slot& s = slots_[static_cast<std::size_t>(a.index_)];
        s.owner = nullptr;
        ++s.generation;
    }
    a.index_ = -1;
    a.queued_ = false;
}

// Runs in three steps: take over transforms that other code moved, advance the crowd, write the
// results back. The order matters, since writing back first would overwrite the outside moves.
// With dt 0 the crowd stands still, but positions are still written.
void NavigationSystem::UpdateAgents(float dt) {
    if (!crowd_ || agents_.empty()) return;
    // Agents that drive their transform follow it when code moves it.
    for (NavigationAgent* a : agents_) {
        if (!a->updatePosition_ || !AgentValid(*a)) continue;
        const Transform& t = a->GetTransform();
        // The version was stored after this system's own last write, so a difference means that
        // something else changed the transform.
        if (t.Version() != a->syncedVersion_) a->SetNextPosition(t.Position());
    }
    if (dt > 0) crowd_->update(dt, nullptr);
    for (NavigationAgent* a : agents_) {
        if (!AgentValid(*a)) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(a->index_);
        a->position_ = V3(ag->npos);
        Transform& t = a->GetTransform();
        if (a->updatePosition_) t.SetPosition(a->position_);
        if (a->updateRotation_ && dt > 0) {
            Vector3 v(ag->vel[0], 0, ag->vel[2]);
            // Below a speed of 0.01 the direction means little, so a nearly standing agent keeps
            // its rotation.
            if (math::SqrMagnitude(v) > 1e-4f) {
                // An agent on the mesh stands upright: it turns about the vertical only.
                Quaternion cur = math::YawOnly(t.Rotation());
                Quaternion target = math::LookRotation(v);
                float angle = math::Angle(cur, target);
                // Turns by a share of the remaining angle, at most all of it, so it cannot
                // overshoot: angularSpeed 120, dt 0.02 and angle 24 give 2.4 / 24 = 0.1. A tiny
                // angle goes straight to the target, which avoids dividing by almost 0.
                t.SetRotation(angle > 1e-3f ? math::Slerp(cur, target, std::min(1.0f, a->angularSpeed_ * dt / angle)) : target);
            }
        }
        // Read after the last write above; any earlier and the agent's own move would look like an
        // outside one in the next frame.
        a->syncedVersion_ = t.Version();
    }
}

// ---- NavigationAgent ----

NavigationAgent::NavigationAgent() = default;

NavigationAgent::~NavigationAgent() {
    if (NavigationSystem* n = NavigationSystem::Current()) n->Deactivate(*this);
}

void NavigationAgent::OnActivated() {
    if (NavigationSystem* n = NavigationSystem::Current()) n->Activate(*this);
    else WarnNoMesh();
}

void NavigationAgent::OnDeactivated() {
    if (NavigationSystem* n = NavigationSystem::Current()) n->Deactivate(*this);
    // A pooled agent starts without a path when it comes back.
    hasDestination_ = false;
}

void NavigationAgent::WarnNoMesh() {
    if (warned_) return;
    // Once per agent, since several paths end here and a game may set a destination on every
    // frame.
    warned_ = true;
    Log::Warning("NavigationAgent on '" + Name() + "': no navigation mesh here; the agent stands still");
}

// Passes changed values to the crowd. An agent outside it needs nothing, because AddToCrowd reads
// them anew when it joins.
void NavigationAgent::ParamsChanged() {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return;
    dtCrowdAgentParams p = ParamsOf(*this, n->Settings());
    n->Crowd()->updateAgentParameters(index_, &p);
}

void NavigationAgent::Request() {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return;
    dtCrowd* crowd = n->Crowd();
    dtPolyRef ref = 0;
    Vector3 p;
    // The crowd needs a polygon as well as a point, so the destination is snapped to the mesh. If
    // nothing is found, the agent keeps the path it has.
    if (!Nearest(n->Mesh(), crowd->getFilter(0), destination_, ref, p)) return;
    // Only files the request; the path is worked out in later crowd updates, and PathPending is
    // true until then.
    crowd->requestMoveTarget(index_, ref, &p.x);
}

// True means the target was accepted, not that it can be reached. An agent that waits for the bake
// or is stopped only stores it; AddToCrowd or SetStopped files the request later.
bool NavigationAgent::SetDestination(const Vector3& target) {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !IsActiveAndEnabled() || IsDestroying()) {
        if (!n) WarnNoMesh();
        return false;
    }
    const bool valid = n->AgentValid(*this);
    if (!valid && !queued_) {
        WarnNoMesh();
        return false;
    }
    // The same destination again keeps the running request or path.
    if (hasDestination_ && math::SqrMagnitude(target - destination_) < 1e-8f) return true;
    destination_ = target;
    hasDestination_ = true;
    if (valid && !stopped_) Request();
    return true;
}

void NavigationAgent::SetStopped(bool stopped) {
    if (stopped_ == stopped) return;
    stopped_ = stopped;
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return;
    // The crowd forgets its target but destination_ stays, so resuming asks for a new path from
    // wherever the agent then stands.
    if (stopped) n->Crowd()->resetMoveTarget(index_);
    else if (hasDestination_) Request();
}

bool NavigationAgent::PathPending() const {
    // A stored destination counts as pending before the mesh exists, so code that waits for the
    // path does not take the agent for one that has arrived.
    if (queued_) return hasDestination_;
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return false;
    const unsigned char st = n->Crowd()->getAgent(index_)->targetState;
    return st == DT_CROWDAGENT_TARGET_REQUESTING || st == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           st == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavigationAgent::HasPath() const {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return false;
    const dtCrowdAgent* ag = n->Crowd()->getAgent(index_);
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

// The straight line to the target, not the length of the path: a target 3 along x and 4 along z
// away gives 5, even if a wall forces a detour. It is also 0 without a valid target, so 0 alone
// does not mean arrival.
float NavigationAgent::RemainingDistance() const {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return 0;
    const dtCrowdAgent* ag = n->Crowd()->getAgent(index_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
    return math::Magnitude(V3(ag->targetPos) - V3(ag->npos));
}

Vector3 NavigationAgent::DesiredVelocity() const {
    NavigationSystem* n = NavigationSystem::Current();
    if (stopped_ || !n || !n->AgentValid(*this)) return Vector3(0);
    const dtCrowdAgent* ag = n->Crowd()->getAgent(index_);
    const unsigned char st = ag->targetState;
    if (st == DT_CROWDAGENT_TARGET_NONE || st == DT_CROWDAGENT_TARGET_FAILED) return Vector3(0);
    // Without a polygon under it the agent is off the mesh and has nowhere to steer.
    if (ag->corridor.getPathCount() == 0) return Vector3(0);
    // While a new request is pending the crowd still walks the old path: so does this.
    if (math::Magnitude(V3(ag->targetPos) - V3(ag->npos)) <= std::max(stoppingDistance_, 1e-3f)) return Vector3(0);
    // The velocity the crowd chose after avoidance, before the acceleration limit; Velocity gives
    // the one after it.
    return V3(ag->nvel);
}

Vector3 NavigationAgent::Velocity() const {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return Vector3(0);
    return V3(n->Crowd()->getAgent(index_)->vel);
}

Vector3 NavigationAgent::NextPosition() const {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) return position_;
    return V3(n->Crowd()->getAgent(index_)->npos);
}

bool NavigationAgent::IsOnNavMesh() const {
    NavigationSystem* n = NavigationSystem::Current();
    return n && n->AgentValid(*this);
}

// Moves the agent's place in the crowd to p. It first slides along the surface, which keeps the
// path, and jumps only when that does not get close enough. Outside the crowd it just stores the
// point.
void NavigationAgent::SetNextPosition(const Vector3& p) {
    NavigationSystem* n = NavigationSystem::Current();
    if (!n || !n->AgentValid(*this)) {
        position_ = p;
        return;
    }
    dtCrowd* crowd = n->Crowd();
    dtCrowdAgent* ag = crowd->getEditableAgent(index_);
    const dtQueryFilter* filter = crowd->getFilter(0);
    dtNavMeshQuery* query = n->Mesh()->Query();
    bool placed = false;
    if (ag->corridor.getPathCount() > 0) {
        // Along the surface, keeping the path: the usual case of a body moved by its mover.
        ag->corridor.movePosition(&p.x, query, filter);
        const float* c = ag->corridor.getPos();
        // Height is left out, since p may be a body's position somewhat above or below the
        // surface.
        const float dx = c[0] - p.x, dz = c[2] - p.z;
        // Close enough means within the radius, but at least 0.25: radius 0.5 allows 0.5 and
        // radius 0.1 allows 0.25. A slide stopped by a wall ends further away and fails this.
        placed = dx * dx + dz * dz <= std::max(radius_, 0.25f) * std::max(radius_, 0.25f);
        if (placed) dtVcopy(ag->npos, c);
    }
    if (!placed) {
        // Too far to walk there along the surface: a teleport, with a new path if it had one.
        dtPolyRef ref = 0;
        Vector3 q;
        if (!Nearest(n->Mesh(), filter, p, ref, q)) return;
        // The corridor shrinks to the one polygon under the new point and the old path is lost,
        // hence the request below. The boundary held the walls around the old place, so it is
        // cleared too.
        ag->corridor.reset(ref, &q.x);
        ag->boundary.reset();
        dtVcopy(ag->npos, &q.x);
        if (hasDestination_ && !stopped_) Request();
    }
    position_ = V3(ag->npos);
}

void NavigationAgent::Fields(Archive& ar) {
    // Detour's crowd trusts these: a radius sets the cells its neighbour search walks.
    Field(ar, "speed", speed_, 0.0f, 1e3f);
    Field(ar, "angularSpeed", angularSpeed_, 0.0f, 1e5f);
    Field(ar, "acceleration", acceleration_, 0.0f, 1e5f);
    Field(ar, "radius", radius_, 0.0f, 50.0f);
    Field(ar, "height", height_, 0.0f, 100.0f);
    // Not given to the crowd: it only makes DesiredVelocity 0 near the target, so a mover that
    // follows that velocity stops there.
    Field(ar, "stoppingDistance", stoppingDistance_, 0.0f, 1e5f);
    Field(ar, "avoidance", avoidance_);
    Field(ar, "updatePosition", updatePosition_);
    Field(ar, "updateRotation", updateRotation_);
}

void RegisterNavigationTypes() { RegisterComponent<NavigationAgent>("NavigationAgent"); }

}  // namespace eng
