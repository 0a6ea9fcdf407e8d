#pragma once
// Files: bounded whole-file reads, atomic writes (temporary file, flush, rename), and the
// lock that keeps a data folder to one process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng::fs {

using Path = std::filesystem::path;

// Reads are capped: a file this large is no file of ours (the biggest shipped one is under
// 64 KiB, a save or a navigation bake a few MiB at most), and a device has no size to trust.
constexpr std::uintmax_t kMaxReadBytes = 64u << 20;

// The whole of a regular file of at most `limit` bytes. None when it is missing,
// unreadable, not a regular file (a FIFO, a device, a folder: opened without blocking and
// refused) or larger than `limit`; then *error says which, without the path.
[[nodiscard]] std::optional<std::string> ReadText(const Path& path, std::string* error = nullptr,
                                                  std::uintmax_t limit = kMaxReadBytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBytes(const Path& path, std::string* error = nullptr,
                                                                 std::uintmax_t limit = kMaxReadBytes);
// Writes to a temporary file beside path, named for this process and this write (so two
// writers never touch each other's), flushes it to disk, renames it over path, then flushes
// the folder so the new name survives a power cut. A crash at any moment leaves either the
// old file or the new one. False on failure, and *error names the file that failed and why;
// a folder that cannot be made is named as such.
bool WriteAtomic(const Path& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// Atomic writes into a scratch folder (or below it) are not flushed to the disk: the folder
// is thrown away after the run, so a write lost to a crash costs nothing. From
// MarkScratchFolder until UnmarkScratchFolder.
void MarkScratchFolder(const Path& folder);
void UnmarkScratchFolder(const Path& folder);
[[nodiscard]] bool InScratchFolder(const Path& path);
bool WriteAtomic(const Path& path, std::string_view text, std::string* error = nullptr);
// Removes temporary files of path that writes killed before their rename left: those of
// processes that are gone, or older than an hour. A live writer's file stays.
void RemoveStaleTemporary(const Path& path);
// Whether the last failed write into path's folder is news. A cause that fails every write
// there (a full disk, a read-only or missing folder) is news once, until a write there
// works again; any other failure always is. Callers log a failed write only when it is.
[[nodiscard]] bool FailureIsNews(const Path& path);
// For tests: every write fails at its first write call with this errno (0: writes work).
void SimulateWriteFailure(int code);
[[nodiscard]] bool Exists(const Path& path);
bool Remove(const Path& path);  // true when the file is gone afterwards
// Moves a damaged file aside to "<path>.corrupt", replacing an older one; that name, or
// none (and *error) when the move failed.
std::optional<Path> KeepAside(const Path& path, std::string* error = nullptr);
Path Join(const Path& a, std::string_view b);

// An exclusive lock on a folder, held while this lives (a lock file inside it, flock'ed):
// a second process asking for the same folder is told it is in use.
class FolderLock {
public:
    enum class Outcome { Taken, InUse, Failed };
    // Makes the folder when missing. *error says why on Failed, and "in use by process <pid>"
    // on InUse.
    static Outcome Take(const Path& folder, FolderLock& lock, std::string* error);
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    [[nodiscard]] bool Held() const { return fd_ >= 0; }
    static constexpr std::string_view kFileName = "instance.lock";

private:
    int fd_ = -1;
};

}  // namespace eng::fs
