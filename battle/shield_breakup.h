#pragma once
// The fall of a shield as the player sees it. The moment the shield on the same object
// runs out of health it cracks into tiles, the tiles burst apart, tumble to the ground and
// sink away, and a burst of sparks goes off. Only the look changes: the shield's collider
// and its part in the battle stay as they were.
//
//   {"type": "ShieldBreakup", "_pieceMaterial": "@ShieldRed", "_burst": "#redBurst",
//    "_hideOnFall": ["#enemyRing"], "_columns": 8, "_rows": 3}
//
// The pieces are made before the first frame and wait inactive; nothing is created while
// the battle runs. The pieces' scatter comes from a generator of its own, so the battle's
// shared random source draws the same numbers with or without the effect.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

class ShieldCommon;

class ShieldBreakup final : public eng::Component {
public:
    // Serialized.
    eng::Ref<eng::Material> _pieceMaterial;             // none: the shield renderer's material
    eng::Ref<eng::ParticleSystem> _burst;               // played where the shield stood
    std::vector<eng::Ref<eng::SceneObject>> _hideOnFall; // go out with the shield (its ring)
    std::int32_t _columns = 8;
    std::int32_t _rows = 3;
    float _crackTime = 0.18f;   // the tiles part along their seams before they fly
    float _burstSpeed = 6;      // world units per second, outwards and up
    float _lifeTime = 2.2f;     // from the fall until the last piece has sunk away

    [[nodiscard]] bool Broken() const { return broken_; }
    float SinceFall() const { return broken_ ? static_cast<float>(eng::Time::Now() - fallTime_) : 0.0f; }
    const std::vector<eng::Ref<eng::SceneObject>>& Pieces() const { return pieces_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    struct Flight {
        eng::Vector3 home{0};      // the tile's place in the standing shield
        eng::Vector3 position{0};
        eng::Vector3 velocity{0};
        eng::Vector3 spinAxis{0, 1, 0};
        float spin = 0;            // degrees per second
        float angle = 0;
        bool landed = false;
    };
    void MakePieces();
    void Fall();
    float NextRandom();  // [0, 1)

    eng::Ref<ShieldCommon> shield_;
    eng::Ref<eng::MeshDrawer> renderer_;
    std::vector<eng::Ref<eng::SceneObject>> pieces_;
    std::vector<Flight> flights_;
    eng::Vector3 tileSize_{1};
    eng::Quaternion shieldRotation_{1, 0, 0, 0};
    bool broken_ = false;
    bool done_ = false;
    double fallTime_ = 0;
    std::uint32_t rng_ = 0x9E3779B9u;
};
