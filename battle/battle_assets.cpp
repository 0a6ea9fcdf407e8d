/*
 * Fills the resource registry with the battle's meshes, materials and water texture under the
 * names scene data uses. Meshes come from the builder functions in the look namespace, while
 * materials and the ripple texture are made here. Order matters, because some steps load by name
 * what an earlier step added: level-of-detail links need both meshes registered, and the water
 * material needs its texture.
 */
#include "battle/battle_assets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/resources.h"
#include "platform/render/texture.h"

namespace {
std::unique_ptr<eng::Material> MakeMaterial(std::string_view shader, eng::Color c) {
    auto m = std::make_unique<eng::Material>(shader);
    m->SetColor(c);
    return m;
}
// Ripples for the water strip: soft crests on a darker swell, tiling in both directions
// (whole periods across the tile), so a scrolling offset never shows a seam.
std::unique_ptr<eng::Texture> WaterRipples() {
    constexpr int kSize = 64;
    constexpr float kTau = 6.2831853f;
    auto t = eng::Texture::Create(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // The two weights add up to 0.5 around a middle of 0.5, so the wave stays within 0 to
            // 1. The factors 2 and 3 on u and v must stay whole numbers, or the tile's edges would
            // no longer meet.
            const float wave = 0.5f + 0.3f * std::sin(kTau * (2 * u + 0.35f * std::sin(kTau * v))) +
                               0.2f * std::sin(kTau * (3 * v + 0.25f * std::sin(kTau * 2 * u)));
            // Waves up to 0.62 are flat swell and from 0.87 full crest. A wave of 0.745 gives a
            // crest of 0.5, which the smooth curve below turns into a brightness of 0.90.
            const float crest = std::clamp((wave - 0.62f) / 0.25f, 0.0f, 1.0f);
            const float b = 0.80f + 0.20f * crest * crest * (3 - 2 * crest);
            t->SetPixel(x, y, eng::Color{b, b, b, 1});
        }
    t->wrap = eng::TextureWrapMode::Repeat;
    t->Apply();
    return t;
}

void SetLevelOfDetail(const std::string& mesh, const std::string& standIn, float below) {
    eng::Ref<eng::Mesh> m = eng::Resources::Load<eng::Mesh>(mesh);
    m->lod = eng::Resources::Load<eng::Mesh>(standIn);
    m->lodBelow = below;
}

}  // namespace

void RegisterBattleAssets() {
    using eng::Resources;
    // The soldier is the first asset added and stands for the whole set: once it is found, nothing
    // below runs again.
    if (Resources::Load<eng::Mesh>("Soldier")) return;
    Resources::Add("Soldier", eng::MadeOnce("Soldier", &look::Soldier));
    Resources::Add("SoldierFar", eng::MadeOnce("SoldierFar", &look::SoldierFar));
    SetLevelOfDetail("Soldier", "SoldierFar", look::kSoldierFarBelow);
    Resources::Add("Catapult", eng::MadeOnce("Catapult", &look::Catapult));
    Resources::Add("CatapultArm", eng::MadeOnce("CatapultArm", &look::CatapultArm));
    Resources::Add("Pistol", eng::MadeOnce("Pistol", &look::Pistol));
    Resources::Add("Minigun", eng::MadeOnce("Minigun", &look::Minigun));
    Resources::Add("RocketLauncher", eng::MadeOnce("RocketLauncher", &look::RocketLauncher));
    Resources::Add("FlameThrower", eng::MadeOnce("FlameThrower", &look::FlameThrower));
    Resources::Add("Shuriken", eng::MadeOnce("Shuriken", &look::Shuriken));
    Resources::Add("MinigunFar", eng::MadeOnce("MinigunFar", &look::MinigunFar));
    Resources::Add("RocketLauncherFar", eng::MadeOnce("RocketLauncherFar", &look::RocketLauncherFar));
    Resources::Add("FlameThrowerFar", eng::MadeOnce("FlameThrowerFar", &look::FlameThrowerFar));
    for (const char* gun : {"Minigun", "RocketLauncher", "FlameThrower"})
        SetLevelOfDetail(gun, std::string(gun) + "Far", look::kGunFarBelow);
    Resources::Add("Rocket", eng::MadeOnce("Rocket", &look::Rocket));
    Resources::Add("Bullet", eng::MadeOnce("Bullet", &look::Bullet));
    Resources::Add("Ring", eng::MadeOnce("Ring", &look::Ring));

    using namespace look;
    // The side colours reach only vertices whose tint mask is 1, so one soldier mesh serves both
    // sides.
    Resources::Add("Blue", MakeMaterial("Lit", kPlayerBlue));
    Resources::Add("Red", MakeMaterial("Lit", kEnemyRed));
    Resources::Add("Ground", MakeMaterial("Lit", kGround));
    // A darker shade derived from the ground colour, about 0.40, 0.595, 0.30, so it follows
    // changes to kGround.
    Resources::Add("Land", MakeMaterial("Lit", {kGround.r * 0.8f, kGround.g * 0.85f, kGround.b * 0.75f, 1}));
    Resources::Add("Wood", MakeMaterial("Lit", kWood));
    Resources::Add("Dark", MakeMaterial("Lit", kDark));
    auto water = MakeMaterial("Transparent", {kWater.r, kWater.g, kWater.b, 0.8f});
    Resources::Add("WaterRipples", WaterRipples());
    water->SetTexture(eng::Material::kMainTex, Resources::Load<eng::Texture>("WaterRipples"));
    // Six repeats along 14 m make each tile about 2.3 m long and 1.2 m wide; this relies on the
    // texture's Repeat mode.
    water->SetTextureScale(eng::Material::kMainTex, eng::Vector2(6, 1));  // the strip is 14 x 1.2 m
    Resources::Add("Water", std::move(water));
    Resources::Add("ShieldBlue", MakeMaterial("EnergyField", {0.35f, 0.65f, 1.0f, 0.9f}));
    Resources::Add("ShieldRed", MakeMaterial("EnergyField", {1.0f, 0.42f, 0.36f, 0.9f}));
}
