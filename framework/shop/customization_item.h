#pragma once
// Customization items: designer-made data assets the player unlocks in the shop and wears.
// Three kinds: an object to attach, materials for a renderer, textures for a renderer's
// materials. Read-only at run time except for the price and the category the shop stamps.
#include <cstdint>
#include <string>
#include <typeinfo>  // archive.h uses typeid
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace eng {
class Material;
class MeshDrawer;
class Texture;
namespace ui {
class Sprite;
}
}  // namespace eng

namespace HalyardNamespace {
class ShopModule;
}

// A reference that is either direct or a path in the built-in resources, resolved on demand.
class CustomizationObjectHolder {
public:
    eng::Ref<eng::Object> engineObject;
    std::string resourcesPath;

    // The object as T: the object itself, its component T, or the scene object of a
    // component; without a direct object, the resource at resourcesPath. None otherwise.
    template <class T>
    T* GetObject() const {
        eng::Object* o = engineObject.Get();
        if (!o) return resourcesPath.empty() ? nullptr : eng::Resources::Load<T>(resourcesPath).Get();
        eng::ObjectId carrier{};
        return static_cast<T*>(eng::ResolveRef<T>(o, &carrier));
    }

    void Fields(eng::Archive& ar);
};

class CustomizationItem : public eng::Asset {
public:
    const std::string& ID() const { return m_ID; }
    std::int64_t Price() const { return m_Price; }  // 0 or less: free, always unlocked
    eng::ui::Sprite* Icon() const;
    const std::string& Category() const { return m_Category; }  // the category of the tab holding it
    void UpdatePrice(std::int64_t price) { m_Price = price; }
    // A picture made at run time for an item the designer gave none (the game draws them).
    void SetIcon(eng::ui::Sprite* icon);

    void Fields(eng::Archive& ar) override;

protected:
    CustomizationItem() = default;

private:
    friend class HalyardNamespace::ShopModule;  // stamps the category
    std::string m_ID;
    std::int64_t m_Price = 0;
    eng::Ref<eng::ui::Sprite> m_Icon;
    std::string m_Category;
};

// An object to attach: a blueprint cloned under a parent at a local placement.
class CustomizationSceneObject final : public CustomizationItem {
public:
    eng::SceneObject* Blueprint() const { return m_blueprint.GetObject<eng::SceneObject>(); }
    eng::Vector3 Position() const { return m_position; }
    eng::Vector3 Rotation() const { return m_rotation; }  // local Euler degrees
    eng::Vector3 Scale() const { return m_scale; }
    // A clone of the blueprint as a child of parent, placed in its local space; none without a blueprint.
    eng::Transform* Instantiate(eng::Transform* parent) const;

    void Fields(eng::Archive& ar) override;

private:
    CustomizationObjectHolder m_blueprint;
    eng::Vector3 m_position{0};
    eng::Vector3 m_rotation{0};
    eng::Vector3 m_scale{1};
};

// Materials for a renderer's slots (works on its shared materials).
class CustomizationMaterial final : public CustomizationItem {
public:
    struct MaterialData {
        CustomizationObjectHolder Material;
        std::int32_t MaterialIndex = 0;
        void Fields(eng::Archive& ar);
    };
    const std::vector<MaterialData>& Materials() const { return m_materials; }
    eng::Material* Material() const;  // of the first record; none without records
    // Puts the materials on the renderer; answers whether anything changed.
    bool ApplyTo(eng::MeshDrawer& renderer) const;

    void Fields(eng::Archive& ar) override;

private:
    std::vector<MaterialData> m_materials;
};

// Textures for a renderer's own material instances. No records hides the renderer.
class CustomizationTexture final : public CustomizationItem {
public:
    struct TextureData {
        CustomizationObjectHolder Texture;
        std::int32_t MaterialIndex = 0;
        std::string MaterialProperty = "_MainTex";
        std::string MaterialFallbackProperty = "_BaseMap";  // when the material lacks MaterialProperty
        void Fields(eng::Archive& ar);
    };
    const std::vector<TextureData>& Textures() const { return m_textures; }
    eng::Texture* Texture() const;  // of the first record; none without records
    bool ApplyTo(eng::MeshDrawer& renderer) const;

    void Fields(eng::Archive& ar) override;

private:
    std::vector<TextureData> m_textures;
};
