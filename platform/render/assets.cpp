// The built-in render assets and the registration of the render types.
#include <stb_image.h>

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/core/log.h"

namespace eng {

namespace {

std::unique_ptr<Material> MakeMaterial(std::string_view shader, Color c) {
    auto m = std::make_unique<Material>(shader);
    m->SetColor(c);
    return m;
}

std::unique_ptr<Texture> Checker() {
    auto t = Texture::Create(8, 8, TextureFormat::RGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t->SetPixel(x, y, ((x + y) & 1) ? Color{0.85f, 0.85f, 0.85f, 1} : Color::White());
    t->filter = FilterMode::Point;
    t->wrap = TextureWrapMode::Repeat;
    return t;
}

// PNG (and other stb formats) files under the assets folder, as textures by file name.
std::unique_ptr<Asset> LoadImageFile(const std::filesystem::path& path) {
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load_thread(1);  // our rows run bottom first
    std::uint8_t* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::Error(path.string() + ": not a readable image");
        return nullptr;
    }
    auto t = Texture::Create(w, h, TextureFormat::RGBA32, data);
    stbi_image_free(data);
    return t;
}

}  // namespace

void RegisterRenderAssets() {
    RegisterComponent<Camera>("Camera");
    RegisterComponent<MeshDrawer>("MeshDrawer");
    RegisterComponent<SkinnedMeshDrawer>("SkinnedMeshDrawer");
    RegisterComponent<LineDrawer>("LineDrawer");
    RegisterComponent<Light>("Light");
    RegisterAsset<Material>("Material");
    Resources::RegisterLoader(".png", &LoadImageFile);
    // Once per engine: replacing the assets would leave every renderer holding a gone mesh.
    if (Resources::Load<Mesh>("Box")) return;

    Resources::Add("Box", MadeOnce("Box", &meshes::Box));
    Resources::Add("Sphere", MadeOnce("Sphere", &meshes::Sphere));
    Resources::Add("Capsule", MadeOnce("Capsule", &meshes::Capsule));
    Resources::Add("Cylinder", MadeOnce("Cylinder", &meshes::Cylinder));
    Resources::Add("Plane", MadeOnce("Plane", &meshes::Plane));
    Resources::Add("Quad", MadeOnce("Quad", &meshes::Quad));
    Resources::Add("SquashSphere", MadeOnce("SquashSphere", &meshes::SquashSphere));

    Resources::Add("White", Texture::Solid(4, 4, Color::White()));
    Resources::Add("Checker", Checker());

    Resources::Add("Default-Material", MakeMaterial("Lit", Color::White()));
    Resources::Add("Sprites-Default", MakeMaterial("Sprites/Default", Color::White()));
}

}  // namespace eng
