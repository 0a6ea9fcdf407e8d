// Customization items on their own: resolving holders, cloning an attached object, and
// putting materials and textures on a renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/shop/customization_item.h"
#include "platform/core/loader.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "tests/support/test_engine.h"

namespace HalyardNamespace {
// Declared in HalyardNamespace to match its definition; SetUp calls it before any item is loaded
// from JSON by type name.
void RegisterShopTypes();
}

namespace {

namespace fs = std::filesystem;

// Puts three materials and two textures into the resource cache under fixed names, so the items
// under test can refer to them by resourcesPath. The renderer belongs to the engine's scene object
// and the fixture only points to it.
class Customization : public ::testing::Test {
protected:
    void SetUp() override {
        HalyardNamespace::RegisterShopTypes();
        eng::RegisterRenderAssets();
        for (const char* name : {"MatA", "MatB", "MatC"}) eng::Resources::Add(name, std::make_unique<eng::Material>("Lit"));
        for (const char* name : {"TexA", "TexB"}) eng::Resources::Add(name, eng::Texture::Solid(2, 2, eng::Color(1, 0, 0, 1)));
        renderer = engine->CreateObject("Body")->AddComponent<eng::MeshDrawer>();
    }
    // Looks up the cached asset by name, so a pointer comparison with a renderer's material shows
    // that it is the same object and not an equal copy.
    eng::Material* Mat(const char* name) { return eng::Resources::Load<eng::Material>(name).Get(); }
    eng::Texture* Tex(const char* name) { return eng::Resources::Load<eng::Texture>(name).Get(); }

    sftest::TestEngine engine;
    eng::MeshDrawer* renderer = nullptr;
};

}  // namespace

namespace {

// Wraps the given fields in an asset record and sends it through the loader, so the private-style
// field names such as m_ID are filled in the same way as from a data file. The cast then narrows
// the loaded asset to the item type.
template <class T>
std::unique_ptr<T> ItemFrom(const char* type, const std::string& fields) {
    auto asset = eng::Loader::AssetFromJson(std::string("{\"type\": \"") + type + "\", \"fields\": " + fields + "}", "test item");
    EXPECT_TRUE(asset) << fields;
    return std::unique_ptr<T>(dynamic_cast<T*>(asset.release()));
}

// The argument is a whole JSON array, so "[]" makes an item without records.
std::unique_ptr<CustomizationMaterial> MaterialItemFrom(const std::string& records) {
    return ItemFrom<CustomizationMaterial>("CustomizationMaterial", R"({"m_ID": "m", "m_materials": )" + records + "}");
}

std::unique_ptr<CustomizationTexture> TextureItemFrom(const std::string& records) {
    return ItemFrom<CustomizationTexture>("CustomizationTexture", R"({"m_ID": "t", "m_textures": )" + records + "}");
}

TEST_F(Customization, HoldersResolveDirectObjectsComponentsAndResourcePaths) {
    CustomizationObjectHolder h;
    EXPECT_EQ(h.GetObject<eng::Material>(), nullptr) << "neither object nor path";
    h.resourcesPath = "MatA";
    EXPECT_EQ(h.GetObject<eng::Material>(), Mat("MatA"));
    EXPECT_EQ(h.GetObject<eng::Texture>(), nullptr) << "a path to an asset of another type";
    // The path set above is still there. From here on the direct object decides, and a type it
    // cannot supply gives null instead of falling back to MatA.
    h.engineObject = eng::Ref<eng::Object>(&renderer->Owner());
    EXPECT_EQ(h.GetObject<eng::MeshDrawer>(), renderer) << "a scene object's component";
    EXPECT_EQ(h.GetObject<eng::Material>(), nullptr) << "the direct object wins over the path";
    h.engineObject = eng::Ref<eng::Object>(renderer);
    EXPECT_EQ(h.GetObject<eng::SceneObject>(), &renderer->Owner()) << "a component's scene object";
}

TEST_F(Customization, ASceneObjectItemClonesItsBlueprintUnderTheParentAtItsLocalPlacement) {
    fs::create_directories(eng::Application::AssetsPath() / "blueprints");
    // The temporary stream is closed at the end of this statement, so the blueprint is complete on
    // disk before the item loads it.
    std::ofstream(eng::Application::AssetsPath() / "blueprints" / "TestHat.json") << R"({"name": "TestHat", "position": [0, 50, 0]})";
    eng::SceneObject* head = engine->CreateObject("Head");
    head->GetTransform().SetPosition(eng::Vector3(10, 0, 0));
    auto none = ItemFrom<CustomizationSceneObject>("CustomizationSceneObject", R"({"m_ID": "none"})");
    EXPECT_EQ(none->Instantiate(&head->GetTransform()), nullptr) << "no blueprint, nothing";
    auto hat = ItemFrom<CustomizationSceneObject>(
        "CustomizationSceneObject",
        R"({"m_ID": "hat", "m_blueprint": {"resourcesPath": "TestHat"}, "m_position": [0, 1, 0], "m_rotation": [0, 90, 0], "m_scale": [2, 2, 2]})");
    ASSERT_NE(hat->Blueprint(), nullptr);
    eng::Transform* t = hat->Instantiate(&head->GetTransform());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Parent(), &head->GetTransform());
    // The head at (10, 0, 0) plus the item's local (0, 1, 0) gives (10, 1, 0). Had the blueprint's
    // own position been kept, y would be near 50.
    EXPECT_NEAR(glm::distance(t->Position(), eng::Vector3(10, 1, 0)), 0.0f, 1e-4f) << "local placement, not the blueprint's world one";
    EXPECT_NEAR(glm::distance(t->LocalScale(), eng::Vector3(2, 2, 2)), 0.0f, 1e-5f);
    EXPECT_NEAR(t->LocalEulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Customization, AMaterialItemForSlotZeroChangesNothingWhenTheMaterialIsAlreadyThere) {
    renderer->SetSharedMaterial(eng::Ref<eng::Material>(Mat("MatA")));
    auto same = MaterialItemFrom(R"([{"Material": {"resourcesPath": "MatA"}, "MaterialIndex": 0}])");
    EXPECT_FALSE(same->ApplyTo(*renderer));
    // MaterialIndex is left out here, and the record goes to slot 0.
    auto other = MaterialItemFrom(R"([{"Material": {"resourcesPath": "MatB"}}])");
    EXPECT_TRUE(other->ApplyTo(*renderer));
    EXPECT_EQ(renderer->sharedMaterial(), Mat("MatB"));
    EXPECT_EQ(other->Material(), Mat("MatB"));
    EXPECT_FALSE(MaterialItemFrom("[]")->ApplyTo(*renderer)) << "no records";
    // A path that finds no material changes nothing, so the result is false, as for an item with
    // no records.
    EXPECT_FALSE(MaterialItemFrom(R"([{"Material": {"resourcesPath": "Missing"}}])")->ApplyTo(*renderer));
}

TEST_F(Customization, AMaterialRecordPastTheLastSlotWritesTheLastSlot) {
    renderer->SetSharedMaterials({eng::Ref<eng::Material>(Mat("MatA")), eng::Ref<eng::Material>(Mat("MatA"))});
    // The renderer has two slots, so index 5 is clamped to 1. The second record finds no material
    // and is skipped, which leaves MatA in slot 0 and does not undo the first record's success.
    auto item = MaterialItemFrom(R"([{"Material": {"resourcesPath": "MatB"}, "MaterialIndex": 5},
                                     {"Material": {"resourcesPath": "Missing"}, "MaterialIndex": 0}])");
    EXPECT_TRUE(item->ApplyTo(*renderer));
    ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
    EXPECT_EQ(renderer->sharedMaterials()[0], Mat("MatA"));
    EXPECT_EQ(renderer->sharedMaterials()[1], Mat("MatB"));
    // The comparison is made on the clamped slot: slot 1 already holds MatB, so applying again
    // reports no change.
    EXPECT_FALSE(item->ApplyTo(*renderer)) << "already in place";
}

TEST_F(Customization, AnEmptyTextureItemHidesThePartAndAnyOtherShowsItAgain) {
    // For textures an empty item has a meaning of its own: it disables the renderer and counts as
    // a change, whereas an empty material item returns false.
    EXPECT_TRUE(TextureItemFrom("[]")->ApplyTo(*renderer));
    EXPECT_FALSE(renderer->Enabled());
    auto tex = TextureItemFrom(R"([{"Texture": {"resourcesPath": "TexA"}}])");
    EXPECT_TRUE(tex->ApplyTo(*renderer));
    EXPECT_TRUE(renderer->Enabled());
    // The record names no MaterialProperty, and the texture lands in _MainTex.
    EXPECT_EQ(renderer->GetMaterial()->GetTexture("_MainTex"), Tex("TexA"));
    EXPECT_FALSE(tex->ApplyTo(*renderer)) << "the same texture again";
    EXPECT_EQ(tex->Texture(), Tex("TexA"));
}

TEST_F(Customization, ATexturePropertyTheMaterialLacksFallsBackToTheFallbackProperty) {
    auto tex = TextureItemFrom(R"([{"Texture": {"resourcesPath": "TexB"}, "MaterialProperty": "_DetailTex"}])");
    EXPECT_TRUE(tex->ApplyTo(*renderer));
    // The material has no _DetailTex, so the texture is written to a property it does have and can
    // be read back through _BaseMap. The missing property is not created.
    EXPECT_EQ(renderer->GetMaterial()->GetTexture("_BaseMap"), Tex("TexB"));
    EXPECT_EQ(renderer->GetMaterial()->GetTexture("_DetailTex"), nullptr);
}

TEST_F(Customization, SeveralTextureRecordsGoToTheirClampedMaterialSlots) {
    renderer->SetSharedMaterials({eng::Ref<eng::Material>(Mat("MatA")), eng::Ref<eng::Material>(Mat("MatB"))});
    // Index 9 is clamped to slot 1, the last of two, while the first record keeps slot 0.
    auto tex = TextureItemFrom(R"([{"Texture": {"resourcesPath": "TexA"}, "MaterialIndex": 0},
                                   {"Texture": {"resourcesPath": "TexB"}, "MaterialIndex": 9}])");
    EXPECT_TRUE(tex->ApplyTo(*renderer));
    // These are the renderer's own materials. Textures are written to them and not to the shared
    // assets, so other renderers using MatB would keep their look.
    const auto materials = renderer->GetMaterials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0]->GetTexture("_MainTex"), Tex("TexA"));
    EXPECT_EQ(materials[1]->GetTexture("_MainTex"), Tex("TexB"));
    EXPECT_EQ(Mat("MatB")->GetTexture("_MainTex"), nullptr) << "the shared material is untouched";
}

}  // namespace
