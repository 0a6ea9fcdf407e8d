#include "battle/battle_assets.h"

#include "platform/core/resources.h"

namespace {
std::unique_ptr<eng::Material> MakeMaterial(std::string_view shader, eng::Color c) {
    auto m = std::make_unique<eng::Material>(shader);
    m->SetColor(c);
    return m;
}
}  // namespace

void RegisterBattleAssets() {
    using eng::Resources;
    if (Resources::Load<eng::Mesh>("Soldier")) return;
    Resources::Add("Soldier", look::Soldier());
    Resources::Add("Catapult", look::Catapult());
    Resources::Add("CatapultArm", look::CatapultArm());
    Resources::Add("Pistol", look::Pistol());
    Resources::Add("Minigun", look::Minigun());
    Resources::Add("RocketLauncher", look::RocketLauncher());
    Resources::Add("FlameThrower", look::FlameThrower());
    Resources::Add("Shuriken", look::Shuriken());
    Resources::Add("Rocket", look::Rocket());
    Resources::Add("Bullet", look::Bullet());

    using namespace look;
    Resources::Add("Blue", MakeMaterial("Lit", kPlayerBlue));
    Resources::Add("Red", MakeMaterial("Lit", kEnemyRed));
    Resources::Add("Ground", MakeMaterial("Lit", kGround));
    Resources::Add("Land", MakeMaterial("Lit", {kGround.r * 0.8f, kGround.g * 0.85f, kGround.b * 0.75f, 1}));
    Resources::Add("Wood", MakeMaterial("Lit", kWood));
    Resources::Add("Dark", MakeMaterial("Lit", kDark));
    Resources::Add("Water", MakeMaterial("Transparent", {kWater.r, kWater.g, kWater.b, 0.8f}));
    Resources::Add("ShieldBlue", MakeMaterial("EnergyField", {0.35f, 0.65f, 1.0f, 0.9f}));
    Resources::Add("ShieldRed", MakeMaterial("EnergyField", {1.0f, 0.42f, 0.36f, 0.9f}));
}
