#include "app/setup.h"

#include "battle/throwing/autoplay.h"
#include "framework/host/halyard.h"
#include "platform/audio/audio.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"

namespace shieldfall {

namespace {
const DeviceProfile kDevices[] = {
    {"phone", 1080, 2400, 420, {0, 66, 1080, 2250}},  // tall phone with a notch and a home bar
    {"phone-small", 720, 1280, 320, {0, 0, 720, 1280}},
    {"tablet", 1536, 2048, 264, {0, 0, 1536, 2048}},
};
}  // namespace

// Mesh colliders that name a render mesh take its triangles.
static bool ReadRenderMesh(const eng::Asset& asset, std::vector<eng::Vector3>& vertices, std::vector<std::int32_t>& indices) {
    auto* mesh = dynamic_cast<const eng::Mesh*>(&asset);
    if (!mesh) return false;
    vertices = mesh->positions;
    indices.assign(mesh->indices.begin(), mesh->indices.end());
    return true;
}

const DeviceProfile* FindDevice(const std::string& name) {
    for (const auto& d : kDevices)
        if (name == d.name) return &d;
    return nullptr;
}

std::string DeviceNames() {
    std::string s;
    for (const auto& d : kDevices) s += (s.empty() ? "" : ", ") + std::string(d.name);
    return s;
}

void Install(eng::Engine& engine, const InstallOptions& options) {
    InstallBattleRuntime(engine);  // every type, and the subsystems a battle runs on
    eng::MeshCollider::SetMeshReader(&ReadRenderMesh);
    eng::ParticleSystems::Install(engine);
    eng::AudioOptions audio;
    audio.useDevice = options.audioDevice;
    eng::InstallAudio(engine, audio);
    Halyard::InstallStartupHook(engine);
}

}  // namespace shieldfall
