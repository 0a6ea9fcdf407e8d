#pragma once
// Files: whole-file reads and atomic writes (temporary file, flush, rename).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng::fs {

using Path = std::filesystem::path;

[[nodiscard]] std::optional<std::string> ReadText(const Path& path);                 // none when missing or unreadable
std::optional<std::vector<std::uint8_t>> ReadBytes(const Path& path);  // none when missing or unreadable
// Writes to "<path>.tmp" (a stale one goes first), flushes it to disk, renames it over
// path, then flushes the folder so the new name survives a power cut. A crash at any moment
// leaves either the old file or the new one. False on failure, and *error names the file
// that failed and why.
bool WriteAtomic(const Path& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
bool WriteAtomic(const Path& path, std::string_view text, std::string* error = nullptr);
// Removes "<path>.tmp" left by a write that was killed before its rename.
void RemoveStaleTemporary(const Path& path);
[[nodiscard]] bool Exists(const Path& path);
bool Remove(const Path& path);  // true when the file is gone afterwards
Path Join(const Path& a, std::string_view b);

}  // namespace eng::fs
