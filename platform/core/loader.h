#pragma once
// Scene, blueprint and data-asset files (JSON) and cloning.
//
// Object format (scenes hold a list of them under "objects", a blueprint file is one):
//   {
//     "id": "door",                    local id, unique in its file; "#door" refers to it
//     "name": "FrontDoor", "tag": "Door", "layer": 10, "active": true,
//     "position": [x, y, z], "rotation": [ex, ey, ez] (local Euler degrees), "scale": [x, y, z],
//     "components": [ {"type": "Door", "id": "doorComp", "_openAngle": 90, ...} ],
//     "children": [ ...objects... ]
//   }
// or an instance of a blueprint: {"blueprint": "Crate", "id": ..., "name": ..., "position": ...}.
// Scene file: {"format": 1, "settings": {...}, "objects": [...]}; a blueprint file's object
// may carry "format" too. A file of a newer format than Loader::kFormat is refused with
// one line; one without "format" is of the first. Data asset: {"type": "Name", "fields": {...}}.
// References: "#id" (an object or component of the same file; a component field takes
// the first component of its type on a named object), "@Name" (an asset or blueprint
// by name), null. Vectors are arrays; colours are [r, g, b(, a)] or "#rrggbb(aa)"; enums
// are names or numbers.
// A bad file fails with one error naming the file, the object and the field, and loads
// nothing.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/resources.h"
#include "platform/core/scene.h"

namespace eng {

class Loader {
public:
    // The newest layout of scene and blueprint files this build reads ("format").
    static constexpr int kFormat = 1;

    // A detached hierarchy (no hooks run yet), or null after one logged error.
    static std::unique_ptr<SceneObject> LoadBlueprint(const std::filesystem::path& file);
    static std::unique_ptr<Asset> LoadDataAsset(const std::filesystem::path& file);
    // Roots of a scene file and its settings, or false after one logged error.
    static bool LoadScene(const std::filesystem::path& file, std::vector<std::unique_ptr<SceneObject>>& roots, std::string& settings);
    // From text, for tests: `file` only names the source in errors.
    static std::unique_ptr<SceneObject> ObjectFromJson(const std::string& text, const std::string& file);
    static bool SceneFromJson(const std::string& text, const std::string& file, std::vector<std::unique_ptr<SceneObject>>& roots, std::string& settings);
    static std::unique_ptr<Asset> AssetFromJson(const std::string& text, const std::string& file);

    // A detached copy of a hierarchy: serialized fields copied, references inside it remapped.
    static std::unique_ptr<SceneObject> CloneTree(const SceneObject& original);

    // Debug dump of an object's state (fields, children) in the file format.
    static nlohmann::json Dump(const SceneObject& o);
    static nlohmann::json DumpFields(Object& o);
};

}  // namespace eng
