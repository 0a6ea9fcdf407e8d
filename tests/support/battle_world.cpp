/*
 * Builds a temporary assets folder, boots a headless engine on it and gives tests shortcuts to the
 * areas, shields, soldiers and configs of the running battle. Set-up has a fixed order: folders,
 * engine, publisher, game, boot, then two frames before the test gets control. Both spawn methods
 * take soldiers from the pool manager's pool, and the area and shield getters search the current
 * engine by object name, so they need that engine alive. Events sent to the publisher's sink can
 * be read back, because the world shares that sink.
 */
#include "tests/support/battle_world.h"

#include <fstream>

#include "battle/runtime.h"
#include "platform/core/resources.h"
#include "platform/sdk/sdk.h"
#include "platform/sdk/tarsier.h"

namespace sftest {

namespace fs = std::filesystem;

// Real files are linked, not copied, so tests read the source assets as they are now; only the
// host blueprint and the build list are written here.
fs::path MakeAssets(bool shop) {
    const fs::path src = SourceAssets();
    const fs::path dir = TempDir("battle-assets");
    for (const char* folder : {"blueprints", "data", "materials"}) {
        fs::create_directories(dir / folder);
        for (const auto& e : fs::directory_iterator(src / folder)) {
            // The real host blueprint must not be linked: the stream below opens the same name,
            // and writing through a link would overwrite the source asset.
            if (std::string(folder) == "blueprints" && e.path().filename() == "Halyard.json") continue;
            fs::create_symlink(e.path(), dir / folder / e.path().filename());
        }
    }
    std::ofstream(dir / "blueprints" / "Halyard.json")
        << (shop ? R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui", "shopModule": "#shop"}],
              "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
                           {"id": "shop", "name": "Shop", "components": [{"type": "ShopModule"}]}]})"
                 : R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui"}],
              "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]}]})");
    fs::create_directories(dir / "scenes");
    for (const auto& e : fs::directory_iterator(SF_BATTLE_TEST_DATA))
        if (e.path().extension() == ".json") fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
    std::ofstream(dir / "build.json") << R"({"scenes": ["BattleTest"]})";
    return dir;
}

namespace {
// A negative level writes no preferences file at all, while 0 does write one, so "nothing stored"
// and "level 0 stored" stay different cases.
fs::path DataWithLevel(int level) {
    fs::path d = TempDir("battle-data");
    if (level >= 0) std::ofstream(d / "prefs.json") << "{\"Level_No\": " << level << "}";
    return d;
}

std::unique_ptr<sdk::PublisherSdk> MemoryPublisher(std::shared_ptr<sdk::MemorySink> sink) {
    sdk::TarsierOptions o;
    o.ads.clock = sdk::Scheduler::Mode::Manual;
    o.sink = std::move(sink);
    return std::make_unique<sdk::Tarsier>(std::move(o));
}
}  // namespace

// Members are initialised in declaration order, so the sink and both folders exist before te
// builds the engine from them.
BattleWorld::BattleWorld(BattleOptions options)
    : assets(MakeAssets(options.shop)), data(DataWithLevel(options.storedLevel)), te(options.seed, data, assets) {
    sdk::Install(MemoryPublisher(sink), nullptr);
    GameRuntime runtime;
    runtime.mode = RunMode::Test;
    runtime.navigation = options.navigation;
    InstallGame(*te.engine, runtime);
    te.engine->Boot();
    Frames(2);  // starts: pools fill, the navigation mesh bakes
}

// The engine is destroyed before the publisher is shut down, and before the configs and counters
// that its soldiers and pool callbacks may still point to.
BattleWorld::~BattleWorld() {
    te.engine.reset();
    sdk::Shutdown();
}

namespace {
// Gives null both when no object has the name and when the object lacks the component.
template <class T>
T* Named(const char* name) {
    eng::SceneObject* o = eng::Engine::Current()->FindByName(name);
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

AreaPlacer* BattleWorld::PlayerArea() const { return Named<AreaPlacer>("PlayerArea"); }
AreaPlacer* BattleWorld::EnemyArea() const { return Named<AreaPlacer>("EnemyArea"); }
ForceShield* BattleWorld::PlayerShield() const { return Named<ForceShield>("PlayerShield"); }
ForceShield* BattleWorld::EnemyShield() const { return Named<ForceShield>("EnemyShield"); }

SoldierInfo* BattleWorld::Info(Team team) const {
    return eng::Resources::Load<SoldierInfo>(team == Team::Alliance ? "SoldierInfo_Alliance" : "SoldierInfo_Enemy").Get();
}

// The asset name is put together from the enum's text: a gun whose text is "Pistol" loads
// "SoldierType_Pistol".
SoldierTypeConfig* BattleWorld::Config(GunType gun) const {
    return eng::Resources::Load<SoldierTypeConfig>("SoldierType_" + eng::EnumToString(gun)).Get();
}

// Returns null when there is no pool manager or the pool yields no soldier. The soldier is made
// active only after its set-up, registration and area are done, so it does not become active half
// configured.
Soldier* BattleWorld::Spawn(AreaPlacer& area, Team team, SoldierTypeConfig* config, const eng::Vector3& position, bool targetable) {
    PoolManager* pm = PoolManager::Instance();
    if (!pm) return nullptr;
    Soldier* s = pm->Soldiers().Pop();
    if (!s) return nullptr;
    const eng::Quaternion facing = eng::math::LookRotation(eng::Vector3(0, 0, team == Team::Alliance ? 1.0f : -1.0f));
    s->Setup(position, facing, eng::Vector3(1), Info(team), config, pm->DeadParticules());
    area.Register(*s);
    // Comes after Register, so the soldier starts without a target whatever registration did.
    s->SetTarget(nullptr);
    s->Area = eng::Ref<AreaPlacer>(&area);
    s->Owner().SetActive(true);
    s->Owner().SetTag(team == Team::Alliance ? TagControl::Player : TagControl::Enemy);
    // With false the flag is left as set-up and registration made it; SpawnLoose writes the flag
    // in both cases.
    if (targetable) s->SetCanTargeted(true);
    return s;
}

Soldier* BattleWorld::SpawnLoose(Team team, SoldierTypeConfig* config, const eng::Vector3& position, bool targetable) {
    PoolManager* pm = PoolManager::Instance();
    Soldier* s = pm ? pm->Soldiers().Pop() : nullptr;
    if (!s) return nullptr;
    const eng::Quaternion facing = eng::math::LookRotation(eng::Vector3(0, 0, team == Team::Alliance ? 1.0f : -1.0f));
    s->Setup(position, facing, eng::Vector3(1), Info(team), config, pm->DeadParticules());
    s->Owner().SetActive(true);
    s->Owner().SetTag(team == Team::Alliance ? TagControl::Player : TagControl::Enemy);
    s->SetCanTargeted(targetable);
    return s;
}

// The world owns the config. The vector stores unique_ptrs, so the returned pointer survives later
// calls that make the vector grow, and is valid until the world is destroyed.
SoldierTypeConfig* BattleWorld::MakeConfig(GunType gun, float attackRange, float attackTimeSc, float health, float speed) {
    auto c = std::make_unique<SoldierTypeConfig>();
    c->GunType = gun;
    c->AttackRange = attackRange;
    c->AttackTimeSc = attackTimeSc;
    c->Health = health;
    c->Speed = speed;
    c->MissileSpeed = 20;
    c->Damage = 2;
    ownConfigs.push_back(std::move(c));
    return ownConfigs.back().get();
}

// The counter lives on the heap because the callback keeps its address while the counters vector
// may move its elements. For a pool that does not resolve, the caller still gets a valid counter,
// which stays at 0.
int* BattleWorld::CountPops(PoolRef<ProjectileMove> pool) {
    counters.push_back(std::make_unique<int>(0));
    int* n = counters.back().get();
    GenericPool<ProjectileMove>* p = pool.Get();
    if (!p) return n;
    // The earlier callback is kept and called after counting, so existing pop handling goes on
    // working and two counters on one pool both advance.
    auto previous = p->OnPop;
    p->OnPop = [n, previous](ProjectileMove* b) {
        ++*n;
        if (previous) previous(b);
    };
    return n;
}

std::vector<sdk::MemorySink::Event> BattleWorld::Events(std::string_view name) const {
    std::vector<sdk::MemorySink::Event> out;
    for (auto& e : sink->Events())
        if (e.name == name) out.push_back(e);
    return out;
}

}  // namespace sftest
