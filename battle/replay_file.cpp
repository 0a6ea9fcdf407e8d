/*
 * Converts a replay to and from its binary form. Bytes appends the fields through Writer, and
 * Parse takes them back through Reader in exactly the same order, so a change to one needs the
 * same change in the other and a new format number. Reader's errors stick: after the first failure
 * reads yield zeros or empty values, which lets Parse run on and test for failure near its end.
 * Read and Write add the file access around these two.
 */
#include "battle/replay_file.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/fs.h"

namespace {

constexpr char kMagic[8] = {'S', 'F', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::uint32_t kMaxText = 4096;
// 64 MiB, the most that Parse accepts for one player data file.
constexpr std::uint32_t kMaxFileBytes = 64u << 20;

class Writer {
public:
    void U8(std::uint8_t v) { out.push_back(v); }
    // Shifts put the low byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The bit pattern is kept, not a rounded text form, so a frame time plays back exactly as it
    // was recorded.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Bytes(std::span<const std::uint8_t> b) {
        U32(static_cast<std::uint32_t>(b.size()));
        out.insert(out.end(), b.begin(), b.end());
    }
    void Text(const std::string& s) { Bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }
    std::vector<std::uint8_t> out;
};

// Reads forward; the first failure keeps its offset and reason, and later reads do nothing.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
    bool Ok() const { return error_.empty(); }
    bool AtEnd() const { return pos_ == b_.size(); }
    std::string Error() const { return "damaged at offset " + std::to_string(errorAt_) + " (" + error_ + ")"; }
    // Later failures are mostly consequences of the first, so they don't replace it.
    void Fail(std::string why) {
        if (!Ok()) return;
        error_ = std::move(why);
        errorAt_ = pos_;
    }
    bool Need(std::size_t n, const char* what) {
        if (!Ok()) return false;
        // pos_ never passes the end, so the subtraction can't wrap, whereas pos_ + n could for a
        // huge n.
        if (b_.size() - pos_ < n) {
            Fail(std::string("the file ends inside ") + what);
            return false;
        }
        return true;
    }
    std::uint64_t Little(int bytes, const char* what) {
        if (!Need(static_cast<std::size_t>(bytes), what)) return 0;
        std::uint64_t v = 0;
        // Each byte is widened before the shift, since a shift of 32 or more would be undefined on
        // an int.
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t(b_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
        pos_ += static_cast<std::size_t>(bytes);
        return v;
    }
    std::uint8_t U8(const char* what) { return static_cast<std::uint8_t>(Little(1, what)); }
    std::uint32_t U32(const char* what) { return static_cast<std::uint32_t>(Little(4, what)); }
    std::uint64_t U64(const char* what) { return Little(8, what); }
    float F32(const char* what) {
        // Kept so that the error can point at the start of the value instead of just behind it.
        const std::size_t at = pos_;
        const float f = std::bit_cast<float>(U32(what));
        if (Ok() && !std::isfinite(f)) {
            pos_ = at;
            Fail(std::string("a ") + what + " that is not a finite number");
        }
        return f;
    }
    std::vector<std::uint8_t> Bytes(std::uint32_t max, const char* what) {
        const std::size_t at = pos_;
        const std::uint32_t n = U32(what);
        // The length is checked against the limit before anything is allocated for it.
        if (Ok() && n > max) {
            pos_ = at;
            Fail(std::string("a ") + what + " of " + std::to_string(n) + " bytes");
        }
        // This also catches the failures above, because Need is false once an error is set.
        if (!Need(n, what)) return {};
        std::vector<std::uint8_t> v(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return v;
    }
    std::string Text(const char* what) {
        const std::vector<std::uint8_t> v = Bytes(kMaxText, what);
        return std::string(v.begin(), v.end());
    }
    // A count of records of `size` bytes each, which the rest of the file must be able to hold.
    std::uint32_t Count(std::size_t size, const char* what) {
        const std::size_t at = pos_;
        const std::uint32_t n = U32(what);
        // Dividing avoids an overflow in n * size. With 30 bytes left and records of 12, a count
        // of 2 passes and 3 is refused.
        if (Ok() && n > (b_.size() - pos_) / size) {
            pos_ = at;
            Fail(std::to_string(n) + " " + what + " where the file has room for fewer");
        }
        return Ok() ? n : 0;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    std::string error_;
    std::size_t errorAt_ = 0;
};

// A file name in the data folder: no folders, nothing hidden.
bool PlainName(const std::string& n) {
    // WritePlayerData joins the name to its folder, so a separator could put the file elsewhere;
    // the leading dot rules out "." and ".." as well.
    return !n.empty() && n[0] != '.' && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

}  // namespace

std::vector<std::uint8_t> ReplayFile::Bytes() const {
    Writer w;
    w.out.insert(w.out.end(), std::begin(kMagic), std::end(kMagic));
    w.U32(kFormat);
    w.Text(version);
    w.U32(seed);
    // The cast keeps the bits, so a level of -1 is stored as FF FF FF FF and Parse casts it back
    // to -1.
    w.U32(static_cast<std::uint32_t>(level));
    w.Text(device);
    w.Text(ads);
    w.U8(autoplay ? 1 : 0);
    w.U32(static_cast<std::uint32_t>(files.size()));
    for (const File& f : files) {
        w.Text(f.name);
        w.Bytes(f.bytes);
    }
    w.U32(static_cast<std::uint32_t>(steps.size()));
    for (const Step& s : steps) {
        w.U64(s.frame);
        w.F32(s.dt);
    }
    w.U32(static_cast<std::uint32_t>(events.size()));
    for (const Event& e : events) {
        w.U64(e.frame);
        w.U8(static_cast<std::uint8_t>(e.event.kind));
        w.U32(static_cast<std::uint32_t>(e.event.id));
        w.F32(e.event.pos.x);
        w.F32(e.event.pos.y);
    }
    w.U32(static_cast<std::uint32_t>(hashes.size()));
    for (const Hash& h : hashes) {
        w.U64(h.frame);
        w.U64(h.hash);
    }
    w.U64(frames);
    // A member of a local isn't moved implicitly on return; without the move the whole buffer
    // would be copied.
    return std::move(w.out);
}

std::optional<ReplayFile> ReplayFile::Parse(std::span<const std::uint8_t> bytes, std::string* error) {
    Reader r(bytes);
    ReplayFile f;
    // Need comes first because memcmp would read past the end of an input shorter than the magic.
    if (r.Need(sizeof kMagic, "the header") && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) r.Fail("not a replay");
    if (r.Ok()) (void)r.Little(sizeof kMagic, "the header");
    // Another format isn't damage, so it gets its own message without an offset, and nothing after
    // it is read by this layout.
    if (const std::uint32_t format = r.U32("the format"); r.Ok() && format != kFormat) {
        if (error) *error = "a replay of format " + std::to_string(format) + " (this build reads format " + std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    f.version = r.Text("version");
    f.seed = r.U32("seed");
    f.level = static_cast<std::int32_t>(r.U32("level"));
    f.device = r.Text("device name");
    f.ads = r.Text("ad options");
    // A failed read gives 0 here, which passes as false and leaves the earlier error standing.
    if (const std::uint8_t a = r.U8("autoplay flag"); a > 1) r.Fail("an autoplay flag of " + std::to_string(a));
    else f.autoplay = a == 1;
    // 8 is the smallest record: two u32 lengths, for an empty name and no bytes.
    const std::uint32_t files = r.Count(8, "player data files");
    for (std::uint32_t i = 0; i < files && r.Ok(); ++i) {
        File file;
        file.name = r.Text("file name");
        if (r.Ok() && !PlainName(file.name)) {
            r.Fail("a player data file named \"" + file.name + "\"");
        }
        file.bytes = r.Bytes(kMaxFileBytes, "player data file");
        f.files.push_back(std::move(file));
    }
    // 12 bytes each: a u64 frame and an f32 time.
    const std::uint32_t steps = r.Count(12, "frame times");
    for (std::uint32_t i = 0; i < steps && r.Ok(); ++i) {
        Step s;
        s.frame = r.U64("frame number");
        s.dt = r.F32("frame time");
        if (r.Ok() && (s.dt < 0 || s.dt > 1)) r.Fail("a frame time of " + std::to_string(s.dt) + " s");
        // Strictly rising, as a frame has one time; playback's forward-only cursor relies on this
        // order.
        if (r.Ok() && !f.steps.empty() && s.frame <= f.steps.back().frame) r.Fail("frame times out of order");
        f.steps.push_back(s);
    }
    // 21 bytes each: 8 for the frame, 1 for the kind, 4 for the id and 4 for each coordinate.
    const std::uint32_t events = r.Count(21, "input events");
    // Count has already bounded the number by the bytes left, so a damaged count can't ask for a
    // huge block.
    f.events.reserve(events);
    for (std::uint32_t i = 0; i < events && r.Ok(); ++i) {
        Event e;
        e.frame = r.U64("frame number");
        const std::uint8_t kind = r.U8("event kind");
        // Checked while still a plain number, before the cast makes it an enum value.
        if (r.Ok() && kind >= eng::InputEvent::kKinds) r.Fail("an input event of kind " + std::to_string(kind));
        e.event.kind = static_cast<eng::InputEvent::Kind>(kind);
        e.event.id = static_cast<std::int32_t>(r.U32("finger or button"));
        e.event.pos.x = r.F32("position");
        e.event.pos.y = r.F32("position");
        // Equal frames are allowed here, unlike for times and hashes, since one frame can take
        // several events.
        if (r.Ok() && !f.events.empty() && e.frame < f.events.back().frame) r.Fail("input events out of order");
        f.events.push_back(e);
    }
    // 16 bytes each: two u64 values.
    const std::uint32_t hashes = r.Count(16, "state hashes");
    for (std::uint32_t i = 0; i < hashes && r.Ok(); ++i) {
        Hash h;
        h.frame = r.U64("frame number");
        h.hash = r.U64("state hash");
        if (r.Ok() && !f.hashes.empty() && h.frame <= f.hashes.back().frame) r.Fail("state hashes out of order");
        f.hashes.push_back(h);
    }
    f.frames = r.U64("frame count");
    if (r.Ok() && f.frames > (std::uint64_t(1) << 40)) r.Fail("a frame count of " + std::to_string(f.frames));
    // Leftover bytes mean that the layout was misread or something was appended, so the replay is
    // refused.
    if (r.Ok() && !r.AtEnd()) r.Fail("bytes after the end");
    // The loops above stop at a failure but may already have stored a half-read record; returning
    // none here discards it.
    if (!r.Ok()) {
        if (error) *error = r.Error();
        return std::nullopt;
    }
    return f;
}

std::optional<ReplayFile> ReplayFile::Read(const std::filesystem::path& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> bytes = eng::fs::ReadBytes(path);
    if (!bytes) {
        // The existence test only picks the wording once reading has failed.
        if (error) *error = "replay " + path.string() + ": " + (std::filesystem::exists(path) ? "cannot be read" : "no such file");
        return std::nullopt;
    }
    std::string why;
    std::optional<ReplayFile> f = Parse(*bytes, &why);
    if (!f && error) *error = "replay " + path.string() + ": " + why;
    return f;
}

bool ReplayFile::Write(const std::filesystem::path& path, std::string* error) const {
    const std::vector<std::uint8_t> bytes = Bytes();
    return eng::fs::WriteAtomic(path, bytes, error);
}
