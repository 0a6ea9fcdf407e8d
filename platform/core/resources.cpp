/*
 * Finds assets and blueprints by name and loads each from disk when it is first needed. A lookup
 * tries the objects already loaded, then an index of files under the assets folder, and hands the
 * file found to a loader; the result is stored for later calls. Names being loaded and names that
 * failed are remembered, which stops circular references and repeated attempts. Everything shares
 * one static store.
 */
#include "platform/core/resources.h"

#include <map>
#include <unordered_set>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"

namespace eng {
namespace {

struct Store {
    bool indexed = false;
    std::filesystem::path root;
    std::map<std::string, std::filesystem::path, std::less<>> blueprintFiles, assetFiles;
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets;
    // Plain pointers: the engine owns the blueprint objects, whereas the assets above are owned
    // here.
    std::map<std::string, SceneObject*, std::less<>> blueprints;
    std::map<std::string, Resources::FileLoader, std::less<>> loaders;
    // Assets and blueprints share this set and the next, keyed by bare name without the kind.
    std::unordered_set<std::string> loading;
    std::unordered_set<std::string> failed;  // said once: later references stay quiet
};
Store& S() {
    static Store s;
    return s;
}

void Index() {
    Store& s = S();
    auto root = Application::AssetsPath();
    // A rescan happens only when the assets folder has changed or the flag was cleared.
    if (s.indexed && s.root == root) return;
    s.indexed = true;
    s.root = root;
    s.blueprintFiles.clear();
    s.assetFiles.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file()) continue;
        const auto& p = it->path();
        std::string ext = p.extension().string();
        std::string stem = p.stem().string();
        std::string folder = p.parent_path().filename().string();
        if (ext == ".json") {
            if (folder == "scenes" || p.filename() == "build.json") continue;
            // Only the immediate parent folder decides the kind. emplace keeps the first entry, so
            // of two files with the same stem the one visited first wins, and the order of visits
            // is not specified.
            if (folder == "blueprints") s.blueprintFiles.emplace(stem, p);
            else s.assetFiles.emplace(stem, p);
        } else if (s.loaders.count(ext)) {
            s.assetFiles.emplace(stem, p);
        }
    }
}

// A file added after the folder was indexed is still found at its usual place.
void LookAgain(std::map<std::string, std::filesystem::path, std::less<>>& files, std::string_view name,
               std::initializer_list<const char*> folders) {
    if (files.count(name)) return;
    std::error_code ec;
    for (const char* folder : folders) {
        // Only .json files are looked for here; files of other extensions are found by the scan
        // alone.
        auto p = S().root / folder / (std::string(name) + ".json");
        if (std::filesystem::is_regular_file(p, ec)) {
            files.emplace(std::string(name), p);
            return;
        }
    }
}

// Marks a name as being loaded for as long as it lives, whatever way the load leaves:
// a file that failed is never taken for one that refers to itself.
class LoadingMark {
public:
    // Callers check the set before making a mark. A second mark for the same name would erase the
    // entry when it ended, while the outer load was still running.
    LoadingMark(std::string key) : key_(std::move(key)) { S().loading.insert(key_); }
    ~LoadingMark() { S().loading.erase(key_); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

private:
    std::string key_;
};

// Expects the index to be up to date, which Find sees to before calling. Returns null for an
// unknown name, an earlier failure, a circular reference or a failed load.
Asset* LoadAssetFile(std::string_view name) {
    Store& s = S();
    LookAgain(s.assetFiles, name, {"data", "materials"});
    auto f = s.assetFiles.find(name);
    if (f == s.assetFiles.end()) return nullptr;
    std::string key(name);
    if (s.failed.count(key)) return nullptr;
    if (s.loading.count(key)) {
        Log::Error(f->second.string() + ": refers to itself through its own references");
        return nullptr;
    }
    std::unique_ptr<Asset> a;
    {
        LoadingMark mark(key);
        std::string ext = f->second.extension().string();
        if (ext == ".json") a = Loader::LoadDataAsset(f->second);
        else if (auto l = s.loaders.find(ext); l != s.loaders.end()) a = l->second(f->second);
    }
    if (!a) {
        s.failed.insert(key);
        return nullptr;
    }
    // A name given by the loader is kept; otherwise the asset takes the name it was asked for.
    if (a->Name().empty()) a->SetName(key);
    Asset* raw = a.get();
    s.assets[key] = std::move(a);
    return raw;
}

}  // namespace

SceneObject* Resources::LoadBlueprint(std::string_view name) {
    Store& s = S();
    if (auto it = s.blueprints.find(name); it != s.blueprints.end()) return it->second;
    Index();
    LookAgain(s.blueprintFiles, name, {"blueprints"});
    auto f = s.blueprintFiles.find(name);
    if (f == s.blueprintFiles.end()) return nullptr;
    std::string key(name);
    if (s.failed.count(key)) return nullptr;
    if (s.loading.count(key)) {
        Log::Error(f->second.string() + ": a blueprint that contains itself");
        return nullptr;
    }
    std::unique_ptr<SceneObject> root;
    {
        LoadingMark mark(key);
        root = Loader::LoadBlueprint(f->second);
    }
    if (!root) s.failed.insert(key);
    Engine* e = Engine::Current();
    // Having no current engine is not recorded as a failure, so the same blueprint can still be
    // loaded once there is one.
    if (!root || !e) return nullptr;
    SceneObject* raw = root.get();
    e->AdoptRoot(std::move(root), e->AssetScene());  // never active
    s.blueprints[key] = raw;
    return raw;
}

// The preference sets the order of search, not the kind of result: the other kind is the fallback.
// Without it the order is loaded assets, loaded blueprints, asset files, blueprint files, so a
// loaded blueprint is returned before an asset of the same name that is still on disk.
Object* Resources::Find(std::string_view name, bool preferBlueprint) {
    Store& s = S();
    if (!preferBlueprint)
        if (auto it = s.assets.find(name); it != s.assets.end()) return it->second.get();
    if (auto it = s.blueprints.find(name); it != s.blueprints.end()) return it->second;
    Index();
    if (preferBlueprint) {
        if (SceneObject* b = LoadBlueprint(name)) return b;
        if (auto it = s.assets.find(name); it != s.assets.end()) return it->second.get();
        return LoadAssetFile(name);
    }
    if (Asset* a = LoadAssetFile(name)) return a;
    return LoadBlueprint(name);
}

void Resources::Add(std::string name, std::unique_ptr<Asset> asset) {
    if (!asset) return;
    // The name is copied here because the next line moves it into the key.
    asset->SetName(name);
    // An asset already stored under this name is destroyed, and handles to it become none.
    S().assets[std::move(name)] = std::move(asset);
}

void Resources::RegisterLoader(std::string extension, FileLoader loader) {
    S().loaders[std::move(extension)] = std::move(loader);
    // An earlier scan skipped files with this extension, so the next lookup has to scan again.
    S().indexed = false;
}

// Destroys the assets but only forgets the blueprints, which the engine owns. Registered loaders
// stay, so they need not be registered again. Failed names are dropped too, giving those files
// another try.
void Resources::Clear() {
    Store& s = S();
    s.assets.clear();
    s.blueprints.clear();
    s.failed.clear();
    s.indexed = false;
}

}  // namespace eng
