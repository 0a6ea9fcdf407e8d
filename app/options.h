#pragma once
// The command line of the shieldfall executable: every flag lands in one Options value.
// A new flag is a field here and one line in ParseOptions.
#include <cstdint>
#include <string>
#include <vector>

namespace shieldfall {

struct Options {
    bool headless = false, offscreen = false, window = false;
    bool autoplay = false;
    int battles = 1;
    int jobs = 0;                 // autoplay worker processes; 0: one per core
    int firstBattle = 0;          // --seed-range A:B: battles A .. B-1 of the run (battles = B - A)
    bool seedRange = false;
    std::vector<std::string> mergeReports;  // --merge-reports: only merge these shards' reports
    int level = -1;  // >= 0: start at this level; autoplay then stays on it
    std::string report;
    int frames = -1;  // > 0: stop after so many frames
    double seconds = -1;
    std::uint32_t seed = 1;
    std::string dataDir;
    std::string device = "phone";
    std::string ads;
    std::string framesOut;
    double every = 2.0;
    std::string screenshot;
    bool screenshotInDataDir = false;  // the default of a run without a mode flag or a display
    std::vector<std::string> show;  // UI elements shown after start-up
    bool version = false;
    bool verbose = false;
    bool campaign = false;        // autoplay: one player's career on one engine, in the data folder itself
    std::string record;           // write the run's replay here
    std::string replay;           // play this replay back
};

// Reads argv into `options`, settles the mode (ResolveMode) and checks that the flags fit
// it and that every output can be written. Returns -1 to go on running, else the exit
// code: 0 after --help; 2 after one line on stderr, "shieldfall: --flag: what is wrong",
// about the first bad flag.
int ParseOptions(int argc, char** argv, Options& options);

// Settles what the flags leave open: no mode flag runs a window where there is a display,
// else one offscreen autoplay battle whose last frame goes into the data folder (unless
// --screenshot names a file).
void ResolveMode(Options& options);

}  // namespace shieldfall
