/*
 * Shows coins flying to the counter, a celebration burst and a sparkle held in front of the
 * camera. Coins come from a pool: Spawn pops one and starts its flight, and the coin's finished
 * callback pushes it back, while the pool's callbacks keep the active list and the parent's
 * visibility in step. The two particle effects hand their follow-up work to jobs, whose Execute
 * returns true while there is more to do. With no coins to fly, a gain is written straight to the
 * counter.
 */
#include "framework/ui/screens/effects_screen.h"

#include <algorithm>

#include "framework/ui/level_end_rules.h"
#include "framework/ui/screens/coin_counter_screen.h"
#include "framework/ui/ui_module.h"

namespace HalyardNamespace {

// ---- jobs ----

void UIModule::FollowTransformJob::Initialize(eng::Transform* follower, eng::Transform* followed, const eng::Vector3& offset, float duration) {
    // The offset is in the followed transform's local space, so it turns and scales with that
    // transform; `t` holds the seconds left.
    transform = eng::Ref<eng::Transform>(follower);
    target = eng::Ref<eng::Transform>(followed);
    positionOffset = offset;
    t = duration;
}

bool UIModule::FollowTransformJob::Execute(float deltaTime) {
    t -= deltaTime;
    // Written as !(t > 0) so that a NaN time also ends the job. Losing either transform ends it
    // too.
    if (!(t > 0) || !transform || !target) return false;
    transform->SetPositionAndRotation(target->TransformPoint(positionOffset), target->Rotation());
    return true;
}

// Drops the references, so a finished job does not go on pointing at scene objects.
void UIModule::FollowTransformJob::Clear() {
    transform.Reset();
    target.Reset();
}

void UIModule::DeactivateOnParticlesStopJob::Initialize(eng::SceneObject* deactivated, ParticlesHolder* watched) {
    target = eng::Ref<eng::SceneObject>(deactivated);
    particles = eng::Ref<ParticlesHolder>(watched);
}

bool UIModule::DeactivateOnParticlesStopJob::Execute(float) {
    // A holder that is missing or gone counts as stopped, so the target is still switched off.
    if (particles && particles->IsPlaying()) return true;
    if (target) target->SetActive(false);
    return false;
}

void UIModule::DeactivateOnParticlesStopJob::Clear() {
    target.Reset();
    particles.Reset();
}

// ---- the screen ----

void EffectsScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "collectedCoinsScaleCurve", collectedCoinsScaleCurve);
    eng::Field(ar, "spawnedCoinBlueprint", spawnedCoinBlueprint);
    eng::Field(ar, "spawnedCoinParent", spawnedCoinParent);
    eng::Field(ar, "bonusLevelTextParticles", bonusLevelTextParticles);
    eng::Field(ar, "celebrationParticles", celebrationParticles);
    eng::Field(ar, "celebrationParticlesRoot", celebrationParticlesRoot);
}

void EffectsScreen::OnAttached() {
    // The parent starts switched off; Spawn turns it on, and the return of the last active coin
    // turns it off again.
    if (spawnedCoinParent) spawnedCoinParent->Owner().SetActive(false);
    activeSpawnedCoins_.clear();
    activeSpawnedCoins_.reserve(kSpawnedCoinPoolSize);
    // One bound callback serves each coin the factory makes, so a finished flight leads back to
    // OnSpawnedCoinFinished and into the pool.
    const auto finished = SpawnedCoin::AnimationFinishedDelegate::CallbackType::Bind<&EffectsScreen::OnSpawnedCoinFinished>(this);
    spawnedCoinsPool_.emplace(
        kSpawnedCoinPoolSize,
        [this, finished]() -> eng::Ref<SpawnedCoin> {
            if (!spawnedCoinBlueprint) return {};
            eng::Transform* parent = spawnedCoinParent ? &spawnedCoinParent->GetTransform() : nullptr;
            SpawnedCoin* coin = eng::Instantiate(*spawnedCoinBlueprint.Get(), parent, false);
            if (!coin) return {};
            // The instance may carry handlers over from the blueprint; clearing first leaves this
            // screen's as the one handler, so a finished coin is pushed once.
            coin->OnAnimationFinished.Clear();
            coin->OnAnimationFinished.Add(finished);
            return eng::Ref<SpawnedCoin>(coin);
        },
        [this](eng::Ref<SpawnedCoin>& coin) {
            coin->Owner().SetActive(false);
            auto it = std::find(activeSpawnedCoins_.begin(), activeSpawnedCoins_.end(), coin);
            // A coin that is not in the active list is just switched off; returning here keeps it
            // from touching the shared parent.
            if (it == activeSpawnedCoins_.end()) return;
            activeSpawnedCoins_.erase(it);
            if (activeSpawnedCoins_.empty() && spawnedCoinParent) spawnedCoinParent->Owner().SetActive(false);
        },
        [this](eng::Ref<SpawnedCoin>& coin) {
            // The factory gives an empty reference when there is no blueprint, so a popped entry
            // can be empty and must not enter the active list.
            if (!coin) return;
            coin->Owner().SetActive(true);
            activeSpawnedCoins_.push_back(coin);
        });
}

void EffectsScreen::OnSpawnedCoinFinished(SpawnedCoin& coin) {
    // Pushing runs the pool's return callback above, which deactivates the coin and removes it
    // from the active list.
    if (spawnedCoinsPool_) spawnedCoinsPool_->Push(eng::Ref<SpawnedCoin>(&coin));
}

void EffectsScreen::SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier,
                                        float spread) {
    Spawn(screenPos, spawnedCoins, gainedCoins, nullptr, scaleMultiplier, spread);
}

void EffectsScreen::SpawnCollectedCoinsAround(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins,
                                              const eng::Rect& clear, float scaleMultiplier, float spread) {
    Spawn(screenPos, spawnedCoins, gainedCoins, &clear, scaleMultiplier, spread);
}

// Both public spawn calls end here; a null `clear` means a direct flight, otherwise the coin takes
// two waypoints around that rectangle. Each coin carries its own part of `gainedCoins`, worked out
// by CollectedCoinReward.
void EffectsScreen::Spawn(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, const eng::Rect* clear,
                          float scaleMultiplier, float spread) {
    UIModule* ui = Ui();
    CoinCounterScreen* counter = ui ? ui->Screen<CoinCounterScreen>() : nullptr;
    if (spawnedCoins != 0) {
        if (spawnedCoinParent && !spawnedCoinParent->Owner().ActiveSelf()) spawnedCoinParent->Owner().SetActive(true);
        // The start point serves as the destination when there is no counter or the counter has no
        // landing point.
        eng::Vector3 destination(screenPos, 0);
        if (counter) counter->LandingPoint(destination);
        for (std::int32_t i = 0; i < spawnedCoins; ++i) {
            eng::Ref<SpawnedCoin> coin = spawnedCoinsPool_ ? spawnedCoinsPool_->Pop() : eng::Ref<SpawnedCoin>();
            eng::Vector2 start = screenPos;
            // The first coin leaves from the exact point; the others are scattered within a circle
            // of radius `spread`.
            if (i > 0) start += eng::CosmeticRandom::InsideUnitCircle() * spread;
            const float scale = eng::CosmeticRandom::Range(0.7f, 1.2f) * scaleMultiplier;
            const float timeFactor = eng::CosmeticRandom::Range(0.78f, 1.0f);
            const std::int32_t reward = CollectedCoinReward(i, spawnedCoins, gainedCoins);
            // Checked after the random draws, so a missing coin uses up as many random numbers as
            // a present one.
            if (!coin) continue;
            if (!clear) {
                coin->Animate(eng::Vector3(start, 0), destination, collectedCoinsScaleCurve, scale, timeFactor, reward);
                continue;
            }
            // Out of the side nearer the start with a dip, up past the top, then to the counter.
            const float margin = clear->width * 0.35f;
            const bool left = start.x < clear->x + clear->width * 0.5f;
            const float outX = left ? clear->x - margin : clear->XMax() + margin;
            const eng::Vector3 via1(outX, start.y - clear->width * 0.25f, 0), via2(outX, clear->YMax() + margin, 0);
            coin->AnimateAlong(eng::Vector3(start, 0), via1, via2, destination, collectedCoinsScaleCurve, scale, timeFactor, reward);
        }
    } else if (gainedCoins != 0 && counter) {
        counter->SetTotalCoins(std::max<std::int64_t>(0, counter->DisplayedTotalCoins() + gainedCoins), true);
    }
}

// Adds up the rewards of coins popped but not yet returned; a coin leaves the sum when its
// finished callback pushes it back.
std::int64_t EffectsScreen::CoinsInFlight() const {
    std::int64_t sum = 0;
    for (const auto& coin : activeSpawnedCoins_)
        if (coin) sum += coin->RewardAmount();
    return sum;
}

void EffectsScreen::OnElementShown(UIElementType type) {
    if (type == UIElementType::BonusLevelText) PlayBonusLevelTextParticles();
}

void EffectsScreen::OnElementHidden(UIElementType type) {
    if (type == UIElementType::BonusLevelText && bonusLevelTextParticles) bonusLevelTextParticles->Owner().SetActive(false);
}

// Places the sparkle where the bonus text's handler appears on screen, then keeps it there as the
// camera moves. It gives up without a camera, particles or handler.
void EffectsScreen::PlayBonusLevelTextParticles() {
    UIModule* ui = Ui();
    if (!ui || !bonusLevelTextParticles || !ui->Camera() || !ui->CameraTransform()) return;
    const UIElement* element = ui->FindElement(UIElementType::BonusLevelText);
    if (!element || !element->NavigationHandler()) return;
    eng::Camera* camera = ui->Camera();
    const eng::Vector3 handler = element->NavigationHandler()->GetTransform().Position();
    const eng::Vector2 screen = eng::ui::UiRectPoints::WorldToScreenPoint(handler);
    // The handler's screen point is put back into the world at depth 1.5 from the camera and then
    // stored in camera space, which is the form the follow job expects.
    const eng::Vector3 world = camera->ScreenToWorldPoint(eng::Vector3(screen.x, screen.y, 1.5f));
    const eng::Vector3 offset = ui->CameraTransform()->InverseTransformPoint(world);
    // The scale follows the camera's view so the sparkle keeps its apparent size: a 60 degree
    // field of view gives 0.195, an orthographic size of 5 gives 1.125. Gravity is scaled by the
    // same size.
    const float size = camera->orthographic ? camera->orthographicSize * 0.225f : camera->fieldOfView * 0.00325f;
    eng::ParticleSystem& ps = *bonusLevelTextParticles.Get();
    ps.GetTransform().SetLocalScale(eng::Vector3(size, size, size));
    ps.gravityModifier = size * 2.3f;
    AnimationSystem<UIModule::FollowTransformJob>::NewAnimation().Initialize(&ps.GetTransform(), ui->CameraTransform(), offset, 5.0f);
    ps.Owner().SetActive(true);
    ps.Play(false);
}

void EffectsScreen::PlayCelebrationParticles() {
    if (!celebrationParticles) return;
    // Play has to follow in this same call: the job switches the root off on the first Execute
    // that finds the particles not playing.
    AnimationSystem<UIModule::DeactivateOnParticlesStopJob>::NewAnimation().Initialize(celebrationParticlesRoot.Get(), celebrationParticles.Get());
    if (celebrationParticlesRoot) celebrationParticlesRoot->SetActive(true);
    celebrationParticles->Play();
}

void EffectsScreen::ClearCelebrationParticles() {
    if (!celebrationParticles) return;
    celebrationParticles->Stop(true);
    if (celebrationParticlesRoot) celebrationParticlesRoot->SetActive(false);
}

}  // namespace HalyardNamespace
