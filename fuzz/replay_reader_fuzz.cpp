// libFuzzer target for the replay reader.
// Besides "never crash": a replay is taken only whole, and what is taken writes back to the
// very bytes it was read from.
// With FUZZ_SEED_DIR set and that folder empty, the target first writes a small replay
// there as a seed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "battle/replay_file.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void WriteSeed() {
    const char* dir = std::getenv("FUZZ_SEED_DIR");
    std::error_code ec;
    if (!dir || !std::filesystem::is_empty(dir, ec)) return;
    ReplayFile f;
    f.version = "fuzz";
    f.seed = 7;
    f.level = 2;
    f.files.push_back({"prefs.json", {'{', '}'}});
    f.steps.push_back({1, 1.0f / 60.0f});
    f.events.push_back({5, {eng::InputEvent::Kind::TouchDown, 0, {540, 900}}});
    f.events.push_back({9, {eng::InputEvent::Kind::TouchUp, 0, {560, 1400}}});
    f.hashes.push_back({60, 0x1234});
    f.frames = 61;
    const auto bytes = f.Bytes();
    std::ofstream(std::filesystem::path(dir) / "seed.replay", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<ReplayFile> f = ReplayFile::Parse(std::span<const std::uint8_t>(data, size), &error);
    if (!f) {
        Require(!error.empty());
        return 0;
    }
    const std::vector<std::uint8_t> again = f->Bytes();
    Require(again.size() == size && std::equal(again.begin(), again.end(), data));
    return 0;
}
