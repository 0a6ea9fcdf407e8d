#include "platform/core/prefs.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/fs.h"
#include "platform/core/log.h"

namespace eng {
namespace {
struct State {
    std::filesystem::path file;
    nlohmann::json values = nlohmann::json::object();
    bool dirty = false;
    bool open = false;
    std::string failure;  // why the last save failed; empty after one that worked
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void Prefs::Open(const std::filesystem::path& dataDir) {
    State& s = S();
    s = State{};
    s.open = true;
    s.file = dataDir / "prefs.json";
    fs::RemoveStaleTemporary(s.file);
    if (!fs::Exists(s.file)) return;
    // A real store is a handful of keys; anything near this is no store of ours.
    constexpr std::uintmax_t kMaxPrefsBytes = 1u << 20;
    std::string problem;
    const char* state = "is corrupt";
    if (auto text = fs::ReadText(s.file, &problem, kMaxPrefsBytes)) {
        try {
            auto j = nlohmann::json::parse(*text);
            if (!j.is_object()) throw std::runtime_error("not a JSON object");
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it->is_number_integer() || it->is_string()) s.values[it.key()] = *it;
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    } else {
        state = "cannot be read";
    }
    s.values = nlohmann::json::object();
    // Moved aside, so the next save does not erase what may still be recovered by hand.
    std::string why;
    const auto aside = fs::KeepAside(s.file, &why);
    Log::Error("Preferences file " + s.file.string() + " " + state + " and was ignored: " + problem +
               (aside ? "; kept as " + aside->string() : "; " + why));
}

void Prefs::Close() {
    if (S().open && S().dirty) Save();
    // The state is reset whether or not the save worked.
    S() = State{};
}

int Prefs::GetInt(std::string_view key, int def) {
    auto& v = S().values;
    auto it = v.find(key);
    if (it == v.end() || !it->is_number_integer()) return def;
    // Stored values are 32-bit: a wider number in a hand-edited file is none of ours.
    const std::int64_t wide = it->get<std::int64_t>();
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return def;
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(wide);
}

void Prefs::SetInt(std::string_view key, int value) {
    S().values[std::string(key)] = value;
    S().dirty = true;
}

std::string Prefs::GetString(std::string_view key, std::string_view def) {
    auto& v = S().values;
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return std::string(def);
    return it->get<std::string>();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    S().values[std::string(key)] = std::string(value);
    S().dirty = true;
}

bool Prefs::HasKey(std::string_view key) { return S().values.contains(key); }

void Prefs::DeleteKey(std::string_view key) {
    // Deleting an absent key erases nothing and so causes no write at shutdown.
    if (S().values.erase(std::string(key))) S().dirty = true;
}

void Prefs::DeleteAll() {
    S().values = nlohmann::json::object();
    S().dirty = true;
}

bool Prefs::Dirty() { return S().dirty; }

bool Prefs::Save() {
    State& s = S();
    if (s.file.empty()) return false;
    std::string error;
    if (!fs::WriteAtomic(s.file, s.values.dump(2) + "\n", &error)) {
        // A folder that cannot be written fails every save the same way: said once.
        if (error != s.failure && fs::FailureIsNews(s.file)) Log::Error("Preferences not saved: " + error);
        s.failure = error;
        return false;
    }
    s.dirty = false;
    s.failure.clear();
    return true;
}

}  // namespace eng
