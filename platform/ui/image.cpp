/*
 * Turns a sprite, a rectangle and fill settings into coloured, textured triangles. The sprite and
 * fill setters store a value and mark the mesh dirty. On a rebuild, OnBuildMesh clears the mesh
 * builder, reads the rectangle and pivot, and passes them to a builder function chosen by image
 * type. The builders only append, so the clearing has to come first. The texture travels
 * separately, through MainTexture and TextureKind.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/ui/enum_names.h"

SF_UI_ENUM_NAMES(eng::ui::ImageType, "Simple", "Sliced", "Tiled", "Filled")
SF_UI_ENUM_NAMES(eng::ui::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360")

namespace eng::ui {

namespace imagemesh {
namespace {

// The rect minus the sprite's transparent margins, fitted to the sprite's aspect if asked.
Rect DrawingRect(Rect r, const Sprite* s, bool preserveAspect, Vector2 pivot) {
    // Without a sprite there is no aspect or margin to honour, so the rect passes through
    // unchanged.
    if (!s) return r;
    const float sw = std::round(s->rect.width), sh = std::round(s->rect.height);
    if (preserveAspect && sw > 0 && sh > 0 && r.width > 0 && r.height > 0) {
        const float spriteRatio = sw / sh, rectRatio = r.width / r.height;
        // A sprite wider than the rect keeps the width and loses height. A 200x100 sprite in a
        // 100x100 rect becomes 100x50, and a pivot of 0.5 raises y by 25 so the pivot point stays
        // put.
        if (spriteRatio > rectRatio) {
            float old = r.height;
            r.height = r.width / spriteRatio;
            r.y += (old - r.height) * pivot.y;
        } else {
            float old = r.width;
            r.width = r.height * spriteRatio;
            r.x += (old - r.width) * pivot.x;
        }
    }
    // The margins below divide by the sprite size, so an empty sprite leaves here.
    if (sw <= 0 || sh <= 0) return r;
    const Edges& p = s->padding;
    // Margins are in sprite pixels and scale with the rect: 10 pixels of a 100 pixel wide sprite
    // take 20 units off a rect 200 wide.
    float x0 = r.x + r.width * p.left / sw, y0 = r.y + r.height * p.bottom / sh;
    float x1 = r.x + r.width * (sw - p.right) / sw, y1 = r.y + r.height * (sh - p.top) / sh;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Edges Outer(const Sprite* s) { return s ? s->OuterUV() : Edges{0, 0, 1, 1}; }

// Point of the unit square's boundary hit by the ray from c at `deg` degrees.
Vector2 BoundaryPoint(Vector2 c, float deg) {
    // Takes the nearest side in the ray's direction. From (0.5, 0.5) at 0 degrees t is 0.5 and the
    // point is (1, 0.5).
    const float a = deg * math::kDeg2Rad;
    Vector2 d(std::cos(a), std::sin(a));
    // Keeps rounding noise in cos and sin from counting as a direction. From (0, 0) at 90 degrees
    // a cosine just below zero would otherwise give t = 0 and collapse the point onto the centre.
    constexpr float kEps = 1e-6f;
    float t = 1e9f;
    if (d.x > kEps) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -kEps) t = std::min(t, -c.x / d.x);
    if (d.y > kEps) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -kEps) t = std::min(t, -c.y / d.y);
    Vector2 p = c + d * t;
    return glm::clamp(p, Vector2(0), Vector2(1));
}

}  // namespace

void Simple(UiMeshBuilder& vh, Rect r, Color c, const Sprite* s, bool preserveAspect, Vector2 pivot) {
    Rect d = DrawingRect(r, s, preserveAspect, pivot);
    Edges uv = Outer(s);
    vh.AddQuad({d.x, d.y}, {d.XMax(), d.YMax()}, c, {uv.left, uv.bottom}, {uv.right, uv.top});
}

void Sliced(UiMeshBuilder& vh, Rect r, Color c, const Sprite& s, float ppu, bool fillCenter) {
    // A sprite without borders has nothing to slice: it becomes one stretched quad, and fillCenter
    // has no effect.
    if (!s.HasBorder()) {
        Simple(vh, r, c, &s, false, Vector2(0.5f));
        return;
    }
    if (ppu <= 0) ppu = 1;
    const Edges outer = s.OuterUV(), inner = s.InnerUV();
    // Borders and margins go from sprite pixels to local units: 20 pixels at a ppu of 2 are 10
    // units.
    Edges b{s.border.left / ppu, s.border.bottom / ppu, s.border.right / ppu, s.border.top / ppu};
    const Edges pad{s.padding.left / ppu, s.padding.bottom / ppu, s.padding.right / ppu, s.padding.top / ppu};
    // Borders that do not fit meet in the middle, scaled down together.
    const float sumX = b.left + b.right, sumY = b.bottom + b.top;
    // With borders of 20 and 40 in a width of 30, k is 0.5: they become 10 and 20, and the middle
    // column has no width.
    if (r.width < sumX && sumX != 0) {
        float k = r.width / sumX;
        b.left *= k;
        b.right *= k;
    }
    if (r.height < sumY && sumY != 0) {
        float k = r.height / sumY;
        b.bottom *= k;
        b.top *= k;
    }
    // Four grid lines per axis, stored as points: x and y are read from separate entries when the
    // cells are built. The texture points below must keep the same order.
    const std::array<Vector2, 4> p{Vector2(r.x + pad.left, r.y + pad.bottom), Vector2(r.x + b.left, r.y + b.bottom),
                                   Vector2(r.XMax() - b.right, r.YMax() - b.top), Vector2(r.XMax() - pad.right, r.YMax() - pad.top)};
    const std::array<Vector2, 4> t{Vector2(outer.left, outer.bottom), Vector2(inner.left, inner.bottom), Vector2(inner.right, inner.top),
                                   Vector2(outer.right, outer.top)};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            // Leaving out the middle cell draws just the frame.
            if (!fillCenter && x == 1 && y == 1) continue;
            const auto xi = static_cast<std::size_t>(x), yi = static_cast<std::size_t>(y);
            vh.AddQuad({p[xi].x, p[yi].y}, {p[xi + 1].x, p[yi + 1].y}, c, {t[xi].x, t[yi].y}, {t[xi + 1].x, t[yi + 1].y});
        }
}

void Filled(UiMeshBuilder& vh, Rect r, Color c, const Sprite* s, FillMethod method, int origin, float amount, bool clockwise,
            bool preserveAspect, Vector2 pivot) {
    amount = math::Clamp01(amount);
    // Nothing is appended for a practically empty fill, which also keeps degenerate triangles out.
    if (amount < 0.001f) return;
    const Rect d = DrawingRect(r, s, preserveAspect, pivot);
    const Edges uv = Outer(s);
    // pos and tex map the same normalised point, so a partial fill cuts the picture off instead of
    // squeezing it.
    auto pos = [&](Vector2 n) { return Vector3(d.x + d.width * n.x, d.y + d.height * n.y, 0); };
    auto tex = [&](Vector2 n) { return Vector2(uv.left + (uv.right - uv.left) * n.x, uv.bottom + (uv.top - uv.bottom) * n.y); };

    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Vector2 n0(0), n1(1);
        const int axis = method == FillMethod::Horizontal ? 0 : 1;
        // An amount of 0.3 from the far side starts at 0.7. Any origin other than 1 fills from the
        // left or the bottom.
        if (origin == 1) n0[axis] = 1 - amount;   // from the right / the top
        else n1[axis] = amount;
        Vector3 a = pos(n0), b = pos(n1);
        vh.AddQuad({a.x, a.y}, {b.x, b.y}, c, tex(n0), tex(n1));
        return;
    }

    // Radial: a fan of triangles from the centre to the boundary of the (normalised) rect,
    // split at the corners so each triangle's outer edge lies on one side.
    Vector2 centre;
    float start, sweep;
    if (method == FillMethod::Radial360) {
        // Angles run counter-clockwise from the right, so 270 points down. The entries follow the
        // Origin360 order.
        static constexpr float kStart[4] = {270, 0, 90, 180};
        centre = Vector2(0.5f);
        // The origin is a plain int from scene data or a setter, so it is clamped before it
        // indexes the table.
        start = kStart[std::clamp(origin, 0, 3)];
        sweep = 360;
    } else if (method == FillMethod::Radial180) {
        static const Vector2 kCentre[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static constexpr float kInward[4] = {90, 0, 270, 180};
        int o = std::clamp(origin, 0, 3);
        centre = kCentre[o];
        // The sweep starts along the side that holds the centre. For the bottom origin, clockwise,
        // it runs from 180 through 90 to 0 degrees.
        start = kInward[o] + (clockwise ? 90.0f : -90.0f);
        sweep = 180;
    } else {
        static const Vector2 kCentre[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static constexpr float kInward[4] = {45, 315, 225, 135};
        int o = std::clamp(origin, 0, 3);
        centre = kCentre[o];
        // Starts on one of the two sides meeting at the corner: bottom left, clockwise, goes from
        // 90 down to 0 degrees.
        start = kInward[o] + (clockwise ? 45.0f : -45.0f);
        sweep = 90;
    }
    const float sign = clockwise ? -1.0f : 1.0f;
    const float total = sweep * amount;
    // Room for the start, four corners and the end, as degrees travelled from the start.
    std::array<float, 6> cuts{};
    int n = 0;
    cuts[static_cast<std::size_t>(n++)] = 0;
    static const Vector2 kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Vector2& k : kCorners) {
        Vector2 v = k - centre;
        // A corner that is itself the centre has no direction (the 90 degree fills).
        if (glm::dot(v, v) < 1e-8f) continue;
        float ang = std::atan2(v.y, v.x) * math::kRad2Deg;
        // Degrees travelled in the fill direction, brought into 0..360. For a clockwise half of a
        // 360 fill from the bottom, the corners lie at 45, 315, 225 and 135; only 45 and 135 are
        // below the total of 180, so the cuts are 0, 45, 135, 180 and make three triangles.
        float off = std::fmod(sign * (ang - start), 360.0f);
        if (off < 0) off += 360.0f;
        if (off > 1e-3f && off < total - 1e-3f) cuts[static_cast<std::size_t>(n++)] = off;
    }
    // Entry 0 is the start and stays in place, so sorting begins behind it. Corners are tested in
    // a fixed order, not in sweep order.
    for (int i = 2; i < n; ++i)  // at most four corners: insertion sort
        for (int j = i; j > 1 && cuts[static_cast<std::size_t>(j)] < cuts[static_cast<std::size_t>(j - 1)]; --j)
            std::swap(cuts[static_cast<std::size_t>(j)], cuts[static_cast<std::size_t>(j - 1)]);
    cuts[static_cast<std::size_t>(n++)] = total;
    const Vector3 cp = pos(centre);
    const Vector2 ct = tex(centre);
    for (int i = 0; i + 1 < n; ++i) {
        Vector2 a = BoundaryPoint(centre, start + sign * cuts[static_cast<std::size_t>(i)]);
        Vector2 b = BoundaryPoint(centre, start + sign * cuts[static_cast<std::size_t>(i + 1)]);
        if (clockwise) std::swap(a, b);  // keep every triangle counter-clockwise
        int base = vh.CurrentVertCount();
        vh.AddVert(cp, c, ct);
        vh.AddVert(pos(a), c, tex(a));
        vh.AddVert(pos(b), c, tex(b));
        vh.AddTriangle(base, base + 1, base + 2);
    }
}

}  // namespace imagemesh

// ---- Image ----

void Image::SetSprite(Sprite* s) {
    // Setting the same sprite again costs no rebuild. A different one may change the texture as
    // well as the vertices, hence SetAllDirty.
    if (sprite_.Get() == s) return;
    sprite_ = Ref<Sprite>(s);
    SetAllDirty();
}

// While set, this sprite replaces the normal one in ActiveSprite; null brings the normal one back.
// Fields does not store it.
void Image::SetOverrideSprite(Sprite* s) {
    if (overrideSprite_.Get() == s) return;
    overrideSprite_ = Ref<Sprite>(s);
    SetAllDirty();
}

void Image::SetFillAmount(float v) {
    // NaN must go before the comparison below, since it equals nothing, itself included.
    v = std::isnan(v) ? 0.0f : math::Clamp01(v);
    if (v == fillAmount_) return;
    fillAmount_ = v;
    SetVerticesDirty();
}

float Image::PixelsPerUnit() const {
    // A sprite of 200 pixels per unit on a canvas with a reference of 100 gives 2. Both sides fall
    // back to 100.
    float sp = ActiveSprite() ? ActiveSprite()->pixelsPerUnit : 100.0f;
    Canvas* c = GetCanvas();
    float ref = c ? c->ReferencePixelsPerUnit() : 100.0f;
    if (ref <= 0) ref = 100.0f;
    return sp / ref * ppuMultiplier_;
}

void Image::SetNativeSize() {
    Sprite* s = ActiveSprite();
    UiRect* rt = GetUiRect();
    if (!s || !rt) return;
    float ppu = PixelsPerUnit();
    if (ppu <= 0) return;
    // The anchors are brought together first, so that no span between them adds to the size. A
    // 200x100 sprite at 2 pixels per unit becomes 100x50.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeOffset(Vector2(s->rect.width, s->rect.height) / ppu);
}

void Image::OnBuildMesh(UiMeshBuilder& vh) {
    vh.Clear();
    const Rect r = GetPixelAdjustedRect();
    const Sprite* s = ActiveSprite();
    UiRect* rt = GetUiRect();
    const Vector2 pivot = rt ? rt->Pivot() : Vector2(0.5f);
    switch (type_) {
        case ImageType::Simple:
            imagemesh::Simple(vh, r, color_, s, preserveAspect_, pivot);
            break;
        case ImageType::Sliced:
        case ImageType::Tiled:
            // Sliced takes its sprite by reference, so a missing one has to be drawn as a plain
            // quad.
            if (s) imagemesh::Sliced(vh, r, color_, *s, PixelsPerUnit(), fillCenter_);
            else imagemesh::Simple(vh, r, color_, nullptr, false, pivot);
            break;
        case ImageType::Filled:
            imagemesh::Filled(vh, r, color_, s, fillMethod_, fillOrigin_, fillAmount_, fillClockwise_, preserveAspect_, pivot);
            break;
    }
}

ObjectId Image::MainTexture() const {
    const Sprite* s = ActiveSprite();
    return s && s->texture ? s->texture.Id() : ObjectId{};
}

// Derived from MainTexture so that the two agree: a sprite without a texture also draws as plain
// colour.
UiTextureKind Image::TextureKind() const { return MainTexture() ? UiTextureKind::Rgba : UiTextureKind::White; }

void Image::Fields(Archive& ar) {
    ClippableGraphic::Fields(ar);
    Field(ar, "m_Sprite", sprite_);
    Field(ar, "m_Type", type_);
    Field(ar, "m_PreserveAspect", preserveAspect_);
    Field(ar, "m_FillCenter", fillCenter_);
    Field(ar, "m_FillMethod", fillMethod_);
    Field(ar, "m_FillAmount", fillAmount_);
    Field(ar, "m_FillClockwise", fillClockwise_);
    Field(ar, "m_FillOrigin", fillOrigin_);
    Field(ar, "m_PixelsPerUnitMultiplier", ppuMultiplier_);
    // Reading writes the members directly, past the setters, so their limits are applied again
    // here.
    if (ar.Reading()) {
        fillAmount_ = std::isnan(fillAmount_) ? 0.0f : math::Clamp01(fillAmount_);
        // With the constant first, std::max also turns NaN into 0.01.
        ppuMultiplier_ = std::max(0.01f, ppuMultiplier_);
        SetAllDirty();
    }
}

}  // namespace eng::ui
