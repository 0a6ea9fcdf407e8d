/*
 * Fills one grid cell of the shop from an item and its owned state, and archives the scene
 * references of cells and tab buttons. A cell can be filled again with another item, so every part
 * is set on each call, whether it is to be shown or cleared.
 */
#include "framework/shop/shop_item.h"

#include "framework/host/halyard.h"
#include "framework/shop/customization_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/integer_text.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

void ShopItem::Fields(eng::Archive& ar) {
    eng::Field(ar, "icon", icon);
    eng::Field(ar, "priceText", priceText);
    eng::Field(ar, "lockIcon", lockIcon);
    eng::Field(ar, "coinIcon", coinIcon);
}

void ShopItem::Initialize(CustomizationItem* customizationItem, bool isUnlocked, bool showPrice) {
    item_ = eng::Ref<CustomizationItem>(customizationItem);
    isUnlocked_ = isUnlocked;
    eng::ui::Image* image = icon.Get();
    if (image) image->SetSprite(customizationItem ? customizationItem->Icon() : nullptr);
    eng::ui::TextLabel* price = priceText.Get();
    const bool withPrice = !isUnlocked && showPrice;
    if (image) {
        const ShopModule* shop = Halyard::Shop();
        // Without a shop module the default locked colour stands in, so a cell can be filled on
        // its own.
        image->SetColor(isUnlocked ? eng::Color::White() : shop ? shop->LockedItemColor() : ShopModule::kDefaultLockedItemColor);
    }
    if (eng::SceneObject* lock = lockIcon.Get()) lock->SetActive(!isUnlocked);
    if (eng::SceneObject* coin = coinIcon.Get()) coin->SetActive(withPrice);
    if (price) {
        // The text is emptied otherwise, or a refilled cell would keep the price of its previous
        // item.
        if (withPrice && customizationItem) LBL_IntegerText::SetText(*price, customizationItem->Price());
        else price->SetText(std::string_view{});
    }
}

void ShopTab::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_icon", m_icon);
    eng::Field(ar, "m_background", m_background);
    eng::Field(ar, "m_button", m_button);
}

}  // namespace HalyardNamespace
