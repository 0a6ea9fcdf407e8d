/*
 * Checks that a renderer created with keepForNext outlives its engine and hands its context to the
 * next engine whose settings match, and that other engines get a new one. Each DrawingEngine sets
 * up a small scene, and the end of its block destroys it, which is when its renderer is kept or
 * closed. ContextSerial shows whether two engines used the same context, and BoxShows reads the
 * picture back to show that drawing works on it. The kept renderer is shared between tests, so it
 * is released after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "tests/support/render_fixture.h"

using namespace eng;

namespace {

// An engine that draws, with a red box before the camera.
struct DrawingEngine {
    std::unique_ptr<Engine> engine;
    // Borrowed: the engine owns the renderer. It stays null when none could be created, in which
    // case the scene is not built either, so tests check it before use.
    Renderer* renderer = nullptr;
    explicit DrawingEngine(const RenderConfig& rc) {
        EngineConfig config;
        config.headless = false;
        config.dataDir = sftest::TempDir("kept-renderer");
        config.assetsDir = sftest::TempDir("kept-renderer-assets");
        config.screenWidth = rc.width;
        config.screenHeight = rc.height;
        engine = std::make_unique<Engine>(config);
        RegisterRenderAssets();
        sftest::AddTestMaterials();
        auto r = Renderer::Create(rc);
        if (!r) return;
        renderer = r.get();
        engine->AddSubsystem(std::move(r));
        SceneObject* cam = engine->CreateObject("Main Camera");
        cam->GetTransform().SetPosition({0, 0, -5});
        cam->AddComponent<Camera>();
        auto* box = engine->CreateObject("Box")->AddComponent<MeshDrawer>();
        box->mesh = Resources::Load<Mesh>("Box");
        box->SetSharedMaterial(Resources::Load<Material>("Red"));
    }
    bool BoxShows() {
        renderer->RenderFrame();
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(renderer->ReadPixels(px));
        // Four bytes per pixel, with the middle row and column: at 64 x 64 that is (32 * 64 + 32)
        // * 4 = 8320.
        const std::size_t centre = (static_cast<std::size_t>(renderer->Height() / 2) * static_cast<std::size_t>(renderer->Width()) + static_cast<std::size_t>(renderer->Width() / 2)) * 4;
        // Strong red with little green tells the box from a black or a white picture.
        return px[centre] > 150 && px[centre + 1] < 100;
    }
};

RenderConfig Kept(int samples = 1) {
    RenderConfig rc = sftest::SmallOffscreen(samples);
    rc.keepForNext = true;
    return rc;
}

class KeptRenderer : public ::testing::Test {
protected:
    void TearDown() override { Renderer::ReleaseKept(); }
};

TEST_F(KeptRenderer, TheNextEngineDrawsOnTheSameContextAsAFreshRendererWould) {
    std::uint32_t serial = 0;
    std::size_t objectsBefore = 0;
    {
        // Counted before the first engine exists, so it can be compared once that engine is gone.
        objectsBefore = ObjectTable::LiveCount();
        DrawingEngine first(Kept());
        if (!first.renderer) GTEST_SKIP() << "no EGL device for offscreen rendering";
        serial = first.renderer->ContextSerial();
        EXPECT_TRUE(first.BoxShows());
    }
    // Nothing of the first engine's object table stays with the kept renderer, so the next
    // engine numbers its objects as the first did.
    EXPECT_EQ(ObjectTable::LiveCount(), objectsBefore);
    DrawingEngine second(Kept());
    ASSERT_NE(second.renderer, nullptr);
    EXPECT_EQ(second.renderer->ContextSerial(), serial);
    EXPECT_TRUE(second.BoxShows()) << "the new engine's meshes and materials reach the kept context";
}

TEST_F(KeptRenderer, ARendererOfAnotherScreenOrOneNotKeptStartsAfresh) {
    std::uint32_t serial = 0;
    {
        DrawingEngine first(Kept(1));
        if (!first.renderer) GTEST_SKIP() << "no EGL device for offscreen rendering";
        serial = first.renderer->ContextSerial();
    }
    std::uint32_t multisampled = 0;
    {
        DrawingEngine other(Kept(4));  // other samples: the kept one closes first
        ASSERT_NE(other.renderer, nullptr);
        multisampled = other.renderer->ContextSerial();
        EXPECT_NE(multisampled, serial);
        EXPECT_TRUE(other.BoxShows());
    }
    // The sample count matches the kept renderer. keepForNext decides only what happens when the
    // engine ends, so this one still receives the kept context.
    RenderConfig once = Kept(4);
    once.keepForNext = false;
    {
        DrawingEngine taker(once);  // takes the kept one, and closes it when it goes
        ASSERT_NE(taker.renderer, nullptr);
        EXPECT_EQ(taker.renderer->ContextSerial(), multisampled);
    }
    DrawingEngine last(Kept(4));
    ASSERT_NE(last.renderer, nullptr);
    // The settings match again, so a repeated serial here would mean that the previous renderer
    // had been kept after all.
    EXPECT_NE(last.renderer->ContextSerial(), multisampled);
    EXPECT_TRUE(last.BoxShows());
}

}  // namespace
