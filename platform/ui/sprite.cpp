/*
 * Builds sprites from a texture and a pixel rectangle, and converts that rectangle and its border
 * into texture coordinates. Both conversions divide by the texture's size and fall back to
 * coordinates relative to the sprite itself when that size is unavailable. A separate asset looks
 * sprites up by index.
 */
#include "platform/ui/sprite.h"

#include "platform/core/registry.h"

namespace eng::ui {

// The caller owns the result; padding keeps its default.
std::unique_ptr<Sprite> Sprite::Create(Texture* texture, Rect rect, Vector2 pivot, float ppu, Edges border) {
    auto s = std::make_unique<Sprite>();
    s->texture = Ref<Texture>(texture);
    s->rect = rect;
    s->pivot = pivot;
    s->pixelsPerUnit = ppu;
    s->border = border;
    return s;
}

Vector2 Sprite::TextureSize() const {
    const Texture* t = texture.Get();
    return t ? Vector2(static_cast<float>(t->Width()), static_cast<float>(t->Height())) : Vector2(0);
}

Edges Sprite::OuterUV() const {
    const Vector2 textureSize = TextureSize();
    if (textureSize.x <= 0 || textureSize.y <= 0) return {0, 0, 1, 1};
    return {rect.x / textureSize.x, rect.y / textureSize.y, rect.XMax() / textureSize.x, rect.YMax() / textureSize.y};
}

Edges Sprite::InnerUV() const {
    const Vector2 textureSize = TextureSize();
    if (textureSize.x <= 0 || textureSize.y <= 0) {
        // Matches OuterUV's 0 to 1 fallback by measuring the border against the sprite's own size,
        // with 1 replacing an empty side to avoid dividing by zero.
        float w = rect.width > 0 ? rect.width : 1, h = rect.height > 0 ? rect.height : 1;
        return {border.left / w, border.bottom / h, 1 - border.right / w, 1 - border.top / h};
    }
    // In a texture 200 wide, a rect at x 50, width 100, with side borders of 10 spans 0.3 to 0.7.
    return {(rect.x + border.left) / textureSize.x, (rect.y + border.bottom) / textureSize.y,
            (rect.XMax() - border.right) / textureSize.x, (rect.YMax() - border.top) / textureSize.y};
}

namespace {
// Packs the edges as left, bottom, right, top; reading must unpack in the same order.
void EdgesField(Archive& ar, const char* name, Edges& e) {
    Vector4 v(e.left, e.bottom, e.right, e.top);
    Field(ar, name, v);
    if (ar.Reading()) e = {v.x, v.y, v.z, v.w};
}
}  // namespace

void Sprite::Fields(Archive& ar) {
    Field(ar, "texture", texture);
    Vector4 r(rect.x, rect.y, rect.width, rect.height);
    Field(ar, "rect", r);
    if (ar.Reading()) rect = {r.x, r.y, r.z, r.w};
    EdgesField(ar, "border", border);
    EdgesField(ar, "padding", padding);
    Field(ar, "pivot", pivot);
    Field(ar, "pixelsPerUnit", pixelsPerUnit);
}

Sprite* TextSpriteAsset::At(int index) const {
    // The negative test comes first, since the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= sprites.size()) return nullptr;
    return sprites[static_cast<std::size_t>(index)].Get();
}

void TextSpriteAsset::Fields(Archive& ar) { Field(ar, "sprites", sprites); }

}  // namespace eng::ui
