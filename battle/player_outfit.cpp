/*
 * Puts the worn shop items on soldiers, thrown capsules and the scene's capsule renderers. Dress
 * and DressCapsule work on one object and ask the shop what is worn at that moment, while a
 * PlayerOutfit in the scene listens for changes and repaints its renderers. Tag components on
 * child objects guide later calls: OutfitPiece remembers the hat, SideMarker keeps item colours
 * off its renderer.
 */
#include "battle/player_outfit.h"

#include "battle/soldier.h"
#include "framework/host/halyard.h"
#include "framework/shop/customization_item.h"
#include "framework/shop/shop_module.h"

namespace {

OutfitPiece* FindPiece(eng::Transform& t) {
    for (int i = 0; i < t.ChildCount(); ++i)
        if (auto* piece = t.GetChild(i)->Owner().GetComponent<OutfitPiece>()) return piece;
    return nullptr;
}

// A null item fails both casts, so the renderer keeps the material it has.
void ApplyMaterial(CustomizationItem* item, eng::MeshDrawer& renderer) {
    if (auto* material = dynamic_cast<CustomizationMaterial*>(item)) material->ApplyTo(renderer);
    else if (auto* texture = dynamic_cast<CustomizationTexture*>(item)) texture->ApplyTo(renderer);
}

void WearHat(eng::Transform& soldier, CustomizationItem* item) {
    auto* hat = dynamic_cast<CustomizationSceneObject*>(item);
    OutfitPiece* piece = FindPiece(soldier);
    // The same hat on a reused soldier is switched back on, not cloned again; a different one is
    // replaced, and no hat just removes the old piece.
    if (piece && piece->item == hat) {
        piece->Owner().SetActive(true);
        return;
    }
    if (piece) eng::Destroy(&piece->Owner());
    if (!hat) return;
    eng::Transform* clone = hat->Instantiate(&soldier);
    if (!clone) return;
    clone->Owner().AddComponent<OutfitPiece>()->item = eng::Ref<CustomizationItem>(item);
    clone->Owner().SetActive(true);
}

SideMarker* FindMarker(eng::Transform& t) {
    for (int i = 0; i < t.ChildCount(); ++i)
        if (auto* marker = t.GetChild(i)->Owner().GetComponent<SideMarker>()) return marker;
    return nullptr;
}

void ApplyToTree(CustomizationItem* item, eng::SceneObject& o) {
    // Returning here also skips whatever hangs below the marker.
    if (o.GetComponent<SideMarker>()) return;  // the side's colour stays
    if (auto* r = o.GetComponent<eng::MeshDrawer>()) ApplyMaterial(item, *r);
    for (const auto& child : o.Children()) ApplyToTree(item, *child);
}

}  // namespace

CustomizationItem* PlayerOutfit::Worn(const char* category) {
    HalyardNamespace::ShopModule* shop = Halyard::Shop();
    return shop ? shop->GetActiveCustomization(category) : nullptr;
}

void SideMarker::Fields(eng::Archive& ar) {
    eng::Field(ar, "_renderer", _renderer);
    eng::Field(ar, "alliance", alliance);
    eng::Field(ar, "enemy", enemy);
}

void SideMarker::Show(bool ofAlliance) {
    const eng::Ref<eng::Material>& m = ofAlliance ? alliance : enemy;
    if (eng::MeshDrawer* r = _renderer.Get(); r && m) r->SetSharedMaterial(m);
}

void PlayerOutfit::Dress(Soldier& soldier) {
    eng::Transform& t = soldier.GetTransform();
    // Set before the team check, because both sides need their colour.
    if (SideMarker* marker = FindMarker(t)) marker->Show(soldier.Team() == Team::Alliance);
    if (soldier.Team() != Team::Alliance) {
        // Hidden, not destroyed, so WearHat can reuse it if the soldier next joins the player's
        // side.
        if (OutfitPiece* piece = FindPiece(t)) piece->Owner().SetActive(false);
        return;
    }
    WearHat(t, Worn(kHats));
    if (eng::MeshDrawer* body = soldier._renderer.Get()) ApplyMaterial(Worn(kSkins), *body);
}

void PlayerOutfit::DressCapsule(eng::SceneObject& root) {
    if (CustomizationItem* item = Worn(kCapsules)) ApplyToTree(item, root);
}

void PlayerOutfit::Fields(eng::Archive& ar) { eng::Field(ar, "capsuleRenderers", capsuleRenderers); }

void PlayerOutfit::OnStart() {
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop())
        shop->OnCustomizationChanged.Add(HalyardNamespace::ShopModule::ShopCustomizationChangedDelegate::CallbackType::Bind<
                                         &PlayerOutfit::OnCustomizationChanged>(this));
    // The event reports only later changes, so what is already worn is applied here.
    Refresh();
}

// The subscription is bound to this object and must not outlive it, so the callback is built here
// just as in OnStart.
void PlayerOutfit::OnDestroyed() {
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop())
        shop->OnCustomizationChanged.Remove(HalyardNamespace::ShopModule::ShopCustomizationChangedDelegate::CallbackType::Bind<
                                            &PlayerOutfit::OnCustomizationChanged>(this));
}

void PlayerOutfit::Refresh() {
    CustomizationItem* item = Worn(kCapsules);
    if (!item) return;
    for (const auto& r : capsuleRenderers)
        if (eng::MeshDrawer* m = r.Get()) ApplyMaterial(item, *m);
}
