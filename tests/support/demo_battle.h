#pragma once
// A showcase battle built in code with the battle's meshes and materials: the arena, both
// shields, both catapults, two armies and a throwing arc. Pixel tests and the render
// benchmark draw it; the real arena is scene data.
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace sftest::demo {

struct DemoBattle {
    eng::Camera* camera = nullptr;
    eng::MeshDrawer* playerShield = nullptr;
    eng::MeshDrawer* enemyShield = nullptr;
    eng::LineDrawer* arc = nullptr;
    int soldiers = 0;
};

// Builds the scene in the active scene (RegisterRenderAssets and RegisterBattleAssets
// must have run).
// `perSide` soldiers stand on each side; `seed` jitters their placement.
DemoBattle BuildBattle(int perSide, std::uint32_t seed = 1);

}  // namespace sftest::demo
