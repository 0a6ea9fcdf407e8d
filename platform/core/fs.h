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

std::optional<std::string> ReadText(const Path& path);                 // none when missing or unreadable
std::optional<std::vector<std::uint8_t>> ReadBytes(const Path& path);  // none when missing or unreadable
// Writes to "<path>.tmp", flushes it to disk, then renames it over path.
// A crash at any moment leaves either the old file or the new one. Returns false on failure.
bool WriteAtomic(const Path& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
bool WriteAtomic(const Path& path, std::string_view text, std::string* error = nullptr);
bool Exists(const Path& path);
bool Remove(const Path& path);  // true when the file is gone afterwards
Path Join(const Path& a, std::string_view b);

}  // namespace eng::fs
