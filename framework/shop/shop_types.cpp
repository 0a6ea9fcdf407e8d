/*
 * Registers the shop's components and assets with the engine under fixed string names, then runs
 * the coin registration, so that one call to RegisterShopTypes covers both groups.
 */
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"

namespace HalyardNamespace {

void RegisterCoinTypes();

void RegisterShopTypes() {
    eng::RegisterComponent<ShopModule>("ShopModule");
    eng::RegisterComponent<ShopItem>("ShopItem");
    eng::RegisterComponent<ShopTab>("ShopTab");
    eng::RegisterAsset<ShopConfiguration>("ShopConfiguration");
    eng::RegisterAsset<CustomizationSceneObject>("CustomizationSceneObject");
    eng::RegisterAsset<CustomizationMaterial>("CustomizationMaterial");
    eng::RegisterAsset<CustomizationTexture>("CustomizationTexture");
    RegisterCoinTypes();
}

}  // namespace HalyardNamespace
