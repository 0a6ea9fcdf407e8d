#pragma once
// Images: a sprite drawn simple, nine-slice sliced, or filled (horizontal, vertical,
// radial 90 / 180 / 360 with an origin and a direction).
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace eng::ui {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };  // tiled draws as sliced
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
// Fill origins by method (stored as an int, as in scene data).
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };
enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

// Mesh builders, in the rect's local space; shared with tests.
namespace imagemesh {
// `r`: the drawing rect. `sprite` may be null (white, full UVs).
void Simple(UiMeshBuilder& vh, Rect r, Color c, const Sprite* sprite, bool preserveAspect, Vector2 pivot);
// `pixelsPerUnit`: sprite pixels per local unit (sprite ppu / canvas reference ppu x multiplier).
void Sliced(UiMeshBuilder& vh, Rect r, Color c, const Sprite& sprite, float pixelsPerUnit, bool fillCenter);
void Filled(UiMeshBuilder& vh, Rect r, Color c, const Sprite* sprite, FillMethod method, int origin, float amount, bool clockwise,
            bool preserveAspect, Vector2 pivot);
}  // namespace imagemesh

class Image : public ClippableGraphic {
public:
    Sprite* GetSprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* s);
    Sprite* OverrideSprite() const { return overrideSprite_.Get(); }
    void SetOverrideSprite(Sprite* s);
    Sprite* ActiveSprite() const { return overrideSprite_ ? overrideSprite_.Get() : sprite_.Get(); }

    ImageType Type() const { return type_; }
    void SetType(ImageType t) { type_ = t; SetVerticesDirty(); }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; SetVerticesDirty(); }
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; SetVerticesDirty(); }
    [[nodiscard]] bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool on) { fillClockwise_ = on; SetVerticesDirty(); }
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);   // clamped to 0..1
    [[nodiscard]] bool FillCenter() const { return fillCenter_; }
    void SetFillCenter(bool on) { fillCenter_ = on; SetVerticesDirty(); }
    [[nodiscard]] bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; SetVerticesDirty(); }
    float PixelsPerUnitMultiplier() const { return ppuMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v) { ppuMultiplier_ = std::max(0.01f, v); SetVerticesDirty(); }
    // Sprite pixels per local unit.
    float PixelsPerUnit() const;
    // Resizes the rect to the sprite's size.
    void SetNativeSize();

    void OnBuildMesh(UiMeshBuilder& vh) override;
    ObjectId MainTexture() const override;
    UiTextureKind TextureKind() const override;
    void Fields(Archive& ar) override;

private:
    Ref<Sprite> sprite_, overrideSprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
    float ppuMultiplier_ = 1;
};

}  // namespace eng::ui
