#pragma once
// What the player wears in battle: the shop's worn items on the player's side. A hat sits
// on each of the player's soldiers as a child object, the skin is their body material, and
// the capsule colour goes on every capsule the player throws, its pod and the capsule
// waiting in the catapult. The AI's soldiers wear nothing.
// Whatever is worn, each soldier and capsule keeps a marker in its side's colour (a ring at
// a soldier's feet; a wide band round a capsule and a cap on its top, what the battle
// camera sees most of) that no item replaces: a desert skin or a red capsule still reads
// as the player's at a glance.
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/renderers.h"

class CustomizationItem;
class Soldier;

class PlayerOutfit : public eng::Component {
public:
    // The shop categories this game dresses.
    static constexpr const char* kHats = "Hats";
    static constexpr const char* kSkins = "Skins";
    static constexpr const char* kCapsules = "Capsules";

    // After a soldier's Setup: the player's soldiers put on the worn hat and skin, the AI's
    // take off any hat a pooled soldier still carries.
    static void Dress(Soldier& soldier);
    // The worn capsule colour on every mesh renderer under `root` (a capsule, its pod).
    static void DressCapsule(eng::SceneObject& root);
    // The item of that category the player wears, or none (no shop, or nothing worn).
    static CustomizationItem* Worn(const char* category);

    // Scene data: renderers in the scene that show the player's capsule (the one in the
    // catapult); they follow the worn capsule live, so a preview in the shop shows on them.
    std::vector<eng::Ref<eng::MeshDrawer>> capsuleRenderers;

    void Fields(eng::Archive& ar) override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void OnCustomizationChanged(const std::vector<eng::Ref<CustomizationItem>>&) { Refresh(); }
    void Refresh();
};

// The side's mark on a soldier or capsule. Outfits leave its renderer alone; on a pooled
// soldier, which can serve either side, Dress gives it the colour of the side it joins.
class SideMarker : public eng::Component {
public:
    eng::Ref<eng::MeshDrawer> _renderer;
    eng::Ref<eng::Material> alliance;
    eng::Ref<eng::Material> enemy;

    void Fields(eng::Archive& ar) override;
    void Show(bool alliance);
};

// Marks the child object an outfit put on a soldier, so that the next Setup of a pooled
// soldier finds it again.
class OutfitPiece : public eng::Component {
public:
    eng::Ref<CustomizationItem> item;
};
