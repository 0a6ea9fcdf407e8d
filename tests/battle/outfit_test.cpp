// The shop's worn items in battle: hats and skins on the player's soldiers (never on the
// AI's, also after a pooled soldier changes sides), the capsule colour on capsules and on
// the scene's waiting capsule, which follows a preview at once. Whatever is worn, the
// side's marker (a soldier's ring, a capsule's band) keeps the side's colour.
#include <gtest/gtest.h>

#include "battle/player_outfit.h"
#include "battle/throwing/projectile.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "platform/render/material.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

namespace {

struct OutfitTest : ::testing::Test {
    BattleWorld w{sftest::BattleOptions{.shop = true}};
    HalyardNamespace::ShopModule& Shop() { return *Halyard::Shop(); }
    CustomizationItem* Item(const char* name) { return eng::Resources::Load<CustomizationItem>(name).Get(); }
    void Wear(const char* name) {
        CustomizationItem* item = Item(name);
        Shop().UnlockCustomizationItem(item, false);
        Shop().EquipCustomizationItem(item, false);
    }
    static OutfitPiece* Hat(Soldier& s) {
        eng::Transform& t = s.GetTransform();
        for (int i = 0; i < t.ChildCount(); ++i)
            if (auto* p = t.GetChild(i)->Owner().GetComponent<OutfitPiece>()) return p;
        return nullptr;
    }
    static eng::Material* BodyMaterial(Soldier& s) { return s._renderer->sharedMaterial().Get(); }
    static eng::Material* MarkerMaterial(eng::SceneObject& o) {
        SideMarker* marker = o.GetComponentInChildren<SideMarker>(true);
        return marker && marker->_renderer ? marker->_renderer->sharedMaterial().Get() : nullptr;
    }
    static void Renderers(eng::SceneObject& o, std::vector<eng::MeshDrawer*>& out) {
        if (auto* r = o.GetComponent<eng::MeshDrawer>()) out.push_back(r);
        for (const auto& child : o.Children()) Renderers(*child, out);
    }
    eng::Material* Material(const char* name) { return eng::Resources::Load<eng::Material>(name).Get(); }
    Soldier* Spawn(Team team) { return w.SpawnLoose(team, w.Config(GunType::Pistol), {0, 0.6f, team == Team::Alliance ? -5.0f : 5.0f}); }
};

}  // namespace

TEST_F(OutfitTest, ThePlayersSoldiersWearTheWornHatAndSkinAndTheAIsWearNothing) {
    ASSERT_NE(Halyard::Shop(), nullptr);
    Wear("Shop_Hat_Viking");
    Wear("Shop_Skin_Desert");
    Soldier* player = Spawn(Team::Alliance);
    Soldier* enemy = Spawn(Team::Enemy);
    ASSERT_NE(Hat(*player), nullptr);
    EXPECT_EQ(Hat(*player)->item.Get(), Item("Shop_Hat_Viking"));
    EXPECT_TRUE(Hat(*player)->Owner().ActiveInTree());
    EXPECT_EQ(Hat(*player)->GetTransform().LocalPosition(), eng::Vector3(0, 1.05f, 0)) << "placed as the item says";
    EXPECT_EQ(BodyMaterial(*player), Material("Material_Skin_Desert"));
    EXPECT_EQ(Hat(*enemy), nullptr);
    EXPECT_EQ(BodyMaterial(*enemy), Material("Material_Soldier_Enemy"));
    EXPECT_EQ(MarkerMaterial(player->Owner()), Material("Material_SideMarker_Alliance")) << "a desert skin still reads as the player's";
    EXPECT_EQ(MarkerMaterial(enemy->Owner()), Material("Material_SideMarker_Enemy"));
}

TEST_F(OutfitTest, APooledSoldierTakesItsHatOffOnTheAISideAndSwapsItForANewOne) {
    Wear("Shop_Hat_Crown");
    Soldier* s = Spawn(Team::Alliance);
    eng::Ref<OutfitPiece> crown(Hat(*s));
    ASSERT_TRUE(crown);

    // The same soldier set up again for the AI (as the pool hands it out) hides the hat.
    s->Setup({0, 0.6f, 5}, eng::math::Identity(), eng::Vector3(1), w.Info(Team::Enemy), w.Config(GunType::Pistol), {});
    EXPECT_FALSE(crown->Owner().ActiveSelf());
    EXPECT_EQ(BodyMaterial(*s), Material("Material_Soldier_Enemy"));
    EXPECT_EQ(MarkerMaterial(s->Owner()), Material("Material_SideMarker_Enemy"));

    // Back on the player's side it wears it again: the same object, not a new one.
    s->Setup({0, 0.6f, -5}, eng::math::Identity(), eng::Vector3(1), w.Info(Team::Alliance), w.Config(GunType::Pistol), {});
    EXPECT_EQ(Hat(*s), crown.Get());
    EXPECT_TRUE(crown->Owner().ActiveSelf());
    EXPECT_EQ(MarkerMaterial(s->Owner()), Material("Material_SideMarker_Alliance"));

    // Another hat replaces it; the hat of the default item ("no hat") leaves none.
    Wear("Shop_Hat_TopHat");
    s->Setup({0, 0.6f, -5}, eng::math::Identity(), eng::Vector3(1), w.Info(Team::Alliance), w.Config(GunType::Pistol), {});
    w.Frames(1);
    EXPECT_FALSE(crown) << "the old hat is destroyed";
    ASSERT_NE(Hat(*s), nullptr);
    EXPECT_EQ(Hat(*s)->item.Get(), Item("Shop_Hat_TopHat"));
    Wear("Shop_Hat_None");
    s->Setup({0, 0.6f, -5}, eng::math::Identity(), eng::Vector3(1), w.Info(Team::Alliance), w.Config(GunType::Pistol), {});
    w.Frames(1);
    EXPECT_EQ(Hat(*s), nullptr);
}

TEST_F(OutfitTest, CapsulesTakeTheWornColourAndTheWaitingCapsuleFollowsAPreview) {
    eng::SceneObject* capsule = eng::Instantiate(*eng::Resources::LoadBlueprint("PlayerCapsule"));
    eng::SceneObject* waiting = w.Engine().CreateObject("Waiting");
    auto* waitingRenderer = waiting->AddComponent<eng::MeshDrawer>();
    auto* outfit = w.Engine().CreateObject("Outfit")->AddComponent<PlayerOutfit>();
    outfit->capsuleRenderers.push_back(eng::Ref<eng::MeshDrawer>(waitingRenderer));
    w.Frames(1);
    EXPECT_EQ(waitingRenderer->sharedMaterial().Get(), Material("Material_Capsule_Blue")) << "the default capsule";

    Wear("Shop_Capsule_Red");
    PlayerOutfit::DressCapsule(*capsule);
    eng::MeshDrawer* body = capsule->GetComponentInChildren<eng::MeshDrawer>(true);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->sharedMaterial().Get(), Material("Material_Capsule_Red"));
    EXPECT_EQ(MarkerMaterial(*capsule), Material("Blue")) << "a red capsule keeps the player's band";
    Wear("Shop_Capsule_Gold");
    PlayerOutfit::DressCapsule(*capsule);
    EXPECT_EQ(body->sharedMaterial().Get(), Material("Material_Capsule_Gold"));
    EXPECT_EQ(waitingRenderer->sharedMaterial().Get(), Material("Material_Capsule_Blue")) << "equipping alone tells no one";
    Shop().RefreshCustomization();
    EXPECT_EQ(waitingRenderer->sharedMaterial().Get(), Material("Material_Capsule_Gold"));
}

// A capsule that comes to rest hides what it shows (its childMR) and opens into a pod: its
// band goes with its body, and the pod keeps the side's ring through any capsule colour.
TEST_F(OutfitTest, EveryPartOfACapsuleHidesWhenItOpensAndItsPodKeepsTheSidesRing) {
    for (const char* name : {"PlayerCapsule", "AICapsule"}) {
        eng::SceneObject* capsule = eng::Instantiate(*eng::Resources::LoadBlueprint(name));
        auto* c = capsule->GetComponent<SoldierCapsule>();
        ASSERT_NE(c, nullptr) << name;
        std::vector<eng::MeshDrawer*> shown;
        Renderers(*capsule, shown);
        ASSERT_GE(shown.size(), 2u) << name;
        for (eng::MeshDrawer* r : shown) {
            bool hidden = false;
            for (const auto& h : c->childMR) hidden = hidden || h.Get() == r;
            EXPECT_TRUE(hidden) << name << ": " << r->Owner().Name() << " would stay behind when the capsule opens";
        }
    }
    Wear("Shop_Capsule_Red");
    eng::SceneObject* pod = eng::Instantiate(*eng::Resources::LoadBlueprint("PlayerPod"));
    PlayerOutfit::DressCapsule(*pod);
    EXPECT_EQ(MarkerMaterial(*pod), Material("Material_SideMarker_Alliance"));
    EXPECT_EQ(MarkerMaterial(*eng::Instantiate(*eng::Resources::LoadBlueprint("AIPod"))), Material("Material_SideMarker_Enemy"));
}
