/*
 * Builds the mesh of a sprite that is drawn only up to a share of its length, and tests touches
 * against the sprite's alpha. The sprite and fill setters store a value and mark the graphic
 * dirty; OnBuildMesh then reads the stored values, lays out one quad or a three by three grid, and
 * has FilledQuad cut each piece at the fill edge. The mesh and the touch test both take their
 * sprite from activeSprite and their border sizes from FittedBorders. Slice positions live in
 * file-level arrays that each bordered build overwrites, so two builds must not run at the same
 * time.
 */
#include "framework/ui/sliced_filled_image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_rect.h"

template <>
struct eng::EnumNames<HalyardNamespace::SlicedFilledImage::FillDirection> {
    // The names stand in the order of the enumerator values, Right = 0 to Down = 3; a new
    // direction needs the same place in both lists.
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Right", "Left", "Up", "Down"};
        return n;
    }
};

namespace HalyardNamespace {

namespace {
// Shared work arrays: the slice grid's positions and texture coordinates.
eng::Vector2 s_Positions[4];
eng::Vector2 s_Uvs[4];

eng::ui::Edges Scaled(eng::ui::Edges e, float k) { return {e.left * k, e.bottom * k, e.right * k, e.top * k}; }
}  // namespace

// A new sprite can change the texture and the preferred size as well as the mesh, so everything is
// marked dirty. The fill setters below change the mesh alone and mark only the vertices.
void SlicedFilledImage::SetSprite(eng::ui::Sprite* s) {
    if (m_Sprite.Get() == s) return;
    m_Sprite = eng::Ref<eng::ui::Sprite>(s);
    SetAllDirty();
}

// While set, the override wins over m_Sprite in activeSprite; passing null brings m_Sprite back.
// Fields does not archive it.
void SlicedFilledImage::SetOverrideSprite(eng::ui::Sprite* s) {
    if (m_OverrideSprite.Get() == s) return;
    m_OverrideSprite = eng::Ref<eng::ui::Sprite>(s);
    SetAllDirty();
}

void SlicedFilledImage::SetFillDirection(FillDirection d) {
    if (m_FillDirection == d) return;
    m_FillDirection = d;
    SetVerticesDirty();
}

void SlicedFilledImage::SetFillAmount(float v) {
    // Clamping before the comparison means that setting 1.5 on a full bar counts as no change and
    // causes no rebuild.
    v = std::clamp(v, 0.0f, 1.0f);
    if (m_FillAmount == v) return;
    m_FillAmount = v;
    SetVerticesDirty();
}

void SlicedFilledImage::SetFillCenter(bool on) {
    if (m_FillCenter == on) return;
    m_FillCenter = on;
    SetVerticesDirty();
}

// The floor keeps a caller from making pixelsPerUnit zero, since the preferred size and the
// borders are divided by it.
void SlicedFilledImage::SetPixelsPerUnitMultiplier(float v) { m_PixelsPerUnitMultiplier = std::max(0.01f, v); }

// With a sprite at 200, a multiplier of 1 and a canvas reference of 100 this gives 2, so a border
// of 40 sprite pixels takes 20 rect units. A missing sprite or canvas counts as 100.
float SlicedFilledImage::pixelsPerUnit() const {
    const eng::ui::Sprite* s = activeSprite();
    const float spritePpu = s ? s->pixelsPerUnit : 100.0f;
    const eng::ui::Canvas* c = GetCanvas();
    const float referencePpu = c ? c->ReferencePixelsPerUnit() : 100.0f;
    return spritePpu * m_PixelsPerUnitMultiplier / referencePpu;
}

bool SlicedFilledImage::hasBorder() const {
    const eng::ui::Sprite* s = activeSprite();
    return s && s->HasBorder();
}

float SlicedFilledImage::PreferredWidth() const {
    const eng::ui::Sprite* s = activeSprite();
    return s ? s->MinSize().x / pixelsPerUnit() : 0.0f;
}

float SlicedFilledImage::PreferredHeight() const {
    const eng::ui::Sprite* s = activeSprite();
    return s ? s->MinSize().y / pixelsPerUnit() : 0.0f;
}

eng::ObjectId SlicedFilledImage::MainTexture() const {
    const eng::ui::Sprite* s = activeSprite();
    return s && s->texture ? s->texture.Id() : eng::ObjectId{};
}

// Uses the same test as MainTexture, so the White kind always goes with an empty texture id.
eng::ui::UiTextureKind SlicedFilledImage::TextureKind() const {
    const eng::ui::Sprite* s = activeSprite();
    return s && s->texture ? eng::ui::UiTextureKind::Rgba : eng::ui::UiTextureKind::White;
}

void SlicedFilledImage::Fields(eng::Archive& ar) {
    ClippableGraphic::Fields(ar);
    eng::Field(ar, "m_Sprite", m_Sprite);
    eng::Field(ar, "m_FillDirection", m_FillDirection);
    eng::Field(ar, "m_FillAmount", m_FillAmount);
    eng::Field(ar, "m_FillCenter", m_FillCenter);
    eng::Field(ar, "m_PixelsPerUnitMultiplier", m_PixelsPerUnitMultiplier);
    eng::Field(ar, "alphaHitTestMinimumThreshold", alphaHitTestMinimumThreshold);
    // Reading writes the fields directly and bypasses the setters, so the fill range is enforced
    // again here and the graphic is marked for a rebuild.
    if (ar.Reading()) {
        m_FillAmount = std::clamp(m_FillAmount, 0.0f, 1.0f);
        SetAllDirty();
    }
}

// Borders shrink with the drawing rect against the layout rect, and never overlap.
eng::ui::Edges SlicedFilledImage::FittedBorders(eng::ui::Edges b, const eng::Rect& rect) const {
    const eng::ui::UiRect* rt = GetUiRect();
    const eng::Vector2 layout = rt ? rt->Size() : eng::Vector2(0);
    // Handles one axis: first scales both borders by drawn size over layout size, skipping a zero
    // layout size to avoid dividing by it.
    auto fit = [](float& first, float& second, float size, float layoutSize) {
        if (layoutSize != 0) {
            const float k = size / layoutSize;
            first *= k;
            second *= k;
        }
        // Borders of 30 and 30 in a size of 40 are scaled by 40 / 60 to 20 each, so they meet with
        // no middle left between them.
        const float sum = first + second;
        if (size < sum && sum != 0) {
            const float k = size / sum;
            first *= k;
            second *= k;
        }
    };
    fit(b.left, b.right, rect.width, layout.x);
    fit(b.bottom, b.top, rect.height, layout.y);
    return b;
}

// Adds one quad, cut to the share f of its own extent, not of the whole image. An f of 1 or more
// leaves it whole.
void SlicedFilledImage::FilledQuad(eng::ui::UiMeshBuilder& vh, float left, float bottom, float right, float top, float uLeft, float vBottom,
                                   float uRight, float vTop, float f) const {
    if (m_FillAmount < 0.001f) return;
    // Position and texture coordinate are cut by the same share, so the visible part keeps its
    // scale. Filling Right with f = 0.5, a quad from 0 to 20 ends at 10 and its texture span
    // halves too. Left and Down move the opposite edge instead.
    if (f < 1) {
        switch (m_FillDirection) {
            case FillDirection::Right:
                right = left + (right - left) * f;
                uRight = uLeft + (uRight - uLeft) * f;
                break;
            case FillDirection::Left:
                left = right - (right - left) * f;
                uLeft = uRight - (uRight - uLeft) * f;
                break;
            case FillDirection::Up:
                top = bottom + (top - bottom) * f;
                vTop = vBottom + (vTop - vBottom) * f;
                break;
            case FillDirection::Down:
                bottom = top - (top - bottom) * f;
                vBottom = vTop - (vTop - vBottom) * f;
                break;
        }
    }
    // Indices start at the current vertex count because several slices are added to the same mesh.
    const int n = vh.CurrentVertCount();
    vh.AddVert(eng::Vector3(left, bottom, 0), color_, {uLeft, vBottom});
    vh.AddVert(eng::Vector3(left, top, 0), color_, {uLeft, vTop});
    vh.AddVert(eng::Vector3(right, top, 0), color_, {uRight, vTop});
    vh.AddVert(eng::Vector3(right, bottom, 0), color_, {uRight, vBottom});
    vh.AddTriangle(n, n + 1, n + 2);
    vh.AddTriangle(n + 2, n + 3, n);
}

void SlicedFilledImage::OnBuildMesh(eng::ui::UiMeshBuilder& vh) {
    const eng::ui::Sprite* s = activeSprite();
    // Without a sprite the base graphic draws its own mesh, and the fill amount has no effect on
    // it.
    if (!s) {
        Graphic::OnBuildMesh(vh);
        return;
    }
    // Clearing comes before the fill check so that an almost empty bar ends up with no geometry,
    // not with its former mesh.
    vh.Clear();
    if (m_FillAmount < 0.001f) return;
    const eng::Rect r = GetPixelAdjustedRect();
    const eng::ui::Edges outer = s->OuterUV();
    eng::ui::Edges margin = s->padding;
    // With no border a single quad is enough. Padding is taken as a share of the sprite's size, so
    // it stretches with the rect.
    if (!s->HasBorder()) {
        const float sw = std::round(s->rect.width), sh = std::round(s->rect.height);
        const float left = r.x + r.width * margin.left / sw, bottom = r.y + r.height * margin.bottom / sh;
        const float right = r.x + r.width * (sw - margin.right) / sw, top = r.y + r.height * (sh - margin.top) / sh;
        FilledQuad(vh, left, bottom, right, top, outer.left, outer.bottom, outer.right, outer.top, m_FillAmount);
        return;
    }
    const eng::ui::Edges inner = s->InnerUV();
    const float ppu = pixelsPerUnit();
    const eng::ui::Edges b = FittedBorders(Scaled(s->border, 1 / ppu), r);
    margin = Scaled(margin, 1 / ppu);

    eng::Vector2* P = s_Positions;
    eng::Vector2* T = s_Uvs;
    // Each entry holds one column's x and one row's y, so four entries describe all sixteen grid
    // corners. The outer pair is inset by the padding, the inner pair by the borders.
    P[0] = {margin.left, margin.bottom};
    P[1] = {b.left, b.bottom};
    P[2] = {r.width - b.right, r.height - b.top};
    P[3] = {r.width - margin.right, r.height - margin.top};
    // The entries so far are relative to the rect's corner; this moves them to its real origin.
    for (int i = 0; i < 4; ++i) P[i] += eng::Vector2(r.x, r.y);
    T[0] = {outer.left, outer.bottom};
    T[1] = {inner.left, inner.bottom};
    T[2] = {inner.right, inner.top};
    T[3] = {outer.right, outer.top};

    const bool horizontal = m_FillDirection == FillDirection::Right || m_FillDirection == FillDirection::Left;
    // The fill is measured between the padded outer edges, so padding takes up no part of it.
    const float start = horizontal ? P[0].x : P[0].y;
    const float total = horizontal ? P[3].x - P[0].x : P[3].y - P[0].y;
    const float k = total > 0 ? 1 / total : 1;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!m_FillCenter && x == 1 && y == 1) continue;
            // s0 and s1 are where the slice begins and ends along the fill, from 0 to 1. Left and
            // Down subtract from 1 and swap the edges, so counting starts at the far side.
            float s0 = 0, s1 = 0;
            switch (m_FillDirection) {
                case FillDirection::Right: s0 = (P[x].x - start) * k; s1 = (P[x + 1].x - start) * k; break;
                case FillDirection::Up: s0 = (P[y].y - start) * k; s1 = (P[y + 1].y - start) * k; break;
                case FillDirection::Left: s0 = 1 - (P[x + 1].x - start) * k; s1 = 1 - (P[x].x - start) * k; break;
                case FillDirection::Down: s0 = 1 - (P[y + 1].y - start) * k; s1 = 1 - (P[y].y - start) * k; break;
            }
            if (s0 >= m_FillAmount) continue;
            // At width 100 with borders of 20 and a fill of 0.5 to the Right, the first column
            // gets 0.5 / 0.2 = 2.5 and is whole, the middle gets 0.3 / 0.6 = 0.5 and is halved,
            // and the last, starting at 0.8, was skipped above.
            FilledQuad(vh, P[x].x, P[y].y, P[x + 1].x, P[y + 1].y, T[x].x, T[y].y, T[x + 1].x, T[y + 1].y, (m_FillAmount - s0) / (s1 - s0));
        }
}

bool SlicedFilledImage::IsRaycastLocationValid(eng::Vector2 screenPoint) const {
    // At the default threshold of 0 every point is accepted, the unfilled part included. Above 1
    // no alpha could reach the threshold, so every point is refused.
    if (alphaHitTestMinimumThreshold <= 0) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    const eng::ui::Sprite* s = activeSprite();
    if (!s) return true;
    const eng::ui::UiRect* rt = GetUiRect();
    eng::Vector2 local;
    if (!rt || !rt->ScreenPointToLocalPoint(screenPoint, local)) return false;
    const eng::Vector2 size = rt->Size();
    // Moves the origin from the pivot to the bottom left corner: with a centred pivot and a width
    // of 100, -50 becomes 0.
    local += rt->Pivot() * size;
    const eng::Rect r{0, 0, size.x, size.y};
    const float ppu = pixelsPerUnit();
    const eng::ui::Edges b = FittedBorders(Scaled(s->border, 1 / ppu), r);
    // Rect units to sprite pixels: borders stay, the middle stretches.
    auto map = [](float p, float rectSize, float spriteSize, float first, float second, float spriteFirst, float spriteSecond) {
        // For a rect 200 wide, a sprite 60 wide and borders of 20 on both scales, 10 stays 10, 190
        // becomes 190 - 140 = 50, and the middle point 100 becomes 20 + 0.5 * 20 = 30.
        if (p < first) return p;
        if (p > rectSize - second) return p - (rectSize - spriteSize);
        const float span = rectSize - second - first;
        const float t = span != 0 ? (p - first) / span : 0.0f;
        return spriteFirst + t * (spriteSize - spriteSecond - spriteFirst);
    };
    const float x = map(local.x, size.x, s->rect.width, b.left, b.right, s->border.left, s->border.right);
    const float y = map(local.y, size.y, s->rect.height, b.bottom, b.top, s->border.bottom, s->border.top);
    const eng::Texture* tex = s->texture.Get();
    // A texture whose pixels cannot be read logs an error and accepts the touch, so the control
    // still responds.
    if (!tex || tex->Pixels().empty()) {
        eng::Log::Error(std::string("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. ") +
                        (tex ? "The texture holds no pixels." : "The sprite has no texture.") + " Also make sure to disable sprite packing for this sprite.");
        return true;
    }
    const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
    const float u = (s->rect.x + s->rect.width * (s->rect.width != 0 ? x / s->rect.width : 0)) / tw;
    const float v = (s->rect.y + s->rect.height * (s->rect.height != 0 ? y / s->rect.height : 0)) / th;
    switch (m_FillDirection) {
        case FillDirection::Right: if (u > m_FillAmount) return false; break;
        case FillDirection::Left: if (1 - u > m_FillAmount) return false; break;
        case FillDirection::Up: if (v > m_FillAmount) return false; break;
        case FillDirection::Down: if (1 - v > m_FillAmount) return false; break;
    }
    return tex->GetPixelBilinear(u, v).a >= alphaHitTestMinimumThreshold;
}

}  // namespace HalyardNamespace
