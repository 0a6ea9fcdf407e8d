/*
 * Makes the throwing components and a few of their methods available to the engine by name, so
 * that data and events can refer to them as strings. RegisterThrowingTypes does it all in one
 * pass, and each string has to stay in step with the data that uses it.
 */
#include "battle/throwing/throwing_types.h"

#include "battle/throwing/ai_shoot.h"
#include "battle/throwing/arc_dots.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/projectile.h"
#include "battle/throwing/projectile_throw.h"
#include "battle/throwing/touch_control.h"
#include "battle/throwing/weapon.h"
#include "platform/core/registry.h"

void RegisterThrowingTypes() {
    eng::RegisterComponent<ProjectileThrow>("ProjectileThrow");
    eng::RegisterComponent<ArcDots>("ArcDots");
    eng::RegisterComponent<AIProjectileThrow>("AIProjectileThrow");
    // Both launchers draw their arc through a LineDrawer on the same object. BallisticThrow adds
    // one itself at start if it finds none.
    eng::RequireComponent<ProjectileThrow, eng::LineDrawer>();
    eng::RequireComponent<AIProjectileThrow, eng::LineDrawer>();
    eng::RegisterComponent<TouchControl>("TouchControl");
    eng::RegisterComponent<PlayerShoot>("PlayerShoot");
    eng::RegisterComponent<FakeProjectileSpawner>("FakeProjectileSpawner");
    eng::RegisterComponent<Projectile>("Projectile");
    eng::RegisterComponent<AIProjectile>("AIProjectile");
    eng::RegisterComponent<AIShoot>("AIShoot");
    eng::RegisterComponent<Weapon>("Weapon");
    // Weapons step before capsules: a capsule must see the pick-up in the frame it completes.
    eng::RegisterComponent<WeaponTrigger>("WeaponTrigger", WeaponTrigger::kExecutionOrder);
    eng::RegisterComponent<RocketLauncherDisabler>("RocketLauncherDisabler");
    eng::RegisterComponent<DeployWeapons>("DeployWeapons");

    // These methods are looked up by string, so renaming one in C++ must leave its string as it
    // is. PickPosition is exposed rather than WeaponSpawn, which does not check the arena's
    // maximum.
    eng::RegisterMethod<&PlayerShoot::SpawnProjectile>("SpawnProjectile");
    eng::RegisterMethod<&FakeProjectileSpawner::SpawnFakeProjectile>("SpawnFakeProjectile");
    eng::RegisterMethod<&FakeProjectileSpawner::FollowCatapultArm>("FollowCatapultArm");
    eng::RegisterMethod<&FakeProjectileSpawner::DeactivateFakeProjectile>("DeactivateFakeProjectile");
    eng::RegisterMethod<&DeployWeapons::PickPosition>("PickPosition");
}
