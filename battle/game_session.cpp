/*
 * Feeds one hasher in a fixed order from whichever of the battle's systems exist at that moment,
 * so two runs compare meaningfully only when the same systems are up in both.
 */
#include "battle/game_session.h"

#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "platform/core/state_hash.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics_world.h"

std::uint64_t GameStateHash() {
    eng::StateHasher h;
    if (const eng::PhysicsWorld* world = eng::PhysicsWorld::Current()) world->HashBodies(h);
    if (const eng::NavigationSystem* navigation = eng::NavigationSystem::Current()) navigation->HashAgents(h);
    if (const GameManager* gm = GameManager::Instance()) {
        // A shield that is gone adds -1 instead of being skipped, so this step adds two values
        // whenever a GameManager exists.
        for (const ForceShield* shield : {gm->PlayerShieldComponent(), gm->EnemyShieldComponent()})
            h.Add(shield ? shield->Health() : -1.0f);
    }
    h.Add(eng::Random::StateDigest());
    if (const HalyardNamespace::ShopModule* shop = Halyard::Shop()) h.Add(static_cast<std::uint64_t>(shop->Coins()));
    return h.Value();
}
