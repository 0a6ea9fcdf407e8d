// shieldfall: the game.
//   no mode flag      a window where there is a display, an offscreen autoplay battle otherwise
//   --headless        no renderer: simulation, UI logic and routines only
//   --offscreen       the renderer on an EGL surfaceless context, frames written as PNG
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/run.h"
#include "app/setup.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/sdk/sdk.h"

int main(int argc, char** argv) {
    shieldfall::Options o;
    if (int rc = shieldfall::ParseOptions(argc, argv, o); rc >= 0) return rc;

#ifdef SHIELDFALL_VERSION
    const std::string version = SHIELDFALL_VERSION;
#else
    const std::string version = "1.0.0";
#endif
    if (o.version) {
        std::printf("shieldfall %s\n", version.c_str());
        return 0;
    }
    if (!o.mergeReports.empty()) return shieldfall::MergeReportFiles(o);
    if (!o.replay.empty()) {
        eng::Log::SetVerbose(o.verbose);
        return shieldfall::RunReplay(o, version);
    }
    const shieldfall::DeviceProfile* device = shieldfall::FindDevice(o.device);
    if (!device) {
        std::fprintf(stderr, "shieldfall: --device: unknown device \"%s\" (known: %s)\n", o.device.c_str(), shieldfall::DeviceNames().c_str());
        return 2;
    }
    eng::Log::SetVerbose(o.verbose);
    // Autoplay prints its own progress; the battle's message lines would drown it.
    if (o.autoplay && !o.verbose) eng::Log::SetQuiet(true);
    if (!o.ads.empty() && !sdk::SetAdOptions(o.ads)) return 2;  // checked with the flags: not reached
    // Every battle on an engine of its own.
    if (o.autoplay && !o.window) return shieldfall::RunAutoplayMode(o, *device, version);

    // One game on a data folder at a time: two would overwrite each other's progress.
    // (Autoplay plays on copies and only reads the folder.)
    const std::filesystem::path dataDir = o.dataDir.empty() ? shieldfall::DefaultDataDir() : std::filesystem::path(o.dataDir);
    eng::fs::FolderLock lock;
    std::string lockError;
    switch (eng::fs::FolderLock::Take(dataDir, lock, &lockError)) {
        case eng::fs::FolderLock::Outcome::Taken: break;
        case eng::fs::FolderLock::Outcome::InUse:
            std::fprintf(stderr, "shieldfall: the data folder %s is %s: another game is running on it\n", dataDir.c_str(), lockError.c_str());
            return 2;
        case eng::fs::FolderLock::Outcome::Failed:
            std::fprintf(stderr, "shieldfall: %s\n", lockError.c_str());
            return 1;
    }

    auto engine = shieldfall::MakeEngine(o, *device, version);
    if (!engine) return 1;  // the renderer said why
    // A window's game always keeps its last battle's replay in the data folder.
    std::optional<shieldfall::GameRecording> recording;
    if (o.window || !o.record.empty()) recording.emplace(*engine, o, version, false, o.window);
    if (!shieldfall::BootGame(*engine, o)) return 1;
    int rc = shieldfall::RunMode(*engine, o, recording ? &*recording : nullptr);
    if (recording && !recording->Finish() && rc == 0) rc = 1;
    return rc;
}
