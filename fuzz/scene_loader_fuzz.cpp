// libFuzzer target for the scene, blueprint and data-asset loader (JSON).
// The input is loaded three ways: as a scene file through the engine (its objects come
// alive in a physics world and on a navigation mesh, and run a few frames), as a
// blueprint (loaded, cloned, the copy dropped), and as a data asset. Besides "never crash":
// a refused file says why in an error line, and a blueprint that loads clones.
// With FUZZ_SEED_DIR set, the target first writes seeds of its own there: small scenes and
// blueprints, and trees 20,001 objects deep.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A crate blueprint the inputs can name ("Crate"), and what the seeds start from.
const char* kCrate = R"({"name": "Crate", "tag": "Weapon", "layer": 3, "components": [
  {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]},
  {"type": "Rigidbody", "mass": 2, "drag": 0.1, "angularDrag": 0.05}]})";

const char* kSeedScene = R"({"settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.25, "maxAgents": 64},
  "physics": {"gravity": [0, -9.81, 0]}},
 "objects": [
  {"id": "ground", "name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Ball", "position": [2, 3, 0], "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 1}]},
  {"name": "Pill", "position": [-2, 3, 0], "rotation": [0, 0, 90],
   "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "direction": 1}, {"type": "Rigidbody"}]},
  {"name": "Walker", "position": [-5, 0, -5], "components": [
    {"type": "CharacterController", "center": [0, 1, 0], "radius": 0.4, "height": 1.8},
    {"type": "NavigationAgent", "speed": 4, "radius": 0.4, "updatePosition": false}],
   "children": [{"name": "Hand", "position": [0.3, 1, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]}]},
  {"blueprint": "Crate", "name": "Crate1", "position": [3, 1, 3]},
  {"name": "Ramp", "components": [{"type": "MeshCollider", "vertices": [[0, 0, 0], [4, 0, 0], [0, 1, 4]], "indices": [0, 1, 2]}]}
 ]})";

// Objects nested this deep, as a scene and as a blueprint: past the loader's limit by far, so
// the inputs grown from them probe the limit and the walks it guards.
constexpr int kSeedDepth = 20001;

std::string DeepObjects(int depth) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * 15);
    for (int i = 0; i < depth; ++i) text += R"({"children":[)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

// Each seed is written when the folder lacks it (the run script adds the game's files first).
void WriteSeeds(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    auto seed = [&](const char* name, const std::string& text) {
        if (!std::filesystem::exists(dir / name, ec)) Write(dir / name, text);
    };
    seed("scene.json", kSeedScene);
    seed("crate.json", kCrate);
    seed("asset.json", R"({"type": "PhysicMaterial", "fields": {}})");
    seed("deep-blueprint.json", DeepObjects(kSeedDepth));
    seed("deep-scene.json", R"({"objects":[)" + DeepObjects(kSeedDepth) + "]}");
}

struct World {
    std::filesystem::path assets;
    std::unique_ptr<eng::Engine> engine;
    eng::LogCapture log;  // errors are counted here, not printed
};
World* g_world = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_SEED_DIR")) WriteSeeds(dir);
    g_world = new World();
    World& w = *g_world;
    w.assets = std::filesystem::temp_directory_path() / ("sf-scene-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(w.assets / "scenes");
    std::filesystem::create_directories(w.assets / "blueprints");
    Write(w.assets / "blueprints" / "Crate.json", kCrate);
    Write(w.assets / "scenes" / "Empty.json", R"({"objects": []})");
    eng::EngineConfig config;
    config.assetsDir = w.assets;
    config.dataDir = "/dev/null/no-data";  // bakes are not cached: one file per input would pile up
    w.engine = std::make_unique<eng::Engine>(config);
    eng::RegisterPhysicsTypes();
    eng::RegisterNavigationTypes();
    w.engine->AddSubsystem(std::make_unique<eng::PhysicsWorld>());
    w.engine->AddSubsystem(std::make_unique<eng::NavigationSystem>());
    w.engine->Boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = *g_world;
    const std::string text(reinterpret_cast<const char*>(data), size);
    w.log.Clear();

    // As a scene: loaded through the engine, alive for a few frames, then unloaded.
    Write(w.assets / "scenes" / "Fuzz.json", text);
    if (w.engine->LoadSceneNow("Fuzz")) {
        w.engine->RunFrames(3, 0.02f);
        Require(w.engine->LoadSceneNow("Empty"));
        w.engine->Tick(0.02f);
    } else {
        Require(w.log.Count(eng::LogLevel::Error) > 0);
    }

    // As a blueprint: loaded and cloned, never alive.
    w.log.Clear();
    if (auto o = eng::Loader::ObjectFromJson(text, "Fuzz.json")) Require(eng::Loader::CloneTree(*o) != nullptr);
    else Require(w.log.Count(eng::LogLevel::Error) > 0);

    // As a data asset.
    w.log.Clear();
    if (!eng::Loader::AssetFromJson(text, "Fuzz.json")) Require(w.log.Count(eng::LogLevel::Error) > 0);
    return 0;
}
