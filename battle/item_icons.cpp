#include "battle/item_icons.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/player_outfit.h"
#include "framework/shop/customization_item.h"
#include "framework/shop/shop_configuration.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"

namespace ItemIcons {
namespace {

using eng::Vector3;

constexpr int kStageLayer = 31;               // seen by the icon camera only
const Vector3 kStageOrigin(0, -500, 0);       // far from anything a scene holds
const Vector3 kViewDirection(-0.55f, -0.35f, -1.0f);  // from the front, a little from the right and above
constexpr const char* kMarker = "SideMarker";

// The camera's culling mask goes by the layer of each object itself, so children must be moved too
// or their meshes would be missing from the picture.
void SetLayerTree(eng::SceneObject& o, int layer) {
    o.SetLayer(layer);
    for (const auto& child : o.Children()) SetLayerTree(*child, layer);
}

void CollectRenderers(eng::SceneObject& o, std::vector<eng::MeshDrawer*>& out) {
    if (auto* r = o.GetComponent<eng::MeshDrawer>()) out.push_back(r);
    for (const auto& child : o.Children()) CollectRenderers(*child, out);
}

eng::MeshDrawer* AddMesh(eng::SceneObject& parent, const char* name, const char* mesh, const char* material, Vector3 position,
                           Vector3 scale) {
    eng::SceneObject* o = eng::CreateObject(name);
    o->GetTransform().SetParent(&parent.GetTransform(), false);
    o->GetTransform().SetLocalPosition(position);
    o->GetTransform().SetLocalScale(scale);
    auto* r = o->AddComponent<eng::MeshDrawer>();
    r->mesh = eng::Resources::Load<eng::Mesh>(mesh);
    r->SetSharedMaterial(eng::Resources::Load<eng::Material>(material));
    return r;
}

// What an icon shows, and the part of it the picture frames.
struct Subject {
    eng::SceneObject* root = nullptr;
    eng::Bounds focus;
    bool hasFocus = false;
};

// A soldier of the player's side as the battle dresses it (the body sits 0.6 below the
// soldier's origin, where hats are placed). `bust`: framed on the head and shoulders, as
// the hats are, so that a skin's tab icon matches its neighbours.
Subject Soldier(CustomizationItem* item, bool bust) {
    Subject s;
    s.root = eng::CreateObject("IconSoldier");
    s.root->GetTransform().SetPosition(kStageOrigin);
    eng::MeshDrawer* body = AddMesh(*s.root, "Body", "Soldier", "Material_Soldier_Alliance", Vector3(0, -0.6f, 0), Vector3(1));
    if (auto* material = dynamic_cast<CustomizationMaterial*>(item)) material->ApplyTo(*body);
    if (auto* texture = dynamic_cast<CustomizationTexture*>(item)) texture->ApplyTo(*body);
    // A pistol in hand, as every soldier starts, and the side's ring at its feet.
    AddMesh(*s.root, "Pistol", "Pistol", "Material_Gun", Vector3(0.3f, 0.65f, 0.25f), Vector3(1));
    AddMesh(*s.root, kMarker, "Ring", "Material_SideMarker_Alliance", Vector3(0, -0.57f, 0), Vector3(1.5f, 1, 1.5f));
    if (bust) {
        s.focus.center = kStageOrigin + Vector3(0, 0.7f, 0.02f);
        s.focus.extents = Vector3(0.36f, 0.36f, 0.36f);
        s.hasFocus = true;
    }
    if (auto* hat = dynamic_cast<CustomizationSceneObject*>(item)) {
        hat->Instantiate(&s.root->GetTransform());
        // Hats are framed on the head, the hat included.
        s.focus.center = kStageOrigin + Vector3(0, 0.86f, 0.02f);
        s.focus.extents = Vector3(0.3f, 0.3f, 0.3f);
        s.hasFocus = true;
        std::vector<eng::MeshDrawer*> parts;
        for (const auto& child : s.root->Children())
            if (child->Name() != "Body" && child->Name() != "Pistol" && child->Name() != kMarker) CollectRenderers(*child, parts);
        for (eng::MeshDrawer* r : parts) {
            const eng::Bounds b = r->WorldBounds();
            s.focus.Encapsulate(b.Min());
            s.focus.Encapsulate(b.Max());
        }
    }
    return s;
}

// A capsule as the player throws it.
Subject Capsule(CustomizationItem* item) {
    Subject s;
    s.root = eng::CreateObject("IconCapsule");
    s.root->GetTransform().SetPosition(kStageOrigin);
    eng::MeshDrawer* body = AddMesh(*s.root, "Body", "Capsule", "Blue", Vector3(0), Vector3(0.8f, 0.6f, 0.8f));
    if (auto* material = dynamic_cast<CustomizationMaterial*>(item)) material->ApplyTo(*body);
    // The side's band and cap, as the capsule blueprint has them.
    AddMesh(*s.root, kMarker, "Cylinder", "Blue", Vector3(0), Vector3(0.88f, 0.26f, 0.88f));
    AddMesh(*s.root, kMarker, "Sphere", "Blue", Vector3(0, 0.48f, 0), Vector3(0.62f, 0.32f, 0.62f));
    s.root->GetTransform().SetLocalEulerAngles(Vector3(0, 0, -20));
    return s;
}

Subject Stage(const std::string& category, CustomizationItem* item, bool bust) {
    if (category == PlayerOutfit::kCapsules) return Capsule(item);
    return Soldier(item, bust);
}

// Frames the subject from the view direction with an orthographic camera.
void Frame(eng::Camera& camera, Subject& s) {
    std::vector<eng::MeshDrawer*> renderers;
    CollectRenderers(*s.root, renderers);
    eng::Bounds all;
    bool first = true;
    for (eng::MeshDrawer* r : renderers) {
        const eng::Bounds b = r->WorldBounds();
        if (first) all = b;
        all.Encapsulate(b.Min());
        all.Encapsulate(b.Max());
        first = false;
    }
    const eng::Bounds& focus = s.hasFocus ? s.focus : all;
    eng::Transform& t = camera.GetTransform();
    const Vector3 dir = eng::math::Normalize(kViewDirection);
    t.SetRotation(eng::math::LookRotation(dir));
    // The focus box's corners in view space give the picture's centre and half height.
    const eng::Quaternion inv = glm::inverse(t.Rotation());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner = focus.center + Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * focus.extents;
        const Vector3 v = inv * (corner - focus.center);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const Vector3 centre = focus.center + t.Rotation() * Vector3((minX + maxX) / 2, (minY + maxY) / 2, 0);
    const float radius = glm::length(all.extents) + glm::length(all.center - focus.center) + 1;
    t.SetPosition(centre - dir * (radius + 1));
    camera.orthographic = true;
    camera.orthographicSize = std::max(maxX - minX, maxY - minY) / 2 * 1.08f;
    camera.nearClipPlane = 0.1f;
    camera.farClipPlane = radius * 2 + 4;
}

CustomizationItem* FirstItem(const HalyardNamespace::ShopConfiguration::TabHolder& tab) {
    return !tab.Items.empty() && tab.Items.front() ? tab.Items.front().Get() : tab.DefaultItem.Get();
}

// Straight alpha from the premultiplied edges the clear to transparent black leaves.
void Unpremultiply(eng::Texture& t, int x0, int y0, int size) {
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            eng::Color c = t.GetPixel(x, y);
            // Clear pixels would divide by zero and opaque ones need no change. In between, a red
            // of 0.25 at alpha 0.5 becomes 0.5.
            if (c.a <= 0 || c.a >= 1) continue;
            t.SetPixel(x, y, {std::min(1.0f, c.r / c.a), std::min(1.0f, c.g / c.a), std::min(1.0f, c.b / c.a), c.a});
        }
}

}  // namespace

int RenderMissing(HalyardNamespace::ShopConfiguration& configuration) {
    if (!eng::Renderer::Current()) return 0;
    struct Job {
        const std::string* category;
        CustomizationItem* item;
        HalyardNamespace::ShopConfiguration::TabHolder* tab = nullptr;  // set: the tab's own icon, a bust of the item
    };
    std::vector<Job> jobs;
    for (auto& tab : configuration.MutableTabs()) {
        if (CustomizationItem* d = tab.DefaultItem.Get(); d && !d->Icon()) jobs.push_back({&tab.Category, d});
        for (const auto& r : tab.Items)
            if (CustomizationItem* i = r.Get(); i && !i->Icon()) jobs.push_back({&tab.Category, i});
        // A skin's own icon is the whole soldier; its tab shows a bust like the hats' tab.
        if (CustomizationItem* first = FirstItem(tab); first && !tab.Icon && tab.Category == PlayerOutfit::kSkins)
            jobs.push_back({&tab.Category, first, &tab});
    }
    if (jobs.empty()) return 0;

    const int columns = 8;
    const int rows = static_cast<int>((jobs.size() + columns - 1) / columns);
    auto atlasOwned = eng::Texture::Create(columns * kSize, rows * kSize, eng::TextureFormat::RGBA32);
    eng::Texture* atlas = atlasOwned.get();
    eng::Resources::Add("ItemIcons", std::move(atlasOwned));

    eng::Ref<eng::RenderTexture> target = eng::RenderTexture::GetTemporary(kSize, kSize);
    eng::SceneObject* cameraObject = eng::CreateObject("IconCamera");
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    camera->targetTexture = target;
    camera->clearFlags = eng::CameraClear::SolidColor;
    camera->backgroundColor = eng::Color::Clear();
    camera->cullingMask = 1 << kStageLayer;

    int drawn = 0;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        Subject s = Stage(*jobs[k].category, jobs[k].item, jobs[k].tab != nullptr);
        SetLayerTree(*s.root, kStageLayer);
        Frame(*camera, s);
        const int x = static_cast<int>(k % columns) * kSize, y = static_cast<int>(k / columns) * kSize;
        bool ok = camera->Render();
        if (ok) {
            eng::RenderTexture::SetActive(target);
            ok = atlas->ReadPixels(eng::Rect{0, 0, static_cast<float>(kSize), static_cast<float>(kSize)}, x, y);
            eng::RenderTexture::SetActive({});
        }
        // Gone before the next subject: destruction is deferred, so take it out of sight now.
        s.root->SetActive(false);
        eng::Destroy(s.root);
        if (!ok) continue;
        Unpremultiply(*atlas, x, y, kSize);
        auto sprite = eng::ui::Sprite::Create(atlas, eng::Rect{static_cast<float>(x), static_cast<float>(y), kSize, kSize});
        eng::ui::Sprite* icon = sprite.get();
        if (jobs[k].tab) {
            eng::Resources::Add("TabIcon_" + *jobs[k].category, std::move(sprite));
            jobs[k].tab->Icon = eng::Ref<eng::ui::Sprite>(icon);
        } else {
            eng::Resources::Add("Icon_" + jobs[k].item->Name(), std::move(sprite));
            jobs[k].item->SetIcon(icon);
        }
        ++drawn;
    }
    atlas->Apply();
    cameraObject->SetActive(false);
    eng::Destroy(cameraObject);
    eng::RenderTexture::ReleaseTemporary(target);

    for (auto& tab : configuration.MutableTabs()) {
        if (tab.Icon) continue;
        if (CustomizationItem* first = FirstItem(tab); first && first->Icon()) tab.Icon = eng::Ref<eng::ui::Sprite>(first->Icon());
    }
    return drawn;
}

void RenderShopIcons() {
    auto configuration = eng::Resources::Load<HalyardNamespace::ShopConfiguration>("ShopConfiguration");
    if (!configuration) return;
    const int drawn = RenderMissing(*configuration.Get());
    if (drawn > 0) eng::Log::Debug("Drew " + std::to_string(drawn) + " shop item icons");
}

}  // namespace ItemIcons
