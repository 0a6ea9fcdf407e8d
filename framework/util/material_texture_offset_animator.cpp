/*
 * Creation resolves the renderer's material and turns the property names into ids; each update
 * then advances the stored offsets and writes them to that material.
 */
#include "framework/util/material_texture_offset_animator.h"

#include "platform/render/renderers.h"

void MaterialTextureOffsetAnimator::AnimatedProperty::Fields(eng::Archive& ar) {
    eng::Field(ar, "property", property);
    eng::Field(ar, "scrollSpeed", scrollSpeed);
}

void MaterialTextureOffsetAnimator::Fields(eng::Archive& ar) { eng::Field(ar, "properties", properties); }

void MaterialTextureOffsetAnimator::OnCreated() {
    if (properties.empty()) {
        eng::Destroy(this);
        return;
    }
    if (eng::MeshDrawer* r = GetComponent<eng::MeshDrawer>()) {
        material = r->GetMaterial();
        renderer_ = eng::Ref<eng::Component>(r);
    }
    propertyIDs.clear();
    for (const auto& p : properties) propertyIDs.push_back(eng::Material::PropertyToId(p.property));
    offsets.assign(properties.size(), eng::Vector2(0));
}

void MaterialTextureOffsetAnimator::OnUpdate() {
    if (!material || !renderer_) return;
    const float dt = eng::Time::Delta();
    // `offsets`, `propertyIDs` and `properties` share one index, and the first two are sized at
    // creation: entries added to `properties` later do not scroll, and the list must not shrink. A
    // speed of 0.5 over a 0.02 s frame adds 0.01.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] += dt * properties[i].scrollSpeed;
        material->SetTextureOffset(propertyIDs[i], offsets[i]);
    }
}
