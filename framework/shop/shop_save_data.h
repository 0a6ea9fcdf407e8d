#pragma once
// The shop's save record, "configuration.dat": coins, owned and worn items, free unlock.
// Stored as the .NET class HalyardNamespace.ShopModule+SaveData so that files of earlier
// builds load; member names, types and order are fixed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fs.h"

namespace HalyardNamespace {

struct ShopSaveData {
    static constexpr std::string_view kClassName = "HalyardNamespace.ShopModule+SaveData";
    static constexpr std::string_view kLibrary = "Halyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view kFileName = "configuration.dat";

    std::int64_t coins = 0;
    std::vector<std::string> unlockedItems;  // m_ID of every owned item, in unlock order
    std::vector<std::string> equippedItems;  // m_ID of the worn item of each category
    std::optional<std::string> nextFreeUnlock;  // promised free item; none when null
    std::int32_t nextFreeUnlockProgress = 0;    // lifetime free-unlock steps

    bool operator==(const ShopSaveData&) const = default;

    std::vector<std::uint8_t> ToNrbf() const;
    // None (and *error) for a stream that does not parse or holds another type.
    static std::optional<ShopSaveData> FromNrbf(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    // A missing file gives a default record; a bad one logs one line and gives a default record.
    static ShopSaveData Load(const eng::fs::Path& path);
    // Atomic: the old file stays whole until the new one is on disk. Logs and answers false on failure.
    bool Save(const eng::fs::Path& path) const;
};

}  // namespace HalyardNamespace
