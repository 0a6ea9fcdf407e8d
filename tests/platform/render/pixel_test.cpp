/*
 * Draws small scenes and checks the pixels that come back, covering depth, culling, materials,
 * transparency, lines, overlays, render textures, saved files, levels of detail and fog. A typical
 * test places a camera and meshes, calls Draw and then samples single pixels, with (54, 120) as
 * the middle of the 108 by 240 screen. Pixel reads show the last frame drawn, so a change to the
 * scene has no effect on them until the next Draw. Two tests set up a renderer of their own and
 * are skipped where none can be created.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderData;
using sftest::RenderPixels;

namespace {
// Ratios are compared as well as the level, so a shaded red still passes but a bright grey does
// not: (0.5, 0.3, 0.3) passes as 0.5 > 0.48, while (0.5, 0.4, 0.4) fails against 0.64.
bool Reddish(Color c) { return c.r > 0.35f && c.r > c.g * 1.6f && c.r > c.b * 1.6f; }
// Green may come closer to blue than red may: (0.3, 0.5, 0.6) still counts, since 0.6 is above
// 0.42 and 0.55.
bool Bluish(Color c) { return c.b > 0.35f && c.b > c.r * 1.4f && c.b > c.g * 1.1f; }
// Each channel may differ by about 5 steps of 255. Alpha is left out.
bool Same(Color a, Color b) { return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f; }
std::string Show(Color c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); }
}  // namespace

TEST_F(RenderPixels, ARedBoxInFrontOfTheCameraCoversTheCentrePixel) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    Draw();
    Keep("red_box");
    EXPECT_TRUE(Reddish(Centre())) << Show(Centre());
    EXPECT_FALSE(Reddish(Pixel(2, 2))) << "the corner shows the background";
}

TEST_F(RenderPixels, AWorldPointLandsOnTheScreenPixelCountedFromTheBottomLeft) {
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    // A small box put where pixel (20, 40) looks at depth 6: drawn there, in read-back rows
    // that also start at the bottom.
    Vector3 at = cam->ScreenToWorldPoint({20.5f, 40.5f, 6});
    AddMesh("Box", "Red", at, Vector3(0.2f));
    Draw();
    EXPECT_TRUE(Reddish(Pixel(20, 40))) << Show(Pixel(20, 40));
    // The mirrored row is 199 and the mirrored column below is 87, both far from the small box, so
    // a flipped image fails here.
    EXPECT_FALSE(Reddish(Pixel(20, 240 - 1 - 40))) << "not mirrored top to bottom";
    EXPECT_FALSE(Reddish(Pixel(108 - 1 - 20, 40))) << "not mirrored left to right";
}

TEST_F(RenderPixels, TheNearerSurfaceWinsWhateverTheDrawOrder) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 2});   // behind, same batch kind, added first
    AddMesh("Box", "Blue", {0, 0, 0});
    // One farther mesh is added before the blue box and one after it, so neither first drawn nor
    // last drawn wins by luck.
    AddMesh("Sphere", "Red", {0, 0, 3});
    Draw();
    EXPECT_TRUE(Bluish(Centre())) << Show(Centre());
}

TEST_F(RenderPixels, BackFacesAreCulledSoACameraInsideABoxSeesThrough) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    // The box reaches from -2 to 2 around the camera, so the centre ray must meet one of its
    // faces, but from the back.
    AddMesh("Box", "Red", {0, 0, 0}, Vector3(4));
    Draw();
    EXPECT_TRUE(Same(Centre(), Color::Black())) << Show(Centre());
}

// The shield's "Alpha": 1 is the whole field, 0 draws nothing, between dissolves part of it.
TEST_F(RenderPixels, TheShieldShaderDissolvesWithItsAlphaProperty) {
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    MeshDrawer* shield = AddMesh("Box", "ShieldBlue", {0, 0, 0}, {3, 6, 0.1f});
    Material* m = shield->GetMaterial();
    // Counts the sampled pixels that are no longer black. It reads the last frame, so it must be
    // called after Draw.
    auto changed = [&] {
        int n = 0;
        for (int y = 60; y < 180; y += 3)
            for (int x = 20; x < 88; x += 3) n += Same(Pixel(x, y), Color::Black()) ? 0 : 1;
        return n;
    };
    // The number of samples is rounded up as the loops do it: 122 / 3 = 40 rows and 70 / 3 = 23
    // columns, 920 in all.
    const int total = ((180 - 60 + 2) / 3) * ((88 - 20 + 2) / 3);
    m->SetFloat("Alpha", 1);
    Draw();
    Keep("shield_alpha_1");
    EXPECT_EQ(changed(), total);
    EXPECT_TRUE(Bluish(Centre())) << Show(Centre());
    m->SetFloat("Alpha", 0.5f);
    Draw();
    Keep("shield_alpha_half");
    const int half = changed();
    // Only a broad range is required for the half state, more than 92 and fewer than 828 of the
    // 920 samples, so the dissolve pattern itself is not pinned down.
    EXPECT_GT(half, total / 10);
    EXPECT_LT(half, total * 9 / 10);
    m->SetFloat("Alpha", 0);
    Draw();
    EXPECT_EQ(changed(), 0);
}

TEST_F(RenderPixels, MaterialTexturesMapAcrossTheMeshAndScrollByTheirOffset) {
    AddCamera({0, 0, -2}, {0, 0, 0});
    auto tex = Texture::Create(2, 1, TextureFormat::RGBA32);
    tex->SetPixel(0, 0, Color::Red());
    tex->SetPixel(1, 0, {0, 0, 1, 1});
    // Point filtering keeps the two colours apart, and repeating lets the offset below run past
    // the right edge.
    tex->filter = FilterMode::Point;
    tex->wrap = TextureWrapMode::Repeat;
    MeshDrawer* quad = AddMesh("Quad", "Default-Material", {0, 0, 0}, Vector3(3));
    Material* m = quad->GetMaterial();
    m->SetShader("Unlit");
    m->SetTexture("_MainTex", Ref<Texture>(tex.get()));
    Draw();
    Keep("textured_quad");
    // Columns 30 and 78 lie 24 pixels to either side of the centre, one in each half of the
    // texture.
    EXPECT_TRUE(Reddish(Pixel(30, 120))) << Show(Pixel(30, 120));
    EXPECT_TRUE(Bluish(Pixel(78, 120))) << Show(Pixel(78, 120));
    // Half the width is one texel here. The left half now reads 0.5 to 1, which is blue, and the
    // right half reads 1 to 1.5, which wraps round to red.
    m->SetTextureOffset(Material::PropertyToId("_MainTex"), {0.5f, 0});
    Draw();
    EXPECT_TRUE(Bluish(Pixel(30, 120))) << Show(Pixel(30, 120));
    EXPECT_TRUE(Reddish(Pixel(78, 120))) << Show(Pixel(78, 120));
}

TEST_F(RenderPixels, TransparentSurfacesBlendOverWhatIsBehindThemButNotOverWhatIsInFront) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Blue", {0, 0, 1}, Vector3(3));
    MeshDrawer* glass = AddMesh("Quad", "Default-Material", {0, 0, -1}, Vector3(2));
    // GetMaterial gives the quad its own copy, so the shader and colour changes don't reach the
    // Default-Material asset.
    glass->GetMaterial()->SetShader("Transparent");
    glass->GetMaterial()->SetColor({1, 0, 0, 0.5f});
    Draw();
    const Color mixed = Centre();
    // Red at alpha 0.5 leaves about half of the blue behind it, so both channels must be present.
    EXPECT_GT(mixed.r, 0.2f) << Show(mixed);
    EXPECT_GT(mixed.b, 0.2f) << Show(mixed);
    // Moved behind the box, the glass is hidden by it.
    glass->GetTransform().SetPosition({0, 0, 3});
    Draw();
    EXPECT_TRUE(Bluish(Centre())) << Show(Centre());
    EXPECT_LT(Centre().r, 0.2f);
}

TEST_F(RenderPixels, ARendererInstanceRecoloursOnlyItsOwnObject) {
    AddCamera({0, 0, -6}, {0, 0, 0});
    MeshDrawer* left = AddMesh("Box", "Red", {-1.2f, 0, 0});
    AddMesh("Box", "Red", {1.2f, 0, 0});
    left->GetMaterial()->SetColor(sftest::kBlue);
    Draw();
    // The points lie on the front faces, half a unit nearer than the box centres, since that is
    // the surface the camera sees.
    Vector3 l = Camera::Main()->WorldToScreenPoint({-1.2f, 0, -0.5f}), r = Camera::Main()->WorldToScreenPoint({1.2f, 0, -0.5f});
    EXPECT_TRUE(Bluish(Pixel(static_cast<int>(l.x), static_cast<int>(l.y))));
    EXPECT_TRUE(Reddish(Pixel(static_cast<int>(r.x), static_cast<int>(r.y))));
}

TEST_F(RenderPixels, EveryFrameStartsFromTheBackgroundNotFromTheLastFrame) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    MeshDrawer* box = AddMesh("Box", "Red", {0, 0, 0});
    Draw();
    // Without a red first frame the later check would pass for nothing, so the test stops here if
    // the box is missing.
    ASSERT_TRUE(Reddish(Centre()));
    box->SetEnabled(false);
    Draw();
    EXPECT_FALSE(Reddish(Centre()));
}

TEST_F(RenderPixels, DisabledRenderersAndCulledLayersDrawNothing) {
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    MeshDrawer* box = AddMesh("Box", "Red", {0, 0, 0});
    box->SetEnabled(false);
    Draw();
    EXPECT_FALSE(Reddish(Centre()));
    box->SetEnabled(true);
    box->Owner().SetLayer(5);
    // Clearing bit 5 hides that layer alone; the -1 below has all bits set and shows it again.
    cam->cullingMask = ~(1 << 5);
    Draw();
    EXPECT_FALSE(Reddish(Centre()));
    cam->cullingMask = -1;
    Draw();
    EXPECT_TRUE(Reddish(Centre()));
}

TEST_F(RenderPixels, ALineIsACameraFacingRibbonWithItsGradientAndWidths) {
    Camera* cam = AddCamera({0, 6, -6}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    auto* line = e->CreateObject("Arc")->AddComponent<LineDrawer>();
    line->startWidth = line->endWidth = 0.4f;
    line->colorGradient.SetKeys({{Color::Red(), 0}, {Color::Red(), 1}}, {{1, 0}, {1, 1}});
    // The fourth point is past the count of 3, so it must not become part of the ribbon.
    const Vector3 pts[4] = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}, {99, 99, 99}};
    line->SetPositionCount(3);
    line->SetPositions(pts);
    Draw();
    Keep("line");
    EXPECT_TRUE(Reddish(Centre())) << Show(Centre());
    // The ribbon reaches 0.2 to each side of its middle. Seen at 45 degrees, a point 0.6 up
    // appears about 0.42 above it, clear of the edge.
    Vector3 above = cam->WorldToScreenPoint({0, 0.6f, 0});
    EXPECT_FALSE(Reddish(Pixel(54, static_cast<int>(above.y)))) << "the ribbon is about 0.4 wide";
    line->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Same(Centre(), Color::Black()));
}

TEST_F(RenderPixels, OverlayQuadsDrawOverTheSceneInsideTheirClipRect) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0}, Vector3(3));
    OverlayQuad q = OverlayQuad::FromRect({10, 10, 88, 220}, {0, 0, 1, 1});
    // The quad covers rows 10 to 229 before the clip. The clip is set before Submit, and rows 95
    // and 141 below test just outside its two ends.
    q.ClipTo({0, 100, 108, 40});  // only rows 100..139
    Overlay::Submit(&q, 1);
    EXPECT_EQ(Overlay::Pending(), 1u);
    Draw();
    EXPECT_EQ(Overlay::Pending(), 0u) << "drawn once, then gone";
    EXPECT_TRUE(Bluish(Pixel(54, 120)));
    EXPECT_TRUE(Reddish(Pixel(54, 95))) << "below the clip the scene shows";
    EXPECT_FALSE(Bluish(Pixel(54, 141)));
    Draw();
    EXPECT_TRUE(Reddish(Centre())) << "not submitted again: not drawn again";
}

TEST_F(RenderPixels, OverlayTexturesSampleRgbaAndCoverageAtlases) {
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    auto rgba = Texture::Solid(2, 2, {0, 1, 0, 1});
    auto glyphs = Texture::Create(2, 1, TextureFormat::Alpha8);
    const std::uint8_t cover[2] = {0, 255};
    glyphs->SetPixels(cover);
    glyphs->filter = FilterMode::Point;
    // The second quad stretches two texels over 54 pixels, so columns 54 to 80 have coverage 0 and
    // 81 to 107 have coverage 1. Pixels 60 and 100 fall one in each.
    OverlayQuad quads[2] = {OverlayQuad::FromRect({0, 0, 54, 240}, Color::White(), rgba->Id()),
                            OverlayQuad::FromRect({54, 0, 54, 240}, Color::Red(), glyphs->Id())};
    Overlay::Submit(quads);
    Draw();
    EXPECT_TRUE(Same(Pixel(20, 120), {0, 1, 0, 1})) << Show(Pixel(20, 120));
    EXPECT_TRUE(Same(Pixel(60, 120), Color::Black())) << "coverage 0 on the glyph's left texel";
    EXPECT_TRUE(Same(Pixel(100, 120), Color::Red())) << "coverage 1 tinted by the vertex colour";
}

TEST_F(RenderPixels, ACameraRendersOnceIntoATemporaryTargetThatPixelReadsTake) {
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    Ref<RenderTexture> rt = RenderTexture::GetTemporary(108, 240, 24);
    Ref<RenderTexture> previous = RenderTexture::Active();
    // Two settings are needed: targetTexture decides where the camera draws, and the active
    // texture decides where ReadPixels reads from.
    cam->targetTexture = rt;
    RenderTexture::SetActive(rt);
    ASSERT_TRUE(cam->Render());
    auto shot = Texture::Create(108, 240, TextureFormat::RGB24);
    ASSERT_TRUE(shot->ReadPixels({0, 0, 108, 240}, 0, 0));
    shot->Apply();
    EXPECT_TRUE(Reddish(shot->GetPixel(54, 120)));
    EXPECT_FALSE(shot->EncodeToPng().empty());
    // The camera lets go of the target and the previous active texture is put back before the
    // release, so neither still refers to a texture that has been handed back.
    cam->targetTexture = Ref<RenderTexture>();
    RenderTexture::SetActive(previous);
    RenderTexture::ReleaseTemporary(rt);
    EXPECT_EQ(RenderTexture::TemporaryCount(), 0);
    // The screen was never drawn: with no active target, reads take the screen.
    auto screen = Texture::Create(108, 240, TextureFormat::RGB24);
    ASSERT_TRUE(screen->ReadPixels({0, 0, 108, 240}, 0, 0));
    EXPECT_FALSE(Reddish(screen->GetPixel(54, 120)));
    Draw();
    ASSERT_TRUE(screen->ReadPixels({0, 0, 108, 240}, 0, 0));
    EXPECT_TRUE(Reddish(screen->GetPixel(54, 120)));
    // A read outside the target fails and says so.
    LogCapture log;
    // A region of 500 by 500 doesn't fit the screen of 108 by 240, which is what reads take now
    // that the earlier active texture is back.
    EXPECT_FALSE(shot->ReadPixels({0, 0, 500, 500}, 0, 0));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(RenderPixels, AScreenSavedOnAWorkerThreadIsTheScreenSavedAtOnce) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    Draw();
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sf_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(renderer->SavePng(dir / "now.png"));
    ASSERT_TRUE(renderer->SavePngAsync(dir / "later.png"));
    // The blue box stands in front of the red one, so a worker that read the screen too late would
    // save a different picture and the byte comparison would fail.
    AddMesh("Box", "Blue", {0, 0, -1});  // the next frame differs: the file must not
    Draw();
    // The file may not be complete until this returns, so the wait has to come before reading it.
    EXPECT_TRUE(renderer->WaitForPngs());
    EXPECT_EQ(fs::ReadBytes(dir / "now.png"), fs::ReadBytes(dir / "later.png"));
    // A file that cannot be written says so once, when it is waited for.
    LogCapture log;
    // Queueing still succeeds, because the bad path is only reported by the wait. now.png is a
    // file, so nothing can be created beneath it.
    EXPECT_TRUE(renderer->SavePngAsync(dir / "now.png" / "x.png"));  // under a file
    EXPECT_FALSE(renderer->WaitForPngs());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(renderer->WaitForPngs()) << "said once";
    std::filesystem::remove_all(dir);
}

TEST_F(RenderPixels, ABlendShapeWeightChangesTheDrawnShape) {
    Camera* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    auto* blob = e->CreateObject("Blob")->AddComponent<SkinnedMeshDrawer>();
    blob->mesh = Resources::Load<Mesh>("SquashSphere");
    blob->SetSharedMaterial(Resources::Load<Material>("Red"));
    // This point is near the top of the round shape, which covers it at weight 0 but drops below
    // it once squashed.
    const int top = static_cast<int>(cam->WorldToScreenPoint({0, 0.4f, -0.1f}).y);
    Draw();
    EXPECT_TRUE(Reddish(Pixel(54, top)));
    blob->SetBlendShapeWeight(0, 100);  // squashed to 0.4 of its height
    Draw();
    Keep("squashed");
    EXPECT_FALSE(Reddish(Pixel(54, top)));
    EXPECT_TRUE(Reddish(Centre()));
}

// Runs a real Engine instead of the fixture, so that Tick itself has to reach the renderer. The
// steps build on each other: a drawn frame, then ticks with drawing switched off, then frames
// drawn on request.
TEST(RenderEngine, TheEnginesRenderStepDrawsEachFrameWhenItIsNotHeadless) {
    EngineConfig config;
    config.headless = false;
    config.dataDir = sftest::TempDir("render");
    config.assetsDir = sftest::TempDir("render-assets");  // no build list: no scene to boot into
    config.screenWidth = 108;
    config.screenHeight = 240;
    Engine engine(config);
    RegisterRenderAssets();
    sftest::AddTestMaterials();
    auto owned = Renderer::Create(sftest::SmallOffscreen());
    if (!owned) GTEST_SKIP() << "no EGL device for offscreen rendering";
    // The plain pointer is taken before ownership moves to the engine, and it is used only while
    // the engine is alive.
    Renderer* r = owned.get();
    engine.AddSubsystem(std::move(owned));
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({0, 0, -5});
    cam->AddComponent<Camera>();
    auto* box = engine.CreateObject("Box")->AddComponent<MeshDrawer>();
    box->mesh = Resources::Load<Mesh>("Box");
    box->SetSharedMaterial(Resources::Load<Material>("Red"));
    engine.Tick(1.0f / 60);
    std::vector<std::uint8_t> px;
    // Four bytes per pixel and rows of 108 put the middle pixel at (12960 + 54) * 4 = 52056.
    const std::size_t centre = (120 * 108 + 54) * 4;
    // Reads the frame again on each call, so it reports what was drawn last and not whether the
    // box is enabled.
    auto boxShows = [&] {
        EXPECT_TRUE(r->ReadPixels(px));
        return px[centre] > 150 && px[centre + 1] < 100;  // red, where the sky is pale blue
    };
    EXPECT_TRUE(boxShows());
    EXPECT_GT(r->DrawCalls(), 0);
    // Drawing on demand only: the render step leaves the last frame as it was.
    r->SetRenderEveryFrame(false);
    box->SetEnabled(false);
    // The box is already disabled, yet it must still show, which proves that this tick drew
    // nothing. RenderFrame then draws without it.
    engine.Tick(1.0f / 60);
    EXPECT_TRUE(boxShows());
    r->RenderFrame();
    EXPECT_FALSE(boxShows());
    // Overlay quads of a frame that was not drawn wait for the next RenderFrame, and the
    // next frame's quads replace them rather than pile up.
    const OverlayQuad q = OverlayQuad::FromRect({0, 0, 108, 240}, Color::Red());
    for (int i = 0; i < 3; ++i) {
        Overlay::Submit(&q, 1);
        engine.Tick(1.0f / 60);
        // After the second and third rounds the count would be 2 and 3 if old quads were kept.
        EXPECT_EQ(Overlay::Pending(), 1u);
    }
    r->RenderFrame();
    EXPECT_TRUE(boxShows()) << "the full-screen red quad";
    EXPECT_EQ(Overlay::Pending(), 0u);
}

// Captures through a render texture are multisampled like the screen: a slanted edge
// leaves pixels between the box's colour and the background's.
TEST_F(RenderData, AMultisampledRendererDrawsRenderTexturesMultisampledToo) {
    auto owned = Renderer::Create(sftest::SmallOffscreen(4));
    if (!owned) GTEST_SKIP() << "no EGL device for offscreen rendering";
    Renderer* r = owned.get();
    // The renderer is handed to the fixture's engine before anything is drawn, because this test
    // starts from RenderData and makes its own renderer.
    e->AddSubsystem(std::move(owned));
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    MeshDrawer* box = AddMesh("Box", "Default-Material", {0, 0, 0}, Vector3(2));
    // Plain white on black without lighting means that a grey pixel can only come from a partly
    // covered edge, not from shading.
    box->GetMaterial()->SetShader("Unlit");
    box->GetMaterial()->SetColor(Color::White());
    // The tilt makes the edges cut through pixels. Upright edges could fall on pixel borders and
    // leave nothing in between.
    box->GetTransform().SetEulerAngles({0, 0, 20});
    Ref<RenderTexture> rt = RenderTexture::GetTemporary(108, 240, 24);
    cam->targetTexture = rt;
    ASSERT_TRUE(cam->Render());
    RenderTexture::SetActive(rt);
    auto shot = Texture::Create(108, 240, TextureFormat::RGB24);
    ASSERT_TRUE(shot->ReadPixels({0, 0, 108, 240}, 0, 0));
    RenderTexture::SetActive({});
    RenderTexture::ReleaseTemporary(rt);
    int between = 0;
    for (int y = 60; y < 180; ++y)
        for (int x = 0; x < 108; ++x) {
            const float v = shot->GetPixel(x, y).r;
            // Values near black or white are left out, so small rounding differences don't count
            // as edge pixels.
            between += (v > 0.1f && v < 0.9f) ? 1 : 0;
        }
    EXPECT_GT(between, 20);
    // The middle must be fully white, or a faint or missing box could pass as edges.
    EXPECT_GT(shot->GetPixel(54, 120).r, 0.95f);
    (void)r;
}

// Levels of detail: a mesh with a stand-in is drawn as the stand-in while its bounding
// sphere spans less than its lodBelow of the view's height, and the stand-in's own stand-in
// takes over further away.
TEST_F(RenderPixels, AMeshIsDrawnAsItsStandInWhileItIsSmallInView) {
    // The triangle count tells which mesh was drawn: the box has 12, and the other two shapes are
    // compared by their own counts.
    Resources::Add("Lod0", meshes::Box());
    Resources::Add("Lod1", meshes::Sphere());
    Resources::Add("Lod2", meshes::Cylinder());
    Ref<Mesh> lod0 = Resources::Load<Mesh>("Lod0"), lod1 = Resources::Load<Mesh>("Lod1"), lod2 = Resources::Load<Mesh>("Lod2");
    // The box's bounding sphere (radius 0.87) spans 1.5 / d of the view at distance d.
    lod0->lod = lod1;
    lod0->lodBelow = 0.3f;   // beyond d = 5
    lod1->lod = lod2;
    lod1->lodBelow = 0.1f;   // beyond d = 15, measured by the bounds of the mesh drawn first
    AddCamera({0, 0, 0}, {0, 0, 1});
    MeshDrawer* r = AddMesh("Lod0", "Red", {0, 0, 4});
    // The spans are 1.5 / 4 = 0.375, then 0.19, 0.107 and 0.04. The first is above 0.3, the next
    // two lie between 0.3 and 0.1, and the last is below 0.1. Distance 14 sits just inside the
    // limit of 15.
    const struct { float distance; const Ref<Mesh>* drawn; } cases[] = {{4, &lod0}, {8, &lod1}, {14, &lod1}, {40, &lod2}};
    for (const auto& c : cases) {
        r->GetTransform().SetPosition({0, 0, c.distance});
        Draw();
        EXPECT_EQ(renderer->Stats().triangles, static_cast<int>((*c.drawn)->TriangleCount())) << "at " << c.distance;
        EXPECT_TRUE(Reddish(Centre())) << "at " << c.distance << ": " << Show(Centre());
    }
    // The mesh is still at distance 40 from the last case, where it was drawn as the cylinder. No
    // span is below 0, so the box returns.
    lod0->lodBelow = 0;  // no level of detail: the mesh itself at any distance
    Draw();
    EXPECT_EQ(renderer->Stats().triangles, static_cast<int>(lod0->TriangleCount()));
}

// Lit surfaces take their light per vertex, but the fog and the rim of a surface wide in
// view are worked out per pixel: land reaching past the fog's end is fogged by each
// pixel's own distance, as a small patch of it would be, not by its far corners.
TEST_F(RenderPixels, AWideSurfaceIsFoggedByEachPixelsOwnDistance) {
    Camera* cam = AddCamera({0, 21, -17}, {0, 0, 5});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    // The patch is about 30 from the camera, nearer than the fog's start at 36, so its colour is
    // free of fog and serves as the reference.
    cam->farClipPlane = 120;  // the fog runs from 36 to 120
    MeshDrawer* land = AddMesh("Plane", "Blue", {0, 0, 5}, Vector3(0.2f, 1, 0.2f));  // 2 m across, 30 m away
    Draw();
    const Color patch = Centre();
    ASSERT_TRUE(Bluish(patch)) << Show(patch);
    // The land now runs from z = -60 to 140, so the centre pixel still meets the ground at z = 5.
    // Its four corners are all more than 150 away, past the fog's end, and fog blended between
    // them would cover the centre too.
    land->GetTransform().SetPosition({0, 0, 40});
    land->GetTransform().SetLocalScale(Vector3(30, 1, 20));  // 300 x 200 m
    Draw();
    EXPECT_TRUE(Same(Centre(), patch)) << Show(Centre()) << " against " << Show(patch);
}
