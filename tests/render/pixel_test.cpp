/*
 * Renders one red box offscreen and tells box from background by pixel colour.
 */
#include <gtest/gtest.h>

#include "tests/render/render_fixture.h"

using namespace eng;
using sftest::RenderPixels;

namespace {
// The ratios reject grey and white, whose red is high but no higher than their green and blue.
bool Reddish(Color c) { return c.r > 0.35f && c.r > c.g * 1.6f && c.r > c.b * 1.6f; }
}  // namespace

TEST_F(RenderPixels, ARedBoxInFrontOfTheCameraCoversTheCentrePixel) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    Draw();
    Keep("red_box");
    EXPECT_TRUE(Reddish(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
    EXPECT_FALSE(Reddish(Pixel(2, 2))) << "the corner shows the background";
}
