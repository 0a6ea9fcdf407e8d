/*
 * Runs the frame loop, owns the scenes and drives the life of objects and components. Tick is the
 * hub: it advances the clock, runs the fixed steps, starts waiting components, calls the update
 * hooks and polls routines, then frees what was destroyed and loads a pending scene. Activation
 * queues a new component for its start, and once started it joins the HookLists that the walks go
 * over. Destroy and LoadScene only leave requests, which are carried out at the end of the frame.
 * The static facades reach the engine through g_engine, which the constructor sets.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/core/assert.h"
#include "platform/core/fs.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/resources.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;

struct ScreenState {
    int width = 1080, height = 2400;
    float dpi = 420;
    Rect safe{0, 0, 1080, 2400};
    int sleepTimeout = 0;
};
ScreenState g_screen;
std::filesystem::path g_dataPath, g_assetsPath;
std::string g_version = "1.0.0";
bool g_headless = true;
}  // namespace

// ---- HookList ----

void HookList::Add(Component* c, int order) {
    // Buckets stay sorted by order, lowest first, which is what makes Run call lower orders
    // earlier. With buckets 0 and 10, order 5 stops the search at 10 and a new bucket goes in
    // before it.
    auto it = std::find_if(buckets_.begin(), buckets_.end(), [&](const Bucket& b) { return b.order >= order; });
    if (it == buckets_.end() || it->order != order) {
        it = buckets_.insert(it, Bucket{order, {}, false});
        it->items.reserve(64);
    }
    SF_ASSERT(c->hookSlot_[which_] < 0, "a component joined a hook list it is already in");
    c->hookSlot_[which_] = static_cast<std::int32_t>(it->items.size());
    it->items.push_back(c);
}

// Finds the bucket by the type's order, so this must be the order given to Add. The entry is
// nulled, not erased, because a walk may be going over the bucket by index; the gaps are closed
// here when no walk is running, or else when the outermost one ends.
void HookList::Remove(Component* c) {
    std::int32_t slot = c->hookSlot_[which_];
    if (slot < 0) return;
    int order = c->Type().order;
    bool found = false;
    for (auto& b : buckets_) {
        if (b.order != order) continue;
        if (static_cast<std::size_t>(slot) < b.items.size() && b.items[static_cast<std::size_t>(slot)] == c) {
            b.items[static_cast<std::size_t>(slot)] = nullptr;
            b.dirty = true;
            found = true;
        }
    }
    // A slot that points elsewhere would leave the component in the list after it is gone.
    SF_ASSERT(found, "a component's hook slot does not point at it");
    c->hookSlot_[which_] = -1;
    if (walking_ == 0)
        for (auto& b : buckets_) if (b.dirty) Compact(b);
}

// Moves live entries down over the gaps, keeping their order, and rewrites their slots: from A,
// null, C the slot of C goes from 2 to 1. Must not run during a walk, whose indices would then
// skip entries.
void HookList::Compact(Bucket& b) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        Component* c = b.items[i];
        if (!c) continue;
        b.items[j] = c;
        c->hookSlot_[which_] = static_cast<std::int32_t>(j);
        ++j;
    }
    b.items.resize(j);
    b.dirty = false;
}

std::size_t HookList::Size() const {
    std::size_t n = 0;
    for (auto& b : buckets_) for (auto* c : b.items) n += c != nullptr;
    return n;
}

template <class F>
void HookList::Run(F&& call) {
    ++walking_;
    for (std::size_t bi = 0; bi < buckets_.size(); ++bi) {
        // Components added during the walk wait for the next frame.
        const std::size_t n = buckets_[bi].items.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Bucket and item are looked up by index each time because a hook may add components
            // and so move the vectors' storage. Null marks a component removed during the walk.
            Component* c = buckets_[bi].items[i];
            if (c) call(c);
        }
    }
    --walking_;
    if (walking_ == 0)
        for (auto& b : buckets_) if (b.dirty) Compact(b);
}

// ---- Engine ----

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    g_engine = this;
    ObjectTable::ReuseLowestFirst();
    if (config_.assetsDir.empty()) config_.assetsDir = "assets";
    if (config_.dataDir.empty()) config_.dataDir = "data";
    g_assetsPath = config_.assetsDir;
    g_dataPath = config_.dataDir;
    g_version = config_.version;
    g_headless = config_.headless;
    g_screen = {config_.screenWidth, config_.screenHeight, config_.dpi,
                Rect{0, 0, float(config_.screenWidth), float(config_.screenHeight)}, 0};
    Random::Seed(config_.seed);
    Log::ForgetSaidOnce();
    Prefs::Open(config_.dataDir);
    active_ = std::make_unique<Scene>("Startup", -1, Scene::Kind::Regular);
    persistent_ = std::make_unique<Scene>("KeepAcrossLoads", -1, Scene::Kind::Persistent);
    assets_ = std::make_unique<Scene>("Assets", -1, Scene::Kind::Assets);
    startQueue_.reserve(256);
    destroyQueue_.reserve(256);
    destroyBatch_.reserve(256);
    ReadBuildList();
}

Engine::~Engine() {
    Shutdown();
    // Shutdown has already run with g_engine still set, so destroyed hooks could use the facades.
    // The pointer is cleared only if no newer engine has taken it over.
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Running() {
    SF_ASSERT(g_engine, "objects are made inside a running engine");
    return *g_engine;
}

Engine* Engine::Current() { return g_engine; }

bool Engine::ReadBuildList() {
    buildList_.clear();
    auto path = config_.assetsDir / "build.json";
    if (!fs::Exists(path)) return false;
    auto text = fs::ReadText(path);
    try {
        auto j = nlohmann::json::parse(text.value_or(""));
        for (auto& s : j.at("scenes")) buildList_.push_back(s.get<std::string>());
        return true;
    } catch (const std::exception& e) {
        Log::Error(path.string() + ": " + e.what());
        return false;
    }
}

bool Engine::Boot() {
    if (booted_) return true;
    // Set before the hooks run, so a hook that calls Boot again gets true back instead of starting
    // everything twice. A hook that throws a std::exception is logged and the others still run.
    booted_ = true;
    for (auto& hook : startupHooks_) {
        try {
            hook();
        } catch (const std::exception& e) {
            Log::Exception(e, "start-up hook");
        }
    }
    if (!buildList_.empty()) {
        pendingLoad_ = buildList_[0];
        DoSceneLoad();
        return active_ && active_->BuildIndex() == 0;
    }
    return true;
}

void Engine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Objects go first, while subsystems, resources and prefs are still up, since their
    // deactivation and destroyed hooks may use them. The steps below then close those in turn.
    for (auto* scene : {active_.get(), persistent_.get()}) {
        if (!scene) continue;
        UnloadObjects(*scene);
    }
    while (!assets_->roots_.empty()) assets_->roots_.pop_back();
    Resources::Clear();
    subsystems_.clear();
    Prefs::Close();
}

void Engine::AddSubsystem(std::unique_ptr<Subsystem> s) {
    subsystems_.push_back(std::move(s));
    std::stable_sort(subsystems_.begin(), subsystems_.end(), [](auto& a, auto& b) { return a->Order() < b->Order(); });
}

void Engine::Tick(float dt) {
    if (!booted_) Boot();
    if (dt < 0) dt = 0;
    ++frame_;
    Clock& c = clock_;
    c.unscaledDelta = dt;
    c.unscaledTime += dt;
    c.realtime += dt;
    // The delta is capped before it is scaled, so one long stall cannot make a huge step: with a
    // maximum of 0.1 and a scale of 0.5, a dt of 0.4 gives 0.05. The unscaled times above still
    // move by the full 0.4.
    c.deltaTime = std::min(dt, c.maximumDeltaTime) * c.timeScale;
    c.time += c.deltaTime;

    // 1. input
    for (auto& s : subsystems_) s->OnInputPoll();

    // 2. physics
    fixedAccumulator_ += c.deltaTime;
    const float savedDelta = c.deltaTime;
    // Runs as many fixed steps as the scaled time covers and carries the rest over: with a step of
    // 0.02, a delta of 0.05 gives two steps and leaves 0.01. The 1e-9 keeps rounding from putting
    // off a step that is due. deltaTime holds the fixed step meanwhile, so Time::Delta fits a
    // physics hook. fixedDeltaTime must be above zero or the loop has no end.
    while (fixedAccumulator_ + 1e-9 >= c.fixedDeltaTime) {
        fixedAccumulator_ -= c.fixedDeltaTime;
        c.inFixedStep = true;
        c.deltaTime = c.fixedDeltaTime;
        physics_.Run([](Component* comp) { comp->OnPhysicsStep(); });
        for (auto& s : subsystems_) s->OnFixedStep(c.fixedDeltaTime);
        c.fixedTime += c.fixedDeltaTime;
        c.inFixedStep = false;
        c.deltaTime = savedDelta;
    }

    // 3. start
    RunStartQueue();
    // 4. update
    update_.Run([](Component* comp) { comp->OnUpdate(); });
    // 5. routines
    routines_.Poll(c.time, c.realtime, frame_);
    // 6. frame systems
    for (auto& s : subsystems_) s->OnFrame();
    // 7. late update
    late_.Run([](Component* comp) { comp->OnAfterUpdate(); });
    // 8. render
    if (!config_.headless)
        for (auto& s : subsystems_) s->OnRender();
    // 9. end of frame
    ProcessDestroyQueue();
    if (pendingLoad_) DoSceneLoad();
}

void Engine::RunFrames(int frames, float dt) {
    for (int i = 0; i < frames && !quit_; ++i) Tick(dt);
}

// Runs before the update walk, so a component gets OnStart and its first OnUpdate in the same
// frame. The size is read again each round: components that an OnStart activates are appended and
// started in this same pass. Refs to freed components come back null and are skipped.
void Engine::RunStartQueue() {
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* comp = startQueue_[i].Get();
        if (!comp) continue;
        // Cleared before the activation test, so a component that was switched off while waiting
        // can queue again when it is next activated.
        comp->startQueued_ = false;
        if (!comp->activated_ || comp->started_) continue;
        comp->started_ = true;
        comp->OnStart();
        if (!comp->activated_) continue;
        const std::uint32_t hooks = comp->Type().hooks;
        const int order = comp->Type().order;
        // Slots 0, 1 and 2 stand for the update, after-update and physics lists. The test for a
        // free slot matters because an OnStart that switches the component off and on has already
        // joined it through OnComponentActivated, and a second Add would assert.
        if ((hooks & kHookUpdate) && comp->hookSlot_[0] < 0) update_.Add(comp, order);
        if ((hooks & kHookAfterUpdate) && comp->hookSlot_[1] < 0) late_.Add(comp, order);
        if ((hooks & kHookPhysicsStep) && comp->hookSlot_[2] < 0) physics_.Add(comp, order);
    }
    startQueue_.clear();
}

void Engine::OnComponentActivated(Component* comp) {
    if (comp->activated_) return;
    comp->activated_ = true;
    comp->OnActivated();
    // OnActivated may switch the component off again, and it must then neither join a list nor be
    // queued.
    if (!comp->activated_) return;
    if (comp->started_) {
        const std::uint32_t hooks = comp->Type().hooks;
        const int order = comp->Type().order;
        if ((hooks & kHookUpdate) && comp->hookSlot_[0] < 0) update_.Add(comp, order);
        if ((hooks & kHookAfterUpdate) && comp->hookSlot_[1] < 0) late_.Add(comp, order);
        if ((hooks & kHookPhysicsStep) && comp->hookSlot_[2] < 0) physics_.Add(comp, order);
    } else if (!comp->startQueued_) {
        comp->startQueued_ = true;
        startQueue_.push_back(Ref<Component>(comp));
    }
}

void Engine::OnComponentDeactivated(Component* comp) {
    if (!comp->activated_) return;
    // The flag and the lists are dealt with before the hook, so a repeated call from OnDeactivated
    // returns at once and a running walk finds the entry null. Remove ignores lists the component
    // is not in.
    comp->activated_ = false;
    update_.Remove(comp);
    late_.Remove(comp);
    physics_.Remove(comp);
    comp->OnDeactivated();
}

SceneObject* Engine::CreateObject(std::string name) {
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = o.get();
    AdoptRoot(std::move(o), active_.get());
    return raw;
}

void Engine::AdoptRoot(std::unique_ptr<SceneObject> root, Scene* scene) {
    if (!root || !scene) return;
    SceneObject* raw = root.get();
    raw->parent_ = nullptr;
    raw->GetTransform().MarkWorldDirty();
    raw->scene_ = scene;
    scene->roots_.push_back(std::move(root));
    raw->RecomputeActive();
}

// Hands ownership to the caller and leaves the object with no scene; dropping the result frees the
// object. Null comes back for anything that is not a root of its scene.
std::unique_ptr<SceneObject> Engine::TakeRoot(SceneObject* root) {
    Scene* s = root ? root->scene_ : nullptr;
    if (!s) return nullptr;
    auto it = s->FindRoot(root);
    if (it == s->roots_.end()) return nullptr;
    auto owned = std::move(*it);
    s->roots_.erase(it);
    owned->scene_ = nullptr;
    return owned;
}

SceneObject* Engine::Clone(const SceneObject& original) {
    auto copy = Loader::CloneTree(original);
    if (!copy) return nullptr;
    SceneObject* raw = copy.get();
    AdoptRoot(std::move(copy), active_.get());
    return raw;
}

SceneObject* Engine::Clone(const SceneObject& original, const Vector3& position, const Quaternion& rotation) {
    auto copy = Loader::CloneTree(original);
    if (!copy) return nullptr;
    copy->GetTransform().SetLocalPosition(position);
    copy->GetTransform().SetLocalRotation(rotation);
    SceneObject* raw = copy.get();
    AdoptRoot(std::move(copy), active_.get());
    return raw;
}

SceneObject* Engine::Clone(const SceneObject& original, Transform* parent, bool keepWorld) {
    auto copy = Loader::CloneTree(original);
    if (!copy) return nullptr;
    SceneObject* raw = copy.get();
    if (!parent) {
        AdoptRoot(std::move(copy), active_.get());
        return raw;
    }
    // Read from the original, since the copy's world pose depends on its new parent. A copy with a
    // local x of 5 under an unturned, unscaled parent at 10 lands at 15; keepWorld moves it back
    // to the original's place. Scale is not restored.
    Vector3 wp = original.GetTransform().Position();
    Quaternion wr = original.GetTransform().Rotation();
    SceneObject& p = parent->Owner();
    raw->parent_ = &p;
    raw->GetTransform().MarkWorldDirty();
    p.children_.push_back(std::move(copy));
    raw->GetTransform().Report();
    if (keepWorld) {
        raw->GetTransform().SetPosition(wp);
        raw->GetTransform().SetRotation(wr);
    }
    raw->RecomputeActive();
    return raw;
}

Component* Engine::Counterpart(const Component& comp, SceneObject& clone) {
    // The original's component index in its object, on the clone's root.
    const SceneObject& src = comp.Owner();
    for (std::size_t i = 0; i < src.ComponentCount(); ++i) {
        if (src.ComponentAt(i) == &comp) {
            // Destroying components are skipped by the clone; count the live ones before.
            std::size_t live = 0;
            // With a Transform, a destroying A and then B, B has index 2 in the original but one
            // live component before it, so it is component 1 of the clone.
            for (std::size_t k = 0; k < i; ++k) live += !src.ComponentAt(k)->IsDestroying();
            return live < clone.ComponentCount() ? clone.ComponentAt(live) : nullptr;
        }
    }
    return nullptr;
}

// Only marks and queues: the object stays allocated until ProcessDestroyQueue runs at the end of
// the frame. The flag makes a second request do nothing.
void Engine::Destroy(SceneObject* o) {
    if (!o || o->destroying_) return;
    o->destroying_ = true;
    ++destroyRequests_;
    destroyQueue_.push_back(Ref<Object>(o));
}

void Engine::Destroy(Component* c) {
    if (!c || c->destroying_) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("A Transform cannot be destroyed; destroy its object instead: " + c->Name());
        return;
    }
    c->destroying_ = true;
    ++destroyRequests_;
    destroyQueue_.push_back(Ref<Object>(c));
}

void Engine::KeepAcrossLoads(SceneObject* o) {
    if (!o) return;
    SceneObject* root = &o->GetTransform().Root()->Owner();
    if (root->scene_ == persistent_.get()) return;
    // The whole tree moves with its root, even when `o` is a child. AdoptRoot is not used, so the
    // active state is left as it is.
    auto owned = TakeRoot(root);
    if (!owned) return;
    owned->scene_ = persistent_.get();
    persistent_->roots_.push_back(std::move(owned));
}

// Subsystems hear of it first; then every root, last to first, is torn down and freed.
void Engine::UnloadObjects(Scene& scene) {
    for (auto& s : subsystems_) s->OnSceneUnloading(scene);
    while (!scene.roots_.empty()) {
        // The back is read again each round, so a root that a destroyed hook adds to this scene is
        // torn down too. TakeRoot searches for `r` instead of popping the back, since such a root
        // may now stand behind it.
        SceneObject* r = scene.roots_.back().get();
        Teardown(*r);
        auto owned = TakeRoot(r);
    }
}

// Deactivation hooks first (the whole subtree), then destroyed hooks, parents first.
void Engine::Teardown(SceneObject& o) {
    if (o.activeInTree_) o.SetActiveInTree(false);
    // The walk's stack is kept between teardowns; a teardown from a destroyed hook takes
    // a fresh one.
    std::vector<SceneObject*> stack;
    stack.swap(teardownStack_);
    stack.clear();
    stack.push_back(&o);
    // Nothing is freed here; the callers drop the tree afterwards, so a child's hook can still
    // reach its parents.
    while (!stack.empty()) {
        SceneObject* cur = stack.back();
        stack.pop_back();
        cur->destroying_ = true;
        for (auto& c : cur->components_) {
            c->destroying_ = true;
            routines_.StopAllOf(c.get());
            if (c->created_) {
                c->created_ = false;
                c->OnDestroyed();
            }
        }
        // Pushed last to first so the first child is popped first: with children A and B, all of
        // A's subtree is done before B.
        for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it) stack.push_back(it->get());
    }
    if (stack.capacity() > teardownStack_.capacity()) teardownStack_.swap(stack);
}

void Engine::ProcessDestroyQueue() {
    std::size_t guard = 0;
    while (!destroyQueue_.empty() && guard++ < 64) {
        // Destroyed hooks may destroy more: those go into the emptied queue.
        destroyBatch_.swap(destroyQueue_);
        for (auto& r : destroyBatch_) {
            // An object whose parent was freed earlier in the batch is already gone, and its Ref
            // gives null.
            Object* obj = r.Get();
            if (!obj) continue;
            if (auto* so = dynamic_cast<SceneObject*>(obj)) {
                Teardown(*so);
                if (SceneObject* parent = so->parent_) {
                    auto& ch = parent->children_;
                    auto it = std::find_if(ch.begin(), ch.end(), [&](auto& u) { return u.get() == so; });
                    if (it != ch.end()) {
                        auto owned = std::move(*it);
                        ch.erase(it);
                    }
                } else {
                    auto owned = TakeRoot(so);
                }
            } else if (auto* c = dynamic_cast<Component*>(obj)) {
                SceneObject& owner = c->Owner();
                routines_.StopAllOf(c);
                if (c->activated_) OnComponentDeactivated(c);
                if (c->created_) {
                    c->created_ = false;
                    c->OnDestroyed();
                }
                auto& list = owner.components_;
                auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == c; });
                if (it != list.end()) {
                    auto owned = std::move(*it);
                    list.erase(it);
                }
            }
        }
        destroyBatch_.clear();
    }
    SF_ASSERT(destroyQueue_.empty(), "destroyed hooks kept destroying more objects for 64 rounds");
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("Scene index " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    // Only noted here; Tick loads it after the destroy queue. Of several requests in one frame the
    // last wins.
    pendingLoad_ = buildList_[static_cast<std::size_t>(buildIndex)];
}

void Engine::LoadScene(std::string_view name) {
    if (std::find(buildList_.begin(), buildList_.end(), name) == buildList_.end()) {
        Log::Error("Scene '" + std::string(name) + "' is not in the build list");
        return;
    }
    pendingLoad_ = std::string(name);
}

// Unlike LoadScene, this takes effect at once: the old scene's objects are freed before the call
// returns, so pointers to them must not be used after it.
Scene* Engine::CreateEmptyScene(std::string name) {
    if (active_) UnloadObjects(*active_);
    active_ = std::make_unique<Scene>(std::move(name), -1, Scene::Kind::Regular);
    for (auto& s : subsystems_) s->OnSceneLoaded(*active_);
    activeSceneChanged.Invoke(active_.get());
    return active_.get();
}

// Loads at once and does not ask for the name to be in the build list; a scene outside it gets
// build index -1.
bool Engine::LoadSceneNow(std::string_view name) {
    pendingLoad_ = std::string(name);
    DoSceneLoad();
    return active_ && active_->Name() == name;
}

void Engine::DoSceneLoad() {
    std::string name = *pendingLoad_;
    // Reset before loading, so that a LoadScene call from a hook during the change is kept for a
    // later frame.
    pendingLoad_.reset();
    auto file = config_.assetsDir / "scenes" / (name + ".json");
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::string settings;
    if (!Loader::LoadScene(file, roots, settings)) return;  // the old scene stays

    if (active_) {
        UnloadObjects(*active_);
        // Carries out what the old scene's destroyed hooks queued, before the new scene exists.
        // Refs to objects already freed give null and are skipped.
        ProcessDestroyQueue();
    }
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    int index = it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
    active_ = std::make_unique<Scene>(name, index, Scene::Kind::Regular);
    active_->SetSettingsJson(std::move(settings));
    active_->SetFile(file.string());
    for (auto& r : roots) AdoptRoot(std::move(r), active_.get());
    for (auto& s : subsystems_) s->OnSceneLoaded(*active_);
    activeSceneChanged.Invoke(active_.get());
}

static void CollectTagged(const SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out) {
    if (!o.ActiveInTree()) return;
    if (o.CompareTag(tag) && !o.IsDestroying()) out.push_back(const_cast<SceneObject*>(&o));
    for (auto& c : o.Children()) CollectTagged(*c, tag, out);
}

void Engine::FindWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    if (tag == "Untagged") {
        for (auto* s : {active_.get(), persistent_.get()})
            for (auto& r : s->Roots()) CollectTagged(*r, tag, out);
        return;
    }
    // Game code asks every frame: only the objects that carry the tag are visited.
    const std::size_t first = out.size();
    for (SceneObject* o : SceneObject::Tagged(tag)) {
        if (!o->ActiveInTree() || o->IsDestroying()) continue;
        const Scene* s = o->GetScene();
        if (s && (s == active_.get() || s == persistent_.get())) out.push_back(o);
    }
    // `out` may already hold entries from the caller; only those added here are sorted, by
    // TagOrder. With 3 entries before the call, sorting starts at index 3.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const SceneObject* a, const SceneObject* b) { return a->TagOrder() < b->TagOrder(); });
}


// Depth first, parents before children, so the first active match in tree order wins; an inactive
// object hides its subtree. FindByName tries the active scene before the persistent one.
static SceneObject* FindNamed(const SceneObject& o, std::string_view name) {
    if (!o.ActiveInTree()) return nullptr;
    if (o.Name() == name) return const_cast<SceneObject*>(&o);
    for (auto& c : o.Children())
        if (SceneObject* f = FindNamed(*c, name)) return f;
    return nullptr;
}

SceneObject* Engine::FindByName(std::string_view name) const {
    for (auto* s : {active_.get(), persistent_.get()})
        for (auto& r : s->Roots())
            if (SceneObject* f = FindNamed(*r, name)) return f;
    return nullptr;
}

// ---- facades ----

static Engine::Clock& C() {
    // With no engine, times read as a fresh Clock's defaults, and the setters write to this shared
    // one, which a later engine does not see.
    static Engine::Clock none;
    return g_engine ? g_engine->GetClock() : none;
}

double Time::Now() { return C().time; }
float Time::Delta() { return C().deltaTime; }
float Time::UnscaledDelta() { return C().unscaledDelta; }
double Time::Unscaled() { return C().unscaledTime; }
double Time::Realtime() { return C().realtime; }
float Time::Scale() { return C().timeScale; }
// A negative scale counts as 0, which stops scaled time and with it the fixed steps, while
// unscaled time goes on.
void Time::SetScale(float s) { C().timeScale = s < 0 ? 0 : s; }
float Time::FixedDelta() { return C().fixedDeltaTime; }
std::uint64_t Time::Frame() { return g_engine ? g_engine->FrameCount() : 0; }
void Time::SetTargetFrameRate(int fps) { C().targetFrameRate = fps; }
int Time::TargetFrameRate() { return C().targetFrameRate; }

int Screen::Width() { return g_screen.width; }
int Screen::Height() { return g_screen.height; }
float Screen::Dpi() { return g_screen.dpi; }
Rect Screen::SafeArea() { return g_screen.safe; }
void Screen::Set(int width, int height, float dpi, Rect safeArea) { g_screen = {width, height, dpi, safeArea, g_screen.sleepTimeout}; }
int Screen::SleepTimeout() { return g_screen.sleepTimeout; }
void Screen::SetSleepTimeout(int t) { g_screen.sleepTimeout = t; }

const std::string& Application::Version() { return g_version; }
const std::filesystem::path& Application::DataPath() { return g_dataPath; }
const std::filesystem::path& Application::AssetsPath() { return g_assetsPath; }
bool Application::IsEditor() { return true; }
bool Application::IsHeadless() { return g_headless; }
void Application::Quit() { if (g_engine) g_engine->RequestQuit(); }

void Scenes::Load(int buildIndex) { if (g_engine) g_engine->LoadScene(buildIndex); }
void Scenes::Load(std::string_view name) { if (g_engine) g_engine->LoadScene(name); }
Scene* Scenes::Active() { return g_engine ? g_engine->ActiveScene() : nullptr; }
int Scenes::Count() { return g_engine ? static_cast<int>(g_engine->BuildList().size()) : 0; }
std::string Scenes::NameAt(int i) {
    if (!g_engine || i < 0 || i >= Count()) return {};
    return g_engine->BuildList()[static_cast<std::size_t>(i)];
}

// Making objects needs an engine and asserts without one; destroying or keeping them does nothing
// then.
SceneObject* Instantiate(const SceneObject& o) { return Engine::Running().Clone(o); }
SceneObject* Instantiate(const SceneObject& o, const Vector3& p, const Quaternion& q) { return Engine::Running().Clone(o, p, q); }
SceneObject* Instantiate(const SceneObject& o, Transform* parent, bool keepWorld) { return Engine::Running().Clone(o, parent, keepWorld); }
void Destroy(SceneObject* o) { if (g_engine) g_engine->Destroy(o); }
void Destroy(Component* c) { if (g_engine) g_engine->Destroy(c); }
SceneObject* CreateObject(std::string name) { return Engine::Running().CreateObject(std::move(name)); }
void KeepAcrossLoads(SceneObject* o) { if (g_engine) g_engine->KeepAcrossLoads(o); }

}  // namespace eng
