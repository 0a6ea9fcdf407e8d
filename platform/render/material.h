#pragma once
// Materials: a shader by name and named float, colour and texture properties.
//
// Shaders (by name):
//   "Lit"              one directional light + ambient; "_Color", "_MainTex"   (alias "Standard")
//   "Unlit"            "_Color", "_MainTex"
//   "Transparent"      lit, alpha-blended, no depth write
//   "Sprites/Default"  unlit, vertex colour x "_Color" x "_MainTex", alpha-blended, two-sided
//   "EnergyField"      a glowing see-through surface; float "Alpha" dissolves it (1 whole,
//                      0 nothing drawn)                                         (alias "Dissolve")
// Unknown names fall back to "Lit" with one error line.
//
// Data asset (assets/materials/<Name>.json):
//   {"type": "Material", "fields": {"shader": "Lit", "color": "#3b7be0",
//     "floats": [{"name": "Alpha", "value": 1}],
//     "colors": [{"name": "_EmissionColor", "value": [0, 0, 0, 1]}],
//     "textures": [{"name": "_MainTex", "texture": "@Checker", "offset": [0, 0], "scale": [1, 1]}]}}
//
// Shared versus instanced: a renderer's shared material is the asset itself (every user
// sees a change); `MeshDrawer::GetMaterial()` makes the renderer its own copy on first
// use and keeps it (see renderers.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/math.h"
#include "platform/core/resources.h"
#include "platform/render/texture.h"

namespace eng {

// Built-in shader kinds; a Material names one.
enum class ShaderKind : std::uint8_t { Lit, Unlit, Transparent, SpritesDefault, EnergyField, Overlay };

struct Shader {
    const char* name;
    ShaderKind kind;
    bool transparent;  // alpha-blended, drawn after opaque geometry, back to front
    bool twoSided;
    // The one description of a shader by name; null when unknown.
    static const Shader* Find(std::string_view name);
    [[nodiscard]] bool HasProperty(std::string_view property) const;
};

class Material : public Asset {
public:
    Material();
    explicit Material(std::string_view shaderName);
    // A copy with its own properties ("<name> (Instance)").
    static std::unique_ptr<Material> Instantiate(const Material& source);

    // Property names become small integers once; use the id in per-frame code.
    static int PropertyToId(std::string_view name);
    static const std::string& PropertyName(int id);
    static constexpr int kColor = 0;    // "_Color"
    static constexpr int kMainTex = 1;  // "_MainTex"
    static constexpr int kAlpha = 2;    // "Alpha"

    const Shader& GetShader() const { return *shader_; }
    const std::string& ShaderName() const { return shaderName_; }
    void SetShader(std::string_view name);
    [[nodiscard]] bool HasProperty(std::string_view name) const;   // the shader knows it, or it was set
    bool HasProperty(int id) const;

    float GetFloat(std::string_view name) const { return GetFloat(PropertyToId(name)); }
    float GetFloat(int id) const;                    // 0 when never set ("Alpha": 1)
    void SetFloat(std::string_view name, float v) { SetFloat(PropertyToId(name), v); }
    void SetFloat(int id, float v);

    Color GetColor(std::string_view name) const { return GetColor(PropertyToId(name)); }
    Color GetColor(int id) const;                    // white when never set
    void SetColor(std::string_view name, Color c) { SetColor(PropertyToId(name), c); }
    void SetColor(int id, Color c);
    Color color() const { return GetColor(kColor); }  // "_Color"
    void SetColor(Color c) { SetColor(kColor, c); }

    Ref<Texture> GetTexture(std::string_view name) const { return GetTexture(PropertyToId(name)); }
    Ref<Texture> GetTexture(int id) const;
    void SetTexture(std::string_view name, const Ref<Texture>& t) { SetTexture(PropertyToId(name), t); }
    void SetTexture(int id, const Ref<Texture>& t);
    Ref<Texture> mainTexture() const { return GetTexture(kMainTex); }
    Vector2 GetTextureOffset(int id) const;
    void SetTextureOffset(int id, Vector2 offset);
    void SetTextureOffset(std::string_view name, Vector2 offset) { SetTextureOffset(PropertyToId(name), offset); }
    Vector2 GetTextureScale(int id) const;
    void SetTextureScale(int id, Vector2 scale);

    // Bumps on every property change (renderers cache per-material values by it).
    std::uint32_t Revision() const { return revision_; }
    void Fields(Archive& ar) override;

    struct FloatProp { std::string name; float value = 0; int id = -1; void Fields(Archive& ar); };
    struct ColorProp { std::string name; Color value; int id = -1; void Fields(Archive& ar); };
    struct TextureProp {
        std::string name;
        Ref<Texture> texture;
        Vector2 offset{0, 0}, scale{1, 1};
        int id = -1;
        void Fields(Archive& ar);
    };

private:
    FloatProp* FindFloat(int id);
    ColorProp* FindColor(int id);
    TextureProp* FindTexture(int id);
    const FloatProp* FindFloat(int id) const;
    const ColorProp* FindColor(int id) const;
    const TextureProp* FindTexture(int id) const;
    TextureProp& TextureSlot(int id);

    std::string shaderName_ = "Lit";
    const Shader* shader_;
    std::vector<FloatProp> floats_;
    std::vector<ColorProp> colors_;
    std::vector<TextureProp> textures_;
    std::uint32_t revision_ = 1;
};

// Registers the built-in meshes, materials and textures as assets: meshes by their names
// in mesh.h; materials "Default-Material" (lit white), "Sprites-Default"; textures "White",
// "Checker". Registers the render component and asset types too. Safe to call again;
// call once per engine, before loading data that names them.
void RegisterRenderAssets();

}  // namespace eng
