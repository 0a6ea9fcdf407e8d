/*
 * Stores the designer fields of the three customization item kinds and resolves the objects they
 * point at. The derived kinds archive the common id, price and icon through the base first, then
 * their own records. A scene-object item turns its blueprint into a placed clone, while material
 * and texture items answer with their first record.
 */
#include "framework/shop/customization_item.h"

#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"

void CustomizationObjectHolder::Fields(eng::Archive& ar) {
    eng::Field(ar, "engineObject", engineObject);
    eng::Field(ar, "resourcesPath", resourcesPath);
}

eng::ui::Sprite* CustomizationItem::Icon() const { return m_Icon.Get(); }
void CustomizationItem::SetIcon(eng::ui::Sprite* icon) { m_Icon = eng::Ref<eng::ui::Sprite>(icon); }

// The category is not archived, so a loaded item has an empty one until the shop module stamps it.
void CustomizationItem::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_ID", m_ID);
    eng::Field(ar, "m_Price", m_Price);
    eng::Field(ar, "m_Icon", m_Icon);
}

// Null when the blueprint does not resolve, when no engine is current or when cloning fails, so
// callers must test the result.
eng::Transform* CustomizationSceneObject::Instantiate(eng::Transform* parent) const {
    eng::SceneObject* blueprint = Blueprint();
    eng::Engine* engine = eng::Engine::Current();
    if (!blueprint || !engine) return nullptr;
    eng::SceneObject* clone = engine->Clone(*blueprint, parent, /*keepWorld*/ false);
    if (!clone) return nullptr;
    eng::Transform& t = clone->GetTransform();
    // The item's placement replaces whatever local placement the clone's root brought along from
    // the blueprint.
    t.SetLocalPosition(m_position);
    t.SetLocalEulerAngles(m_rotation);
    t.SetLocalScale(m_scale);
    return &t;
}

void CustomizationSceneObject::Fields(eng::Archive& ar) {
    CustomizationItem::Fields(ar);
    eng::Field(ar, "m_blueprint", m_blueprint);
    eng::Field(ar, "m_position", m_position);
    eng::Field(ar, "m_rotation", m_rotation);
    eng::Field(ar, "m_scale", m_scale);
}

void CustomizationMaterial::MaterialData::Fields(eng::Archive& ar) {
    eng::Field(ar, "Material", Material);
    eng::Field(ar, "MaterialIndex", MaterialIndex);
}

// Later records are not tried: null also when the first record's holder resolves to nothing.
eng::Material* CustomizationMaterial::Material() const {
    return m_materials.empty() ? nullptr : m_materials.front().Material.GetObject<eng::Material>();
}

void CustomizationMaterial::Fields(eng::Archive& ar) {
    CustomizationItem::Fields(ar);
    eng::Field(ar, "m_materials", m_materials);
}

void CustomizationTexture::TextureData::Fields(eng::Archive& ar) {
    eng::Field(ar, "Texture", Texture);
    eng::Field(ar, "MaterialIndex", MaterialIndex);
    eng::Field(ar, "MaterialProperty", MaterialProperty);
    eng::Field(ar, "MaterialFallbackProperty", MaterialFallbackProperty);
}

eng::Texture* CustomizationTexture::Texture() const {
    return m_textures.empty() ? nullptr : m_textures.front().Texture.GetObject<eng::Texture>();
}

void CustomizationTexture::Fields(eng::Archive& ar) {
    CustomizationItem::Fields(ar);
    eng::Field(ar, "m_textures", m_textures);
}
