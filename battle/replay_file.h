#pragma once
// A battle's replay: what a run started from and every input event it took, with the frame
// it counted in, and the state hash every 60 frames, so that playback can say where it
// parted from the recording.
//
// The file is little-endian binary:
//   "SFREPLAY" u32 format
//   str version   u32 seed   i32 level   str device   str ads   u8 autoplay
//   u32 files    { str name, u32 size, bytes }            the starting player data
//   u32 steps    { u64 frame, f32 dt }                    frame times, from that frame on
//   u32 events   { u64 frame, u8 kind, i32 id, f32 x, f32 y }
//   u32 hashes   { u64 frame, u64 hash }
//   u64 frames                                            frames the recording ran
// where str is u32 length and that many bytes. A reader refuses anything short, long or
// out of range with the offset where it stopped.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input/input.h"

struct ReplayFile {
    static constexpr std::uint32_t kFormat = 1;

    struct File {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    struct Step {
        std::uint64_t frame = 0;  // the first frame that took this time
        float dt = 0;
    };
    struct Event {
        std::uint64_t frame = 0;
        eng::InputEvent event;
    };
    struct Hash {
        std::uint64_t frame = 0;
        std::uint64_t hash = 0;
    };

    std::string version;           // the build that recorded it
    std::uint32_t seed = 1;
    std::int32_t level = -1;       // --level, or -1
    std::string device = "phone";
    std::string ads;               // the ad network's options
    bool autoplay = false;         // the scripted player's battle (its taps are the events)
    std::vector<File> files;       // the player data folder as the run found it
    std::vector<Step> steps;
    std::vector<Event> events;
    std::vector<Hash> hashes;
    std::uint64_t frames = 0;

    std::vector<std::uint8_t> Bytes() const;
    // The replay in `bytes`; none with `error` saying at which offset and why.
    static std::optional<ReplayFile> Parse(std::span<const std::uint8_t> bytes, std::string* error);
    // Reads `path`; none with one line naming the file (and the offset, when damaged).
    static std::optional<ReplayFile> Read(const std::filesystem::path& path, std::string* error);
    bool Write(const std::filesystem::path& path, std::string* error = nullptr) const;
};
