/*
 * Checks the WAV reader on byte buffers assembled in memory, then on files. Wav writes a small
 * file with chosen format fields and can leave out a chunk, so a test states just what matters to
 * it. ParseWav hands its reason back through a string, while LoadWav reports to the log. The last
 * test loads real clips by name through the resource lookup, which needs the audio types
 * registered first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "tests/support/test_engine.h"

using eng::AudioClip;

namespace {
// A minimal RIFF/WAVE file.
std::vector<std::uint8_t> Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                              const std::vector<std::uint8_t>& data, bool withFmt = true, bool withData = true) {
    std::vector<std::uint8_t> b;
    // RIFF numbers are little-endian, so the lowest byte goes first: 8000 is 0x1F40 and becomes 40
    // 1F 00 00.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(std::uint8_t(v)); b.push_back(std::uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(t[i])); };
    tag("RIFF");
    // The overall size is left at 0, so these files parse only if the reader does not rely on that
    // field.
    u32(0);
    tag("WAVE");
    tag("LIST");  // an unknown chunk of odd size, padded
    // The size says 3 but 4 bytes follow, since chunks start on even offsets. A reader that skips
    // just 3 would take the pad byte as the start of the next tag.
    u32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    if (withFmt) {
        tag("fmt ");
        u32(16);
        u16(format);
        u16(channels);
        u32(rate);
        // Bytes per second: 8000 Hz, 2 channels and 16 bits give 32000. The next field is bytes
        // per frame, 4 in that case.
        u32(rate * channels * bits / 8);
        u16(std::uint16_t(channels * bits / 8));
        u16(bits);
    }
    if (withData) {
        tag("data");
        u32(std::uint32_t(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}
}  // namespace

TEST(WavReading, ReadsPcmAndFloatSamplesAtTheirRate) {
    std::string error;
    // Bytes 00 80 read as 0x8000, which is -32768, and ff 7f as 32767. Eight bytes at 4 per frame
    // make 2 frames.
    auto c16 = AudioClip::ParseWav(Wav(1, 2, 8000, 16, {0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0x02, 0x00}), &error);
    ASSERT_TRUE(c16) << error;
    EXPECT_EQ(c16->Channels(), 2);
    EXPECT_EQ(c16->Frames(), 2u);
    EXPECT_EQ(c16->Samples()[0], -32768);
    EXPECT_EQ(c16->Samples()[1], 32767);
    EXPECT_FLOAT_EQ(c16->Length(), 2.0f / 8000);

    auto c8 = AudioClip::ParseWav(Wav(1, 1, 22050, 8, {0, 128, 255}), &error);
    ASSERT_TRUE(c8) << error;
    // 8-bit samples are unsigned with silence at 128, so a value v becomes (v - 128) * 256, and
    // 255 gives 127 * 256 = 32512.
    EXPECT_EQ(c8->Samples(), (std::vector<std::int16_t>{-32768, 0, 32512}));

    float f[2] = {0.5f, -2.0f};
    std::vector<std::uint8_t> fb(8);
    std::memcpy(fb.data(), f, 8);
    auto cf = AudioClip::ParseWav(Wav(3, 1, 44100, 32, fb), &error);
    ASSERT_TRUE(cf) << error;
    // 0.5 * 32767 is 16383.5, cut to 16383. The -2 below is first limited to -1, hence -32767 and
    // not -32768.
    EXPECT_EQ(cf->Samples()[0], 16383);
    EXPECT_EQ(cf->Samples()[1], -32767);  // clamped
}

TEST(WavReading, RejectsWhatItCannotPlayWithAReason) {
    struct Case { const char* what; std::vector<std::uint8_t> bytes; };
    const std::vector<std::uint8_t> two = {0, 0, 0, 0};
    std::vector<Case> cases = {
        {"empty", {}},
        {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"no fmt", Wav(1, 1, 8000, 16, two, false, true)},
        {"no data", Wav(1, 1, 8000, 16, two, true, false)},
        {"24-bit", Wav(1, 1, 8000, 24, {0, 0, 0})},
        {"three channels", Wav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0})},
        {"zero rate", Wav(1, 1, 0, 16, two)},
        {"a-law", Wav(6, 1, 8000, 8, two)},
    };
    for (auto& c : cases) {
        // A new string for each case, so a reason left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(AudioClip::ParseWav(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(WavReading, AFileThatFailsToLoadLogsOneErrorNamingIt) {
    auto dir = sftest::TempDir("wav");
    // The RIFF and WAVE tags are right, but the 4 bytes after them are too few for a chunk header,
    // which takes 8.
    eng::fs::WriteAtomic(dir / "Broken.wav", "RIFF????WAVEjunk");
    eng::LogCapture log;
    EXPECT_FALSE(AudioClip::LoadWav(dir / "Broken.wav"));
    EXPECT_FALSE(AudioClip::LoadWav(dir / "Missing.wav"));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_TRUE(log.ContainsSubstring("Broken.wav"));
    EXPECT_TRUE(log.ContainsSubstring("Missing.wav"));
}

TEST(WavReading, TheGeneratedSoundsLoadByNameAsClips) {
    sftest::TestEngine engine(1, {}, SF_ASSETS_DIR);
    eng::RegisterAudioTypes();
    for (const char* name : {"ButtonClickNeutral", "ButtonClickPositive", "ButtonClickNegative", "Reward"}) {
        eng::Ref<AudioClip> clip = eng::Resources::Load<AudioClip>(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->Channels(), 1) << name;
        EXPECT_EQ(clip->SampleRate(), 44100) << name;
        EXPECT_GT(clip->Length(), 0.03f) << name;
        EXPECT_LT(clip->Length(), 1.0f) << name;
    }
    eng::Resources::Clear();
}
