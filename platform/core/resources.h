#pragma once
// Built-in resources: data assets, blueprints and other assets loaded by name.
//
// Files under the assets folder:
//   blueprints/<Name>.json   one object hierarchy (see loader.h for the format)
//   data/<Name>.json         {"type": "<registered asset type>", "fields": {...}}
//   materials/<Name>.json    likewise (type "Material")
// Other layers register loaders for their own kinds (audio clips, textures ...).
// A name that is missing, or whose asset is of another type, answers none.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/archive.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace eng {

// Base of every data asset (configurations, materials, clips ...).
class Asset : public Object {
public:
    virtual void Fields(Archive&) {}
};

class Resources {
public:
    // A data asset of type T (or a subtype), loaded once and shared.
    template <class T> static Ref<T> Load(std::string_view name) {
        Object* o = Find(name, /*wantBlueprint*/ !std::is_base_of_v<Asset, T>);
        if (!o) return {};
        ObjectId carrier{};
        void* p = ResolveRef<T>(o, &carrier);
        return p ? Ref<T>(carrier, static_cast<T*>(p)) : Ref<T>();
    }
    // A blueprint's root object (never active; clone it to use it).
    static SceneObject* LoadBlueprint(std::string_view name);
    // Finds any asset or blueprint by name; loads it on first use.
    static Object* Find(std::string_view name, bool preferBlueprint = false);
    // Registers an asset made in code under a name (meshes, generated textures ...).
    static void Add(std::string name, std::unique_ptr<Asset> asset);
    // Loader for files with that extension (".wav", ".png" ...), tried by name under the assets folder.
    using FileLoader = std::function<std::unique_ptr<Asset>(const std::filesystem::path&)>;
    static void RegisterLoader(std::string extension, FileLoader loader);
    static void Clear();  // forgets everything loaded (engine shutdown)
};

}  // namespace eng
