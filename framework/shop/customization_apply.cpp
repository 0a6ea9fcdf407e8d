// Applying material and texture items to renderers. Kept apart from the item data so that
// only code that applies items needs the renderer linked in.
#include <algorithm>

#include "framework/shop/customization_item.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"

namespace {

std::size_t ClampSlot(std::int32_t index, std::size_t count) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(count) - 1));
}

// MaterialProperty when the material has it, else the fallback.
const std::string& PropertyFor(const eng::Material& m, const CustomizationTexture::TextureData& d) {
    return m.HasProperty(d.MaterialProperty) ? d.MaterialProperty : d.MaterialFallbackProperty;
}

}  // namespace

bool CustomizationMaterial::ApplyTo(eng::MeshDrawer& renderer) const {
    if (m_materials.empty()) return false;
    if (m_materials.size() == 1 && m_materials.front().MaterialIndex <= 0) {
        eng::Material* m = m_materials.front().Material.GetObject<eng::Material>();
        if (!m || renderer.sharedMaterial() == m) return false;
        renderer.SetSharedMaterial(eng::Ref<eng::Material>(m));
        return true;
    }
    eng::MaterialList slots = renderer.sharedMaterials();
    bool changed = false;
    for (const MaterialData& d : m_materials) {
        eng::Material* m = d.Material.GetObject<eng::Material>();
        if (!m || slots.empty()) continue;  // a renderer without slots has nowhere to put it
        eng::Ref<eng::Material>& slot = slots[ClampSlot(d.MaterialIndex, slots.size())];
        if (slot == m) continue;
        slot = eng::Ref<eng::Material>(m);
        changed = true;
    }
    renderer.SetSharedMaterials(std::move(slots));
    return changed;
}

bool CustomizationTexture::ApplyTo(eng::MeshDrawer& renderer) const {
    if (m_textures.empty()) {
        renderer.SetEnabled(false);  // an empty texture item hides the part
        return true;
    }
    renderer.SetEnabled(true);
    if (m_textures.size() == 1 && m_textures.front().MaterialIndex <= 0) {
        const TextureData& d = m_textures.front();
        eng::Texture* t = d.Texture.GetObject<eng::Texture>();
        if (!t) return false;
        eng::Material* m = renderer.GetMaterial();
        const std::string& property = PropertyFor(*m, d);
        if (m->GetTexture(property) == t) return false;
        m->SetTexture(property, eng::Ref<eng::Texture>(t));
        return true;
    }
    // The renderer's instances are its own: setting a texture on one is the write-back.
    std::vector<eng::Material*> materials = renderer.GetMaterials();
    bool changed = false;
    for (const TextureData& d : m_textures) {
        eng::Texture* t = d.Texture.GetObject<eng::Texture>();
        if (!t || materials.empty()) continue;
        eng::Material* m = materials[ClampSlot(d.MaterialIndex, materials.size())];
        const std::string& property = PropertyFor(*m, d);
        if (m->GetTexture(property) == t) continue;
        m->SetTexture(property, eng::Ref<eng::Texture>(t));
        changed = true;
    }
    return changed;
}
