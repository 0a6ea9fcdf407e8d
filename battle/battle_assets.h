#pragma once
// The battle's look: the sides' colours, its meshes and its materials, registered as
// assets when the game is installed (RegisterGameTypes), so scene data says "@Soldier",
// "@Blue" ...
#include <memory>

#include "framework/ui/palette.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace look {

// The colours of the two sides (the game's palette) and the arena.
inline constexpr eng::Color kPlayerBlue = HalyardNamespace::palette::kPlayer;
inline constexpr eng::Color kEnemyRed = HalyardNamespace::palette::kEnemy;
inline constexpr eng::Color kGround{0.50f, 0.70f, 0.40f, 1};
inline constexpr eng::Color kSkin{0.96f, 0.78f, 0.62f, 1};
inline constexpr eng::Color kDark{0.18f, 0.19f, 0.22f, 1};
inline constexpr eng::Color kWood{0.62f, 0.42f, 0.24f, 1};
inline constexpr eng::Color kMetal{0.46f, 0.48f, 0.52f, 1};
inline constexpr eng::Color kFlame{1.0f, 0.55f, 0.12f, 1};
inline constexpr eng::Color kWater{0.25f, 0.62f, 0.85f, 1};
inline constexpr eng::Color kSky{0.62f, 0.80f, 0.96f, 1};

// A standing soldier 1.8 high, feet at y = 0, facing +Z; coat and helmet take the tint.
std::unique_ptr<eng::Mesh> Soldier();
// Its stand-in at a distance ("SoldierFar", the soldier's level of detail): the same shape
// in fewer triangles.
std::unique_ptr<eng::Mesh> SoldierFar();
// Levels of detail: a soldier is drawn as SoldierFar, and a gun as its "...Far" stand-in,
// while its bounding sphere spans less than this share of the view's height. Only the
// rows nearest the camera get the full meshes: a phone draws a crowd cheaply.
inline constexpr float kSoldierFarBelow = 0.07f;
inline constexpr float kGunFarBelow = 0.024f;
// A catapult facing +Z: the base ("Catapult") and the throwing arm ("CatapultArm", pivot at its axle).
std::unique_ptr<eng::Mesh> Catapult();
std::unique_ptr<eng::Mesh> CatapultArm();
// Weapons held at the origin (the hand), pointing along +Z; the rocket tube takes the tint.
std::unique_ptr<eng::Mesh> Pistol();
std::unique_ptr<eng::Mesh> Minigun();
std::unique_ptr<eng::Mesh> RocketLauncher();
std::unique_ptr<eng::Mesh> FlameThrower();
std::unique_ptr<eng::Mesh> Shuriken();       // flat four-pointed star in the XZ plane
// The guns' stand-ins at a distance ("MinigunFar", "RocketLauncherFar", "FlameThrowerFar").
std::unique_ptr<eng::Mesh> MinigunFar();
std::unique_ptr<eng::Mesh> RocketLauncherFar();
std::unique_ptr<eng::Mesh> FlameThrowerFar();
// Projectiles flying along +Z.
std::unique_ptr<eng::Mesh> Rocket();
std::unique_ptr<eng::Mesh> Bullet();
// A flat ring on the XZ plane facing +Y, 1 across: landing markers and pick-up highlights.
std::unique_ptr<eng::Mesh> Ring();

}  // namespace look

// Registers the meshes above by their names, and the materials "Blue", "Red", "Ground",
// "Land", "Wood", "Dark", "Water", "ShieldBlue", "ShieldRed". Once per engine (after
// eng::RegisterRenderAssets); calling it again keeps the assets renderers hold.
void RegisterBattleAssets();
