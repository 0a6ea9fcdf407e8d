#pragma once
// The first battles teach how to win, each lesson once:
//  - the swipe: a hand drags from the player's catapult to a good landing spot in the AI's
//    half, with a line saying why (soldiers landed there march on to its shield), until
//    the player has thrown into that half;
//  - then the rings: the first time a weapon lies in the arena, a line over it says what
//    its ring does, until a capsule of the player's has taken a weapon.
// A lesson learnt is kept in the preferences and never shows again. Both only show over
// a running battle (no menu, no dialog, not over) and take no touches: the battle plays
// exactly as without them.
//
//   {"type": "BattleTutorials", "_shooter": "#playerCatapult", "_landingSpot": [0, 0, 8], "_halfLine": 0}
#include <vector>

#include "platform/core/engine.h"

class PlayerShoot;
class WeaponTrigger;

namespace HalyardNamespace {
class TutorialsScreen;
class UIModule;
}  // namespace HalyardNamespace

class BattleTutorials : public eng::Component {
public:
    static constexpr const char* kSwipeDoneKey = "Tutorial_Swipe";
    static constexpr const char* kRingsDoneKey = "Tutorial_Rings";
    static constexpr const char* kSwipeText = "Drag into the red half: your soldiers march on to its shield";
    static constexpr const char* kRingsText = "Land on a yellow ring: that squad takes its weapon";

    // Serialized.
    eng::Ref<PlayerShoot> _shooter;       // the player's catapult, where the drag starts
    eng::Vector3 _landingSpot{0, 0, 8};   // a good first landing: the AI's half, short of its shield
    float _halfLine = 0;                  // z between the halves; the AI's half lies beyond it

    [[nodiscard]] static bool SwipeLearnt();
    [[nodiscard]] static bool RingsLearnt();
    // The drag the hand shows, in screen pixels: down on the catapult, up where a release
    // sends a capsule to the landing spot. False without a camera or a catapult.
    bool SwipePath(eng::Vector2& from, eng::Vector2& to) const;
    // The weapon the rings line stands over, or none.
    WeaponTrigger* PointedWeapon() const;

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override { found_.reserve(64); }
    void OnAfterUpdate() override;
    void OnDestroyed() override;

private:
    bool BattleOnScreen(HalyardNamespace::UIModule& ui) const;
    void StepSwipe(HalyardNamespace::UIModule& ui, HalyardNamespace::TutorialsScreen& screen);
    void StepRings(HalyardNamespace::UIModule& ui, HalyardNamespace::TutorialsScreen& screen);
    void ShowSwipe(HalyardNamespace::UIModule& ui, bool on);
    void ShowRings(HalyardNamespace::UIModule& ui, bool on);
    WeaponTrigger* FindLyingWeapon();
    bool PlayerTookAWeapon();

    std::vector<eng::SceneObject*> found_;  // scratch for tag searches; keeps its capacity
    float lastTimer_ = 0;
    float scanIn_ = 0;
    bool swipeShown_ = false, ringsShown_ = false;
    eng::Ref<WeaponTrigger> pointed_;
};
