#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

#include "app/setup.h"
#include "app/show.h"
#include "platform/render/renderer.h"

namespace shieldfall {

namespace {

// "--battles: must be a whole number from 1 to 2147483647, not -1": the flag, its range
// and what was given, instead of the library's message about doubles.
CLI::Validator Whole(long long lo, long long hi) {
    const std::string range = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long v = 0;
            const char* end = text.data() + text.size();
            auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec != std::errc() || p != end || v < lo || v > hi) return "must be " + range + ", not " + text;
            return {};
        },
        "N");
}

// A number of seconds, at least `lo` (or more than `lo` when `inclusive` is off).
CLI::Validator Seconds(double lo, bool inclusive) {
    const std::string range = std::string("a number of seconds ") + (inclusive ? "of at least " : "more than ") + CLI::detail::to_string(lo);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const double v = std::strtod(text.c_str(), &end);
            const bool number = !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(v);
            if (!number || v < lo || (!inclusive && v == lo)) return "must be " + range + ", not " + text;
            return {};
        },
        "S");
}

constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr long long kMaxJobs = 1024;

// "A:B", two whole numbers with A < B: a shard of the run's battles.
bool ParseRange(const std::string& text, long long& a, long long& b) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const char* s = text.data();
    const char* end = s + text.size();
    auto [p1, e1] = std::from_chars(s, s + colon, a);
    auto [p2, e2] = std::from_chars(s + colon + 1, end, b);
    return e1 == std::errc() && p1 == s + colon && e2 == std::errc() && p2 == end && a >= 0 && a < b && b <= kIntMax;
}

// Whether a file can be made in `folder`: a probe file is written and removed. Empty
// when it can; else why not. The probe's name carries the process id: runs started side by
// side into one folder would otherwise remove each other's probe and refuse the folder.
std::string WritableFolder(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / (".shieldfall-write-probe-" + std::to_string(getpid()));
    errno = 0;
    std::ofstream(probe) << "";
    std::error_code ec;
    if (!std::filesystem::exists(probe, ec)) return errno ? std::strerror(errno) : "it cannot be written to";
    std::filesystem::remove(probe, ec);
    return {};
}

// A file to be written at the end of the run: its folder must exist and take files.
std::string CheckOutputFile(const char* flag, const std::string& file) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return std::string(flag) + ": cannot write " + file + ": there is no folder " + folder.string();
    if (std::string why = WritableFolder(folder); !why.empty()) return std::string(flag) + ": cannot write " + file + ": " + why;
    return {};
}

// A folder frames go into: made if missing, and it must take files.
std::string CheckOutputFolder(const char* flag, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::string(flag) + ": cannot make the folder " + folder + ": " + ec.message();
    if (std::string why = WritableFolder(folder); !why.empty()) return std::string(flag) + ": cannot write into " + folder + ": " + why;
    return {};
}

// Flags that mean nothing in the chosen mode, and outputs that cannot be written: one
// message each, before anything runs.
std::string CheckOptions(const Options& o, const CLI::App& app) {
    auto given = [&](const char* flag) { return app.count(flag) > 0; };
    // Only an asked-for window is probed here: one the mode chose has just found its display,
    // and a second probe so soon can fail on a busy X server and refuse a flag never given.
    if (given("--window") && !eng::Renderer::DisplayAvailable())
        return "--window: there is no display to open a window on (--offscreen renders without one)";
    if (o.headless && !o.screenshot.empty()) return "--screenshot needs a renderer: not with --headless";
    if (o.headless && !o.framesOut.empty()) return "--frames-out needs a renderer: not with --headless";
    if (o.window && !o.framesOut.empty()) return "--frames-out writes offscreen frames: not with --window";
    if (o.window && o.autoplay) return "--autoplay plays offscreen or headless: not with --window";
    if (!o.autoplay && !o.report.empty()) return "--report writes the autoplay's closing table: it needs --autoplay";
    if (!o.autoplay && given("--battles")) return "--battles counts autoplay battles: it needs --autoplay";
    if (!o.autoplay && given("--jobs")) return "--jobs runs autoplay battles in worker processes: it needs --autoplay";
    if (!o.autoplay && o.seedRange) return "--seed-range picks autoplay battles: it needs --autoplay";
    if (o.seedRange && given("--battles")) return "--seed-range and --battles both say which battles to play: give one";
    if (o.campaign) {
        if (!o.autoplay) return "--campaign is a scripted player's career: it needs --autoplay";
        if (o.seedRange) return "--campaign plays one career from its first battle: not with --seed-range";
        if (o.jobs > 1) return "--campaign is one player playing in order: not with --jobs " + std::to_string(o.jobs);
    }
    if (!o.replay.empty()) {
        // What the replay plays comes from its file.
        for (const char* flag : {"--autoplay", "--seed", "--level", "--device", "--ads", "--record", "--battles", "--jobs",
                                 "--seed-range", "--report", "--campaign"})
            if (given(flag)) return std::string("--replay plays what its file recorded: not with ") + flag;
    }
    if (!o.record.empty()) {
        // A campaign's shop visits open the main menu from the battle directly, not by a
        // touch a replay could give again.
        if (o.campaign) return "--record writes one battle's replay: not with --campaign";
        if (o.autoplay && o.battles > 1) return "--record writes one battle's replay: with --autoplay give --battles 1";
        if (std::string e = CheckOutputFile("--record", o.record); !e.empty()) return e;
    }
    if (o.jobs > 1) {
        // Worker processes play headless battles from the run's start; frames, pictures and
        // a stop after so much of the run belong to one process playing them in order.
        if (!o.headless) return "--jobs " + std::to_string(o.jobs) + ": worker processes play headless, not with --offscreen (use --jobs 1)";
        if (given("--seconds") || given("--frames"))
            return "--jobs " + std::to_string(o.jobs) + ": --seconds and --frames stop the run as one process plays it (use --jobs 1)";
    }
    if (!o.report.empty())
        if (std::string e = CheckOutputFile("--report", o.report); !e.empty()) return e;
    if (!o.screenshot.empty())
        if (std::string e = CheckOutputFile("--screenshot", o.screenshot); !e.empty()) return e;
    if (!o.framesOut.empty())
        if (std::string e = CheckOutputFolder("--frames-out", o.framesOut); !e.empty()) return e;
    return {};
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Shieldfall: throw soldier capsules at the enemy's shield."};
    auto* headless = app.add_flag("--headless", o.headless, "no window and no renderer");
    auto* offscreen = app.add_flag("--offscreen", o.offscreen, "render on an offscreen context (PNG frames)");
    auto* window = app.add_flag("--window", o.window, "open a window (the default where there is a display)");
    headless->excludes(offscreen)->excludes(window);
    offscreen->excludes(window);
    app.add_flag("--autoplay", o.autoplay, "a scripted player plays the battles");
    app.add_option("--battles", o.battles, "autoplay: battles to play, each from the player data as the run found it")->check(Whole(1, kIntMax));
    app.add_option("--jobs", o.jobs, "autoplay: play the battles in N worker processes (default: one per core)")->check(Whole(1, kMaxJobs));
    std::string range;
    app.add_option("--seed-range", range, "autoplay: play only battles A to B-1 of the run (a shard; merge shards with --merge-reports)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                long long a = 0, b = 0;
                return ParseRange(text, a, b) ? std::string() : "must be A:B, two whole numbers with A < B, not " + text;
            },
            ""))
        ->type_name("A:B");
    app.add_option("--merge-reports", o.mergeReports, "merge the --report files of shards of one run into one report (with --report)")
        ->expected(1, -1)
        ->type_name("FILE");
    app.add_option("--level", o.level, "start at level N (0 is the first); autoplay plays every battle on it")->check(Whole(0, kIntMax));
    app.add_option("--report", o.report, "autoplay: write the closing table as JSON to this file");
    app.add_option("--frames", o.frames, "stop after N frames")->check(Whole(0, kIntMax));
    app.add_option("--seconds", o.seconds, "stop after S simulated seconds")->check(Seconds(0, true));
    app.add_option("--seed", o.seed, "seed of the shared random source")->check(Whole(0, std::numeric_limits<std::uint32_t>::max()));
    app.add_option("--data-dir", o.dataDir, "player data folder (default $XDG_DATA_HOME/shieldfall)");
    app.add_option("--device", o.device, "device profile: " + DeviceNames());
    app.add_option("--ads", o.ads, "simulated ad network, e.g. fill=0.8,latency=0.3");
    app.add_option("--frames-out", o.framesOut, "offscreen: write a numbered PNG frame into DIR");
    app.add_option("--every", o.every, "offscreen: seconds of simulated time between written frames")->check(Seconds(0, false));
    app.add_option("--screenshot", o.screenshot, "offscreen: write the last frame to this PNG file");
    app.add_option("--show", o.show, "show this UI element after start-up, e.g. MainMenu or LevelFailedMenu=AllowSkip (repeatable)")
        ->check(CLI::Validator(CheckUiElementName, "ELEMENT"));
    bool fps = false;
    app.add_flag("--fps", fps, "show the frame-rate counter (the FPSCounter element)");
    app.add_flag("--campaign", o.campaign,
                 "autoplay: one player's career: the battles in order on one engine, progress, coins and items carried, "
                 "in the data folder itself");
    app.add_option("--record", o.record, "write this run's replay (its input, frame by frame) to FILE")->type_name("FILE");
    app.add_option("--replay", o.replay, "play a replay back (any mode); exit 3 where it parts from the recording")->type_name("FILE");
    app.add_flag("--version", o.version, "print the version and exit");
    app.add_flag("--verbose", o.verbose, "show debug log lines");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (fps) o.show.push_back("FPSCounter");
    if (o.version) return -1;
    if (!range.empty()) {
        long long a = 0, b = 0;
        ParseRange(range, a, b);  // checked above
        o.seedRange = true;
        o.firstBattle = static_cast<int>(a);
        o.battles = static_cast<int>(b - a);
    }
    if (!o.mergeReports.empty()) {
        // Merging plays nothing: only --report (and the data folder, which it leaves alone) go with it.
        for (const CLI::Option* opt : app.get_options())
            if (opt->count() > 0 && opt->get_name() != "--merge-reports" && opt->get_name() != "--report" && opt->get_name() != "--data-dir" &&
                opt->get_name() != "--verbose") {
                std::fprintf(stderr, "shieldfall: --merge-reports only merges reports: not with %s\n", opt->get_name().c_str());
                return 2;
            }
        if (!o.report.empty())
            if (std::string e = CheckOutputFile("--report", o.report); !e.empty()) {
                std::fprintf(stderr, "shieldfall: %s\n", e.c_str());
                return 2;
            }
        return -1;
    }
    ResolveMode(o);
    if (std::string error = CheckOptions(o, app); !error.empty()) {
        std::fprintf(stderr, "shieldfall: %s\n", error.c_str());
        return 2;
    }
    return -1;
}

void ResolveMode(Options& o) {
    if (o.headless || o.offscreen || o.window) return;
    if (eng::Renderer::DisplayAvailable()) {
        o.window = true;
        return;
    }
    o.offscreen = true;
    if (!o.replay.empty()) return;  // the replay plays offscreen, and writes what it is asked to
    o.autoplay = true;
    // The last frame goes into the player data folder, not wherever the game was started.
    if (o.screenshot.empty()) {
        const std::filesystem::path data = o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir);
        std::error_code ec;
        std::filesystem::create_directories(data, ec);  // the engine makes it too; the check after says if it cannot
        o.screenshot = (data / "shieldfall-last-frame.png").string();
    }
    std::printf("no display: playing one offscreen autoplay battle\n");
}

}  // namespace shieldfall
