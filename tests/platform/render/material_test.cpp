/*
 * Checks materials from loading to use by renderers: shaders, named properties, per-renderer
 * copies, and the scene data that refers to them. Assets are looked up by name through Resources,
 * and pointer comparisons tell a shared asset from a copy. Several tests read state before calling
 * GetMaterial, because that call replaces the renderer's shared material with a copy of its own.
 * The last two tests cover blend shapes and a repeated registration of the built-in assets.
 */
#include <gtest/gtest.h>

#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderData;

TEST_F(RenderData, AMaterialLoadsFromDataWithItsShaderAndNamedProperties) {
    auto asset = Loader::AssetFromJson(R"({"type": "Material", "fields": {
        "shader": "EnergyField", "color": [0.2, 0.4, 1, 0.5],
        "floats": [{"name": "Alpha", "value": 0.25}, {"name": "_Glow", "value": 2}],
        "colors": [{"name": "_EdgeColor", "value": "#ff8000"}],
        "textures": [{"name": "_MainTex", "texture": "@Checker", "offset": [0.5, 0], "scale": [2, 2]}]}})", "shield.json");
    auto* m = dynamic_cast<Material*>(asset.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetShader().kind, ShaderKind::EnergyField);
    EXPECT_FLOAT_EQ(m->GetFloat("Alpha"), 0.25f);
    // A value loaded by name is also found through the id of that name.
    EXPECT_FLOAT_EQ(m->GetFloat(Material::PropertyToId("_Glow")), 2.0f);
    EXPECT_EQ(m->color(), (Color{0.2f, 0.4f, 1, 0.5f}));
    // The hex byte 80 is 128, and it is divided by 255, so green is about 0.502 and not exactly
    // 0.5.
    EXPECT_FLOAT_EQ(m->GetColor("_EdgeColor").g, 128.0f / 255.0f);
    EXPECT_EQ(m->mainTexture().Get(), Resources::Load<Texture>("Checker").Get());
    EXPECT_EQ(m->GetTextureOffset(Material::kMainTex), Vector2(0.5f, 0));
    EXPECT_EQ(m->GetTextureScale(Material::kMainTex), Vector2(2, 2));
}

TEST_F(RenderData, AnUnknownShaderFallsBackToLitWithOneError) {
    // The capture starts before the material is made, since the constructor is what logs the
    // error.
    LogCapture log;
    Material m("NoSuchShader");
    EXPECT_EQ(m.GetShader().kind, ShaderKind::Lit);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(Shader::Find("Sprites/Default"), nullptr) << "the name the trajectory line asks for";
    EXPECT_TRUE(Shader::Find("Sprites/Default")->transparent);
}

TEST_F(RenderData, PropertiesAnswerByNameAndByIdAndTheShaderDeclaresItsOwn) {
    Material lit("Lit"), shield("EnergyField");
    EXPECT_TRUE(lit.HasProperty("_MainTex"));
    EXPECT_FALSE(lit.HasProperty("_BaseMap"));
    EXPECT_FALSE(lit.HasProperty("Alpha"));
    EXPECT_TRUE(shield.HasProperty("Alpha"));
    EXPECT_FLOAT_EQ(shield.GetFloat("Alpha"), 1.0f) << "a shield starts whole";
    // A name set on neither material so far still gets an id, and asking again gives the same one.
    const int id = Material::PropertyToId("_DetailTex");
    EXPECT_EQ(Material::PropertyToId("_DetailTex"), id);
    EXPECT_EQ(Material::PropertyName(id), "_DetailTex");
    // Writing an offset with no texture behind it is enough for HasProperty to answer true.
    lit.SetTextureOffset(id, {0.25f, 3});
    EXPECT_TRUE(lit.HasProperty("_DetailTex"));
    EXPECT_EQ(lit.GetTextureOffset(id), Vector2(0.25f, 3));
    // Only the growth of the revision is compared, so the test doesn't depend on how far one write
    // moves it.
    const auto before = lit.Revision();
    lit.SetFloat("_Any", 1);
    EXPECT_GT(lit.Revision(), before);
}

TEST_F(RenderData, ARendererInstanceIsItsOwnCopyWhileTheSharedMaterialIsTheAsset) {
    MeshDrawer* a = AddMesh("Box", "Red", {0, 0, 0});
    MeshDrawer* b = AddMesh("Box", "Red", {1, 0, 0});
    Ref<Material> red = Resources::Load<Material>("Red");
    EXPECT_EQ(a->sharedMaterial().Get(), red.Get());
    // From this call on, sharedMaterial returns the copy as well, so the check against the asset
    // has to come before it.
    Material* own = a->GetMaterial();
    EXPECT_NE(own, red.Get());
    EXPECT_EQ(a->GetMaterial(), own) << "the copy is made once and kept";
    EXPECT_EQ(a->sharedMaterial().Get(), own);
    own->SetColor(sftest::kBlue);
    EXPECT_EQ(red->color(), sftest::kRed) << "the asset is untouched";
    EXPECT_EQ(b->sharedMaterial()->color(), sftest::kRed);
    // Assigning an asset as the renderer's material uses it as is.
    a->SetMaterial(Resources::Load<Material>("Blue"));
    EXPECT_EQ(a->sharedMaterial().Get(), Resources::Load<Material>("Blue").Get());
    // A fresh copy is made after SetMaterial, this time of Blue. This check comes last because
    // GetMaterial would already have replaced the asset that the line above looks for.
    EXPECT_NE(a->GetMaterial(), Resources::Load<Material>("Blue").Get());
}

TEST_F(RenderData, ARendererWithoutAMaterialGetsAnInstanceOfTheDefault) {
    SceneObject* o = e->CreateObject("Bare");
    auto* r = o->AddComponent<MeshDrawer>();
    Material* m = r->GetMaterial();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetShader().kind, ShaderKind::Lit);
    EXPECT_EQ(r->GetMaterials().size(), 1u);
}

TEST_F(RenderData, MeshDrawersAndLightsLoadFromSceneData) {
    auto root = Loader::ObjectFromJson(R"({"name": "Shield", "components": [
        {"type": "MeshDrawer", "mesh": "@Box", "material": "@ShieldBlue"},
        {"type": "Light", "intensity": 0.5}]})", "shield.json");
    ASSERT_NE(root, nullptr);
    auto* r = root->GetComponent<MeshDrawer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh.Get(), Resources::Load<Mesh>("Box").Get());
    EXPECT_EQ(r->sharedMaterial()->GetShader().kind, ShaderKind::EnergyField);
    EXPECT_FLOAT_EQ(root->GetComponent<Light>()->intensity, 0.5f);
}

TEST_F(RenderData, SkinnedRenderersBlendTheirShapesByWeight) {
    SceneObject* o = e->CreateObject("Blob");
    auto* r = o->AddComponent<SkinnedMeshDrawer>();
    r->mesh = Resources::Load<Mesh>("SquashSphere");
    const Mesh* base = r->mesh.Get();
    // With no weight set there is nothing to blend, so the shared mesh itself comes back and not
    // an equal copy.
    EXPECT_EQ(r->DeformedMesh(), base) << "all weights 0: the shared mesh";
    r->SetBlendShapeWeight(0, 50);
    r->SetBlendShapeWeight(7, 100);  // no such shape: ignored
    EXPECT_FLOAT_EQ(r->GetBlendShapeWeight(0), 50);
    EXPECT_FLOAT_EQ(r->GetBlendShapeWeight(7), 0);
    const Mesh* d = r->DeformedMesh();
    ASSERT_NE(d, base);
    // The height shrinks linearly with the weight: 100 leaves 0.4 of it, so 50 takes away half of
    // the 0.6 and leaves 0.7.
    EXPECT_NEAR(d->GetBounds().extents.y, base->GetBounds().extents.y * 0.7f, 1e-3f);
    r->SetBlendShapeWeight(0, 100);
    // DeformedMesh is called again after the weight changes, because the new shape is expected
    // from that call and not from the pointer taken earlier.
    EXPECT_NEAR(r->DeformedMesh()->GetBounds().extents.y, base->GetBounds().extents.y * 0.4f, 1e-3f);
}

TEST_F(RenderData, RegisteringTheRenderAssetsAgainKeepsTheOnesInUse) {
    MeshDrawer* r = AddMesh("Box", "Red", {0, 0, 0});
    RegisterRenderAssets();
    EXPECT_TRUE(r->mesh) << "the mesh a renderer holds is still there";
    EXPECT_TRUE(r->sharedMaterial());
    // The name must still lead to the same mesh object, not to an equal one made by the second
    // registration.
    EXPECT_EQ(r->mesh.Get(), Resources::Load<Mesh>("Box").Get());
}
