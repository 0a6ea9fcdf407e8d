/*
 * Keeps the list of active cameras and converts points between world space, the 0..1 viewport and
 * target pixels. Activation appends a camera to the shared list and deactivation or destruction
 * takes it out, so the tag lookup follows activation order. The screen functions scale by the
 * target's size and hand over to the viewport functions, which use the same field of view, size
 * and aspect as the projection matrix.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace eng {

namespace {
// Holds plain pointers, so a camera must be taken out before its memory goes.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}
// Does nothing when the camera is absent, so deactivation, destruction and the destructor can each
// call it.
void Forget(Camera* c) {
    auto& l = Cameras();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
// Camera-local axes: +X right, +Y up, +Z forward. GL view space looks down -Z.
const Matrix4 kFlipZ = glm::scale(Matrix4(1), Vector3(1, 1, -1));
}  // namespace

void Camera::OnActivated() {
    // Removing first keeps a single entry per camera and moves a reactivated one to the end.
    Forget(this);
    Cameras().push_back(this);
}
void Camera::OnDeactivated() { Forget(this); }
void Camera::OnDestroyed() { Forget(this); }
Camera::~Camera() { Forget(this); }

Camera* Camera::Main() {
    for (Camera* c : Cameras())
        if (c->Owner().CompareTag("MainCamera")) return c;
    return nullptr;
}

// This is the live list, not a copy: activating or deactivating a camera while looping over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::All() { return Cameras(); }

int Camera::PixelWidth() const {
    if (RenderTexture* t = targetTexture.Get()) return t->Width();
    return Screen::Width();
}
int Camera::PixelHeight() const {
    if (RenderTexture* t = targetTexture.Get()) return t->Height();
    return Screen::Height();
}
float Camera::Aspect() const {
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // Scale is left out on purpose of the maths: a point 5 units ahead stays at z = 5, and the
    // flip makes it -5 for GL.
    Matrix4 camToWorld = glm::translate(Matrix4(1), t.Position()) * glm::mat4_cast(t.Rotation());
    return kFlipZ * glm::inverse(camToWorld);
}

Matrix4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = h * Aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(fieldOfView * math::kDeg2Rad, Aspect(), nearClipPlane, farClipPlane);
}

// The camera-local point (right, up, forward) at view depth z under the viewport point.
Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    // At 60 degrees and depth 10, halfH is 10 * tan(30) = 5.77, so viewport y = 1 lands 5.77 units
    // above the axis.
    float halfH = orthographic ? orthographicSize : vp.z * std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    float halfW = halfH * Aspect();
    Vector3 local(nx * halfW, ny * halfH, vp.z);
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    // A target with no width or height maps to viewport 0 instead of dividing by zero.
    return ViewportToWorldPoint({w > 0 ? s.x / w : 0, h > 0 ? s.y / h : 0, s.z});
}

Ray Camera::ScreenPointToRay(const Vector3& s) const {
    Vector3 onNear = ScreenToWorldPoint({s.x, s.y, nearClipPlane});
    if (orthographic) return Ray(onNear, GetTransform().Forward());
    // The direction runs from the eye through the near-plane point, so nearClipPlane must not be 0
    // here or the two points coincide.
    return Ray(onNear, onNear - GetTransform().Position());
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform& t = GetTransform();
    Vector3 local = glm::inverse(t.Rotation()) * (world - t.Position());
    float halfH = orthographic ? orthographicSize : std::abs(local.z) * std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    float halfW = halfH * Aspect();
    // In perspective a point level with the camera has no view extent; the centre is returned
    // rather than a division by zero.
    if (halfH <= 0 || halfW <= 0) return {0.5f, 0.5f, local.z};
    // Behind the camera the perspective divide uses |z| and mirrors, as projections do.
    float sx = local.x / halfW, sy = local.y / halfH;
    if (!orthographic && local.z < 0) { sx = -sx; sy = -sy; }
    return {(sx + 1) * 0.5f, (sy + 1) * 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

bool Camera::Render() {
    Renderer* r = Renderer::Current();
    if (!r) {
        Log::Error("Camera.Render: no renderer (headless)");
        return false;
    }
    return r->RenderCamera(*this);
}

void Camera::Fields(Archive& ar) {
    Field(ar, "fieldOfView", fieldOfView);
    Field(ar, "nearClipPlane", nearClipPlane);
    Field(ar, "farClipPlane", farClipPlane);
    Field(ar, "orthographic", orthographic);
    Field(ar, "orthographicSize", orthographicSize);
    Field(ar, "depth", depth);
    Field(ar, "clearFlags", clearFlags);
    Field(ar, "backgroundColor", backgroundColor);
    Field(ar, "horizonColor", horizonColor);
    Field(ar, "targetTexture", targetTexture);
    Field(ar, "cullingMask", cullingMask);
}

}  // namespace eng
