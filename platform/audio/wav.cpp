// RIFF/WAVE reading: PCM 8 or 16 bit, 32-bit float, mono or stereo.
#include <bit>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"

namespace eng {
namespace {

// The top byte is widened to unsigned before the shift, as a value of 128 or more shifted by 24
// would not fit an int. Bytes are combined by position, so the result does not depend on the
// host's byte order.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

std::unique_ptr<AudioClip> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return nullptr;
}

}  // namespace

// Walks the chunks once to find the format and the samples, and checks the format values only
// after the walk, so fmt and data may come in either order. If a chunk repeats, the last one read
// counts.
std::unique_ptr<AudioClip> AudioClip::ParseWav(std::span<const std::uint8_t> b, std::string* error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFmt = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const std::uint8_t* chunk = b.data() + pos;
        std::size_t size = U32(chunk + 4);
        std::size_t body = pos + 8;
        // Cannot wrap below zero, as the loop condition keeps body within the file.
        std::size_t avail = b.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > avail) return Fail(error, "truncated fmt chunk");
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
            if (format == kExtensible) {
                if (size < 40) return Fail(error, "truncated extensible fmt chunk");
                format = U16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = b.data() + body;
            dataSize = std::min(size, avail);  // tolerate a writer that left the size too large
        }
        // Nothing can follow a chunk that claims more bytes than are left.
        if (size > avail) break;
        // Chunks are padded to an even length: a size of 5 advances by 6.
        pos = body + size + (size & 1);
    }
    if (!haveFmt) return Fail(error, "no fmt chunk");
    if (!data) return Fail(error, "no data chunk");
    if (channels != 1 && channels != 2) return Fail(error, "only mono and stereo are supported");
    if (rate == 0 || rate > 384000) return Fail(error, "bad sample rate");
    if (!((format == kPcm && (bits == 8 || bits == 16)) || (format == kFloat && bits == 32)))
        return Fail(error, "only 8-bit or 16-bit PCM and 32-bit float samples are supported");

    std::size_t bytesPerSample = bits / 8;
    std::size_t count = dataSize / bytesPerSample;
    // Keeps whole frames only: 10 bytes of 16-bit stereo hold 5 samples, of which 4 are kept.
    count -= count % channels;
    std::vector<std::int16_t> samples(count);
    if (bits == 16 && std::endian::native == std::endian::little) {
        std::memcpy(samples.data(), data, count * 2);  // the file's layout already
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = data + i * bytesPerSample;
            if (bits == 8) {
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                samples[i] = static_cast<std::int16_t>((int(s[0]) - 128) << 8);
            } else if (bits == 16) {
                samples[i] = static_cast<std::int16_t>(U16(s));
            } else {
                std::uint32_t u = U32(s);
                float f;
                std::memcpy(&f, &u, 4);
                // Only NaN differs from itself; it becomes silence, since neither comparison below
                // would catch it and converting it to an integer is undefined.
                if (!(f == f)) f = 0;
                f = f < -1 ? -1 : (f > 1 ? 1 : f);
                // Scaling by 32767 keeps full scale inside 16 bits: 1 gives 32767, -1 gives
                // -32767, and 0.5 is cut to 16383.
                samples[i] = static_cast<std::int16_t>(f * 32767.0f);
            }
        }
    }
    return FromSamples(std::move(samples), channels, static_cast<int>(rate));
}

std::unique_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file) {
    auto bytes = fs::ReadBytes(file);
    if (!bytes) {
        Log::Error("Cannot read sound " + file.string());
        return nullptr;
    }
    std::string error;
    auto clip = ParseWav(*bytes, &error);
    if (!clip) Log::Error("Cannot read sound " + file.string() + ": " + error);
    return clip;
}

}  // namespace eng
