/*
 * Checks the maths that turns screen pixels into world points and rays and back, and how a camera
 * is chosen and sized. Pixel coordinates start at the bottom left, and z is the depth along the
 * camera's forward axis. Most tests place a camera by its position and the point it looks at,
 * convert a few pixels and compare them with that axis or with the way back. The rest cover the
 * choice of the main camera, a render target that replaces the screen size, and a render call that
 * must fail.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderData;

namespace {
constexpr float kEps = 1e-3f;

// Compares each component on its own, so eps bounds the error per axis and not the distance
// between the points.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// The screen is 108 x 240 in these tests (see the fixture).
TEST_F(RenderData, ScreenToWorldDepthIsMeasuredAlongTheCameraForwardAxisNotAlongTheRay) {
    // Placed and turned at odd angles, so that forward matches no world axis and a depth measured
    // along world Z would be caught.
    Camera* cam = AddCamera({1, 2, -3}, {4, 0, 5});
    const Vector3 camPos = cam->GetTransform().Position(), fwd = cam->GetTransform().Forward();
    for (Vector3 s : {Vector3(54, 120, 7), Vector3(0, 0, 7), Vector3(108, 240, 12.5f), Vector3(10, 200, 3)}) {
        Vector3 w = cam->ScreenToWorldPoint(s);
        // The dot product with the unit forward vector is the part of the offset that lies along
        // the view axis.
        EXPECT_NEAR(glm::dot(w - camPos, fwd), s.z, kEps) << "pixel " << s.x << "," << s.y;
    }
    // Off centre, the point lies farther than z from the camera: the depth is not the ray length.
    Vector3 corner = cam->ScreenToWorldPoint({0, 0, 7});
    EXPECT_GT(glm::distance(corner, camPos), 7.5f);
}

TEST_F(RenderData, ScreenOriginIsAtTheBottomLeft) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 10});  // looking along +Z, up +Y, right +X
    Vector3 bottomLeft = cam->ScreenToWorldPoint({0, 0, 10});
    Vector3 topRight = cam->ScreenToWorldPoint({108, 240, 10});
    EXPECT_LT(bottomLeft.x, 0);
    EXPECT_LT(bottomLeft.y, 0);
    EXPECT_GT(topRight.x, 0);
    EXPECT_GT(topRight.y, 0);
    Vector3 up = cam->WorldToScreenPoint({0, 3, 10});
    EXPECT_NEAR(up.x, 54, kEps);
    EXPECT_GT(up.y, 120) << "a point above the view axis is in the upper half";
    Ray r = cam->ScreenPointToRay({0, 0, 0});
    EXPECT_LT(r.direction.x, 0);
    EXPECT_LT(r.direction.y, 0);
}

TEST_F(RenderData, WorldToScreenUndoesScreenToWorldInPerspectiveAndOrthographic) {
    Camera* cam = AddCamera({-2, 6, -8}, {0, 0, 2}, 50);
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 6;
        // Depths from 1 to 60 and pixels near opposite corners. The looser tolerance below is in
        // pixels for x and y and in world units for z.
        for (Vector3 s : {Vector3(54, 120, 5), Vector3(3, 7, 20), Vector3(100, 230, 1), Vector3(80, 20, 60)}) {
            Vector3 w = cam->ScreenToWorldPoint(s);
            ExpectNear(cam->WorldToScreenPoint(w), s, 2e-3f);
        }
    }
}

TEST_F(RenderData, ScreenPointToRayStartsOnTheNearPlaneAndPassesThroughThePixel) {
    Camera* cam = AddCamera({0, 5, -10}, {0, 0, 0});
    Ray centre = cam->ScreenPointToRay({54, 120, 0});
    // (54, 120) is half of 108 x 240, the only pixel whose perspective ray runs along forward.
    ExpectNear(centre.direction, cam->GetTransform().Forward());
    EXPECT_NEAR(glm::dot(centre.origin - cam->GetTransform().Position(), cam->GetTransform().Forward()), cam->nearClipPlane, kEps);
    Ray off = cam->ScreenPointToRay({90, 30, 0});
    // Any point of the ray maps back to the same pixel.
    Vector3 s = cam->WorldToScreenPoint(off.GetPoint(25));
    EXPECT_NEAR(s.x, 90, 2e-3f);
    EXPECT_NEAR(s.y, 30, 2e-3f);
    // Without perspective the rays are parallel, so even a pixel near the corner looks straight
    // ahead.
    cam->orthographic = true;
    ExpectNear(cam->ScreenPointToRay({5, 5, 0}).direction, cam->GetTransform().Forward());
}

TEST_F(RenderData, TheMainCameraIsTheFirstActiveEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    SceneObject* plain = e->CreateObject("Side camera");
    plain->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr) << "untagged cameras never count";
    Camera* first = AddCamera({0, 0, 0}, {0, 0, 1});
    Camera* second = AddCamera({1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // Disabling takes a camera out of the order and enabling puts it at the end, so first now
    // stands behind second and is chosen only once second goes inactive.
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), second) << "re-enabled later, it comes after";
    second->Owner().SetActive(false);
    EXPECT_EQ(Camera::Main(), first);
}

TEST_F(RenderData, ATargetTextureGivesTheCameraItsPixelSize) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(cam->PixelWidth(), 108);
    EXPECT_EQ(cam->PixelHeight(), 240);
    Ref<RenderTexture> rt = RenderTexture::GetTemporary(64, 32);
    cam->targetTexture = rt;
    EXPECT_EQ(cam->PixelWidth(), 64);
    EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);
    // The screen point maths follow the target: its centre is on the axis.
    ExpectNear(cam->ScreenToWorldPoint({32, 16, 4}), {0, 0, 4});
    // Temporary textures are handed back explicitly: rt is still in scope when the count is
    // expected to be zero.
    RenderTexture::ReleaseTemporary(rt);
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
}

TEST_F(RenderData, RenderingACameraHeadlessFailsWithOneError) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1});
    // Capturing starts after the camera is set up, so the one error counted comes from Render().
    LogCapture log;
    EXPECT_FALSE(cam->Render());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}
