#pragma once
// The shop menu's two small components: one grid cell (an item's icon, price and lock)
// and one tab button (the tab's icon on an active or inactive background).
#include "platform/core/engine.h"

class CustomizationItem;

namespace eng::ui {
class Button;
class Image;
class TextLabel;
}  // namespace eng::ui

namespace HalyardNamespace {

class ShopItem : public eng::Component {
public:
    eng::Ref<eng::ui::Image> icon;
    eng::Ref<eng::ui::TextLabel> priceText;
    eng::Ref<eng::SceneObject> lockIcon;
    eng::Ref<eng::SceneObject> coinIcon;

    CustomizationItem* GetCustomizationItem() const { return item_.Get(); }
    bool IsUnlocked() const { return isUnlocked_; }

    // Owned: the icon in full colour, no lock, no price. Not owned: the icon tinted with
    // the shop's locked colour under a lock, and the price with its coin when showPrice.
    void Initialize(CustomizationItem* customizationItem, bool isUnlocked, bool showPrice);

    void Fields(eng::Archive& ar) override;

private:
    eng::Ref<CustomizationItem> item_;
    bool isUnlocked_ = false;
};

class ShopTab : public eng::Component {
public:
    eng::Ref<eng::ui::Image> m_icon;
    eng::Ref<eng::ui::Image> m_background;
    eng::Ref<eng::ui::Button> m_button;

    eng::ui::Image* Icon() const { return m_icon.Get(); }
    eng::ui::Image* Background() const { return m_background.Get(); }
    eng::ui::Button* Button() const { return m_button.Get(); }

    void Fields(eng::Archive& ar) override;
};

}  // namespace HalyardNamespace
