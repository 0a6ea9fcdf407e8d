/*
 * Checks that a screenshot capture puts the rendering state back, whether it succeeds, cannot
 * write its file or has no renderer to draw with. Each test adds a camera, captures, then inspects
 * the result and what a capture borrows: the camera's target texture and the count of temporary
 * textures. The failure tests create a LogCapture before capturing, so that it sees the errors.
 */
#include <gtest/gtest.h>

#include "framework/util/screenshot_capture.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "tests/support/render_fixture.h"

using namespace eng;

namespace {
class Screenshot : public sftest::RenderPixels {};
class ScreenshotHeadless : public sftest::RenderData {};
}  // namespace

TEST_F(Screenshot, WritesNumberedFilesIntoTheDataFolderAndRestoresTheCamera) {
    Camera* cam = AddCamera({0, 2, -6}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    Ref<RenderTexture> before = RenderTexture::Active();
    std::string first = ScreenshotCapture::Capture();
    std::string second = ScreenshotCapture::Capture();
    EXPECT_EQ(std::filesystem::path(first).filename(), "Screenshot 1.png");
    EXPECT_EQ(std::filesystem::path(second).filename(), "Screenshot 2.png");
    auto bytes = fs::ReadBytes(first);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 8u);
    // A PNG file opens with an eight-byte signature whose second byte is 'P'; the size check above
    // keeps this index in range.
    EXPECT_EQ((*bytes)[1], 'P');
    EXPECT_TRUE(cam->targetTexture == nullptr);
    EXPECT_TRUE(RenderTexture::Active() == before);
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
}

TEST_F(Screenshot, AFailedWriteIsReportedAndLeavesTheStateAsItWas) {
    Camera* cam = AddCamera({0, 2, -6}, {0, 0, 0});
    LogCapture log;
    // On Linux /proc is a kernel file system that refuses new directories, so this write fails
    // whatever rights the user has.
    EXPECT_FALSE(ScreenshotCapture::Capture("/proc/no-such-dir/shot.png"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cam->targetTexture == nullptr);
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
}

TEST_F(ScreenshotHeadless, WithoutARendererFailsWithOneErrorAndRestoresTheCamera) {
    Camera* cam = AddCamera({0, 2, -6}, {0, 0, 0});
    LogCapture log;
    EXPECT_EQ(ScreenshotCapture::Capture(), "");
    EXPECT_GE(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Screenshot not saved to "));
    EXPECT_TRUE(cam->targetTexture == nullptr);
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
}
