#pragma once
// Camera: projection and the screen <-> world maths. Works headless (no GPU): aiming code
// uses it in headless runs. The camera looks along its object's forward axis (+Z), +Y up.
//
// Screen points are pixels with the origin at the BOTTOM-LEFT of the camera's target
// (the screen, or its target texture). In a screen point (x, y, z), z is the depth along
// the camera's forward axis (view depth), not the distance along the ray.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/texture.h"

namespace eng {

enum class CameraClear : std::int32_t { SolidColor = 0, Gradient = 1, DepthOnly = 2, Nothing = 3 };
template <>
struct EnumNames<CameraClear> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"SolidColor", "Gradient", "DepthOnly", "Nothing"};
        return n;
    }
};

class Camera final : public Component {
public:
    float fieldOfView = 60;        // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;    // half the view height in world units
    float depth = 0;               // cameras draw in ascending depth
    CameraClear clearFlags = CameraClear::Gradient;
    Color backgroundColor{0.62f, 0.80f, 0.96f, 1};   // the top colour with Gradient
    Color horizonColor{0.93f, 0.95f, 0.97f, 1};      // the bottom colour with Gradient
    Ref<RenderTexture> targetTexture;                 // none: the screen
    std::int32_t cullingMask = -1;                    // layers drawn

    // The first active and enabled camera tagged "MainCamera", in activation order.
    static Camera* Main();
    static const std::vector<Camera*>& All();  // active and enabled, in activation order

    int PixelWidth() const;   // of the target texture, else of the screen
    int PixelHeight() const;
    float Aspect() const;

    // View space as GL sees it (x right, y up, looking down -Z); no scale.
    Matrix4 WorldToCameraMatrix() const;
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjection() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    // Ray from the near plane through the pixel (origin bottom-left).
    Ray ScreenPointToRay(const Vector3& screen) const;
    // The world point at view depth screen.z under the pixel (screen.x, screen.y).
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // Pixel (origin bottom-left) and view depth of a world point (z < 0: behind).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;   // 0..1 across the target
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

    // Draws the scene from this camera once into its target (texture or screen).
    // False, with one error line, when no renderer runs (headless).
    bool Render();

    void Fields(Archive& ar) override;

    ~Camera() override;

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;
};

}  // namespace eng
