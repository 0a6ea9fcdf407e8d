#pragma once
// The UI's effects (UI_Effects): the pooled coins that fly to the coin counter, the
// celebration burst and the bonus-level sparkle that follows the camera.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/shop/coins.h"
#include "framework/ui/ui_components.h"
#include "framework/ui/ui_screen_controller.h"
#include "framework/util/simple_pool.h"
#include "platform/animation/animation.h"
#include "platform/particles/particle_system.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {

class EffectsScreen : public UIScreenController {
public:
    static constexpr int kSpawnedCoinPoolSize = 16;

    eng::AnimationCurve collectedCoinsScaleCurve;  // a flying coin's size over its flight
    eng::Ref<SpawnedCoin> spawnedCoinBlueprint;
    eng::Ref<eng::ui::UiRect> spawnedCoinParent;  // on only while coins fly
    eng::Ref<eng::ParticleSystem> bonusLevelTextParticles;
    eng::Ref<ParticlesHolder> celebrationParticles;
    eng::Ref<eng::SceneObject> celebrationParticlesRoot;

    void SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier, float spread);
    // The same, each coin flying out of `clear` (a screen rectangle the coins start in)
    // on the side nearer its start and up past its top before it turns to the counter, so
    // nothing on the card is covered on the way.
    void SpawnCollectedCoinsAround(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, const eng::Rect& clear,
                                   float scaleMultiplier, float spread);
    std::int64_t CoinsInFlight() const;
    std::size_t ActiveSpawnedCoinCount() const { return activeSpawnedCoins_.size(); }
    const std::vector<eng::Ref<SpawnedCoin>>& ActiveSpawnedCoins() const { return activeSpawnedCoins_; }
    std::size_t PooledSpawnedCoinCount() const { return spawnedCoinsPool_ ? spawnedCoinsPool_->Count() : 0; }
    void PlayCelebrationParticles();
    void ClearCelebrationParticles();

    void OnElementShown(UIElementType type) override;
    void OnElementHidden(UIElementType type) override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnAttached() override;

private:
    void Spawn(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, const eng::Rect* clear, float scaleMultiplier,
               float spread);
    void OnSpawnedCoinFinished(SpawnedCoin& coin);
    void PlayBonusLevelTextParticles();

    std::vector<eng::Ref<SpawnedCoin>> activeSpawnedCoins_;
    std::optional<SimplePool<eng::Ref<SpawnedCoin>>> spawnedCoinsPool_;
};

}  // namespace HalyardNamespace
