/*
 * Resolves shader names to a fixed table and stores each material's floats, colours and textures
 * by property id. A process-wide table turns property names into small integers, and the setters
 * look up an entry by id, change or append it, and raise the revision. Getters return a default
 * for a property that was not set and store nothing. Saved data carries names rather than ids, so
 * reading it rebuilds the ids before the values are used.
 */
#include "platform/render/material.h"

#include <array>
#include <deque>
#include <unordered_map>

#include "platform/core/log.h"

namespace eng {

namespace {

// Order matters: entry 0 is the fallback for unknown names, and kAliases refers to entries by
// position. Being static, the entries can be held by pointer for the whole run.
constexpr std::array<Shader, 6> kShaders{{
    {"Lit", ShaderKind::Lit, false, false},
    {"Unlit", ShaderKind::Unlit, false, false},
    {"Transparent", ShaderKind::Transparent, true, false},
    {"Sprites/Default", ShaderKind::SpritesDefault, true, true},
    {"EnergyField", ShaderKind::EnergyField, true, true},
    {"UI/Default", ShaderKind::Overlay, true, true},
}};

// The index is a position in kShaders, so "Dissolve" with 4 resolves to "EnergyField".
struct Alias { const char* name; std::size_t index; };
constexpr std::array<Alias, 4> kAliases{{{"Standard", 0}, {"Unlit/Color", 1}, {"Unlit/Texture", 1}, {"Dissolve", 4}}};

// An id is the position of its name in the deque. Names are not removed, so an id stays valid once
// given out.
struct PropertyTable {
    std::deque<std::string> names;  // stable addresses for PropertyName
    std::unordered_map<std::string, int> ids;
    PropertyTable() {
        // Added before any lookup, so these names get ids 0, 1 and 2 in this order.
        for (const char* n : {"_Color", "_MainTex", "Alpha"}) Add(n);
    }
    // Does not check for duplicates; the caller must have looked the name up first, or the same
    // text would take a second slot.
    int Add(std::string_view n) {
        names.emplace_back(n);
        int id = static_cast<int>(names.size()) - 1;
        ids.emplace(names.back(), id);
        return id;
    }
};
PropertyTable& Props() {
    static PropertyTable t;
    return t;
}

}  // namespace

// Matches whole names, case included, and tries real names before aliases. An alias yields its
// target's entry, so looking up "Standard" returns the one named "Lit".
const Shader* Shader::Find(std::string_view name) {
    for (const auto& s : kShaders)
        if (name == s.name) return &s;
    for (const auto& a : kAliases)
        if (name == a.name) return &kShaders[a.index];
    return nullptr;
}

bool Shader::HasProperty(std::string_view property) const {
    if (property == "_Color" || property == "_MainTex") return true;
    return kind == ShaderKind::EnergyField && property == "Alpha";
}

// Looking up a new name registers it: the first one beyond the built-in names gets 3. Ids
// therefore depend on the order of first use and hold only within one run.
int Material::PropertyToId(std::string_view name) {
    PropertyTable& t = Props();
    if (auto it = t.ids.find(std::string(name)); it != t.ids.end()) return it->second;
    return t.Add(name);
}

// An id out of range gives an empty string. The reference stays good as the table grows, because
// appending to a deque does not move its elements.
const std::string& Material::PropertyName(int id) {
    static const std::string none;
    const PropertyTable& t = Props();
    return id >= 0 && static_cast<std::size_t>(id) < t.names.size() ? t.names[static_cast<std::size_t>(id)] : none;
}

Material::Material() : shader_(&kShaders[0]) {}
// Starts on entry 0 so that shader_ is set before SetShader runs.
Material::Material(std::string_view shaderName) : shader_(&kShaders[0]) { SetShader(shaderName); }

std::unique_ptr<Material> Material::Instantiate(const Material& source) {
    auto m = std::make_unique<Material>();
    m->SetName(source.Name() + " (Instance)");
    // Copied directly rather than through SetShader, so a source with an unknown shader name does
    // not log its error again.
    m->shaderName_ = source.shaderName_;
    m->shader_ = source.shader_;
    m->floats_ = source.floats_;
    m->colors_ = source.colors_;
    m->textures_ = source.textures_;
    return m;
}

void Material::SetShader(std::string_view name) {
    const Shader* s = Shader::Find(name);
    if (!s) {
        Log::Error((Name().empty() ? std::string("Material") : "Material '" + Name() + "'") + ": unknown shader \"" + std::string(name) + "\", using \"Lit\"");
        s = &kShaders[0];
    }
    // The requested name is kept even when the fallback is used, so writing the material out again
    // preserves it.
    shaderName_ = std::string(name);
    shader_ = s;
    // Raised on each call, even when the value is the same, so a changed number means a setter
    // ran, not that something differs.
    ++revision_;
}

bool Material::HasProperty(std::string_view name) const {
    // The shader is asked first; only a name it lacks reaches PropertyToId, which registers it if
    // new.
    return shader_->HasProperty(name) || HasProperty(PropertyToId(name));
}

bool Material::HasProperty(int id) const {
    if (shader_->HasProperty(PropertyName(id))) return true;
    // A value stored on the material counts as a property even if its shader does not declare it.
    return FindFloat(id) || FindColor(id) || FindTexture(id);
}

// Generates a const and a non-const linear search per list. The cast is valid because the
// non-const version is called on a non-const material. The pointer refers into the list, so it
// should not be kept across an append.
#define SF_FIND(Type, Method, list)                                          \
    const Material::Type* Material::Method(int id) const {                   \
        for (const auto& p : list) if (p.id == id) return &p;                \
        return nullptr;                                                      \
    }                                                                        \
    Material::Type* Material::Method(int id) {                               \
        return const_cast<Type*>(static_cast<const Material*>(this)->Method(id)); \
    }
SF_FIND(FloatProp, FindFloat, floats_)
SF_FIND(ColorProp, FindColor, colors_)
SF_FIND(TextureProp, FindTexture, textures_)
#undef SF_FIND

float Material::GetFloat(int id) const {
    if (const FloatProp* p = FindFloat(id)) return p->value;
    return id == kAlpha ? 1.0f : 0.0f;
}

void Material::SetFloat(int id, float v) {
    // The name is stored beside the id because it is the part that gets saved.
    if (FloatProp* p = FindFloat(id)) p->value = v;
    else floats_.push_back({PropertyName(id), v, id});
    ++revision_;
}

Color Material::GetColor(int id) const {
    const ColorProp* p = FindColor(id);
    return p ? p->value : Color::White();
}

void Material::SetColor(int id, Color c) {
    if (ColorProp* p = FindColor(id)) p->value = c;
    else colors_.push_back({PropertyName(id), c, id});
    ++revision_;
}

// Appends a slot with offset 0 and scale 1, the same values the getters give for a missing one, so
// setting only the offset leaves the scale at 1.
Material::TextureProp& Material::TextureSlot(int id) {
    if (TextureProp* p = FindTexture(id)) return *p;
    textures_.push_back({PropertyName(id), {}, {0, 0}, {1, 1}, id});
    return textures_.back();
}

Ref<Texture> Material::GetTexture(int id) const {
    const TextureProp* p = FindTexture(id);
    return p ? p->texture : Ref<Texture>();
}

void Material::SetTexture(int id, const Ref<Texture>& t) {
    TextureSlot(id).texture = t;
    ++revision_;
}

Vector2 Material::GetTextureOffset(int id) const {
    const TextureProp* p = FindTexture(id);
    return p ? p->offset : Vector2(0);
}

void Material::SetTextureOffset(int id, Vector2 offset) {
    TextureSlot(id).offset = offset;
    ++revision_;
}

Vector2 Material::GetTextureScale(int id) const {
    const TextureProp* p = FindTexture(id);
    return p ? p->scale : Vector2(1);
}

void Material::SetTextureScale(int id, Vector2 scale) {
    TextureSlot(id).scale = scale;
    ++revision_;
}

// The id is left out since it can differ in the next run; Material::Fields restores it from the
// name.
void Material::FloatProp::Fields(Archive& ar) {
    Field(ar, "name", name);
    Field(ar, "value", value);
}
void Material::ColorProp::Fields(Archive& ar) {
    Field(ar, "name", name);
    Field(ar, "value", value);
}
void Material::TextureProp::Fields(Archive& ar) {
    Field(ar, "name", name);
    Field(ar, "texture", texture);
    Field(ar, "offset", offset);
    Field(ar, "scale", scale);
}

void Material::Fields(Archive& ar) {
    std::string shader = shaderName_;
    // Snapshots from before reading; afterwards, a short key that differs from its snapshot is
    // taken as given by the data.
    const Color colorBefore = GetColor(kColor);
    const Ref<Texture> mainBefore = GetTexture(kMainTex);
    Color color = colorBefore;
    Ref<Texture> main = mainBefore;
    Field(ar, "shader", shader);
    Field(ar, "color", color);
    Field(ar, "mainTexture", main);
    Field(ar, "floats", floats_);
    Field(ar, "colors", colors_);
    Field(ar, "textures", textures_);
    if (!ar.Reading()) return;
    // Must precede the setters below: they search by id, and a stale id would make them append a
    // second entry or change the wrong one.
    for (auto& p : floats_) p.id = PropertyToId(p.name);
    for (auto& p : colors_) p.id = PropertyToId(p.name);
    for (auto& p : textures_) p.id = PropertyToId(p.name);
    // Going through SetShader resolves the pointer as well as the name.
    if (shader != shaderName_) SetShader(shader);
    // The short keys win over the lists only when the data gave them.
    if (!(color == colorBefore)) SetColor(kColor, color);
    if (!(main == mainBefore)) SetTexture(kMainTex, main);
    // The lists were replaced without their setters, so the revision is raised here even if no
    // setter ran.
    ++revision_;
}

}  // namespace eng
