#pragma once
// A showcase battle built in code: the arena, both shields, both catapults, two armies
// and a throwing arc. Screenshots, pixel tests and the render benchmark draw it; the real
// arena is scene data.
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace eng::demo {

struct DemoBattle {
    Camera* camera = nullptr;
    MeshRenderer* playerShield = nullptr;
    MeshRenderer* enemyShield = nullptr;
    LineRenderer* arc = nullptr;
    int soldiers = 0;
};

// Builds the scene in the active scene (RegisterRenderAssets must have run).
// `perSide` soldiers stand on each side; `seed` jitters their placement.
DemoBattle BuildBattle(int perSide, std::uint32_t seed = 1);

}  // namespace eng::demo
