#pragma once
// The engine: scenes, the frame loop, subsystems, and the global services the game
// reaches through small static facades (Time, Random, Screen, Application, Scenes,
// Resources, Prefs).
//
// One Engine::Tick(dt), in this order (the order is part of the contract); elsewhere the
// steps go by their names:
//   - the input poll:    Subsystem::OnInputPoll (input, then UI events)
//   - the fixed steps:   n physics steps of 0.02 s; each runs the OnPhysicsStep hooks, then
//                        Subsystem::OnFixedStep (the world steps, then contacts and
//                        triggers are dispatched; a pending navigation bake runs)
//   - the starts:        OnStart of components activated since the last tick
//   - the updates:       OnUpdate hooks, by execution order then activation order
//   - the routines:      timed routines resume
//   - the frame step:    Subsystem::OnFrame (SDK notices, navigation agents, animation
//                        jobs, tweens, animators, particles, audio)
//   - the late updates:  OnAfterUpdate hooks
//   - the render:        Subsystem::OnRender (not headless: the UI's overlay, the SDK's ad
//                        card, the renderer)
//   - the clean-up:      deferred destruction, then a requested scene load
// Within a step, subsystems run in FrameOrder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace eng {

// The one place that orders subsystems within the steps of a frame (see the list above):
// every subsystem names its place here, earlier runs first in every step it takes part in.
enum class FrameOrder : int {
    Input = -1000,       // input poll: devices and the scripted feed into this frame's snapshot
    UiEvents = -900,     // input poll: pointer events to the UI; render: the UI's overlay, under the ad card
    Physics = -100,      // fixed steps: the world steps, then contacts and triggers
    Sdk = -90,           // frame step: SDK notices; render: the stand-in's banner and ad card
    Navigation = -50,    // fixed steps: a pending bake; frame step: agents move
    AnimationJobs = 0,   // frame step: the framework's animation jobs
    Tweens = 10,         // frame step
    Animators = 20,      // frame step: animators and legacy animations, their events
    Particles = 30,      // frame step
    Audio = 50,          // frame step: the listener and moving 3D sources follow their objects
    Render = 1000,       // render: draws and shows the frame
};

// Engine layers that hook into the frame (physics, navigation, render, audio, tweens ...).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual FrameOrder Order() const = 0;                  // its place within each step
    virtual void OnInputPoll() {}                          // the input poll
    virtual void OnFixedStep(float /*fixedDt*/) {}         // each fixed step, after the physics-step hooks
    virtual void OnFrame() {}                              // the frame step
    virtual void OnRender() {}                             // the render
    virtual void OnSceneLoaded(Scene& /*scene*/) {}        // new scene's objects exist, before the change event
    virtual void OnSceneUnloading(Scene& /*scene*/) {}     // before its objects are destroyed
};

struct EngineConfig {
    std::filesystem::path assetsDir;    // built-in resources; empty: "assets" in the working folder
    std::filesystem::path dataDir;      // player data; empty: "data" in the working folder
    std::uint32_t seed = 1;
    bool headless = true;
    std::string version = "1.0.0";
    int screenWidth = 1080, screenHeight = 2400;
    float dpi = 420;
};

// Ordered list of per-frame hooks of one kind (update, late update, physics step).
class HookList {
public:
    explicit HookList(int which) : which_(which) {}
    void Add(Component* c, int order);
    void Remove(Component* c);
    template <class F> void Run(F&& call);
    std::size_t Size() const;

private:
    struct Bucket { int order; std::vector<Component*> items; bool dirty = false; };
    void Compact(Bucket& b);
    int which_;
    std::vector<Bucket> buckets_;
    int walking_ = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    static Engine* Current();  // the one running engine (null when none)
    static Engine& Running();  // the same, for code that cannot run without one (asserts)

    // ---- running ----
    // Runs the start-up hooks, then loads the build list's scene 0 (if any).
    bool Boot();
    void Tick(float dt);                  // one frame of dt seconds of real time
    void RunFrames(int frames, float dt);
    void Shutdown();                      // destroys everything, saves preferences
    std::uint64_t FrameCount() const { return frame_; }
    [[nodiscard]] bool QuitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    const EngineConfig& Config() const { return config_; }

    // ---- subsystems ----
    void AddSubsystem(std::unique_ptr<Subsystem> s);
    template <class T> T* GetSubsystem() const {
        for (auto& s : subsystems_) if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // Runs once before the first scene loads (the framework host starts here).
    void AddStartupHook(std::function<void()> hook) { startupHooks_.push_back(std::move(hook)); }

    // ---- state of the running game ----
    // This engine's one T (input state, a game's counters, the scene singletons): made on
    // first use, destroyed with the engine after its objects and subsystems, so an engine
    // made after another in one process starts from nothing, as a fresh process does.
    template <class T> T& Owned();

    // ---- objects ----
    // A new empty object, root of the active scene.
    SceneObject* CreateObject(std::string name);
    // Clones a hierarchy (a blueprint or a live object). Returns the clone's root.
    SceneObject* Clone(const SceneObject& original);
    SceneObject* Clone(const SceneObject& original, const Vector3& position, const Quaternion& rotation);
    SceneObject* Clone(const SceneObject& original, Transform* parent, bool keepWorld = false);
    template <class T> T* Clone(const T& component) {
        SceneObject* o = Clone(component.Owner());
        return o ? FindCounterpart<T>(component, *o) : nullptr;
    }
    template <class T> T* Clone(const T& component, Transform* parent, bool keepWorld = false) {
        SceneObject* o = Clone(component.Owner(), parent, keepWorld);
        return o ? FindCounterpart<T>(component, *o) : nullptr;
    }
    void Destroy(SceneObject* o);         // deferred to the end of the frame, children too
    void Destroy(Component* c);           // deferred; removes only that component
    // Destructions asked for so far: a cache of what is alive (and not about to go) compares it.
    std::uint64_t DestroyRequests() const { return destroyRequests_; }
    void KeepAcrossLoads(SceneObject* o); // moves its root to the persistent scene
    // All active objects with that tag, in the order they took it (visits only objects
    // with the tag) / the first active object with that name (walks the scenes).
    void FindWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* FindByName(std::string_view name) const;

    // ---- scenes ----
    Scene* ActiveScene() const { return active_.get(); }
    Scene* PersistentScene() const { return persistent_.get(); }
    const std::vector<std::string>& BuildList() const { return buildList_; }
    void LoadScene(int buildIndex);           // deferred to the end of the frame
    void LoadScene(std::string_view name);
    [[nodiscard]] bool HasPendingLoad() const { return pendingLoad_.has_value(); }
    // The new active scene, once the old scene's objects are destroyed and the new
    // scene's objects exist (their OnStart runs in the next frame).
    MulticastDelegate<void(Scene*)> activeSceneChanged;
    // Builds an empty regular scene and makes it active at once (tests, tools).
    Scene* CreateEmptyScene(std::string name = "Untitled");
    // Loads a scene file at once (tests).
    bool LoadSceneNow(std::string_view name);

    // ---- time ----
    struct Clock {
        double time = 0;            // game time since start (scaled)
        float deltaTime = 0;        // game frame time (scaled, capped)
        double unscaledTime = 0;
        float unscaledDelta = 0;
        double realtime = 0;
        float timeScale = 1;
        float fixedDeltaTime = 0.02f;
        float maximumDeltaTime = 1.0f / 3.0f;
        double fixedTime = 0;
        bool inFixedStep = false;
        int targetFrameRate = -1;
    };
    Clock& GetClock() { return clock_; }
    RoutineScheduler& Routines() { return routines_; }

    // Internal: lifecycle plumbing used by SceneObject and Component.
    void OnComponentActivated(Component* c);
    void OnComponentDeactivated(Component* c);
    Scene* AssetScene() const { return assets_.get(); }
    void AdoptRoot(std::unique_ptr<SceneObject> root, Scene* scene);  // attaches and activates
    std::unique_ptr<SceneObject> TakeRoot(SceneObject* root);        // detaches from its scene

private:
    template <class T> static T* FindCounterpart(const T& comp, SceneObject& clone);
    static Component* Counterpart(const Component& comp, SceneObject& clone);
    void RunStartQueue();
    void ProcessDestroyQueue();
    void DoSceneLoad();
    void Teardown(SceneObject& o);
    void UnloadObjects(Scene& scene);
    bool ReadBuildList();

    struct OwnedBase : pool::Pooled { virtual ~OwnedBase() = default; };
    template <class T> struct OwnedBox final : OwnedBase { T value{}; };
    template <class T> static inline const char ownedKey_ = 0;  // its address names T

    EngineConfig config_;
    // Before the subsystems: destroyed after them, whose teardown may still reach it.
    pool::List<std::pair<const void*, std::unique_ptr<OwnedBase>>> owned_;
    Clock clock_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::function<void()>> startupHooks_;
    std::unique_ptr<Scene> active_, persistent_, assets_;
    std::vector<std::string> buildList_;
    std::optional<std::string> pendingLoad_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Object>> destroyQueue_, destroyBatch_;
    std::vector<SceneObject*> teardownStack_;
    std::uint64_t destroyRequests_ = 0;
    HookList update_{0}, late_{1}, physics_{2};
    std::uint64_t frame_ = 0;
    double fixedAccumulator_ = 0;
    bool booted_ = false;
    bool quit_ = false;
    bool shutDown_ = false;
};

template <class T>
T& Engine::Owned() {
    for (auto& [key, box] : owned_)
        if (key == &ownedKey_<T>) return static_cast<OwnedBox<T>&>(*box).value;
    auto box = std::make_unique<OwnedBox<T>>();
    T& value = box->value;
    owned_.emplace_back(&ownedKey_<T>, std::move(box));
    return value;
}

// The running engine's T. Code run with no engine at all (one layer's unit tests) shares
// one T of its own, which no engine ever sees.
template <class T>
T& PerEngine() {
    if (Engine* e = Engine::Current()) return e->Owned<T>();
    static T outside{};
    return outside;
}

template <class T>
T* Engine::FindCounterpart(const T& comp, SceneObject& clone) {
    return dynamic_cast<T*>(Counterpart(comp, clone));
}

// ---- facades ----

class Time {
public:
    static double Now();                 // game time since start
    static float Delta();                // game frame time (the fixed step inside physics steps)
    static float UnscaledDelta();
    static double Unscaled();
    static double Realtime();            // real time since start-up
    static float Scale();
    static void SetScale(float s);
    static float FixedDelta();
    static std::uint64_t Frame();
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();
};

// The one shared random source; seedable, deterministic.
class Random {
public:
    static void Seed(std::uint32_t seed);
    static int Range(int a, int b);            // a <= n < b (a when b <= a)
    static float Range(float a, float b);      // both ends included
    static float Value();                      // [0, 1], both ends included
    static Vector2 InsideUnitCircle();
    static Vector3 InsideUnitSphere();
    static Quaternion Rotation();              // uniform over all rotations
    static std::uint32_t NextU32();
    // The generator's whole state, for state hashes (it moves with every draw).
    static std::uint64_t StateDigest();
};

// Draws for looks alone (a coin's flight, which pooled object comes out next): a stream of
// its own, restarted by Random::Seed, so what a screen shows and how long it takes to show
// it never moves the shared source that battles draw from. Forms as Random's.
class CosmeticRandom {
public:
    static int Range(int a, int b);
    static float Range(float a, float b);
    static Vector2 InsideUnitCircle();
    static std::uint64_t StateDigest();
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    [[nodiscard]] bool Contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// Screen in pixels; origin at the BOTTOM-LEFT.
class Screen {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static Rect SafeArea();
    static void Set(int width, int height, float dpi, Rect safeArea);
    static constexpr int kNeverSleep = -1;
    static int SleepTimeout();
    static void SetSleepTimeout(int t);
};

class Application {
public:
    static const std::string& Version();
    static const std::filesystem::path& DataPath();     // the persistent data folder
    static const std::filesystem::path& AssetsPath();
    [[nodiscard]] static bool IsEditor();       // desktop builds take the editor (mouse) path
    static bool IsHeadless();
    static void Quit();
};

// Scene loading by index or name, deferred to the end of the frame.
class Scenes {
public:
    static void Load(int buildIndex);
    static void Load(std::string_view name);
    static Scene* Active();
    static int Count();
    static std::string NameAt(int buildIndex);   // file name without folder or extension
};

// Object helpers in the active engine.
SceneObject* Instantiate(const SceneObject& original);
SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation);
SceneObject* Instantiate(const SceneObject& original, Transform* parent, bool keepWorld = false);
template <class T> T* Instantiate(const T& component) { return Engine::Running().Clone(component); }
template <class T> T* Instantiate(const T& component, Transform* parent, bool keepWorld = false) { return Engine::Running().Clone(component, parent, keepWorld); }
void Destroy(SceneObject* o);
void Destroy(Component* c);
SceneObject* CreateObject(std::string name);
void KeepAcrossLoads(SceneObject* o);

}  // namespace eng
