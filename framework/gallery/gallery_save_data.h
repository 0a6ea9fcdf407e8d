#pragma once
// The gallery's save record, "levels.dat": passed levels with best scores, the active
// level, stage, checkpoint and played count. Stored as the .NET class
// HalyardNamespace.GalleryModule+SaveData; member names, types and order are fixed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fs.h"

namespace HalyardNamespace {

struct GallerySaveData {
    static constexpr std::string_view kClassName = "HalyardNamespace.GalleryModule+SaveData";
    static constexpr std::string_view kLibrary = "Halyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view kFileName = "levels.dat";

    std::vector<std::string> passedLevels;   // level IDs with a recorded score, first-recorded order
    std::vector<std::int32_t> highscores;    // best score of passedLevels[i]; same length
    std::int32_t activeLevelIndex = 0;
    std::optional<std::string> activeLevelID;  // none when null
    std::int32_t stage = 0;
    std::int32_t checkpoint = 0;
    std::int32_t totalPlayedLevelCount = 0;

    bool operator==(const GallerySaveData&) const = default;

    std::vector<std::uint8_t> ToNrbf() const;
    // None (and *error) for a stream that does not parse, holds another type, or whose
    // two lists differ in length.
    static std::optional<GallerySaveData> FromNrbf(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    static GallerySaveData Load(const eng::fs::Path& path);  // as ShopSaveData::Load
    bool Save(const eng::fs::Path& path) const;              // as ShopSaveData::Save
};

}  // namespace HalyardNamespace
