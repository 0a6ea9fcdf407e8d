#include "platform/core/fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace eng::fs {

namespace {

// Reads at most limit bytes of a regular file into out (a std::string or a byte vector).
template <class Buffer>
bool ReadInto(const Path& path, Buffer& out, std::string* error, std::uintmax_t limit) {
    auto fail = [&](std::string why, int fd) {
        if (fd >= 0) ::close(fd);
        if (error) *error = std::move(why);
        return false;
    };
    // Without blocking: opening a FIFO for reading would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno), -1);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno), fd);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file", fd);
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return fail(tooLarge, fd);
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        ssize_t n;
        if (done < out.size()) {
            n = ::read(fd, out.data() + done, out.size() - done);
        } else {
            // A file that grows while it is read is followed up to the cap, one byte past it
            // at most; the end is found with a small read, not by zeroing room for more.
            if (done > limit) return fail(tooLarge, fd);
            char more[4096];
            n = ::read(fd, more, static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof more, limit + 1 - done)));
            if (n > 0) out.insert(out.end(), more, more + n);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno), fd);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > limit) return fail(tooLarge, -1);
    out.resize(done);
    return true;
}

// The last failed write of each folder, so a cause that fails every write there is said once.
struct FolderFailure {
    int code = 0;
    bool folderWide = false;
    bool said = false;
};
struct FailureBook {
    std::mutex mutex;
    std::unordered_map<std::string, FolderFailure> folders;
};
FailureBook& Book() {
    static FailureBook b;
    return b;
}
std::atomic<int> g_simulatedFailure{0};

std::string FolderKey(const Path& path) { return path.has_parent_path() ? path.parent_path().lexically_normal().string() : "."; }

bool FolderWide(int code) {
    return code == ENOSPC || code == EDQUOT || code == EROFS || code == EACCES || code == EPERM || code == ENOENT ||
           code == ENOTDIR || code == EIO;
}

void NoteFailure(const Path& path, int code) {
    FailureBook& b = Book();
    std::lock_guard lock(b.mutex);
    FolderFailure& f = b.folders[FolderKey(path)];
    const bool wide = FolderWide(code);
    if (wide && f.folderWide && f.code == code) return;  // the same cause again: said already, or will be
    f = {code, wide, false};
}

void NoteSuccess(const Path& path) {
    FailureBook& b = Book();
    std::lock_guard lock(b.mutex);
    b.folders.erase(FolderKey(path));
}

// "<name>.<pid>-<n>.tmp": one per process and write.
constexpr std::string_view kTemporarySuffix = ".tmp";

Path Temporary(const Path& path) {
    static std::atomic<std::uint64_t> counter{0};
    Path tmp = path;
    tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + std::string(kTemporarySuffix);
    return tmp;
}

// The writer's process id when name is one of path's temporary files: 0 for the bare
// "<name>.tmp" an older writer used, none when name is no temporary file of path.
std::optional<long> TemporaryWriter(const std::string& name, const std::string& base) {
    if (name.size() < base.size() + kTemporarySuffix.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) != 0)
        return std::nullopt;
    std::string_view middle(name.data() + base.size(), name.size() - base.size() - kTemporarySuffix.size());
    if (middle.empty()) return 0;
    if (middle[0] != '.') return std::nullopt;
    middle.remove_prefix(1);
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return std::nullopt;
    long pid = 0;
    auto r = std::from_chars(middle.data(), middle.data() + dash, pid);
    if (r.ec != std::errc() || r.ptr != middle.data() + dash || pid <= 0) return std::nullopt;
    for (char c : middle.substr(dash + 1))
        if (c < '0' || c > '9') return std::nullopt;
    return pid;
}

#ifdef __EMSCRIPTEN__
// The browser's files live in memory; the page's persistent folders (IndexedDB) take
// what changed after every completed write. One store at a time: a write during one asks
// for another after it. Module.sfPersist.done counts finished stores.
EM_JS(void, sf_fs_persist, (), {
    var s = Module.sfPersist || (Module.sfPersist = {busy: false, again: false, done: 0});
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    var store = function() {
        FS.syncfs(false, function(err) {
            if (err) console.error('fs: the saved files could not be stored: ' + err);
            if (s.again) { s.again = false; store(); return; }
            s.busy = false;
            s.done++;
        });
    };
    store();
});
#endif

}  // namespace

std::optional<std::string> ReadText(const Path& path, std::string* error, std::uintmax_t limit) {
    std::string text;
    if (!ReadInto(path, text, error, limit)) return std::nullopt;
    return text;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const Path& path, std::string* error, std::uintmax_t limit) {
    std::vector<std::uint8_t> bytes;
    if (!ReadInto(path, bytes, error, limit)) return std::nullopt;
    return bytes;
}

void RemoveStaleTemporary(const Path& path) {
    const Path folder = path.has_parent_path() ? path.parent_path() : Path(".");
    const std::string base = path.filename().string();
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> pid = TemporaryWriter(name, base);
        if (!pid) continue;
        std::error_code timeError;
        const bool stale = *pid == 0 || (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) ||
                           (std::filesystem::last_write_time(it->path(), timeError) < old && !timeError);
        if (stale) ::unlink(it->path().c_str());
    }
}

namespace {

struct ScratchFolders {
    std::mutex mutex;
    std::vector<std::string> folders;  // lexically normal, each ending in a separator
};
ScratchFolders& Scratch() {
    static ScratchFolders scratch;
    return scratch;
}
std::string ScratchKey(const Path& folder) {
    std::string key = folder.lexically_normal().string();
    if (key.empty() || key.back() != '/') key += '/';
    return key;
}

}  // namespace

bool InScratchFolder(const Path& path) {
    ScratchFolders& s = Scratch();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.folders.empty()) return false;
    const std::string p = path.lexically_normal().string();
    for (const std::string& f : s.folders)
        if (p.compare(0, f.size(), f) == 0) return true;
    return false;
}

void MarkScratchFolder(const Path& folder) {
    ScratchFolders& s = Scratch();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.folders.push_back(ScratchKey(folder));
}

void UnmarkScratchFolder(const Path& folder) {
    ScratchFolders& s = Scratch();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find(s.folders.begin(), s.folders.end(), ScratchKey(folder));
    if (it != s.folders.end()) s.folders.erase(it);
}

bool WriteAtomic(const Path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const Path tmp = Temporary(path);
    // errno is taken at the failing call: the clean-up after it may change it.
    auto fail = [&](const std::string& what, int code, int fd) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        NoteFailure(path, code);
        if (error) *error = what + ": " + std::strerror(code);
        return false;
    };
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fail("cannot create the folder " + path.parent_path().string(), ec.value(), -1);
    }
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp.string(), errno, -1);
    if (const int simulated = g_simulatedFailure.load()) return fail("cannot write " + tmp.string(), simulated, fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp.string(), errno, fd);
        }
        done += static_cast<std::size_t>(n);
    }
    const bool durable = !InScratchFolder(path);
    if (durable && ::fsync(fd) != 0) return fail("cannot flush " + tmp.string(), errno, fd);
    if (::close(fd) != 0) return fail("cannot close " + tmp.string(), errno, -1);
#ifdef __EMSCRIPTEN__
    // The browser's in-memory files keep a file that a rename replaced findable by name
    // (though unlisted), so a later removal brings the older contents back. The old
    // file goes first; nothing runs between the two calls, and IndexedDB takes the
    // result only after both.
    ::unlink(path.c_str());
#endif
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename " + tmp.string() + " to " + path.string(), errno, -1);
    // The rename lives in the folder: flushed too, or a power cut may bring the old name back.
    const Path folder = path.has_parent_path() ? path.parent_path() : Path(".");
    const int dir = durable ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    NoteSuccess(path);
#ifdef __EMSCRIPTEN__
    sf_fs_persist();
#endif
    return true;
}

bool WriteAtomic(const Path& path, std::string_view text, std::string* error) {
    return WriteAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

bool FailureIsNews(const Path& path) {
    FailureBook& b = Book();
    std::lock_guard lock(b.mutex);
    auto it = b.folders.find(FolderKey(path));
    if (it == b.folders.end() || !it->second.folderWide) return true;
    if (it->second.said) return false;
    it->second.said = true;
    return true;
}

void SimulateWriteFailure(int code) { g_simulatedFailure.store(code); }

bool Exists(const Path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool Remove(const Path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !Exists(path);
}

std::optional<Path> KeepAside(const Path& path, std::string* error) {
    Path aside = path;
    aside += ".corrupt";
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        if (error) *error = "cannot move it to " + aside.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return aside;
}

Path Join(const Path& a, std::string_view b) { return a / Path(b); }

FolderLock::Outcome FolderLock::Take(const Path& folder, FolderLock& lock, std::string* error) {
    auto fail = [&](Outcome outcome, std::string why) {
        if (error) *error = std::move(why);
        return outcome;
    };
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(Outcome::Failed, "cannot create the folder " + folder.string() + ": " + ec.message());
    const Path file = folder / kFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(Outcome::Failed, "cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        std::string holder;  // the holder's pid, as it wrote it
        if (code == EWOULDBLOCK) {
            char text[24] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            long pid = 0;
            if (n > 0 && std::from_chars(text, text + n, pid).ec == std::errc() && pid > 0) holder = " " + std::to_string(pid);
        }
        ::close(fd);
        if (code == EWOULDBLOCK) return fail(Outcome::InUse, "in use by process" + (holder.empty() ? std::string("") : holder));
        return fail(Outcome::Failed, "cannot lock " + file.string() + ": " + std::strerror(code));
    }
    // Who holds it, for the message the next one gets.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message loses its process number.
    }
    lock = FolderLock();
    lock.fd_ = fd;
    return Outcome::Taken;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

}  // namespace eng::fs
