#pragma once
// A nine-slice sprite that shows only a fraction of itself along one direction: a progress
// bar with rounded ends keeps its ends whole while it fills (corner slices are cut, never
// squeezed). Also a layout element (its preferred size is the sprite's border extent) and a
// ray filter that can ignore touches on transparent texels.
#include <cstdint>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/sprite.h"

namespace HalyardNamespace {

class SlicedFilledImage : public eng::ui::ClippableGraphic, public eng::ui::ILayoutElement {
public:
    enum class FillDirection : std::int32_t { Right = 0, Left = 1, Up = 2, Down = 3 };

    eng::ui::Sprite* sprite() const { return m_Sprite.Get(); }
    void SetSprite(eng::ui::Sprite* s);
    eng::ui::Sprite* overrideSprite() const { return m_OverrideSprite.Get(); }
    void SetOverrideSprite(eng::ui::Sprite* s);
    eng::ui::Sprite* activeSprite() const { return m_OverrideSprite ? m_OverrideSprite.Get() : m_Sprite.Get(); }
    FillDirection fillDirection() const { return m_FillDirection; }
    void SetFillDirection(FillDirection d);
    float fillAmount() const { return m_FillAmount; }
    void SetFillAmount(float v);  // clamped to 0..1
    bool fillCenter() const { return m_FillCenter; }
    void SetFillCenter(bool on);
    float pixelsPerUnitMultiplier() const { return m_PixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float v);  // at least 0.01
    // Sprite pixels per rect unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;
    float alphaHitTestMinimumThreshold = 0;  // minimum texel alpha for a touch to count; 0: no test

    // Layout element: the preferred size keeps the corners whole.
    float MinWidth() const override { return 0; }
    float PreferredWidth() const override;
    float FlexibleWidth() const override { return -1; }
    float MinHeight() const override { return 0; }
    float PreferredHeight() const override;
    float FlexibleHeight() const override { return -1; }
    int LayoutPriority() const override { return 0; }

    void OnBuildMesh(eng::ui::UiMeshBuilder& vh) override;
    eng::ObjectId MainTexture() const override;
    eng::ui::UiTextureKind TextureKind() const override;
    [[nodiscard]] bool IsRaycastLocationValid(eng::Vector2 screenPoint) const override;
    void Fields(eng::Archive& ar) override;

private:
    void FilledQuad(eng::ui::UiMeshBuilder& vh, float left, float bottom, float right, float top, float uLeft, float vBottom, float uRight,
                    float vTop, float fraction) const;
    eng::ui::Edges FittedBorders(eng::ui::Edges border, const eng::Rect& rect) const;

    eng::Ref<eng::ui::Sprite> m_Sprite;
    FillDirection m_FillDirection = FillDirection::Right;
    float m_FillAmount = 1;
    bool m_FillCenter = true;
    float m_PixelsPerUnitMultiplier = 1;
    eng::Ref<eng::ui::Sprite> m_OverrideSprite;
};

}  // namespace HalyardNamespace
