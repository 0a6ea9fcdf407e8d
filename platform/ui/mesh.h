#pragma once
// UI geometry: the vertex helper graphics fill, and the flat quad list the renderer draws.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng::ui {

// What a quad's texture is: none (plain colour), an RGBA image, or a coverage-only
// image (the glyph atlas: colour = vertex colour, alpha = vertex alpha x texel).
enum class UiTextureKind : std::uint8_t { White, Rgba, Alpha };

struct UiVertex {
    Vector3 position{0};   // local to the graphic's rect transform
    Color color;
    Vector2 uv{0};
};

// What a graphic's mesh step writes into: vertices and triangles.
class UiMeshBuilder {
public:
    void Clear() { verts_.clear(); indices_.clear(); runs_.clear(); }
    int CurrentVertCount() const { return static_cast<int>(verts_.size()); }
    int CurrentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(const Vector3& position, const Color& color, const Vector2& uv) { verts_.push_back({position, color, uv}); }
    void AddVert(const UiVertex& v) { verts_.push_back(v); }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // From the next added triangle on, the mesh samples `texture` (a label with inline
    // sprites mixes its glyph atlas with sprite textures). Without runs the graphic's
    // own texture applies.
    struct TextureRun {
        int firstIndex;
        ObjectId texture;
        UiTextureKind kind;
    };
    void SetTexture(ObjectId texture, UiTextureKind kind) {
        int at = CurrentIndexCount();
        if (!runs_.empty() && runs_.back().firstIndex == at) runs_.back() = {at, texture, kind};
        else runs_.push_back({at, texture, kind});
    }
    const std::vector<TextureRun>& TextureRuns() const { return runs_; }
    // Four corners in order bottom-left, top-left, top-right, bottom-right; two triangles.
    void AddQuad(const Vector2& min, const Vector2& max, const Color& color, const Vector2& uvMin, const Vector2& uvMax) {
        int n = CurrentVertCount();
        AddVert(Vector3(min.x, min.y, 0), color, {uvMin.x, uvMin.y});
        AddVert(Vector3(min.x, max.y, 0), color, {uvMin.x, uvMax.y});
        AddVert(Vector3(max.x, max.y, 0), color, {uvMax.x, uvMax.y});
        AddVert(Vector3(max.x, min.y, 0), color, {uvMax.x, uvMin.y});
        AddTriangle(n, n + 1, n + 2);
        AddTriangle(n + 2, n + 3, n);
    }
    const std::vector<UiVertex>& Vertices() const { return verts_; }
    const std::vector<int>& Indices() const { return indices_; }
    void Reserve(std::size_t verts) { verts_.reserve(verts); indices_.reserve(verts / 4 * 6 + 6); }

private:
    std::vector<UiVertex> verts_;
    std::vector<int> indices_;
    std::vector<TextureRun> runs_;
};

// One quad of the overlay in screen pixels (origin bottom-left), in draw order.
// Corners go bottom-left, top-left, top-right, bottom-right for axis-aligned quads; radial
// fills emit general quads (and triangles as quads whose last two corners coincide).
struct UiQuad {
    Vector2 pos[4];
    Vector2 uv[4];
    Color color[4];
    ObjectId texture{};          // the texture asset (Sprite texture or font atlas); null = white
    UiTextureKind textureKind = UiTextureKind::White;
    bool clipped = false;        // clip rect applies
    Rect clip{};                 // screen pixels
    // Axis-aligned bounds of the corners.
    Rect Bounds() const;
};

}  // namespace eng::ui
