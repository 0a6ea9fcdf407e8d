#pragma once
// Sprites: a rectangle of a texture with nine-slice borders, a pivot and a pixel density.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace eng::ui {

// Left, bottom, right, top.
struct Edges {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    bool operator==(const Edges&) const = default;
};

class Sprite final : public Asset {
public:
    // The texture asset (owned by the renderer's loaders; none = plain white) and its size
    // in pixels, which the texture coordinates are measured against.
    Ref<Asset> texture;
    Vector2 textureSize{0};
    Rect rect{0, 0, 100, 100};      // in texture pixels
    Edges border;                   // nine-slice borders in sprite pixels
    Edges padding;                  // transparent margins in sprite pixels
    Vector2 pivot{0.5f};            // normalised
    float pixelsPerUnit = 100;

    static std::unique_ptr<Sprite> Create(Ref<Asset> texture, Vector2 textureSize, Rect rect, Vector2 pivot = Vector2(0.5f),
                                          float pixelsPerUnit = 100, Edges border = {});

    // Texture coordinates: outer covers the rect, inner stops at the borders. Without a
    // texture size the sprite spans the whole texture.
    Edges OuterUV() const;
    Edges InnerUV() const;
    // The border extent: the smallest size that keeps the corners whole.
    Vector2 MinSize() const { return {border.left + border.right, border.bottom + border.top}; }
    bool HasBorder() const { return !border.IsZero(); }

    void Fields(Archive& ar) override;
};

// A numbered list of sprites, for inline sprite tags in text: <sprite="Coin" index=0>.
class TextSpriteAsset final : public Asset {
public:
    std::vector<Ref<Sprite>> sprites;
    Sprite* At(int index) const;
    void Fields(Archive& ar) override;
};

// Registers the UI's component and asset types by name (idempotent).
void RegisterUiTypes();

}  // namespace eng::ui
