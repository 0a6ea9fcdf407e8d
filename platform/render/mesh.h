#pragma once
// Meshes: triangle lists on the CPU, uploaded by the renderer on first use.
//
// Winding: a triangle (a, b, c) faces the side of cross(b - a, c - a). Vertex colours
// multiply the material colour where their alpha is 1 and keep their own colour where it
// is 0 (the lit shaders read vertex alpha as the "tint mask"): a model's body takes its
// material's colour while the parts modelled in their own colour stay as they are.
//
// Built-in meshes are registered as assets by name ("Box", "Sphere", "Capsule",
// "Cylinder", "Plane", "Quad", "SquashSphere"), so data says "@Box".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/resources.h"

namespace eng {

struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaPositions;  // one per vertex, at weight 100
    std::vector<Vector3> deltaNormals;    // empty or one per vertex
};

class Mesh : public Asset {
public:
    Mesh() = default;
    ~Mesh() override;

    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;            // empty: white, tint mask 1
    std::vector<std::uint32_t> indices;   // triangle list
    std::vector<BlendShape> blendShapes;
    // Level of detail: a coarser stand-in drawn instead while the mesh's bounding sphere
    // spans less than `lodBelow` of the view's height (0: always this mesh). The stand-in
    // may have one of its own. A crowd far from the camera costs what its pixels cost.
    Ref<Mesh> lod;
    float lodBelow = 0;

    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    int GetBlendShapeIndex(std::string_view name) const;  // -1 when missing
    const Bounds& GetBounds() const { return bounds_; }   // local space
    void RecalculateBounds();
    // Call after editing the arrays: bounds are recomputed and the GPU copy refreshed.
    void MarkChanged();
    std::uint32_t Revision() const { return revision_; }
    // The faces of its bounding box (MeshBuilder::BoxFace bits) that its triangles cover
    // whole, wound outwards, as the box and plane primitives do. The renderer leaves out the
    // sky behind them. An edit (MarkChanged) clears the claim.
    void SetCoveredBoundsFaces(unsigned faces) {
        coveredFaces_ = faces;
        coveredRevision_ = revision_;
    }
    unsigned CoveredBoundsFaces() const { return coveredRevision_ == revision_ ? coveredFaces_ : 0; }

    // Renderer bookkeeping.
    struct Gpu {
        std::uint32_t vao = 0, vbo = 0, ebo = 0;
        std::uint32_t context = 0, revision = 0;
    } mutable gpu;  // GPU copy (the renderer fills it on draw)

private:
    Bounds bounds_;
    std::uint32_t revision_ = 1;
    unsigned coveredFaces_ = 0;
    std::uint32_t coveredRevision_ = 0;
};

// Builds faceted low-poly meshes: every face gets its own vertices and flat normal.
class MeshBuilder {
public:
    MeshBuilder& SetColor(Color c) { color_ = c; return *this; }  // colour of the next faces
    // Placement applied to the next faces (parts of a composed model).
    MeshBuilder& SetTransform(const Matrix4& m) { xf_ = m; return *this; }
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector2 ua = {0, 0}, Vector2 ub = {1, 0}, Vector2 uc = {1, 1});
    // A triangle with its own vertex normals (smooth shading).
    void SmoothTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc, Vector2 ua, Vector2 ub, Vector2 uc);
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);  // a-b-c-d around the face
    // The faces of a box, by the axis each faces along. A model leaves out faces no camera
    // can see (inside another part, or under the model): they cost as much as seen ones.
    enum BoxFace : unsigned { kRight = 1, kLeft = 2, kTop = 4, kBottom = 8, kFront = 16, kBack = 32, kAllFaces = 63 };
    void Box(Vector3 center, Vector3 size, unsigned faces = kAllFaces);
    // The corners of face `face` (a BoxFace index, 0-5) of the box `bounds`, wound outwards
    // as Box winds it.
    static void BoxFaceCorners(const Bounds& bounds, int face, Vector3 corners[4]);
    // Smooth-shaded shapes (normals from the surface), faceted by their segment counts.
    void Sphere(Vector3 center, float radius, int segments = 16, int rings = 10);
    void Capsule(Vector3 center, float radius, float height, int segments = 16, int rings = 8);
    void Cylinder(Vector3 center, float radius, float height, int segments = 16);
    // A cone / truncated cone along +Y from y0 to y1; `caps` of kBottom and kTop.
    void Frustum(Vector3 base, float r0, float r1, float height, int segments = 12, unsigned caps = kBottom | kTop);
    std::unique_ptr<Mesh> Build(std::string name = {}) const;

private:
    void Vertex(Vector3 p, Vector3 n, Vector2 uv);
    Mesh mesh_;
    Color color_ = Color::White();
    Matrix4 xf_{1.0f};
};

// The mesh `make` makes, made once per process under `key`: a later call (a later engine's
// assets) gets a copy of the first one's arrays without making it again.
std::unique_ptr<Mesh> MadeOnce(std::string_view key, std::unique_ptr<Mesh> (*make)());

namespace meshes {
// Unit shapes centred on the origin (the usual primitive sizes: box 1, sphere diameter 1,
// capsule 2 high and 1 wide, cylinder 2 high and 1 wide, plane 10 x 10 facing +Y, quad 1 x 1 facing -Z).
std::unique_ptr<Mesh> Box();
std::unique_ptr<Mesh> Sphere();
std::unique_ptr<Mesh> Capsule();
std::unique_ptr<Mesh> Cylinder();
std::unique_ptr<Mesh> Plane();
std::unique_ptr<Mesh> Quad();
// A sphere with one blend shape "Squash" (flattened at weight 100), for blend-shape use.
std::unique_ptr<Mesh> SquashSphere();
}  // namespace meshes

}  // namespace eng
