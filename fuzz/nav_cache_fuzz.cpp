// libFuzzer target for the navigation-mesh cache reader.
// Besides "never crash": a cache file is taken only whole (tag, bake hash, size, checksum),
// and whatever tile data the checks let through must survive everything an agent does with
// a mesh: nearest points, paths, and a crowd walking on it.
// With FUZZ_SEED_DIR set and that folder empty, the target first writes real bakes (their
// cache files and their bare tile data) there as seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/navigation/navigation.h"
#include "tests/support/navmesh_workout.h"

namespace {

constexpr std::uint64_t kHash = 0x5eed;

void Require(bool ok) {
    if (!ok) std::abort();
}

// A floor with a box on it, as the bake sees static geometry.
void AddBox(std::vector<float>& v, std::vector<int>& t, eng::Vector3 c, eng::Vector3 size) {
    const int base = static_cast<int>(v.size() / 3);
    for (int i = 0; i < 8; ++i) {
        v.push_back(c.x + ((i & 1) ? 0.5f : -0.5f) * size.x);
        v.push_back(c.y + ((i & 2) ? 0.5f : -0.5f) * size.y);
        v.push_back(c.z + ((i & 4) ? 0.5f : -0.5f) * size.z);
    }
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : faces)
        for (int k : {f[0], f[2], f[1]}) t.push_back(base + k);
}

void WriteSeeds(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;
    int n = 0;
    for (float wall : {0.0f, 6.0f, 12.0f}) {
        std::vector<float> v;
        std::vector<int> t;
        AddBox(v, t, {0, -0.5f, 0}, {20, 1, 20});
        if (wall > 0) AddBox(v, t, {0, 1.5f, 0}, {wall, 3, 1});
        std::string error;
        auto mesh = eng::NavMesh::Bake(v, t, eng::NavMeshSettings{}, {}, &error);
        if (!mesh) continue;
        for (const auto& bytes : {mesh->CacheBytes(kHash), mesh->Data()}) {
            const auto path = dir / ("seed" + std::to_string(n++) + ".bin");
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_SEED_DIR")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    // As a cache file: taken whole or refused with a reason.
    auto cached = eng::NavMesh::FromCache(bytes, kHash, &error);
    Require(cached != nullptr || !error.empty());
    if (cached) sftest::WorkOutMesh(*cached);
    // As the tile data a matching checksum lets through.
    error.clear();
    auto mesh = eng::NavMesh::FromData(bytes, &error);
    Require(mesh != nullptr || !error.empty());
    if (mesh) {
        sftest::WorkOutMesh(*mesh);
        Require(eng::NavMesh::FromCache(mesh->CacheBytes(kHash), kHash, &error) != nullptr);
    }
    return 0;
}
