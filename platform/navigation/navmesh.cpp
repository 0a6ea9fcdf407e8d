// Baking a navigation mesh with Recast, and queries on it with Detour.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/navigation/navigation.h"

namespace eng {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxVertsPerPoly = 6;
constexpr int kQueryNodes = 2048;

// Owners for Recast's intermediate results.
struct RecastParts {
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

}  // namespace

NavMeshSettings NavMeshSettings::FromSceneJson(const std::string& settingsJson) {
    NavMeshSettings s;
    if (settingsJson.empty()) return s;
    auto j = nlohmann::json::parse(settingsJson, nullptr, /*allow_exceptions*/ false);
    if (!j.is_object()) return s;
    auto it = j.find("navigation");
    if (it == j.end() || !it->is_object()) return s;
    const auto& n = *it;
    auto num = [&](const char* key, float& v) {
        if (auto k = n.find(key); k != n.end() && k->is_number()) v = k->get<float>();
    };
    num("agentRadius", s.agentRadius);
    num("agentHeight", s.agentHeight);
    num("maxClimb", s.maxClimb);
    num("maxSlope", s.maxSlope);
    num("cellSize", s.cellSize);
    num("cellHeight", s.cellHeight);
    if (auto k = n.find("maxAgents"); k != n.end() && k->is_number_integer()) s.maxAgents = std::max(1, k->get<int>());
    if (auto k = n.find("layers"); k != n.end() && k->is_number_integer()) s.layers = static_cast<std::uint32_t>(k->get<std::int64_t>());
    s.cellSize = std::max(s.cellSize, 0.01f);
    s.cellHeight = std::max(s.cellHeight, 0.01f);
    return s;
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(nav_);
}

bool NavMesh::Init(std::string* error) {
    nav_ = dtAllocNavMesh();
    query_ = dtAllocNavMeshQuery();
    if (!nav_ || !query_) {
        if (error) *error = "out of memory";
        return false;
    }
    // Detour keeps its own copy: our bytes stay for the cache.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data_.size()), DT_ALLOC_PERM));
    std::memcpy(copy, data_.data(), data_.size());
    if (dtStatusFailed(nav_->init(copy, static_cast<int>(data_.size()), DT_TILE_FREE_DATA))) {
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

std::unique_ptr<NavMesh> NavMesh::FromData(const std::vector<std::uint8_t>& data, std::string* error) {
    std::unique_ptr<NavMesh> m(new NavMesh());
    m->data_ = data;
    if (data.empty() || !m->Init(error)) {
        if (error && error->empty()) *error = "empty navigation data";
        return nullptr;
    }
    return m;
}

std::unique_ptr<NavMesh> NavMesh::Bake(const std::vector<float>& verts, const std::vector<int>& tris,
                                       const NavMeshSettings& s, const std::function<bool(const Vector3&)>& solid,
                                       std::string* error) {
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    if (nv == 0 || nt == 0) {
        if (error) *error = "no walkable geometry";
        return nullptr;
    }
    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch * 1.0f;
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    RecastParts p;
    auto fail = [&](const char* what) -> std::unique_ptr<NavMesh> {
        if (error) *error = what;
        return nullptr;
    };
    p.hf = rcAllocHeightfield();
    if (!p.hf || !rcCreateHeightfield(&ctx, *p.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the voxel grid could not be made");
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
                    Vector3 top(cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs,
                                cfg.bmin[1] + (static_cast<float>(sp->smax) + 0.5f) * cfg.ch,
                                cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs);
                    if (solid(top)) sp->area = RC_NULL_AREA;
                }
            }
        }
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.hf);

    p.chf = rcAllocCompactHeightfield();
    if (!p.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf, *p.chf))
        return fail("the compact heightfield could not be built");
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return fail("erosion failed");
    if (!rcBuildDistanceField(&ctx, *p.chf)) return fail("the distance field could not be built");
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
    if (p.pmesh->npolys == 0) return fail("nothing is walkable");

    for (int i = 0; i < p.pmesh->npolys; ++i) {
        if (p.pmesh->areas[i] == RC_WALKABLE_AREA) p.pmesh->flags[i] = kWalkFlag;
    }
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
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, p.pmesh->bmin);
    rcVcopy(params.bmax, p.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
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
    if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref) return false;
    out = Vector3(nearest[0], nearest[1], nearest[2]);
    return true;
}

bool NavMesh::FindPath(const Vector3& a, const Vector3& b, std::vector<Vector3>& corners) const {
    corners.clear();
    if (!query_) return false;
    dtQueryFilter filter;
    const float ext[3] = {2, 4, 2};
    dtPolyRef ra = 0, rb = 0;
    float pa[3], pb[3];
    query_->findNearestPoly(&a.x, ext, &filter, &ra, pa);
    query_->findNearestPoly(&b.x, ext, &filter, &rb, pb);
    if (!ra || !rb) return false;
    constexpr int kMax = 256;
    dtPolyRef path[kMax];
    int n = 0;
    if (dtStatusFailed(query_->findPath(ra, rb, pa, pb, &filter, path, &n, kMax)) || n == 0) return false;
    float straight[kMax * 3];
    int ns = 0;
    query_->findStraightPath(pa, pb, path, n, straight, nullptr, nullptr, &ns, kMax);
    for (int i = 0; i < ns; ++i) corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    // A partial path ends short of b.
    return ns > 0 && path[n - 1] == rb;
}

int NavMesh::PolygonCount() const {
    if (!nav_) return 0;
    int n = 0;
    const dtNavMesh* nav = nav_;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* t = nav->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

}  // namespace eng
