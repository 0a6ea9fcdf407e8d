/*
 * Converts the shop and gallery save records to JSON and back. For reading, a shared template
 * walks the keys of the JSON object and calls one setter per key from a table owned by each record
 * kind. The setters use small checking helpers that throw on a bad value, and the template turns
 * that throw into an empty result and a message. The ToJson functions write the same key names the
 * tables accept, so a new member must be added on both sides or dumped output will be refused on
 * the way back in.
 */
#include "tools/halyard-save/save_json.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>

namespace halyard_save {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Null and "" stay distinct: an unset string becomes null, an empty one stays "". Both arms are
// spelled as ordered_json because the conditional needs one common type.
ordered_json NullableString(const std::optional<std::string>& s) { return s ? ordered_json(*s) : ordered_json(nullptr); }

// Thrown by the helpers and caught in FromJson. It does not derive from std::exception, so a
// handler for that type would miss it.
struct JsonError {
    std::string what;
};

// Being noreturn, it lets the helpers use it as a guard and go straight on with the checked value.
[[noreturn]] void Bad(const std::string& key, const std::string& what) { throw JsonError{"\"" + key + "\": " + what}; }

// Both bounds are inclusive. A number written as 1.0 is parsed as floating point and is refused,
// even though its value is whole.
std::int64_t Integer(const json& v, const std::string& key, std::int64_t lo, std::int64_t hi) {
    if (!v.is_number_integer()) Bad(key, "expected an integer");
    // Must come before the signed conversion: 18446744073709551615 would turn into -1 there and
    // pass the range test below. The cast of hi is sound because the callers pass positive upper
    // bounds.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) Bad(key, "out of range");
    const auto n = v.get<std::int64_t>();
    if (n < lo || n > hi) Bad(key, "out of range");
    return n;
}

std::int32_t Int32(const json& v, const std::string& key) {
    return static_cast<std::int32_t>(Integer(v, key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Handles an explicit null only; for a missing key no setter runs, and the member keeps its
// default.
std::optional<std::string> NullableString(const json& v, const std::string& key) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) Bad(key, "expected a string or null");
    return v.get<std::string>();
}

std::vector<std::string> Strings(const json& v, const std::string& key) {
    if (!v.is_array()) Bad(key, "expected an array of strings");
    std::vector<std::string> out;
    // One wrong element rejects the whole array, and the error names the key but not the position.
    for (const json& e : v) {
        if (!e.is_string()) Bad(key, "expected an array of strings");
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::vector<std::int32_t> Int32s(const json& v, const std::string& key) {
    if (!v.is_array()) Bad(key, "expected an array of integers");
    std::vector<std::int32_t> out;
    for (const json& e : v) out.push_back(Int32(e, key));
    return out;
}

// Applies one setter per key; "record" must name this kind when present.
template <class Record>
std::optional<Record> FromJson(const json& j, std::string_view kind,
                               const std::map<std::string, std::function<void(const json&, Record&)>>& setters,
                               std::string* error) {
    try {
        if (!j.is_object()) throw JsonError{"expected a JSON object"};
        // is_string is tested before get because get on another type throws nlohmann's own
        // exception, which the handler below does not catch. An object without "record" is
        // accepted.
        if (auto rec = j.find("record"); rec != j.end() && (!rec->is_string() || rec->template get<std::string>() != kind))
            Bad("record", "expected \"" + std::string(kind) + "\"");
        // Filled in place by the setters; when one throws, the half-filled record is dropped and
        // the caller sees nullopt.
        Record r;
        // Plain json keeps its keys sorted, so the first error reported follows key order, not
        // file order: with both "stage" and "checkpoint" bad, "checkpoint" is named.
        for (const auto& [key, value] : j.items()) {
            if (key == "record") continue;
            auto it = setters.find(key);
            if (it == setters.end()) Bad(key, "not a member of the " + std::string(kind) + " record");
            it->second(value, r);
        }
        return r;
    } catch (const JsonError& e) {
        if (error) *error = e.what;
    }
    return std::nullopt;
}

}  // namespace

ordered_json ToJson(const HalyardNamespace::ShopSaveData& d) {
    // ordered_json keeps insertion order, so the assignments below set the order of the printed
    // members.
    ordered_json j;
    j["record"] = "shop";
    j["coins"] = d.coins;
    j["unlockedItems"] = d.unlockedItems;
    j["equippedItems"] = d.equippedItems;
    j["nextFreeUnlock"] = NullableString(d.nextFreeUnlock);
    j["nextFreeUnlockProgress"] = d.nextFreeUnlockProgress;
    return j;
}

ordered_json ToJson(const HalyardNamespace::GallerySaveData& d) {
    ordered_json j;
    j["record"] = "gallery";
    j["passedLevels"] = d.passedLevels;
    j["highscores"] = d.highscores;
    j["activeLevelIndex"] = d.activeLevelIndex;
    j["activeLevelID"] = NullableString(d.activeLevelID);
    j["stage"] = d.stage;
    j["checkpoint"] = d.checkpoint;
    j["totalPlayedLevelCount"] = d.totalPlayedLevelCount;
    return j;
}

std::optional<HalyardNamespace::ShopSaveData> ShopFromJson(const json& j, std::string* error) {
    using R = HalyardNamespace::ShopSaveData;
    // Built once on the first call and then reused; the lambdas capture nothing, so no state
    // passes between calls. "coins" takes the full 64-bit range, while "nextFreeUnlockProgress" is
    // held to 32 bits.
    static const std::map<std::string, std::function<void(const json&, R&)>> setters = {
        {"coins", [](const json& v, R& r) { r.coins = Integer(v, "coins", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()); }},
        {"unlockedItems", [](const json& v, R& r) { r.unlockedItems = Strings(v, "unlockedItems"); }},
        {"equippedItems", [](const json& v, R& r) { r.equippedItems = Strings(v, "equippedItems"); }},
        {"nextFreeUnlock", [](const json& v, R& r) { r.nextFreeUnlock = NullableString(v, "nextFreeUnlock"); }},
        {"nextFreeUnlockProgress", [](const json& v, R& r) { r.nextFreeUnlockProgress = Int32(v, "nextFreeUnlockProgress"); }},
    };
    return FromJson<R>(j, "shop", setters, error);
}

std::optional<HalyardNamespace::GallerySaveData> GalleryFromJson(const json& j, std::string* error) {
    using R = HalyardNamespace::GallerySaveData;
    static const std::map<std::string, std::function<void(const json&, R&)>> setters = {
        {"passedLevels", [](const json& v, R& r) { r.passedLevels = Strings(v, "passedLevels"); }},
        {"highscores", [](const json& v, R& r) { r.highscores = Int32s(v, "highscores"); }},
        {"activeLevelIndex", [](const json& v, R& r) { r.activeLevelIndex = Int32(v, "activeLevelIndex"); }},
        {"activeLevelID", [](const json& v, R& r) { r.activeLevelID = NullableString(v, "activeLevelID"); }},
        {"stage", [](const json& v, R& r) { r.stage = Int32(v, "stage"); }},
        {"checkpoint", [](const json& v, R& r) { r.checkpoint = Int32(v, "checkpoint"); }},
        {"totalPlayedLevelCount", [](const json& v, R& r) { r.totalPlayedLevelCount = Int32(v, "totalPlayedLevelCount"); }},
    };
    auto r = FromJson<R>(j, "gallery", setters, error);
    // Can only be checked once all setters have run, since either list may come first or be left
    // out. Three passedLevels with two highscores is refused; a list left out is compared at its
    // default length.
    if (r && r->passedLevels.size() != r->highscores.size()) {
        if (error) *error = "\"passedLevels\" and \"highscores\" differ in length";
        return std::nullopt;
    }
    return r;
}

}  // namespace halyard_save
