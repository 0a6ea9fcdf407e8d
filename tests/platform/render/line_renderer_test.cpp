/*
 * Drives a LineDrawer through its point list and through JSON loading. The first test reuses one
 * line for long writes, short writes and count changes, so each expectation depends on the calls
 * before it. The second builds an object with Loader and reads the finished component back.
 */
#include <gtest/gtest.h>

#include "platform/core/loader.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderData;

TEST_F(RenderData, SetPositionsUsesOnlyTheFirstPositionCountPointsOfALongerArray) {
    auto* line = e->CreateObject("Arc")->AddComponent<LineDrawer>();
    line->SetPositionCount(3);
    const Vector3 pts[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    line->SetPositions(pts);
    ASSERT_EQ(line->Positions().size(), 3u);
    EXPECT_EQ(line->GetPosition(2), Vector3(2, 0, 0));
    // An index at or past the count reads as the zero vector, so the fourth point of the array,
    // (3, 0, 0), must not show through.
    EXPECT_EQ(line->GetPosition(3), Vector3(0)) << "outside the count";
    // A shorter array sets the points it has and keeps the rest.
    const Vector3 two[2] = {{9, 9, 9}, {8, 8, 8}};
    line->SetPositions(two);
    EXPECT_EQ(line->GetPosition(1), Vector3(8, 8, 8));
    EXPECT_EQ(line->GetPosition(2), Vector3(2, 0, 0));
    // Shrinking and growing again keeps the stored points.
    line->SetPositionCount(1);
    line->SetPositionCount(3);
    EXPECT_EQ(line->GetPosition(2), Vector3(2, 0, 0));
}

TEST_F(RenderData, ALineDrawerLoadsItsWidthsGradientAndPointsFromData) {
    auto root = Loader::ObjectFromJson(R"({"name": "Arc", "components": [{"type": "LineDrawer",
        "startWidth": 0.3, "endWidth": 0.1, "material": "@Sprites-Default",
        "positions": [[0, 0, 0], [0, 1, 2]],
        "colorGradient": {"colorKeys": [{"color": [1, 0, 0, 1], "time": 0}, {"color": [0, 0, 1, 1], "time": 1}],
                          "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}]})", "arc.json");
    ASSERT_NE(root, nullptr);
    auto* line = root->GetComponent<LineDrawer>();
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->startWidth, 0.3f);
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vector3(0, 1, 2));
    EXPECT_EQ(line->material->GetShader().kind, ShaderKind::SpritesDefault);
    // Halfway between the two keys red goes from 1 to 0 and alpha from 1 to 0, so both read 0.5.
    Color mid = line->colorGradient.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-3f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-3f);
}
