#include "framework/shop/shop_module.h"

namespace HalyardNamespace {

// The menu half of the shop (tabs, item grid, buying) prepares and closes itself here.
void ShopModule::OnShopOpening() {}
void ShopModule::OnShopClosing() {}

}  // namespace HalyardNamespace
