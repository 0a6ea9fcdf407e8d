// Baking a navigation mesh with Recast, and queries on it with Detour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/navigation/navigation.h"

namespace eng {

namespace {

// Bake sets this flag on each walkable polygon. Detour's default query filter skips polygons whose
// flags are all zero, so without it SamplePosition and FindPath would find nothing.
constexpr unsigned short kWalkFlag = 1;
// This may not exceed DT_VERTS_PER_POLYGON, or dtCreateNavMeshData refuses the mesh and CheckTile
// its polygons.
constexpr int kMaxVertsPerPoly = 6;
// The size of the node pool that path searches run in. When it fills up, Detour stops and returns
// the best path found so far, so larger meshes may need more.
constexpr int kQueryNodes = 2048;
constexpr float kWidestQuery = 2e4f;  // the box of the widest nearest-point search, in m

// Owners for Recast's intermediate results.
struct RecastParts {
    // Each pointer starts null and Bake fills them one after another, so a return at any stage
    // frees just what exists by then; Recast's free functions accept null.
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastParts() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// The cache file's header; the navigation data follows it.
constexpr char kCacheTag[8] = {'S', 'F', 'N', 'A', 'V', '0', '0', '2'};
// Copied to and from the file as raw memory, so the order and width of the fields are the file
// format: four 8-byte fields, 32 bytes, no padding. A change here needs a new kCacheTag.
struct CacheHead {
    char tag[8];
    std::uint64_t bakeHash;
    std::uint64_t dataSize;
    std::uint64_t checksum;  // FNV-1a of the data
};

// CacheBytes stores this value and FromCache computes it again. Changing a constant, or the order
// of xor and multiply, makes existing cache files fail their checksum.
std::uint64_t Checksum(std::span<const std::uint8_t> data) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : data) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Rounds up to a multiple of 4, as Detour pads the sections of a tile: 5 becomes 8, and 8 stays 8.
constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// A section of n elements at `at`, read by copy: the bytes need not be aligned.
template <class T>
std::vector<T> Section(const std::uint8_t* at, std::size_t n) {
    // There is no bounds check here: n elements must be known to fit, which CheckTile ensures by
    // comparing the section sizes with the data size before its first call.
    std::vector<T> out(n);
    if (n) std::memcpy(out.data(), at, n * sizeof(T));
    return out;
}

// Coordinates within 1000 km: Detour's squared distances stay finite.
bool Finite(const float* v, std::size_t n) {
    // The test is negated so that NaN fails too: a comparison with NaN is false, where a plain ">
    // 1e6f" would let it through.
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::abs(v[i]) <= 1e6f)) return false;
    return true;
}

// What Detour reads of a tile without checking it: the section sizes must add up to the
// data size, and every polygon, detail mesh and tree node must index inside its arrays.
// Only ground polygons, as Bake makes them (no off-mesh connections).
bool CheckTile(std::span<const std::uint8_t> data, std::string* why) {
    // Writes through `why` without a null test, so CheckTile needs a real string; FromData passes
    // a local one and copies it to the caller's optional `error`.
    auto fail = [&](std::string text) {
        *why = std::move(text);
        return false;
    };
    dtMeshHeader h;
    if (data.size() < sizeof h) return fail("shorter than a tile header");
    std::memcpy(&h, data.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return fail("not a navigation tile of this version");
    if (h.x != 0 || h.y != 0 || h.layer != 0) return fail("not the single tile of a bake");
    constexpr int kMaxCount = 1 << 22;  // Detour's poly references hold no more polygons
    // These limits come before any arithmetic on the counts, so that doubling polyCount for the
    // tree test below cannot overflow an int.
    for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount, h.bvNodeCount})
        if (n < 0 || n > kMaxCount) return fail("a count in the tile header is out of range");
    if (h.polyCount < 1 || h.vertCount < 3 || h.maxLinkCount < 1) return fail("the tile holds no polygon");
    // Detail mesh i belongs to polygon i. The loop below indexes both arrays with the same i and
    // relies on this equality.
    if (h.detailMeshCount != h.polyCount) return fail("detail meshes and polygons do not match");
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return fail("off-mesh connections are not baked");
    // A binary tree over n polygons has 2n - 1 nodes and Detour reserves 2n. Zero means that the
    // tile was built without a tree.
    if (h.bvNodeCount != 0 && h.bvNodeCount != 2 * h.polyCount) return fail("the tree does not match the polygons");
    const float walkable[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor};
    if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !Finite(walkable, 4))
        return fail("a number in the tile header is not finite or too large");
    // Height alone may be zero, since a perfectly flat mesh has its top and bottom at the same
    // level.
    if (!(h.bmax[0] > h.bmin[0] && h.bmax[1] >= h.bmin[1] && h.bmax[2] > h.bmin[2])) return fail("the tile bounds are empty");
    // Tree bounds are quantized to 16 bits: the factor must keep the whole tile in range.
    for (int i = 0; i < 3; ++i)
        if (!(h.bvQuantFactor > 0 && h.bvQuantFactor * (h.bmax[i] - h.bmin[i]) <= 65535.0f))
            return fail("the tree quantization does not fit the tile");

    const auto count = [](int n) { return static_cast<std::size_t>(n); };
    // The sections follow in the order in which Detour's addTile walks them: header, vertices,
    // polygons, links, detail meshes, detail vertices, detail triangles, tree. Each is padded on
    // its own, so padding just the sum would give wrong offsets.
    const std::size_t header = Align4(sizeof(dtMeshHeader));
    const std::size_t verts = Align4(sizeof(float) * 3 * count(h.vertCount));
    const std::size_t polys = Align4(sizeof(dtPoly) * count(h.polyCount));
    const std::size_t links = Align4(sizeof(dtLink) * count(h.maxLinkCount));
    const std::size_t details = Align4(sizeof(dtPolyDetail) * count(h.detailMeshCount));
    const std::size_t detailVerts = Align4(sizeof(float) * 3 * count(h.detailVertCount));
    const std::size_t detailTris = Align4(4 * count(h.detailTriCount));
    const std::size_t tree = Align4(sizeof(dtBVNode) * count(h.bvNodeCount));
    // Equality rather than "at most" also refuses trailing bytes. From here on each section is
    // known to lie inside the data, which the reads below depend on.
    if (header + verts + polys + links + details + detailVerts + detailTris + tree != data.size())
        return fail("the tile header counts do not match the data size");

    const std::uint8_t* at = data.data() + header;
    const auto v = Section<float>(at, count(h.vertCount) * 3);
    if (!Finite(v.data(), v.size())) return fail("a vertex is not finite or too far out");
    at += verts;
    const auto poly = Section<dtPoly>(at, count(h.polyCount));
    // The links are stepped over unread because addTile builds them afresh when the tile is
    // loaded.
    at += polys + links;
    const auto detail = Section<dtPolyDetail>(at, count(h.detailMeshCount));
    at += details;
    const auto dv = Section<float>(at, count(h.detailVertCount) * 3);
    if (!Finite(dv.data(), dv.size())) return fail("a detail vertex is not finite or too far out");
    at += detailVerts;
    // Four bytes per triangle: three corner indices, then the flags of its edges.
    const std::uint8_t* tris = at;
    at += detailTris;

    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dtPoly& p = poly[i];
        if (p.getType() != DT_POLYTYPE_GROUND) return fail("polygon " + std::to_string(i) + " is not a ground polygon");
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON) return fail("polygon " + std::to_string(i) + " has a bad corner count");
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return fail("polygon " + std::to_string(i) + " names a missing vertex");
            // A neighbour entry of 0 is an outer edge and DT_EXT_LINK marks a link to another
            // tile; anything else is a polygon number counted from 1, so 3 means poly[2]. That is
            // why n may equal polyCount. The second loop indexes poly with these values and needs
            // this pass to have finished for all polygons.
            const unsigned short n = p.neis[j];
            if (n != 0 && !(n & DT_EXT_LINK) && n > h.polyCount) return fail("polygon " + std::to_string(i) + " names a missing neighbour");
        }
        const dtPolyDetail& d = detail[i];
        // Detour's nearest point on a polygon starts from one of its detail triangles.
        if (d.triCount == 0) return fail("detail mesh " + std::to_string(i) + " has no triangle");
        // The bases are widened before the addition, so that one close to the 32-bit limit does
        // not wrap round to a small sum and pass.
        if (std::size_t(d.vertBase) + d.vertCount > count(h.detailVertCount) ||
            std::size_t(d.triBase) + d.triCount > count(h.detailTriCount))
            return fail("detail mesh " + std::to_string(i) + " runs past its arrays");
        bool boundary = false;
        for (std::size_t t = d.triBase; t < std::size_t(d.triBase) + d.triCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                // Indices below the polygon's corner count name its own corners and the rest its
                // extra detail vertices. With 5 corners and 3 extra vertices, 0 to 4 are corners,
                // 5 to 7 are detail vertices, and 8 is refused.
                if (tris[t * 4 + k] >= p.vertCount + d.vertCount) return fail("detail triangle " + std::to_string(t) + " names a missing vertex");
                boundary |= (dtGetDetailTriEdgeFlags(tris[t * 4 + 3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            }
        }
        // ... and the nearest point outside it, from an edge on the polygon's outline.
        if (!boundary) return fail("detail mesh " + std::to_string(i) + " has no edge on its polygon's outline");
    }
    // Walks from polygon to polygon (rays, corridors) end only on a consistent mesh:
    // convex polygons wound as Recast winds them, each neighbour naming the polygon back
    // across the same two vertices. A crafted file that breaks this could loop forever.
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const dtPoly& p = poly[i];
        const int n = p.vertCount;
        // Corner k on the ground plane (x, z). The index wraps, so k + 1 and k + 2 are valid at
        // the last corners. Doubles keep precision when coordinates of up to a million are
        // multiplied.
        auto at2 = [&](int k) {
            const float* q = &v[3 * static_cast<std::size_t>(p.verts[k % n])];
            return std::pair<double, double>(q[0], q[2]);
        };
        double area = 0;
        for (int k = 0; k < n; ++k) {
            const auto [ax, az] = at2(k);
            const auto [bx, bz] = at2(k + 1);
            const auto [cx, cz] = at2(k + 2);
            // The cross product of two successive edges must not be positive. Zero passes, so
            // corners in a straight line are allowed.
            if ((bx - ax) * (cz - bz) - (bz - az) * (cx - bx) > 0) return fail("polygon " + std::to_string(i) + " is not convex");
            area += ax * bz - bx * az;
        }
        // The sum is twice the signed area. The unit square (0,0), (0,1), (1,1), (1,0) in x and z
        // gives 0 - 1 - 1 + 0 = -2 and passes; the reverse order gives +2, and corners all on one
        // line give 0.
        if (!(area < 0)) return fail("polygon " + std::to_string(i) + " is empty or wound the wrong way");
        for (int j = 0; j < n; ++j) {
            const unsigned short nei = p.neis[j];
            if (nei == 0 || (nei & DT_EXT_LINK)) continue;
            const dtPoly& q = poly[nei - 1u];
            bool back = false;
            // Two polygons wound the same way run along a shared edge in opposite directions. If
            // edge j of polygon i goes from vertex 7 to 8, the neighbour needs an edge from 8 to 7
            // that names i + 1.
            for (int m = 0; m < q.vertCount && !back; ++m)
                back = q.neis[m] == i + 1 && q.verts[m] == p.verts[(j + 1) % n] && q.verts[(m + 1) % q.vertCount] == p.verts[j];
            if (!back) return fail("polygon " + std::to_string(i) + " and its neighbour do not share an edge");
        }
    }
    const auto nodes = Section<dtBVNode>(at, count(h.bvNodeCount));
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // A leaf names a polygon; an inner node says how many nodes its subtree spans.
        const int i = nodes[k].i;
        // A negative i is how far a query jumps when it skips the subtree: -3 at node 4 leads to
        // node 7. Being at least 1, the jump always moves forward, and it may land just past the
        // last node but no further. The lower bound is tested first, so the negation cannot
        // overflow.
        const bool ok = i >= 0 ? i < h.polyCount : (i >= -h.bvNodeCount && k + static_cast<std::size_t>(-i) <= nodes.size());
        if (!ok) return fail("tree node " + std::to_string(k) + " points outside the tree");
    }
    return true;
}

}  // namespace

namespace {

// Recast's voxel counts and Detour's pools are derived from these.
struct Range {
    const char* key;
    // A pointer to the member lets one table serve both FromSceneJson, which writes the settings,
    // and Bake, which checks them again. A new float setting needs only a new row to be read and
    // checked.
    float NavMeshSettings::*field;
    double lo, hi;
};
constexpr Range kRanges[] = {
    {"agentRadius", &NavMeshSettings::agentRadius, 0.0, 5.0}, {"agentHeight", &NavMeshSettings::agentHeight, 0.1, 50.0},
    {"maxClimb", &NavMeshSettings::maxClimb, 0.0, 50.0},      {"maxSlope", &NavMeshSettings::maxSlope, 0.0, 90.0},
    {"cellSize", &NavMeshSettings::cellSize, 0.05, 10.0},     {"cellHeight", &NavMeshSettings::cellHeight, 0.02, 10.0},
};
constexpr double kMaxAgents = 16384;


}  // namespace

// Empty text, text that does not parse and a missing "navigation" object all give plain defaults
// without a message. Otherwise each field is judged alone, so one bad value does not discard the
// others.
NavMeshSettings NavMeshSettings::FromSceneJson(const std::string& settingsJson, const std::string& file) {
    NavMeshSettings s;
    if (settingsJson.empty()) return s;
    // With exceptions off, a syntax error yields a discarded value, which is not an object and so
    // takes the return below.
    auto j = nlohmann::json::parse(settingsJson, nullptr, /*allow_exceptions*/ false);
    if (!j.is_object()) return s;
    auto it = j.find("navigation");
    if (it == j.end() || !it->is_object()) return s;
    const auto& n = *it;
    // Recast and Detour trust every one of these (a crowd of 2000000000 agents overflows
    // its pools, a 0.01 m cell takes gigabytes): out of range is said and the default kept.
    auto num = [&](const char* key, auto& v, double lo, double hi) {
        auto k = n.find(key);
        if (k == n.end()) return;
        const std::string where = (file.empty() ? std::string("scene") : file) + ": object 'settings': field 'navigation." + key + "': ";
        // The type of the target decides what is accepted: maxAgents is an int, so 1024.0 is
        // refused for it, while the float fields take 1 as well as 1.0.
        constexpr bool integer = std::is_integral_v<std::remove_reference_t<decltype(v)>>;
        if (!k->is_number() || (integer && !k->is_number_integer())) {
            Log::ErrorOnce(where + (integer ? "expected an integer, got " : "expected a number, got ") + k->type_name());
            return;
        }
        // The range is tested on the double, before the cast: converting a number too large for an
        // int would be undefined.
        const double d = k->get<double>();
        if (!(d >= lo && d <= hi)) {
            Log::ErrorOnce(where + NumberText(d) + " is out of range [" + NumberText(lo) + ", " + NumberText(hi) + "]");
            return;
        }
        v = static_cast<std::remove_reference_t<decltype(v)>>(d);
    };
    for (const Range& r : kRanges) num(r.key, s.*r.field, r.lo, r.hi);
    num("maxAgents", s.maxAgents, 1.0, kMaxAgents);
    // Read as 64 bits signed and then cut to 32, so that -1 and 4294967295 both mean every layer.
    if (auto k = n.find("layers"); k != n.end() && k->is_number_integer()) s.layers = static_cast<std::uint32_t>(k->get<std::int64_t>());
    return s;
}

// The query holds a pointer to the mesh, so it goes first. Either may be null after a failed Init,
// which Detour's free functions accept.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(nav_);
}

// Shared last step of Bake and FromData: turns the tile in data_ into a live mesh and query. data_
// must already hold a sound tile, as the header is used unchecked. After a failure the caller
// drops the object, and the destructor frees whatever was allocated.
bool NavMesh::Init(std::string* error) {
    nav_ = dtAllocNavMesh();
    query_ = dtAllocNavMeshQuery();
    if (!nav_ || !query_) {
        if (error) *error = "out of memory";
        return false;
    }
    // Detour keeps its own copy: our bytes stay for the cache.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data_.size()), DT_ALLOC_PERM));
    if (!copy) {
        if (error) *error = "out of memory";
        return false;
    }
    std::memcpy(copy, data_.data(), data_.size());
    // One tile, in a grid of tiles far wider than it: Detour walks the grid cells a query's
    // box covers, so cells as narrow as the tile would make a wide query (agents search up
    // to 10 km for the mesh) walk millions of empty cells.
    dtMeshHeader header;
    std::memcpy(&header, copy, sizeof header);
    dtNavMeshParams params{};
    // The grid starts at the tile's own corner, so the tile falls in cell (0, 0), which its header
    // names.
    dtVcopy(params.orig, header.bmin);
    const float span = std::max(header.bmax[0] - header.bmin[0], header.bmax[2] - header.bmin[2]);
    // For a 400 m mesh the span is less than kWidestQuery, so a cell is 2 * 20000 = 40000 m wide.
    params.tileWidth = params.tileHeight = 2.0f * std::max(span, kWidestQuery);
    params.maxTiles = 1;
    // Detour works out from this how many bits of a polygon reference hold the polygon index, so
    // it must cover every polygon of the tile.
    params.maxPolys = header.polyCount;
    // DT_TILE_FREE_DATA hands the copy to the mesh only when addTile succeeds. If either call
    // fails the copy is still ours, hence the dtFree in this branch and in none after it.
    if (dtStatusFailed(nav_->init(&params)) || dtStatusFailed(nav_->addTile(copy, static_cast<int>(data_.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(copy);
        if (error) *error = "the navigation data is not valid";
        return false;
    }
    if (dtStatusFailed(query_->init(nav_, kQueryNodes))) {
        if (error) *error = "the navigation query could not start";
        return false;
    }
    return true;
}

std::unique_ptr<NavMesh> NavMesh::FromData(std::span<const std::uint8_t> data, std::string* error) {
    std::string why;
    if (!CheckTile(data, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<NavMesh> m(new NavMesh());
    m->data_.assign(data.begin(), data.end());
    if (!m->Init(error)) return nullptr;
    return m;
}

// Counterpart of FromCache. The bake hash is stored as given; the caller must pass the same value
// to load the file again.
std::vector<std::uint8_t> NavMesh::CacheBytes(std::uint64_t bakeHash) const {
    CacheHead head;
    std::memcpy(head.tag, kCacheTag, sizeof head.tag);
    head.bakeHash = bakeHash;
    head.dataSize = data_.size();
    head.checksum = Checksum(data_);
    std::vector<std::uint8_t> out(sizeof head + data_.size());
    std::memcpy(out.data(), &head, sizeof head);
    std::memcpy(out.data() + sizeof head, data_.data(), data_.size());
    return out;
}

// Each test relies on the one before it: the length before the header is copied, the tag before
// its fields are given a meaning, the hash and size before the whole data is summed. CheckTile
// still runs afterwards, since a matching checksum says nothing about the indices inside.
std::unique_ptr<NavMesh> NavMesh::FromCache(std::span<const std::uint8_t> bytes, std::uint64_t bakeHash, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<NavMesh> {
        if (error) *error = why;
        return nullptr;
    };
    CacheHead head;
    if (bytes.size() < sizeof head) return fail("shorter than its header");
    std::memcpy(&head, bytes.data(), sizeof head);
    if (std::memcmp(head.tag, kCacheTag, sizeof head.tag) != 0) return fail("not a cache of this format");
    if (head.bakeHash != bakeHash) return fail("made from other geometry or settings");
    const auto data = bytes.subspan(sizeof head);
    if (head.dataSize != data.size()) return fail("the data size does not match");
    if (head.checksum != Checksum(data)) return fail("the checksum does not match");
    return FromData(data, error);
}

// Voxelises the triangles, strips what an agent cannot stand on, and traces the rest into regions,
// contours, polygons and a detail mesh, which Detour packs into one tile. Each stage needs the
// result of the one before. The tile's shape must stay within what CheckTile accepts: adding
// off-mesh connections or a second tile here would make every cached bake fail to load.
std::unique_ptr<NavMesh> NavMesh::Bake(const std::vector<float>& verts, const std::vector<int>& tris,
                                       const NavMeshSettings& s, const std::function<bool(const Vector3&)>& solid,
                                       std::string* error) {
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    if (nv == 0 || nt == 0) {
        if (error) *error = "no walkable geometry";
        return nullptr;
    }
    // Checked again because settings can come straight from SetSettings, without passing through
    // FromSceneJson.
    for (const Range& r : kRanges) {
        const double v = s.*r.field;
        if (!(v >= r.lo && v <= r.hi)) {
            if (error) *error = std::string("setting '") + r.key + "' " + NumberText(v) + " is out of range [" + NumberText(r.lo) + ", " + NumberText(r.hi) + "]";
            return nullptr;
        }
    }
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Height and radius round up and climb rounds down, so the mesh never promises more room than
    // the agent needs. With the defaults, 2.0 / 0.1 gives 20 cells of height, 0.4 / 0.1 gives 4 of
    // climb, and 0.5 / 0.2 = 2.5 becomes 3 of radius, an erosion of 0.6 m.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells, so the real size follows cellSize: at 0.2 m, 64 cells are 2.56 square
    // metres. Smaller isolated regions are dropped, and regions below mergeRegionArea are joined
    // to a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch * 1.0f;
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    // The voxel grid is allocated whole: geometry too wide for the cell size is refused
    // before Recast asks for the memory (4M cells, a 400 m arena at the default 0.2 m).
    constexpr double kMaxCells = 1 << 22;
    // Computed in doubles, so a huge extent is caught here before rcCalcGridSize turns it into
    // ints. A 400 m square at 0.2 m is 2000 * 2000 = 4000000 cells, just under the limit of
    // 4194304.
    const double cellsX = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs), cellsZ = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
    if (!(cellsX * cellsZ <= kMaxCells)) {
        if (error) *error = "the walkable geometry spans more than " + std::to_string(static_cast<long>(kMaxCells)) + " cells of " + NumberText(cfg.cs) + " m";
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    RecastParts p;
    auto fail = [&](const char* what) -> std::unique_ptr<NavMesh> {
        if (error) *error = what;
        return nullptr;
    };
    p.hf = rcAllocHeightfield();
    if (!p.hf || !rcCreateHeightfield(&ctx, *p.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the voxel grid could not be made");
    // Zero is RC_NULL_AREA, and only triangles within the slope limit are raised to walkable.
    // Steeper ones are rasterised all the same, so they still act as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *p.hf, cfg.walkableClimb))
        return fail("the geometry could not be voxelised");

    // A floor under a box is rasterised as walkable with open space above it up to the
    // box's top; a closed obstacle is solid, so spans whose tops lie inside one go.
    if (solid) {
        for (int z = 0; z < p.hf->height; ++z) {
            for (int x = 0; x < p.hf->width; ++x) {
                for (rcSpan* sp = p.hf->spans[x + z * p.hf->width]; sp; sp = sp->next) {
                    if (sp->area == RC_NULL_AREA) continue;
                    // The test point is the centre of the column, half a cell above the span's
                    // top. With the grid's bottom at 0 and 0.1 m cells, a top at 10 is tested at
                    // 1.05 m: outside a box 1 m high, whose top stays walkable, while the floor
                    // beneath it is tested inside.
                    Vector3 top(cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs,
                                cfg.bmin[1] + (static_cast<float>(sp->smax) + 0.5f) * cfg.ch,
                                cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs);
                    // The span stays in the grid and still blocks what is below it; it only stops
                    // being walkable.
                    if (solid(top)) sp->area = RC_NULL_AREA;
                }
            }
        }
    }
    // This filter can make spans walkable again, such as a kerb within climbing height of the
    // floor, so it must run before the two that take walkability away, or it would undo their
    // work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.hf);

    p.chf = rcAllocCompactHeightfield();
    if (!p.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf, *p.chf))
        return fail("the compact heightfield could not be built");
    // Erosion must come before the distance field and regions, which are built from the cells that
    // remain. It lets queries treat an agent as a point, because the mesh edge already keeps the
    // radius away from walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return fail("erosion failed");
    if (!rcBuildDistanceField(&ctx, *p.chf)) return fail("the distance field could not be built");
    // The region split reads the distance field built just above. The border is 0 because a single
    // tile has no neighbours to overlap.
    if (!rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions could not be built");
    p.cset = rcAllocContourSet();
    if (!p.cset || !rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset))
        return fail("contours could not be built");
    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(&ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh))
        return fail("polygons could not be built");
    p.dmesh = rcAllocPolyMeshDetail();
    if (!p.dmesh || !rcBuildPolyMeshDetail(&ctx, *p.pmesh, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.dmesh))
        return fail("the detail mesh could not be built");
    // Steep or cramped geometry gets through all the stages with no polygons; stopping here gives
    // a clearer message than the failure of dtCreateNavMeshData would.
    if (p.pmesh->npolys == 0) return fail("nothing is walkable");

    for (int i = 0; i < p.pmesh->npolys; ++i) {
        if (p.pmesh->areas[i] == RC_WALKABLE_AREA) p.pmesh->flags[i] = kWalkFlag;
    }
    // Zeroed, so the tile position and off-mesh count stay 0, as CheckTile demands.
    dtNavMeshCreateParams params{};
    params.verts = p.pmesh->verts;
    params.vertCount = p.pmesh->nverts;
    params.polys = p.pmesh->polys;
    params.polyAreas = p.pmesh->areas;
    params.polyFlags = p.pmesh->flags;
    params.polyCount = p.pmesh->npolys;
    params.nvp = p.pmesh->nvp;
    params.detailMeshes = p.dmesh->meshes;
    params.detailVerts = p.dmesh->verts;
    params.detailVertsCount = p.dmesh->nverts;
    params.detailTris = p.dmesh->tris;
    params.detailTriCount = p.dmesh->ntris;
    // These three are in metres and taken from the settings, not from the rounded cell counts in
    // cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, p.pmesh->bmin);
    rcVcopy(params.bmax, p.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets nearest-point searches skip most polygons instead of scanning the whole tile.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("the navigation data could not be built");
    std::unique_ptr<NavMesh> m(new NavMesh());
    m->data_.assign(data, data + size);
    dtFree(data);
    if (!m->Init(error)) return nullptr;
    return m;
}

bool NavMesh::SamplePosition(const Vector3& p, Vector3& out, float searchRadius) const {
    if (!query_) return false;
    dtQueryFilter filter;
    const float ext[3] = {searchRadius, searchRadius, searchRadius};
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with a zero reference when no polygon is in the box, so both must be
    // tested. `out` is left unchanged on failure.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref) return false;
    out = Vector3(nearest[0], nearest[1], nearest[2]);
    return true;
}

NavMesh::PathStatus NavMesh::FindPath(const Vector3& a, const Vector3& b, std::vector<Vector3>& corners) const {
    corners.clear();
    if (!query_) return PathStatus::Failed;
    dtQueryFilter filter;
    // Half sizes of the search box: the ends may lie up to 2 m off the mesh sideways and 4 m in
    // height. SamplePosition lets its caller choose this.
    const float ext[3] = {2, 4, 2};
    dtPolyRef ra = 0, rb = 0;
    float pa[3], pb[3];
    query_->findNearestPoly(&a.x, ext, &filter, &ra, pa);
    query_->findNearestPoly(&b.x, ext, &filter, &rb, pb);
    // The status of the two searches is not needed: both references start at 0 and stay so unless
    // a polygon was found.
    if (!ra || !rb) return PathStatus::Failed;
    constexpr int kMax = 256;
    dtPolyRef path[kMax];
    int n = 0;
    if (dtStatusFailed(query_->findPath(ra, rb, pa, pb, &filter, path, &n, kMax)) || n == 0) return PathStatus::Failed;
    // Short of b, Detour's path ends at the polygon nearest it, and the straight path at
    // that polygon's point nearest b.
    const bool reached = path[n - 1] == rb;
    float straight[kMax * 3];
    int ns = 0;
    query_->findStraightPath(pa, pb, path, n, straight, nullptr, nullptr, &ns, kMax);
    if (ns == 0) return PathStatus::Failed;
    // The corners include the start point, so a caller walking the path normally heads for the
    // second one.
    for (int i = 0; i < ns; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return reached ? PathStatus::Complete : PathStatus::Partial;
}

int NavMesh::PolygonCount() const {
    if (!nav_) return 0;
    int n = 0;
    // Going through a const pointer picks Detour's public getTile; the non-const overload is
    // private and would not compile.
    const dtNavMesh* nav = nav_;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* t = nav->getTile(i);
        // An unused tile slot has no header, so it is skipped.
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

}  // namespace eng
