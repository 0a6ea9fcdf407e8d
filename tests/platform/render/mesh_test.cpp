/*
 * Checks mesh geometry and the pixel storage of textures without drawing anything. Built-in shapes
 * and MeshBuilder results are judged by winding, normals, triangle counts and bounds. Textures are
 * written, read back and encoded as PNG, with stb_image as an independent decoder. Rows run bottom
 * first in a texture and top first in a file, so the decoder's flip setting matters and is set
 * before each decode. The last test covers MadeOnce, which runs a mesh factory once and then hands
 * out copies.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <stb_image.h>

#include "platform/core/log.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderData;

// Every triangle of a convex built-in shape faces away from its centre, and its stored
// normals agree: front faces are what the renderer keeps after culling.
TEST_F(RenderData, BuiltInShapesFaceOutwards) {
    for (const char* name : {"Box", "Sphere", "Capsule", "Cylinder"}) {
        Ref<Mesh> m = Resources::Load<Mesh>(name);
        ASSERT_TRUE(m) << name;
        ASSERT_EQ(m->indices.size() % 3, 0u);
        const Vector3 c = m->GetBounds().center;
        int inward = 0;
        for (std::size_t i = 0; i < m->indices.size(); i += 3) {
            const Vector3 a = m->positions[m->indices[i]], b = m->positions[m->indices[i + 1]], d = m->positions[m->indices[i + 2]];
            // The cross product takes its direction from the order of the three indices, so
            // swapping two of them flips its sign. A triangle without area gives zero and fails
            // the checks below too.
            const Vector3 face = glm::cross(b - a, d - a);
            const Vector3 centroid = (a + b + d) / 3.0f;
            // The line from the centre to the triangle's middle points outwards only because these
            // shapes are convex; a hollow shape would fail here with correct faces.
            if (glm::dot(face, centroid - c) <= 0) ++inward;
            // The winding is compared with the normal of the first corner. One bad triangle may
            // count twice, which doesn't matter as the sum must be 0.
            if (glm::dot(face, m->normals[m->indices[i]]) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << name;
    }
}

// A model leaves out the faces no camera sees: a box keeps exactly the faces it is given,
// each facing its own way, and a frustum the caps it is given.
TEST_F(RenderData, BoxesAndFrustumsBuildOnlyTheFacesAndCapsAskedFor) {
    using B = MeshBuilder;
    const struct { unsigned faces; Vector3 normal; } sides[] = {{B::kRight, {1, 0, 0}}, {B::kLeft, {-1, 0, 0}}, {B::kTop, {0, 1, 0}},
                                                              {B::kBottom, {0, -1, 0}}, {B::kFront, {0, 0, 1}}, {B::kBack, {0, 0, -1}}};
    for (const auto& side : sides) {
        MeshBuilder one, rest;
        one.Box({0, 0, 0}, {1, 2, 3}, side.faces);
        // The complement of the mask asks for the other five faces: 5 * 2 = 10 triangles, against
        // 2 for the single face.
        rest.Box({0, 0, 0}, {1, 2, 3}, B::kAllFaces & ~side.faces);
        const auto m = one.Build(), r = rest.Build();
        ASSERT_EQ(m->TriangleCount(), 2u);
        EXPECT_EQ(r->TriangleCount(), 10u);
        for (const Vector3& n : m->normals) EXPECT_NEAR(glm::distance(n, side.normal), 0, 1e-5f) << side.faces;
        // Unit normals at right angles are about 1.41 apart and opposite ones 2, so a distance
        // over 0.5 means another face.
        for (const Vector3& n : r->normals) EXPECT_GT(glm::distance(n, side.normal), 0.5f) << side.faces;
    }
    // Six sides take two triangles each, and each cap adds six: 24 with both caps, 18 with one and
    // 12 with none.
    const struct { unsigned caps; std::size_t triangles; } frusta[] = {
        {B::kBottom | B::kTop, 6 * 2 + 6 + 6}, {B::kTop, 6 * 2 + 6}, {B::kBottom, 6 * 2 + 6}, {0, 6 * 2}};
    for (const auto& f : frusta) {
        MeshBuilder b;
        b.Frustum({0, 0, 0}, 0.5f, 0.3f, 1, 6, f.caps);
        EXPECT_EQ(b.Build()->TriangleCount(), f.triangles) << f.caps;
    }
}

TEST_F(RenderData, BuiltInMeshesHaveTheirUsualSizes) {
    struct Case { const char* name; Vector3 size; };
    for (const Case& c : {Case{"Box", {1, 1, 1}}, Case{"Sphere", {1, 1, 1}}, Case{"Capsule", {1, 2, 1}}, Case{"Cylinder", {1, 2, 1}},
                          Case{"Plane", {10, 0, 10}}, Case{"Quad", {1, 1, 0}}}) {
        const Bounds& b = Resources::Load<Mesh>(c.name)->GetBounds();
        // Round shapes are built from flat triangles and may fall a little short of their full
        // size, hence the 0.02.
        EXPECT_NEAR(b.Size().x, c.size.x, 0.02f) << c.name;
        EXPECT_NEAR(b.Size().y, c.size.y, 0.02f) << c.name;
        EXPECT_NEAR(b.Size().z, c.size.z, 0.02f) << c.name;
        EXPECT_NEAR(glm::length(b.center), 0, 1e-4f) << c.name;
    }
    Ref<Mesh> box = Resources::Load<Mesh>("Box");
    // Six faces with four corners each make 24 vertices, and two triangles per face make 6 * 2 * 3
    // = 36 indices.
    EXPECT_EQ(box->VertexCount(), 24u) << "faces keep their own corners, shared inside a face";
    EXPECT_EQ(box->indices.size(), 36u);
}

TEST_F(RenderData, TexturesKeepTheirPixelsBottomRowFirstAndEncodePngTopRowFirst) {
    auto t = Texture::Create(3, 2, TextureFormat::RGB24);
    t->SetPixel(0, 0, Color::Red());          // bottom-left
    t->SetPixel(2, 1, {0, 0, 1, 1});          // top-right
    std::vector<std::uint8_t> png = t->EncodeToPng();
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0, n = 0;
    // The flip setting stays in force for the thread, so it is set here rather than assumed.
    stbi_set_flip_vertically_on_load_thread(0);
    std::uint8_t* img = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // A byte is found at (row * width + column) * channels + channel. Here that is (1 * 3 + 0) * 3
    // + 0 = 9 for red, and 8 for the blue byte below.
    EXPECT_EQ(img[(1 * 3 + 0) * 3 + 0], 255) << "file row 1 (bottom) starts red";
    EXPECT_EQ(img[(0 * 3 + 2) * 3 + 2], 255) << "file row 0 (top) ends blue";
    stbi_image_free(img);
}

TEST_F(RenderData, PngFilesHoldEveryPixelOfEachFormat) {
    struct Case {
        TextureFormat format;
        int channels;
    };
    std::uint32_t seed = 5;
    for (const Case& c : {Case{TextureFormat::RGBA32, 4}, Case{TextureFormat::RGB24, 3}, Case{TextureFormat::Alpha8, 1}}) {
        // An RGB row takes 37 * 3 = 111 bytes, which is no multiple of four, so padding added to
        // rows would shift the pixels and show.
        const int w = 37, h = 23;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * c.channels));
        // The unsigned product wraps around, and the top byte of each step is used. The fixed seed
        // gives the same pixels on each run.
        for (auto& b : px) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        auto t = Texture::Create(w, h, c.format);
        t->SetPixels(px.data());
        const std::vector<std::uint8_t> png = t->EncodeToPng();
        int fw = 0, fh = 0, n = 0;
        stbi_set_flip_vertically_on_load_thread(1);  // back to bottom row first
        std::uint8_t* img = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &fw, &fh, &n, c.channels);
        ASSERT_NE(img, nullptr) << c.channels;
        // stb_image reports the channels stored in the file here, even though the last argument
        // asks for a given number, so this checks the file's own format.
        EXPECT_EQ(n, c.channels);
        EXPECT_TRUE(std::equal(px.begin(), px.end(), img)) << c.channels << " channels";
        stbi_image_free(img);
    }
    stbi_set_flip_vertically_on_load_thread(0);
}

TEST_F(RenderData, BilinearSamplesBlendNeighbouringTexelsAndClampAtTheEdges) {
    auto t = Texture::Create(2, 1, TextureFormat::Alpha8);
    const std::uint8_t px[2] = {0, 255};
    t->SetPixels(px);
    // The two texel centres lie at 0.25 and 0.75, so 0.5 is halfway between 0 and 255.
    EXPECT_NEAR(t->GetPixelBilinear(0.5f, 0.5f).a, 0.5f, 0.01f);
    EXPECT_NEAR(t->GetPixelBilinear(0.0f, 0.5f).a, 0.0f, 0.01f);
    EXPECT_NEAR(t->GetPixelBilinear(1.0f, 0.5f).a, 1.0f, 0.01f);
    // Column 5 of a texture two wide is read as column 1, which holds 255.
    EXPECT_FLOAT_EQ(t->GetPixel(5, 0).a, 1.0f) << "reads past the edge clamp";
    EXPECT_FLOAT_EQ(t->GetPixel(0, 0).r, 1.0f) << "coverage textures are white";
}

TEST_F(RenderData, RegionWritesOutsideATextureAreRefused) {
    auto t = Texture::Create(4, 4);
    const auto before = t->Revision();
    std::vector<std::uint8_t> px(4 * 4 * 4, 7);
    LogCapture log;
    // Columns 2 to 4 are asked for in a texture four wide. The whole write is refused, so the
    // revision stays the same.
    t->SetPixels(2, 2, 3, 1, px.data());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(t->Revision(), before);
    // This region ends exactly at the edges, 1 + 3 = 4 and 2 + 2 = 4, and is accepted.
    t->SetPixels(1, 2, 3, 2, px.data());
    // Row 2, column 1 is the first texel written and starts at byte 36. Its left neighbour at byte
    // 32 must stay zero.
    EXPECT_EQ(t->Pixels()[(2 * 4 + 1) * 4], 7);
    EXPECT_EQ(t->Pixels()[(2 * 4 + 0) * 4], 0);
    EXPECT_GT(t->Revision(), before);
}

// A texture made without pixels is all zero to every reader, whichever comes first.
TEST_F(RenderData, ATextureMadeWithoutPixelsReadsAsZeroAndTakesWrites) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24, TextureFormat::Alpha8}) {
        // GetPixel, Pixels and SetPixel each get a new texture, so none can lean on an earlier
        // call having filled in the bytes.
        auto read = Texture::Create(3, 2, format);
        // RGB24 stores no alpha, so it reads as opaque even when its bytes are zero.
        EXPECT_EQ(read->GetPixel(2, 1).a, format == TextureFormat::RGB24 ? 1.0f : 0.0f);
        auto whole = Texture::Create(3, 2, format);
        EXPECT_EQ(whole->Pixels(), std::vector<std::uint8_t>(static_cast<std::size_t>(6 * BytesPerPixel(format)), 0));
        auto written = Texture::Create(3, 2, format);
        written->SetPixel(1, 1, Color(1, 1, 1, 1));
        EXPECT_EQ(written->GetPixel(1, 1).a, 1.0f);
        EXPECT_EQ(written->GetPixel(0, 0).r, format == TextureFormat::Alpha8 ? 1.0f : 0.0f);
        EXPECT_FALSE(written->EncodeToPng().empty());
    }
}

namespace {
int g_made = 0;
// The factory counts its own runs. Unequal sides and a set of covered faces give the copy distinct
// values that it could lose.
std::unique_ptr<Mesh> CountedBox() {
    ++g_made;
    MeshBuilder b;
    b.Box({0, 0, 0}, {1, 2, 3});
    auto m = b.Build();
    m->SetCoveredBoundsFaces(MeshBuilder::kTop | MeshBuilder::kFront);
    return m;
}
}  // namespace

TEST(MadeOnce, ALaterCallCopiesTheFirstMeshInsteadOfMakingItAgain) {
    std::unique_ptr<Mesh> first = MadeOnce("test-counted-box", &CountedBox);
    std::unique_ptr<Mesh> second = MadeOnce("test-counted-box", &CountedBox);
    EXPECT_EQ(g_made, 1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->positions, first->positions);
    EXPECT_EQ(second->indices, first->indices);
    EXPECT_EQ(second->normals, first->normals);
    EXPECT_EQ(second->GetBounds().extents, first->GetBounds().extents);
    EXPECT_EQ(second->CoveredBoundsFaces(), MeshBuilder::kTop | MeshBuilder::kFront) << "the faces it covers too";
    // Emptying one copy and asking again shows that later copies don't come from memory the caller
    // can change.
    second->positions.clear();
    EXPECT_FALSE(MadeOnce("test-counted-box", &CountedBox)->positions.empty()) << "copies are the caller's own";
}
