#pragma once
// Scrolls textures of the renderer's own material: each entry's offset grows by its
// speed every frame (game time), starting at (0, 0) and never wrapped.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/material.h"

class MaterialTextureOffsetAnimator : public eng::Component {
public:
    struct AnimatedProperty {
        std::string property = "_MainTex";  // texture property name
        eng::Vector2 scrollSpeed{0, 0};     // texture units per second
        void Fields(eng::Archive& ar);
    };

    std::vector<AnimatedProperty> properties{AnimatedProperty{}};

    eng::Vector2 Offset(std::size_t i) const { return i < offsets.size() ? offsets[i] : eng::Vector2(0); }
    eng::Material* AnimatedMaterial() const { return material; }

    void Fields(eng::Archive& ar) override;

public:
    // Without properties the component removes itself; otherwise it takes the
    // renderer's material instance and the property ids.
    void OnCreated() override;
    void OnUpdate() override;

private:
    eng::Material* material = nullptr;  // owned by the renderer on the same object
    eng::Ref<eng::Component> renderer_;  // that renderer: the material lives as long as it
    std::vector<int> propertyIDs;
    std::vector<eng::Vector2> offsets;
};
