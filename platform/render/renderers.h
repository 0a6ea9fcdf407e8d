#pragma once
// Components that put things on screen: mesh renderers, skinned (blend-shape) renderers,
// line renderers and the light. All of them are plain data headless; only a running
// `Renderer` draws them.
//
// Data fields:
//   MeshDrawer        "mesh": "@Box", "materials": ["@Blue"] (or "material": "@Blue"),
//                       "shadowRadius"; the object's layer is tested against the camera's mask.
//   SkinnedMeshDrawer the same plus "blendShapeWeights": [0, 100, ...] (0..100 each)
//   LineDrawer        "positionCount", "positions", "startWidth", "endWidth",
//                       "colorGradient", "material", "useWorldSpace"
//   Light               "color", "intensity", "ambientSky", "ambientGround"
#include <memory>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace eng {

// Default light of a scene without a Light, and the defaults of a new one: a warm sun and
// a cool sky, soft enough that the sides' colours stay true.
namespace lighting {
inline constexpr Color kSun{1.0f, 0.96f, 0.90f, 1};
inline constexpr Color kAmbientSky{0.50f, 0.55f, 0.63f, 1};
inline constexpr Color kAmbientGround{0.33f, 0.31f, 0.28f, 1};
inline constexpr Vector3 kSunDirection{0.35f, -0.85f, 0.4f};  // the way the light travels
}  // namespace lighting

using MaterialList = pool::List<Ref<Material>>;

// Shared base of the mesh renderers: the mesh, the shared materials and the renderer's
// own instances.
class MeshDrawer : public Component {
public:
    MeshDrawer();
    ~MeshDrawer() override;

    Ref<Mesh> mesh;
    // Radius of the soft round shadow drawn on the ground under the object's origin
    // (0: none). Cheap contact shadows that keep crowds readable.
    float shadowRadius = 0;

    // Shared materials: the assets themselves (one per submesh; we draw the first).
    Ref<Material> sharedMaterial() const { return materials_.empty() ? Ref<Material>() : materials_[0]; }
    void SetSharedMaterial(const Ref<Material>& m);
    const MaterialList& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(MaterialList m);

    // The renderer's own material: on first use a copy of the shared one, owned by this
    // renderer, then kept (later calls return the same copy). Never null.
    Material* GetMaterial();
    // Assigns a material as the renderer's material (no copy).
    void SetMaterial(const Ref<Material>& m) { SetSharedMaterial(m); }
    // Every material as instances (copies the shared ones not yet owned).
    std::vector<Material*> GetMaterials();

    // World-space bounds of the mesh (empty bounds at the position without one).
    Bounds WorldBounds() const;
    // The mesh as drawn this frame (skinned renderers: deformed by their blend shapes).
    virtual const Mesh* MeshToDraw() { return mesh.Get(); }

    void Fields(Archive& ar) override;

    static const std::vector<MeshDrawer*>& All();  // active and enabled

public:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    Material* OwnInstance(std::size_t slot);
    MaterialList materials_;
    std::vector<std::unique_ptr<Material>> instances_;  // copies this renderer owns
    std::int32_t listSlot_ = -1;
};

// A mesh renderer whose mesh deforms by blend shapes (weights 0..100, as the tween
// helpers set them). Blended on the CPU when weights change.
class SkinnedMeshDrawer final : public MeshDrawer {
public:
    float GetBlendShapeWeight(int index) const;            // 0 outside the mesh's shapes
    void SetBlendShapeWeight(int index, float weight);      // ignored outside them
    // The deformed mesh the renderer draws (the shared mesh while every weight is 0).
    const Mesh* DeformedMesh();
    const Mesh* MeshToDraw() override { return DeformedMesh(); }
    void Fields(Archive& ar) override;

private:
    std::vector<float> weights_;
    std::unique_ptr<Mesh> deformed_;
    bool dirty_ = true;
};

// A camera-facing ribbon through points, with widths and a colour gradient along it.
class LineDrawer final : public Component {
public:
    LineDrawer();
    ~LineDrawer() override;

    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Gradient colorGradient;
    Ref<Material> material;      // none: "Sprites-Default"
    bool useWorldSpace = true;   // false: positions are local to the object

    int positionCount() const { return count_; }
    void SetPositionCount(int n);                          // keeps the first points
    // Copies the first positionCount() points of `points` (a longer array is fine; a
    // shorter one sets only the points it has).
    void SetPositions(std::span<const Vector3> points);
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    std::span<const Vector3> Positions() const { return {points_.data(), static_cast<std::size_t>(count_)}; }

    void Fields(Archive& ar) override;
    static const std::vector<LineDrawer*>& All();

public:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    std::vector<Vector3> points_;  // capacity grows, never shrinks
    int count_ = 0;
    std::int32_t listSlot_ = -1;
};

// The scene's directional light (shining along its forward axis) and ambient light.
class Light final : public Component {
public:
    Color color = lighting::kSun;
    float intensity = 1.0f;
    Color ambientSky = lighting::kAmbientSky;        // ambient from above
    Color ambientGround = lighting::kAmbientGround;  // ambient from below

    ~Light() override;
    static Light* Main();  // the first active and enabled light
    void Fields(Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;
};

}  // namespace eng
