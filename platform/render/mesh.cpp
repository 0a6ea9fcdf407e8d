/*
 * Builds triangle meshes from simple shapes and computes their bounds. The shape methods of
 * MeshBuilder all end in Vertex, which applies the builder's transform and colour and appends an
 * unshared corner; round shapes get there by revolving a profile with Lathe. Build then merges
 * equal corners into a new Mesh and leaves the builder as it was. MadeOnce keeps finished arrays
 * by key for the whole process and hands each caller a mesh of its own.
 */
#include "platform/render/mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/render/gpu_release.h"

namespace eng {

Mesh::~Mesh() { gpu::ReleaseMesh(gpu); }

int Mesh::GetBlendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == name) return static_cast<int>(i);
    return -1;
}

// Midpoint and half size: x from 1 to 5 gives centre 3 and extent 2. With no vertices there is no
// positions[0] to start from, so the bounds return to their default.
void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = positions[0], hi = positions[0];
    for (const auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

// Must be called after the vertex arrays are edited directly, as the bounds don't follow by
// themselves.
void Mesh::MarkChanged() {
    RecalculateBounds();
    ++revision_;
}

// The key alone picks the entry, so one key must go with one `make`. The lock is not held while
// `make` runs, so two threads may both build a shape; try_emplace keeps the first arrays and each
// thread returns its own mesh. A null result is not stored, so the next call tries again.
std::unique_ptr<Mesh> MadeOnce(std::string_view key, std::unique_ptr<Mesh> (*make)()) {
    struct Arrays {
        std::vector<Vector3> positions, normals;
        std::vector<Vector2> uvs;
        std::vector<Color> colors;
        std::vector<std::uint32_t> indices;
        std::vector<BlendShape> blendShapes;
        unsigned coveredFaces;
    };
    static std::mutex mutex;
    static std::map<std::string, Arrays, std::less<>> made;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = made.find(key); it != made.end()) {
            const Arrays& a = it->second;
            auto m = std::make_unique<Mesh>();
            m->positions = a.positions;
            m->normals = a.normals;
            m->uvs = a.uvs;
            m->colors = a.colors;
            m->indices = a.indices;
            m->blendShapes = a.blendShapes;
            m->MarkChanged();
            m->SetCoveredBoundsFaces(a.coveredFaces);
            return m;
        }
    }
    std::unique_ptr<Mesh> m = make();
    if (!m) return m;
    std::lock_guard<std::mutex> lock(mutex);
    made.try_emplace(std::string(key), Arrays{m->positions, m->normals, m->uvs, m->colors, m->indices, m->blendShapes, m->CoveredBoundsFaces()});
    return m;
}

// ---- MeshBuilder ----

void MeshBuilder::Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    // With w = 1 the transform's translation moves the point, while the normal takes only the 3x3
    // part and is brought back to unit length.
    mesh_.positions.push_back(Vector3(xf_ * Vector4(p, 1)));
    mesh_.normals.push_back(math::Normalize(glm::mat3(xf_) * n));
    mesh_.uvs.push_back(uv);
    mesh_.colors.push_back(color_);
    mesh_.indices.push_back(static_cast<std::uint32_t>(mesh_.positions.size() - 1));
}

// The corner order sets the flat normal: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), so corners run
// counter-clockwise seen from the front.
void MeshBuilder::Triangle(Vector3 a, Vector3 b, Vector3 c, Vector2 ua, Vector2 ub, Vector2 uc) {
    Vector3 n = math::Normalize(glm::cross(b - a, c - a));
    Vertex(a, n, ua);
    Vertex(b, n, ub);
    Vertex(c, n, uc);
}

// Corners go round the edge in order, split from a to c. Six are stored; Build can cut them to
// four where both copies of a and c match.
void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    Triangle(a, b, c, {0, 0}, {1, 0}, {1, 1});
    Triangle(a, c, d, {0, 0}, {1, 1}, {0, 1});
}

namespace {
// Each face of a box: normal n, and u, v with cross(u, v) = n, so the winding faces out.
struct BoxSide {
    Vector3 n, u, v;
};
constexpr BoxSide kBoxSides[6] = {  // in the order of BoxFace
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};
}  // namespace

// `face` must be 0 to 5. For a box at the origin with extents 0.5, face 0 gives (0.5, -0.5, -0.5),
// (0.5, 0.5, -0.5), (0.5, 0.5, 0.5), (0.5, -0.5, 0.5), the winding Quad needs to face out.
void MeshBuilder::BoxFaceCorners(const Bounds& bounds, int face, Vector3 corners[4]) {
    const BoxSide& f = kBoxSides[face];
    const Vector3 h = bounds.extents;
    const Vector3 c = bounds.center + f.n * h, u = f.u * h, v = f.v * h;
    corners[0] = c - u - v;
    corners[1] = c + u - v;
    corners[2] = c + u + v;
    corners[3] = c - u + v;
}

// Bit i of `faces` keeps side i of kBoxSides: 5 (bits 0 and 2) draws just +X and +Y.
void MeshBuilder::Box(Vector3 center, Vector3 size, unsigned faces) {
    const Bounds box{center, size * 0.5f};
    for (int i = 0; i < 6; ++i) {
        if (!(faces & (1u << i))) continue;
        Vector3 c[4];
        BoxFaceCorners(box, i, c);
        Quad(c[0], c[1], c[2], c[3]);
    }
}

namespace {
struct ProfilePoint { float r, y, nr, ny; };

// Revolves a profile (bottom to top) around the Y axis; triangles face along the normals.
void Lathe(MeshBuilder& b, Vector3 center, const std::vector<ProfilePoint>& profile, int segments,
           void (*emit)(MeshBuilder&, const Vector3*, const Vector3*, const Vector2*)) {
    // Angle 0 lies on +Z: with 4 segments, j = 1 lands on +X at center + (r, y, 0).
    auto at = [&](const ProfilePoint& p, int j, Vector3& pos, Vector3& n) {
        float a = 2.0f * math::kPi * static_cast<float>(j) / static_cast<float>(segments);
        float s = std::sin(a), c = std::cos(a);
        pos = center + Vector3(p.r * s, p.y, p.r * c);
        n = Vector3(p.nr * s, p.ny, p.nr * c);
    };
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        for (int j = 0; j < segments; ++j) {
            Vector3 p[4], n[4];
            at(profile[k], j, p[0], n[0]);
            at(profile[k], j + 1, p[1], n[1]);
            at(profile[k + 1], j + 1, p[2], n[2]);
            at(profile[k + 1], j, p[3], n[3]);
            // u reaches 1 at the last segment instead of wrapping to 0, so the seam has two sets
            // of vertices. v goes by point number, not by height.
            float u0 = static_cast<float>(j) / static_cast<float>(segments), u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
            float v0 = static_cast<float>(k) / static_cast<float>(profile.size() - 1), v1 = static_cast<float>(k + 1) / static_cast<float>(profile.size() - 1);
            const Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : tris) {
                Vector3 tp[3] = {p[t[0]], p[t[1]], p[t[2]]};
                Vector3 tn[3] = {n[t[0]], n[t[1]], n[t[2]]};
                Vector2 tu[3] = {uv[t[0]], uv[t[1]], uv[t[2]]};
                // Two corners meet at a pole, so one triangle of the pair has no area. Rounding
                // can leave the radius there slightly off zero, hence a small limit instead of a
                // test for equality.
                if (math::SqrMagnitude(glm::cross(tp[1] - tp[0], tp[2] - tp[0])) < 1e-12f) continue;  // pole
                emit(b, tp, tn, tu);
            }
        }
    }
}

// Degrees go up from the horizontal: radius 1 from -90 to 90 in 2 steps gives about (0, -1), (1,
// 0), (0, 1). `steps` is divided by and must not be 0.
std::vector<ProfilePoint> Arc(float radius, float yOffset, float fromDeg, float toDeg, int steps) {
    std::vector<ProfilePoint> out;
    for (int i = 0; i <= steps; ++i) {
        float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(steps)) * math::kDeg2Rad;
        out.push_back({radius * std::cos(a), yOffset + radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    return out;
}
}  // namespace

namespace {
// Smooth triangles: per-vertex normals; the winding is turned to face along them.
void EmitSmooth(MeshBuilder& b, const Vector3* p, const Vector3* n, const Vector2* uv) {
    Vector3 face = glm::cross(p[1] - p[0], p[2] - p[0]);
    bool flip = glm::dot(face, n[0] + n[1] + n[2]) < 0;
    b.SmoothTriangle(p[0], flip ? p[2] : p[1], flip ? p[1] : p[2], n[0], flip ? n[2] : n[1], flip ? n[1] : n[2],
                     uv[0], flip ? uv[2] : uv[1], flip ? uv[1] : uv[2]);
}
}  // namespace

void MeshBuilder::Sphere(Vector3 center, float radius, int segments, int rings) {
    Lathe(*this, center, Arc(radius, 0, -90, 90, rings), segments, &EmitSmooth);
}

void MeshBuilder::Capsule(Vector3 center, float radius, float height, int segments, int rings) {
    // `height` includes the round ends: radius 0.5 and height 2 give half = 0.5, with arcs from -1
    // to -0.5 and from 0.5 to 1, and the band joining them is the straight wall. At two radii or
    // less, half is 0 and the shape is a sphere. Each end gets rings / 2 steps, so `rings` must be
    // at least 2.
    float half = std::max(0.0f, height * 0.5f - radius);
    auto profile = Arc(radius, -half, -90, 0, rings / 2);
    auto top = Arc(radius, half, 0, 90, rings / 2);
    profile.insert(profile.end(), top.begin(), top.end());
    Lathe(*this, center, profile, segments, &EmitSmooth);
}

void MeshBuilder::Cylinder(Vector3 center, float radius, float height, int segments) {
    Frustum(center - Vector3(0, height * 0.5f, 0), radius, radius, height, segments);
}

void MeshBuilder::Frustum(Vector3 base, float r0, float r1, float height, int segments, unsigned caps) {
    // Side normal tilts by the slope; caps are flat discs.
    float slope = (r0 - r1) / std::max(height, 1e-6f);
    // Narrowing from 2 to 1 over height 1 has slope 1, which tilts the normal up by 45 degrees.
    float len = std::sqrt(1 + slope * slope);
    std::vector<ProfilePoint> side{{r0, 0, 1 / len, slope / len}, {r1, height, 1 / len, slope / len}};
    Lathe(*this, base, side, segments, &EmitSmooth);
    // Caps are separate profiles, so the rim keeps both the side and the cap normals and looks
    // sharp. An end of radius 0 gets no cap, as in a cone.
    std::vector<ProfilePoint> bottom{{0, 0, 0, -1}, {r0, 0, 0, -1}};
    std::vector<ProfilePoint> top{{r1, height, 0, 1}, {0, height, 0, 1}};
    if (r0 > 0 && (caps & kBottom)) Lathe(*this, base, bottom, segments, &EmitSmooth);
    if (r1 > 0 && (caps & kTop)) Lathe(*this, base, top, segments, &EmitSmooth);
}

std::unique_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    // Identical corners become one vertex, so the GPU shades each once.
    auto m = std::make_unique<Mesh>();
    auto bits = [](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> buckets;
    m->indices.reserve(mesh_.indices.size());
    for (std::uint32_t src : mesh_.indices) {
        const Vector3& p = mesh_.positions[src];
        const Vector3& n = mesh_.normals[src];
        // The hash only narrows the search by position and normal; the loop compares every
        // attribute, since different corners can share a bucket. Indices keep their order, so
        // triangles and winding survive the merge.
        std::uint64_t h = 1469598103934665603ull;
        for (float v : {p.x, p.y, p.z, n.x, n.y, n.z}) h = (h ^ bits(v)) * 1099511628211ull;
        auto& bucket = buckets[h];
        std::uint32_t out = UINT32_MAX;
        for (std::uint32_t o : bucket)
            if (m->positions[o] == p && m->normals[o] == n && m->uvs[o] == mesh_.uvs[src] && m->colors[o] == mesh_.colors[src]) {
                out = o;
                break;
            }
        if (out == UINT32_MAX) {
            out = static_cast<std::uint32_t>(m->positions.size());
            m->positions.push_back(p);
            m->normals.push_back(n);
            m->uvs.push_back(mesh_.uvs[src]);
            m->colors.push_back(mesh_.colors[src]);
            bucket.push_back(out);
        }
        m->indices.push_back(out);
    }
    if (!name.empty()) m->SetName(std::move(name));
    m->MarkChanged();
    return m;
}

void MeshBuilder::SmoothTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc, Vector2 ua, Vector2 ub, Vector2 uc) {
    Vertex(a, na, ua);
    Vertex(b, nb, ub);
    Vertex(c, nc, uc);
}

}  // namespace eng
