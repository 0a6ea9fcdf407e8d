#pragma once
// Coins on screen: one sprite for every coin image at once, the coin that flies from
// where coins were won to the counter, and the tap-to-collect routine that releases a
// reward in portions. The counter shows the UI module's displayed total; the balance
// itself is the shop's.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"

namespace HalyardNamespace {

// Makes the image on its object show the currency sprite, and follow it when it changes.
class CurrencyIconHolder : public eng::Component {
public:
    static constexpr std::size_t kInitialCapacity = 64;

    static eng::ui::Sprite* Icon() { return Holders().icon.Get(); }
    // A different sprite repaints every holder that exists.
    static void SetIcon(eng::ui::Sprite* icon);
    static std::size_t InstanceCount() { return Holders().instances.size(); }

public:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    // The running engine's holders and sprite.
    struct Shared {
        std::vector<eng::Ref<CurrencyIconHolder>> instances;
        eng::Ref<eng::ui::Sprite> icon;
    };
    static Shared& Holders() { return eng::PerEngine<Shared>(); }
    eng::Ref<eng::ui::Image> image;
};

// One coin in flight: from its start to its destination in 1 / timeMultiplier seconds of
// unscaled time, faster towards the end, sized by the scale curve. On arrival it adds its
// reward to the UI module's displayed total and raises OnAnimationFinished; its owner
// must then take it out of play, or it would credit again on every later frame.
class SpawnedCoin : public eng::Component {
public:
    using AnimationFinishedDelegate = eng::MulticastDelegate<void(SpawnedCoin&)>;

    eng::Ref<eng::ui::Image> coinIcon;
    AnimationFinishedDelegate OnAnimationFinished;

    SpawnedCoin() { scaleCurve.keys.reserve(8); }  // flights copy their curve into this storage

    // Both positions are world positions (screen pixels under an overlay canvas).
    void Animate(const eng::Vector3& startPos, const eng::Vector3& destination, const eng::AnimationCurve& scaleCurve,
                 float scaleMultiplier, float timeMultiplier, std::int32_t rewardAmount);
    // The same on a curve: a cubic through `via1` and `via2` (world positions), for a flight
    // that must go round something on its way.
    void AnimateAlong(const eng::Vector3& startPos, const eng::Vector3& via1, const eng::Vector3& via2, const eng::Vector3& destination,
                      const eng::AnimationCurve& scaleCurve, float scaleMultiplier, float timeMultiplier, std::int32_t rewardAmount);
    // Where the flight is at progress `k` (0 to 1), in the parent's space.
    eng::Vector3 PathPoint(float k) const;

    float Progress() const { return t; }
    std::int32_t RewardAmount() const { return rewardAmount; }
    eng::Vector3 StartPosition() const { return startPos; }   // in the parent's space
    eng::Vector3 Destination() const { return destination; }  // in the parent's space

    void Fields(eng::Archive& ar) override;

public:
    void OnUpdate() override;

private:
    void Step();

    eng::Vector3 startPos{0}, destination{0};
    eng::Vector3 via1{0}, via2{0};
    bool curved = false;
    eng::AnimationCurve scaleCurve;  // a copy: its storage is reused from flight to flight
    float scaleMultiplier = 1;
    float t = 0;
    float timeMultiplier = 1;
    std::int32_t rewardAmount = 0;
};

}  // namespace HalyardNamespace

// Makes the player tap to release a reward: each tap sends a portion of the coins flying
// from a world object to the counter, and a hint asks for taps while none come.
// The object must outlive the routine that runs `Run` (start it on a component that owns it).
class TapToCollectCoinsLogic {
public:
    static constexpr const char* kTutorialText = "Tap to Collect Coins";

    TapToCollectCoinsLogic(eng::Transform* coinSource, std::int32_t gainedCoins, std::int32_t requiredClicks,
                           float coinScaleMultiplier, float coinsSpreadAmount, std::function<void()> onClick = {});

    eng::Routine Run();

    std::int32_t CoinsLeft() const { return gainedCoins; }
    std::int32_t CoinsPerClick() const { return coinsPerClick; }

private:
    eng::Ref<eng::Transform> coinSource;
    eng::Ref<eng::Camera> camera;
    std::int32_t gainedCoins;
    std::int32_t coinsPerClick;
    float coinScaleMultiplier;
    float coinsSpreadAmount;
    double clickTutorialShowTime = 0;
    std::function<void()> onClick;
};
