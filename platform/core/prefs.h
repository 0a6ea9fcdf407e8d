#pragma once
// Preference store: integer and string values by key, kept in <data folder>/prefs.json as
// one JSON object ({"Level": 3, "GameVersion": "1.0.0"}).
// Save writes atomically; the engine also saves at shutdown, so set-but-unsaved values
// reach the disk when the app quits. A key stored under the other type reads as the
// default. A corrupt or unreadable file is logged once, moved aside to "prefs.json.corrupt"
// and read as empty.
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();                 // false (and one error line) when the write failed
    static bool Dirty();
    // Reads <dir>/prefs.json; called by the engine at start.
    static void Open(const std::filesystem::path& dataDir);
    static void Close();                // saves when dirty, then forgets
};

}  // namespace eng
