#include "battle/runtime.h"

#include "battle/battle_assets.h"
#include "battle/battle_types.h"
#include "battle/game_session.h"
#include "battle/item_icons.h"
#include "battle/throwing/throwing_types.h"
#include "framework/host/halyard.h"
#include "platform/animation/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/sdk/sdk.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"

namespace {

// Mesh colliders that name a render mesh take its triangles.
bool ReadRenderMesh(const eng::Asset& asset, std::vector<eng::Vector3>& vertices, std::vector<std::int32_t>& indices) {
    // Any other kind of asset is refused, and the output vectors are then left untouched.
    auto* mesh = dynamic_cast<const eng::Mesh*>(&asset);
    if (!mesh) return false;
    vertices = mesh->positions;
    indices.assign(mesh->indices.begin(), mesh->indices.end());
    return true;
}

// Leaves an existing subsystem in place, so a caller can add its own instance before InstallGame
// and keep it.
template <class T>
void AddOnce(eng::Engine& engine) {
    if (!engine.GetSubsystem<T>()) engine.AddSubsystem(std::make_unique<T>());
}

}  // namespace

void RegisterGameTypes() {
    eng::RegisterPhysicsTypes();
    eng::RegisterNavigationTypes();
    eng::RegisterRenderAssets();
    RegisterBattleAssets();
    eng::RegisterAnimationTypes();
    eng::RegisterParticleTypes();
    eng::ui::RegisterUiTypes();
    sdk::RegisterTypes();
    HalyardNamespace::RegisterFrameworkTypes();
    RegisterBattleTypes();
    RegisterThrowingTypes();
    // The reader is passed in as a function, so the collider gets its triangles without physics
    // having to know the render mesh type.
    eng::MeshCollider::SetMeshReader(&ReadRenderMesh);
}

bool InstallGame(eng::Engine& engine, const GameRuntime& runtime) {
    RegisterGameTypes();
    engine.Owned<GameSession>();  // the game's session lives and dies with this engine
    eng::ui::Install(engine);
    AddOnce<eng::InputSystem>(engine);
    AddOnce<eng::PhysicsWorld>(engine);
    if (runtime.navigation) AddOnce<eng::NavigationSystem>(engine);
    AddOnce<sdk::SdkSubsystem>(engine);
    eng::Tweens::Install(engine);
    eng::AnimationSystem::Install(engine);
    eng::ParticleSystems::Install(engine);
    const bool drawn = runtime.mode == RunMode::Window || runtime.mode == RunMode::Offscreen;
    if (!engine.GetSubsystem<eng::AudioSubsystem>()) {
        eng::AudioOptions audio;
        audio.useDevice = drawn;
        eng::InstallAudio(engine, audio);
    }
    // Tests look at the kit's pixels; a headless run never shows them.
    Halyard::InstallStartupHook(engine, runtime.mode != RunMode::Headless);
    if (!drawn) return true;
    engine.AddStartupHook(&ItemIcons::RenderShopIcons);  // once the renderer below exists

    eng::RenderConfig rc;
    rc.mode = runtime.mode == RunMode::Window ? eng::RenderConfig::Mode::Window : eng::RenderConfig::Mode::Offscreen;
    rc.width = runtime.width;
    rc.height = runtime.height;
    rc.windowWidth = runtime.width / 2;
    rc.windowHeight = runtime.height / 2;
    // Offscreen frames cost tens of milliseconds on a software renderer: draw only the
    // frames that are written.
    rc.renderEveryFrame = runtime.mode == RunMode::Window;
    rc.title = "Shieldfall";
    rc.keepForNext = runtime.mode == RunMode::Offscreen;  // autoplay plays its battles on engines one after another
    auto renderer = eng::Renderer::Create(rc);
    if (!renderer) return false;
    engine.AddSubsystem(std::move(renderer));
    return true;
}
