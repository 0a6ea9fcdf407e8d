/*
 * Checks the math helpers against values worked out by hand: rotations, small vectors, a ray
 * against a box, and keyed gradients and curves. Each test stands alone and shares no state. Round
 * trips through quaternions are compared within a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"

using namespace eng;

// -20 comes back as 340 and 370 as 10, so callers must not expect the sign or the extra turn they
// put in.
TEST(Math, EulerAnglesRoundTripAndReadBackInZeroTo360) {
    struct Case { Vector3 in, out; } cases[] = {
        {{0, 90, 0}, {0, 90, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 10}, {30, 45, 10}},
        {{-20, 0, 0}, {340, 0, 0}},
        {{0, 0, 370}, {0, 0, 10}},
    };
    for (auto& c : cases) {
        Vector3 back = math::EulerAngles(math::Euler(c.in));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.out[i], 1e-3f) << c.in[i];
    }
}

TEST(Math, YawTurnsForwardTowardsPlusX) {
    Vector3 f = math::Euler(0, 90, 0) * Vector3(0, 0, 1);
    EXPECT_TRUE(math::Equal(f, {1, 0, 0}));
    Quaternion look = math::LookRotation({1, 0, 0});
    EXPECT_NEAR(math::EulerAngles(look).y, 90.0f, 1e-3f);
    // A zero direction has no heading, and the answer is the identity rather than NaN.
    EXPECT_EQ(math::LookRotation({0, 0, 0}), math::Identity());
}

TEST(Math, YawOnlyKeepsTheHeadingAndDropsPitchAndRoll) {
    struct Case { Vector3 euler; float yaw; } cases[] = {
        {{0, 40, 0}, 40},
        {{30, 40, -25}, 40},
        {{-60, 300, 80}, 300},
        {{90, 120, 0}, 120},   // nose down: the heading is where its top points
        {{-90, 120, 0}, 120},  // nose up
    };
    for (auto& c : cases) {
        const Quaternion q = math::YawOnly(math::Euler(c.euler));
        EXPECT_TRUE(math::Equal(q * Vector3(0, 1, 0), {0, 1, 0})) << c.euler.x;
        // At pitch 90 forward points straight down and has no heading, but the up axis has turned
        // to lie along it. At -90 up lies the opposite way, so its sign must be reversed.
        EXPECT_NEAR(math::Angle(q, math::Euler(0, c.yaw, 0)), 0.0f, 0.05f) << c.euler.x;
    }
}

TEST(Math, TinyVectorsNormaliseToZeroAndEqualityUsesSquaredDistance) {
    EXPECT_EQ(math::Normalize(Vector3(1e-6f, 0, 0)), Vector3(0));
    EXPECT_NEAR(glm::length(math::Normalize(Vector3(3, 4, 0))), 1.0f, 1e-6f);
    // The gaps square to about 1e-12 and 1e-6; the limit lies between the two.
    EXPECT_TRUE(math::Equal({1, 1, 1}, {1, 1, 1.000001f}));
    EXPECT_FALSE(math::Equal({1, 1, 1}, {1, 1, 1.001f}));
}

TEST(Math, RayEntersABoxAtTheHandComputedDistance) {
    Bounds b{{0, 1, 10}, {2, 1, 0.5f}};  // z from 9.5 to 10.5
    float d = 0;
    ASSERT_TRUE(b.IntersectRay(Ray({0, 1, 0}, {0, 0, 1}), d));
    EXPECT_FLOAT_EQ(d, 9.5f);
    ASSERT_TRUE(b.IntersectRay(Ray({0, 1, 0}, {0.1f, 0, 1}), d));
    // The slanted direction has length sqrt(1.01), so d is a true distance of about 9.547, not the
    // 9.5 steps along an unnormalised ray.
    EXPECT_NEAR(d, 9.5f * std::sqrt(1.0f + 0.01f), 1e-4f);
    EXPECT_FALSE(b.IntersectRay(Ray({0, 1, 0}, {0, 0, -1}), d));
    ASSERT_TRUE(b.IntersectRay(Ray({0, 1, 10}, {0, 0, 1}), d));
    EXPECT_LE(d, 0.0f) << "from inside: a negative entry distance";
}

TEST(Math, GradientAndCurveEvaluateBetweenTheirKeys) {
    Gradient g;
    // Alpha has its own keys: both colours carry alpha 1, yet the middle reads 0.5.
    g.SetKeys({{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}}, {{1, 0}, {0, 1}});
    Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-5f);
    AnimationCurve c = AnimationCurve::Linear(0, 0, 1, 2);
    EXPECT_NEAR(c.Evaluate(0.25f), 0.5f, 1e-5f);
    EXPECT_EQ(c.Evaluate(5), 2.0f);
    // Ties go to the even neighbour.
    EXPECT_EQ(math::RoundToInt(2.5f), 2);
    EXPECT_EQ(math::RoundToInt(3.5f), 4);
    EXPECT_EQ(math::Log2(256), 8);
    EXPECT_EQ(ToString(Vector3(1, 2.345f, -3)), "(1.00, 2.35, -3.00)");
}
