/*
 * Repaints coin images, flies single coins and pays out a reward tap by tap.
 * TapToCollectCoinsLogic::Run deducts a portion on a tap and hands it to the UI module as screen
 * coordinates and an amount. A SpawnedCoin is set going by Animate or AnimateAlong, then moved by
 * Step once a frame until its progress reaches 1, when it credits the displayed total and tells
 * its listeners. CurrencyIconHolder keeps the shared sprite that a coin takes up at the start of
 * each flight.
 */
#include "framework/shop/coins.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "framework/util/better_wait_for_seconds.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/sdk/haptics.h"

namespace HalyardNamespace {

// ---- CurrencyIconHolder ----

void CurrencyIconHolder::SetIcon(eng::ui::Sprite* icon) {
    Shared& shared = Holders();
    if (shared.icon.Get() == icon) return;
    shared.icon = eng::Ref<eng::ui::Sprite>(icon);
    for (const auto& holder : shared.instances)
        if (holder && holder->image) holder->image->SetSprite(icon);
}

void CurrencyIconHolder::OnCreated() {
    image = eng::Ref<eng::ui::Image>(GetComponent<eng::ui::Image>());
    Shared& shared = Holders();
    if (shared.instances.capacity() < kInitialCapacity) shared.instances.reserve(kInitialCapacity);
    shared.instances.emplace_back(this);
    // Catches up with a sprite set before this holder existed; with none set, the image keeps its
    // own.
    if (shared.icon && image) image->SetSprite(shared.icon.Get());
}

void CurrencyIconHolder::OnDestroyed() {
    auto& instances = Holders().instances;
    // Runs backwards so that an erase shifts only entries already visited. Entries that read as
    // null go too.
    for (std::size_t i = instances.size(); i-- > 0;)
        if (instances[i].Raw() == this || instances[i] == nullptr) instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---- SpawnedCoin ----

void SpawnedCoin::Fields(eng::Archive& ar) { eng::Field(ar, "coinIcon", coinIcon); }

// Restarts the coin completely, so one object can fly again and again. Step runs before this
// returns and already advances by one frame's delta: at high speed or after a long frame the coin
// can arrive inside this call, so listeners must be attached beforehand.
void SpawnedCoin::Animate(const eng::Vector3& start, const eng::Vector3& dest, const eng::AnimationCurve& curve,
                          float scale, float speed, std::int32_t reward) {
    eng::Transform& self = GetTransform();
    eng::Transform* parent = self.Parent();
    startPos = parent ? parent->InverseTransformPoint(start) : start;
    destination = parent ? parent->InverseTransformPoint(dest) : dest;
    scaleCurve = curve;
    scaleMultiplier = scale;
    timeMultiplier = speed;
    rewardAmount = reward;
    curved = false;
    self.SetLocalEulerAngles(eng::Vector3(0, 0, eng::CosmeticRandom::Range(-15.0f, 15.0f)));
    if (eng::ui::Sprite* icon = CurrencyIconHolder::Icon())
        if (coinIcon) coinIcon->SetSprite(icon);
    t = 0;
    Step();  // placed before it is drawn
}

void SpawnedCoin::AnimateAlong(const eng::Vector3& start, const eng::Vector3& a, const eng::Vector3& b, const eng::Vector3& dest,
                               const eng::AnimationCurve& curve, float scale, float speed, std::int32_t reward) {
    eng::Transform* parent = GetTransform().Parent();
    via1 = parent ? parent->InverseTransformPoint(a) : a;
    via2 = parent ? parent->InverseTransformPoint(b) : b;
    Animate(start, dest, curve, scale, speed, reward);
    // Must follow Animate, which clears the flag. A coin that arrived in that first step is left
    // where it is.
    curved = true;
    if (t < 1) GetTransform().SetLocalPosition(PathPoint(t * t));  // Animate placed it on the straight line
}

// The cubic's weights add up to 1: at k = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
eng::Vector3 SpawnedCoin::PathPoint(float k) const {
    if (!curved) return startPos + (destination - startPos) * k;
    const float u = 1 - k;
    return startPos * (u * u * u) + via1 * (3 * u * u * k) + via2 * (3 * u * k * k) + destination * (k * k * k);
}

void SpawnedCoin::OnUpdate() { Step(); }

// Position uses t squared but scale uses t itself: at t = 0.5 the coin is at k = 0.25, with the
// curve read at its middle.
void SpawnedCoin::Step() {
    t += eng::Time::UnscaledDelta() * timeMultiplier;
    if (t >= 1) {
        if (UIModule* ui = Halyard::UI()) ui->SetTotalCoins(std::max<std::int64_t>(0, ui->DisplayedTotalCoins() + rewardAmount), true);
        // Comes after the credit, so listeners see the new total. Nothing touches the coin
        // afterwards, because a listener may already have restarted it.
        OnAnimationFinished.Invoke(*this);
        return;
    }
    eng::Transform& self = GetTransform();
    const float k = t * t;  // speeds up towards the counter
    self.SetLocalPosition(PathPoint(k));
    const float s = scaleCurve.Evaluate(t) * scaleMultiplier;
    self.SetLocalScale(eng::Vector3(s, s, s));
}

void RegisterCoinTypes() {
    eng::RegisterComponent<CurrencyIconHolder>("CurrencyIconHolder");
    eng::RegisterComponent<SpawnedCoin>("SpawnedCoin");
}

}  // namespace HalyardNamespace

// ---- TapToCollectCoinsLogic ----

using HalyardNamespace::UIModule;

TapToCollectCoinsLogic::TapToCollectCoinsLogic(eng::Transform* source, std::int32_t gained, std::int32_t requiredClicks,
                                               float scaleMultiplier, float spread, std::function<void()> click)
    : coinSource(source), camera(eng::Camera::Main()), gainedCoins(gained), coinScaleMultiplier(scaleMultiplier),
      coinsSpreadAmount(spread), onClick(std::move(click)) {
    if (requiredClicks < 1) {
        // A portion per tap needs at least one tap; a division by zero would not.
        eng::Log::Warning("TapToCollectCoinsLogic: requiredClicks must be at least 1; using 1");
        requiredClicks = 1;
    }
    // Rounds up, so the last tap gets the remainder: 10 coins over 3 clicks give portions of 4, 4
    // and 2. Rounding can also save taps: 5 coins over 4 clicks go as 2, 2, 1.
    const float perClick = std::ceil(static_cast<float>(gainedCoins) / static_cast<float>(requiredClicks));
    coinsPerClick = std::max(1, static_cast<std::int32_t>(perClick));
}

eng::Routine TapToCollectCoinsLogic::Run() {
    if (gainedCoins <= 0) co_return;
    if (UIModule* ui = Halyard::UI()) {
        ui->Show(UIElementType::TotalCoinsText);
        ui->SetTapToDoStuffTutorialLabel(kTutorialText);
    }
    for (;;) {
        // Tested before the hint, so the hint cannot return once the last portion is out.
        if (gainedCoins <= 0) {
            co_await *BetterWaitForSeconds::Wait(1.0f);
            co_return;
        }
        UIModule* ui = Halyard::UI();
        if (eng::Time::Now() >= clickTutorialShowTime) {
            // Disarms the hint until a tap sets a new time. The initial 0 makes it appear on the
            // first pass.
            clickTutorialShowTime = std::numeric_limits<double>::infinity();
            if (ui) ui->Show(UIElementType::TapToDoStuffTutorial);
        }
        if (eng::Input::AnyTouchBegan()) {
            const std::int32_t spawned = std::min(coinsPerClick, gainedCoins);
            // Deducted before onClick runs, so CoinsLeft is already up to date there.
            gainedCoins -= spawned;
            eng::Vector3 world = coinSource ? coinSource->Position() : eng::Vector3(0);
            eng::Vector3 screen = camera ? camera->WorldToScreenPoint(world) : world;
            if (ui) ui->SpawnCollectedCoins(eng::Vector2(screen.x, screen.y), spawned, spawned, coinScaleMultiplier, coinsSpreadAmount);
            sdk::Haptics::MediumImpact();
            clickTutorialShowTime = eng::Time::Now() + 1.5;
            if (ui) ui->Hide(UIElementType::TapToDoStuffTutorial);
            if (onClick) onClick();
        }
        // Without this suspension the loop would spin within one frame and never see new input.
        co_await eng::NextFrame();
    }
}
