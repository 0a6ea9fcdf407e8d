/*
 * Reads whole files into memory and replaces files in such a way that the target path is never
 * seen half written. Both reads share one binary stream read, and both writes end in the span
 * overload. That one fills a sibling temporary, flushes it, renames it over the target and flushes
 * the folder, and this order is what the guarantee rests on. Failures come back as an empty
 * optional or false.
 */
#include "platform/core/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace eng::fs {

std::optional<std::string> ReadText(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // For an empty file this sets failbit on ss and not on in, so the result is an empty string
    // rather than none.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const Path& path) {
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

namespace {

Path Temporary(const Path& path) {
    Path tmp = path;
    // += adds to the name without a separator, so "a/b.json" gives "a/b.json.tmp". Staying in the
    // same folder keeps the later rename within one file system.
    tmp += ".tmp";
    return tmp;
}

}  // namespace

void RemoveStaleTemporary(const Path& path) { ::unlink(Temporary(path).c_str()); }

bool WriteAtomic(const Path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const Path tmp = Temporary(path);
    // errno is taken at the failing call: the clean-up after it may change it.
    auto fail = [&](const std::string& what, int code, int fd) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        if (error) *error = what + ": " + std::strerror(code);
        return false;
    };
    std::error_code ec;
    // ec is not looked at: if the folder could not be made, the open below fails and reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    ::unlink(tmp.c_str());  // a killed save's leftover, or anything else squatting the name
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp.string(), errno, -1);
    std::size_t done = 0;
    // write may take less than it was given: of 10 bytes with 4 taken, the next round sends 6 from
    // offset 4.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp.string(), errno, fd);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename, or the new name could survive a crash without
    // its contents.
    if (::fsync(fd) != 0) return fail("cannot flush " + tmp.string(), errno, fd);
    // fd is given up even when close reports an error, so fail gets -1 and does not close it
    // again.
    if (::close(fd) != 0) return fail("cannot close " + tmp.string(), errno, -1);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename " + tmp.string() + " to " + path.string(), errno, -1);
    // The rename lives in the folder: flushed too, or a power cut may bring the old name back.
    const Path folder = path.has_parent_path() ? path.parent_path() : Path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteAtomic(const Path& path, std::string_view text, std::string* error) {
    return WriteAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

bool Exists(const Path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Remove(const Path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !Exists(path);
}

Path Join(const Path& a, std::string_view b) { return a / Path(b); }

}  // namespace eng::fs
