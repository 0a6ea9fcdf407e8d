#pragma once
// Sprites: a rectangle of a texture with nine-slice borders, a pivot and a pixel density.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/render/texture.h"

namespace eng::ui {

// Left, bottom, right, top.
struct Edges {
    float left = 0, bottom = 0, right = 0, top = 0;
    [[nodiscard]] bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
    bool operator==(const Edges&) const = default;
};

class Sprite final : public Asset {
public:
    // The texture (none = plain white); texture coordinates are measured against its size.
    Ref<Texture> texture;
    Rect rect{0, 0, 100, 100};      // in texture pixels
    Edges border;                   // nine-slice borders in sprite pixels
    Edges padding;                  // transparent margins in sprite pixels
    Vector2 pivot{0.5f};            // normalised
    float pixelsPerUnit = 100;

    static std::unique_ptr<Sprite> Create(Texture* texture, Rect rect, Vector2 pivot = Vector2(0.5f), float pixelsPerUnit = 100,
                                          Edges border = {});
    // The texture's size in pixels, (0, 0) without one.
    Vector2 TextureSize() const;

    // Texture coordinates: outer covers the rect, inner stops at the borders. Without a
    // texture the sprite spans the whole (white) texture.
    Edges OuterUV() const;
    Edges InnerUV() const;
    // The border extent: the smallest size that keeps the corners whole.
    Vector2 MinSize() const { return {border.left + border.right, border.bottom + border.top}; }
    [[nodiscard]] bool HasBorder() const { return !border.IsZero(); }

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
