#include "framework/shop/shop_module.h"

namespace HalyardNamespace {

void RegisterShopTypes() {
    eng::RegisterComponent<ShopModule>("ShopModule");
    eng::RegisterAsset<ShopConfiguration>("ShopConfiguration");
}

}  // namespace HalyardNamespace
