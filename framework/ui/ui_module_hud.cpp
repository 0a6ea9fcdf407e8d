// The HUD side of the UI module: stage progress bar, fever bar, free labels, the coin
// counter and the coins that fly to it, and the two particle effects.
#include <algorithm>

#include "framework/host/halyard.h"
#include "framework/shop/coins.h"
#include "framework/ui/level_end_rules.h"
#include "framework/ui/ui_module.h"
#include "framework/ui/integer_text.h"
#include "platform/particles/particle_system.h"

namespace HalyardNamespace {

namespace {
// Sizes both the pool and the reserve of the active list. The header's kSpawnedCoinPoolSize holds
// the same 16 as a separate constant, so changing one does not change the other.
constexpr int kCoinPoolSize = 16;

// The labels are optional bindings: without one the text is dropped silently.
void SetLabel(const eng::Ref<eng::ui::TextLabel>& label, std::string_view text) {
    if (label) label->SetText(text);
}
// An empty result means either an empty label or none bound; callers cannot tell the two apart.
std::string LabelText(const eng::Ref<eng::ui::TextLabel>& label) { return label ? label->Text() : std::string(); }
}  // namespace

// ---- jobs ----

void UIModule::FollowTransformJob::Initialize(eng::Transform* follower, eng::Transform* followed, const eng::Vector3& offset, float duration) {
    transform = eng::Ref<eng::Transform>(follower);
    target = eng::Ref<eng::Transform>(followed);
    positionOffset = offset;
    t = duration;
}

// Counts the remaining time down first, so the step that uses it up ends the job without moving
// the follower again. Both references are checked on every step because either object may go away
// during the follow.
bool UIModule::FollowTransformJob::Execute(float deltaTime) {
    t -= deltaTime;
    if (!(t > 0) || !transform || !target) return false;
    // The offset is in the target's local space, so the follower swings round with the target when
    // it turns, not just when it moves.
    transform->SetPositionAndRotation(target->TransformPoint(positionOffset), target->Rotation());
    return true;
}

void UIModule::FollowTransformJob::Clear() {
    transform.Reset();
    target.Reset();
}

void UIModule::DeactivateOnParticlesStopJob::Initialize(eng::SceneObject* deactivated, ParticlesHolder* watched) {
    target = eng::Ref<eng::SceneObject>(deactivated);
    particles = eng::Ref<ParticlesHolder>(watched);
}

bool UIModule::DeactivateOnParticlesStopJob::Execute(float) {
    // A lost particle holder counts as finished, so the target is still switched off.
    if (particles && particles->IsPlaying()) return true;
    if (target) target->SetActive(false);
    return false;
}

void UIModule::DeactivateOnParticlesStopJob::Clear() {
    target.Reset();
    particles.Reset();
}

// ---- fields and set-up ----

void UIModule::HudFields(eng::Archive& ar) {
    // The quoted names are the keys of the serialized data. A member can be renamed freely, but a
    // changed key no longer matches the blueprints that were saved with the old one.
    eng::Field(ar, "currentStageText", currentStageText);
    eng::Field(ar, "nextStageText", nextStageText);
    eng::Field(ar, "progressbarSlots", progressbarSlots);
    eng::Field(ar, "progressbarInactive", progressbarInactive);
    eng::Field(ar, "progressbarInactiveBonus", progressbarInactiveBonus);
    eng::Field(ar, "progressbarActive", progressbarActive);
    eng::Field(ar, "totalCoinsText", totalCoinsText);
    eng::Field(ar, "totalCoinsTextAnim", totalCoinsTextAnim);
    // Bound here with the HUD fields because SetTotalCoins writes this label together with the HUD
    // counter.
    eng::Field(ar, "mainMenuCoinsText", mainMenuCoinsText);
    eng::Field(ar, "collectedCoinsScaleCurve", collectedCoinsScaleCurve);
    eng::Field(ar, "spawnedCoinBlueprint", spawnedCoinBlueprint);
    eng::Field(ar, "spawnedCoinParent", spawnedCoinParent);
    eng::Field(ar, "feverSlider", feverSlider);
    eng::Field(ar, "tapToDoStuffTutorialText", tapToDoStuffTutorialText);
    eng::Field(ar, "topCurrentLevelText", topCurrentLevelText);
    eng::Field(ar, "calloutText", calloutText);
    eng::Field(ar, "bonusLevelTextParticles", bonusLevelTextParticles);
    eng::Field(ar, "celebrationParticles", celebrationParticles);
    eng::Field(ar, "celebrationParticlesRoot", celebrationParticlesRoot);
}

// Must run before coins can fly: until the pool exists, SpawnCollectedCoins has nothing to take
// coins from. The three functions given to the pool create a coin, put one away and hand one out;
// the last two also keep activeSpawnedCoins in step, which CoinsInFlight relies on.
void UIModule::PrepareCoinDisplay() {
    if (spawnedCoinParent) spawnedCoinParent->Owner().SetActive(false);
    activeSpawnedCoins.clear();
    activeSpawnedCoins.reserve(kCoinPoolSize);
    const auto finished = SpawnedCoin::AnimationFinishedDelegate::CallbackType::Bind<&UIModule::OnSpawnedCoinFinished>(this);
    spawnedCoinsPool.emplace(
        kCoinPoolSize,
        [this, finished]() -> eng::Ref<SpawnedCoin> {
            // Without a blueprint the pool gets null references, which is why SpawnCollectedCoins
            // tests each coin before animating it.
            if (!spawnedCoinBlueprint) return {};
            eng::Transform* parent = spawnedCoinParent ? &spawnedCoinParent->GetTransform() : nullptr;
            SpawnedCoin* coin = eng::Instantiate(*spawnedCoinBlueprint.Get(), parent, false);
            if (!coin) return {};
            // Cleared first so that the module's handler is the one subscriber, and a finished
            // coin is returned to the pool once.
            coin->OnAnimationFinished.Clear();
            coin->OnAnimationFinished.Add(finished);
            return eng::Ref<SpawnedCoin>(coin);
        },
        [this](eng::Ref<SpawnedCoin>& coin) {
            coin->Owner().SetActive(false);
            auto it = std::find(activeSpawnedCoins.begin(), activeSpawnedCoins.end(), coin);
            // A coin that was not flying is only switched off; the parent's state must not depend
            // on it.
            if (it == activeSpawnedCoins.end()) return;
            activeSpawnedCoins.erase(it);
            // The last coin to land switches the shared parent off; SpawnCollectedCoins switches
            // it on again for the next batch.
            if (activeSpawnedCoins.empty() && spawnedCoinParent) spawnedCoinParent->Owner().SetActive(false);
        },
        [this](eng::Ref<SpawnedCoin>& coin) {
            if (!coin) return;
            coin->Owner().SetActive(true);
            activeSpawnedCoins.push_back(coin);
        });
}

void UIModule::ResetHudDisplay() {
    if (feverSlider) feverSlider->SetFillAmount(0);
    // Back to "nothing shown yet": since no real balance is -1, the next SetTotalCoins writes the
    // labels even for 0.
    displayedTotalCoins_ = -1;
}

// Returning the coin to the pool also takes it off the active list, so its reward stops counting
// in CoinsInFlight.
void UIModule::OnSpawnedCoinFinished(SpawnedCoin& coin) {
    if (spawnedCoinsPool) spawnedCoinsPool->Push(eng::Ref<SpawnedCoin>(&coin));
}

// ---- labels ----

std::string UIModule::TapToDoStuffTutorialLabel() const { return LabelText(tapToDoStuffTutorialText); }
void UIModule::SetTapToDoStuffTutorialLabel(std::string_view text) { SetLabel(tapToDoStuffTutorialText, text); }
std::string UIModule::TopCurrentLevelLabel() const { return LabelText(topCurrentLevelText); }
void UIModule::SetTopCurrentLevelLabel(std::string_view text) { SetLabel(topCurrentLevelText, text); }
std::string UIModule::CalloutLabel() const { return LabelText(calloutText); }
void UIModule::SetCalloutLabel(std::string_view text) { SetLabel(calloutText, text); }

// ---- coins ----

void UIModule::SetTotalCoins(std::int64_t totalCoins, bool animate) {
    // A repeated total neither rewrites the labels nor plays the bump again.
    if (totalCoins == displayedTotalCoins_) return;
    // Stored before the labels are looked at, so DisplayedTotalCoins follows the calls even when
    // no label is bound.
    displayedTotalCoins_ = totalCoins;
    if (mainMenuCoinsText) LBL_IntegerText::SetText(*mainMenuCoinsText.Get(), totalCoins);
    if (totalCoinsText) {
        LBL_IntegerText::SetText(*totalCoinsText.Get(), totalCoins);
        if (animate && totalCoinsTextAnim && totalCoinsTextAnim->Owner().ActiveSelf()) totalCoinsTextAnim->Play();
    }
}

void UIModule::SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier,
                                   float spread) {
    if (spawnedCoins != 0) {
        if (spawnedCoinParent && !spawnedCoinParent->Owner().ActiveSelf()) spawnedCoinParent->Owner().SetActive(true);
        // Taken once for the whole batch. Without a counter label the coins end at the point they
        // came from.
        const eng::Vector3 destination = totalCoinsText ? totalCoinsText->GetTransform().Position() : eng::Vector3(screenPos, 0);
        for (std::int32_t i = 0; i < spawnedCoins; ++i) {
            eng::Ref<SpawnedCoin> coin = spawnedCoinsPool ? spawnedCoinsPool->Pop() : eng::Ref<SpawnedCoin>();
            eng::Vector2 start = screenPos;
            // The first coin starts exactly on the given point, the others at random up to
            // `spread` away from it.
            if (i > 0) start += eng::Random::InsideUnitCircle() * spread;
            const float scale = eng::Random::Range(0.7f, 1.2f) * scaleMultiplier;
            const float timeFactor = eng::Random::Range(0.78f, 1.0f);
            // Each coin carries its own share of gainedCoins, worked out from its index in the
            // batch.
            const std::int32_t reward = CollectedCoinReward(i, spawnedCoins, gainedCoins);
            if (coin) coin->Animate(eng::Vector3(start, 0), destination, collectedCoinsScaleCurve, scale, timeFactor, reward);
        }
    } else if (gainedCoins != 0) {
        // With no coins to fly, the gain goes straight to the counter of the framework's current
        // UI, or to this module if there is none.
        UIModule* ui = Halyard::UI();
        if (!ui) ui = this;
        // A negative gain cannot take the counter below zero: 5 shown and a gain of -8 gives 0,
        // not -3.
        ui->SetTotalCoins(std::max<std::int64_t>(0, ui->DisplayedTotalCoins() + gainedCoins), true);
    }
}

// Example: with a balance of 110 and flying coins worth 4, 3 and 3, this returns 10, so a counter
// set now should show 100 and let the coins bring the rest.
std::int64_t UIModule::CoinsInFlight() const {
    std::int64_t sum = 0;
    for (const auto& coin : activeSpawnedCoins)
        if (coin) sum += coin->RewardAmount();
    return sum;
}

// ---- fever and stage progress ----

void UIModule::SetFeverProgress(float progress) {
    // The last value is compared exactly, and new values are passed on without clamping.
    if (progress == displayedFeverProgress_) return;
    displayedFeverProgress_ = progress;
    if (feverSlider) feverSlider->SetFillAmount(progress);
}

void UIModule::SetSlotSprites(int activeSlots) {
    const int n = static_cast<int>(progressbarSlots.size());
    for (int j = 0; j < n; ++j) {
        eng::ui::Image* slot = progressbarSlots[static_cast<std::size_t>(j)].Get();
        // An unbound slot is skipped but keeps its place in the count.
        if (!slot) continue;
        // The last slot has its own inactive picture; once lit it looks like the others. With five
        // slots and activeSlots = 2, slots 0 and 1 are active, 2 and 3 inactive, and 4 shows the
        // inactive bonus sprite. Counts beyond the ends simply light all slots or none.
        eng::ui::Sprite* inactive = j < n - 1 ? progressbarInactive.Get() : progressbarInactiveBonus.Get();
        slot->SetSprite(j < activeSlots ? progressbarActive.Get() : inactive);
    }
}

// The pair shows the current stage and the one after it: stage 4 gives "4" and "5".
void UIModule::WriteStageTexts(int currentStage) {
    if (currentStageText) LBL_IntegerText::SetText(*currentStageText.Get(), currentStage);
    if (nextStageText) LBL_IntegerText::SetText(*nextStageText.Get(), currentStage + 1);
}

// Checkpoint 0 without `immediately` means a stage has just been completed. SetProgress(4, 0)
// lights every slot and leaves the old numbers up; after a pause the routine writes 4 and 5 and
// empties the bar. In the other cases slots and numbers change at once.
void UIModule::SetProgress(int currentStage, int currentCheckpoint, bool immediately) {
    const int n = static_cast<int>(progressbarSlots.size());
    if (currentCheckpoint != 0) SetSlotSprites(currentCheckpoint);
    else if (immediately) SetSlotSprites(0);
    else SetSlotSprites(n);  // the completed stage
    if (currentCheckpoint == 0 && !immediately) StartRoutine(UpdateHUDStageTextsSequence(currentStage));
    else WriteStageTexts(currentStage);
}

eng::Routine UIModule::UpdateHUDStageTextsSequence(int currentStage) {
    // Real time, so the full bar gives way to the new stage even while the game is paused.
    co_await eng::WaitForRealtime(1.3f);
    WriteStageTexts(currentStage);
    SetSlotSprites(0);
}

// ---- particles ----

void UIModule::PlayBonusLevelTextParticles() {
    // The effect is placed through the camera, so without one there is nowhere to put it.
    if (!bonusLevelTextParticles || !Camera() || !CameraTransform()) return;
    const UIElement* element = FindElement(UIElementType::BonusLevelText);
    if (!element || !element->NavigationHandler()) return;
    const eng::Vector3 handler = element->NavigationHandler()->GetTransform().Position();
    const eng::Vector2 screen = eng::ui::RectTransformUtility::WorldToScreenPoint(handler);
    // Finds the world point 1.5 units in front of the camera that lies behind the UI text on
    // screen.
    const eng::Vector3 world = Camera()->ScreenToWorldPoint(eng::Vector3(screen.x, screen.y, 1.5f));
    // Stored relative to the camera, so the follow job can hold the effect over the text while the
    // camera moves.
    const eng::Vector3 offset = CameraTransform()->InverseTransformPoint(world);
    // Scales the effect with the extent of the view: an orthographic size of 5 gives 1.125, a 60
    // degree field of view gives 0.195.
    const float size = Camera()->orthographic ? Camera()->orthographicSize * 0.225f : Camera()->fieldOfView * 0.00325f;
    eng::ParticleSystem& ps = *bonusLevelTextParticles.Get();
    ps.GetTransform().SetLocalScale(eng::Vector3(size, size, size));
    // Gravity grows with the scale, so the particles' fall keeps its proportion to the effect's
    // size.
    ps.gravityModifier = size * 2.3f;
    AnimationSystem<FollowTransformJob>::NewAnimation().Initialize(&ps.GetTransform(), CameraTransform(), offset, 5.0f);
    ps.Owner().SetActive(true);
    ps.Play(false);
}

void UIModule::StopBonusLevelTextParticles() {
    if (bonusLevelTextParticles) bonusLevelTextParticles->Owner().SetActive(false);
}

void UIModule::PlayCelebrationParticles() {
    if (!celebrationParticles) return;
    // Play must follow within this same call: the job switches the root off at the first step that
    // finds nothing playing.
    AnimationSystem<DeactivateOnParticlesStopJob>::NewAnimation().Initialize(celebrationParticlesRoot.Get(), celebrationParticles.Get());
    if (celebrationParticlesRoot) celebrationParticlesRoot->SetActive(true);
    celebrationParticles->Play();
}

void UIModule::ClearCelebrationParticles() {
    if (!celebrationParticles) return;
    celebrationParticles->Stop(true);
    // Hides the root at once instead of leaving it to the job started by PlayCelebrationParticles.
    if (celebrationParticlesRoot) celebrationParticlesRoot->SetActive(false);
}

}  // namespace HalyardNamespace
