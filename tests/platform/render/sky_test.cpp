#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "platform/render/mesh.h"
#include "tests/support/render_fixture.h"

using namespace eng;

namespace {

// A box and a plane with the primitives' geometry but no claim to cover their faces:
// drawn over a whole sky, the frame every cut sky must match.
void AddUnclaimedCopies() {
    if (Resources::Load<Mesh>("Box (unclaimed)")) return;
    for (const char* name : {"Box", "Plane"}) {
        auto copy = std::make_unique<Mesh>();
        const Mesh& m = *Resources::Load<Mesh>(name);
        copy->positions = m.positions;
        copy->normals = m.normals;
        copy->uvs = m.uvs;
        copy->colors = m.colors;
        copy->indices = m.indices;
        copy->MarkChanged();
        Resources::Add(std::string(name) + " (unclaimed)", std::move(copy));
    }
}

struct SkyCase {
    const char* what;
    Vector3 eye, look;
    const char* mesh;
    Vector3 pos, scale, euler;
};
void PrintTo(const SkyCase& c, std::ostream* os) { *os << c.what; }

class SkyCut : public sftest::RenderData, public ::testing::WithParamInterface<SkyCase> {
protected:
    void SetUp() override {
        RenderData::SetUp();
        AddUnclaimedCopies();
        auto r = Renderer::Create(sftest::SmallOffscreen(4));  // sample edges too
        if (!r) GTEST_SKIP() << "no EGL device for offscreen rendering";
        renderer = r.get();
        e->AddSubsystem(std::move(r));
    }
    // The case's frame drawn over a magenta one, so a pixel the sky left out shows.
    std::vector<std::uint8_t> Frame(bool claimed) {
        const SkyCase& c = GetParam();
        Camera* cam = AddCamera(c.eye, c.look);
        cam->farClipPlane = 60;
        MeshDrawer* d = AddMesh(c.mesh, "Red", c.pos, c.scale);
        d->GetTransform().SetEulerAngles(c.euler);
        if (!claimed) d->mesh = Resources::Load<Mesh>(std::string(c.mesh) + " (unclaimed)");
        const Color sky = cam->backgroundColor;
        cam->clearFlags = CameraClear::SolidColor;
        cam->backgroundColor = {1, 0, 1, 1};
        renderer->RenderFrame();
        cam->clearFlags = CameraClear::Gradient;
        cam->backgroundColor = sky;
        renderer->RenderFrame();
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(renderer->ReadPixels(px));
        if (const char* dir = std::getenv("SF_RENDER_FRAMES"))
            renderer->SavePng(std::string(dir) + "/sky_" + c.what + (claimed ? "" : "_whole") + ".png");
        eng::Destroy(&cam->Owner());
        eng::Destroy(&d->Owner());
        e->Tick(0);  // the destruction takes effect
        return px;
    }
    Renderer* renderer = nullptr;
};

TEST_P(SkyCut, TheSkyFillsEveryPixelThatTheCoversLeaveOpen) {
    const std::vector<std::uint8_t> whole = Frame(false), cut = Frame(true);
    ASSERT_EQ(whole.size(), cut.size());
    int off = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < cut.size(); ++i)
        if (std::abs(static_cast<int>(whole[i]) - static_cast<int>(cut[i])) > 1 && off++ == 0) first = i / 4;
    EXPECT_EQ(off, 0) << "first at pixel (" << first % 108 << ", " << first / 108 << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Views, SkyCut,
    ::testing::Values(
        // A ground plane to the horizon, past the far plane: the sky above the cut.
        SkyCase{"horizon", {0, 2, -10}, {0, 1.5f, 10}, "Plane", {0, 0, 20}, {20, 1, 20}, {0, 0, 0}},
        // The near plane cuts the ground under the camera.
        SkyCase{"underfoot", {0, 0.5f, 0}, {0, 0.2f, 5}, "Plane", {0, 0, 0}, {4, 1, 4}, {0, 0, 0}},
        // A tilted box off the side of the view, its corner in it.
        SkyCase{"tilted", {0, 0, -6}, {0, 0, 0}, "Box", {2.5f, -1, 1}, {3, 2, 4}, {20, 35, 10}},
        // Seen from below: the plane's face turns away and is culled, so it covers nothing.
        SkyCase{"below", {0, -3, -8}, {0, 0, 0}, "Plane", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        // A box that holds the camera: its inside faces are culled.
        SkyCase{"inside", {0, 0, 0}, {0, 0, 1}, "Box", {0, 0, 0}, {6, 6, 6}, {0, 0, 0}},
        // A mirrored box: its faces' winding turns, and the faces it draws change.
        SkyCase{"mirrored", {0, 1, -6}, {0, 0, 0}, "Box", {0, 0, 0}, {-3, 1, 2}, {0, 25, 0}}),
    [](const ::testing::TestParamInfo<SkyCase>& info) { return std::string(info.param.what); });

}  // namespace
