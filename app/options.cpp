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

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/setup.h"
#include "app/show.h"
#include "platform/core/fs.h"
#include "platform/render/renderer.h"
#include "platform/sdk/ad_network.h"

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

// Whether files can be written in `folder`: a probe file of a few KiB is written, flushed
// to disk and removed (an empty one is made even on a full disk). Empty when it can; else
// why not. The probe's name carries the process id: runs started side by side into one
// folder would otherwise remove each other's probe and refuse the folder.
std::string WritableFolder(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / (".shieldfall-write-probe-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    static const char block[4096] = {};
    int error = 0;
    for (std::size_t done = 0; done < sizeof block && !error;) {
        const ssize_t n = ::write(fd, block + done, sizeof block - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n == 0) error = ENOSPC;
        else if (errno != EINTR) error = errno;
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return error ? std::strerror(error) : std::string();
}

// A file to be written at the end of the run: a file or nothing yet, in a folder that
// exists and takes files. It is replaced whole, so a folder, device or pipe is refused.
std::string CheckOutputFile(const char* flag, const std::string& file) {
    const std::string head = std::string(flag) + ": cannot write " + file + ": ";
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(st)) return std::string(flag) + ": " + file + " is a folder, not a file";
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) return head + "it is no regular file";
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::is_directory(folder, ec)) return head + "there is no folder " + folder.string();
    if (std::string why = WritableFolder(folder); !why.empty()) return head + why;
    return {};
}

// A folder files go into: made if missing, and it must take files.
std::string CheckOutputFolder(const char* flag, const std::filesystem::path& folder, const char* what = "the folder") {
    std::error_code ec;
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
        return std::string(flag) + ": " + folder.string() + " is not a folder";
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::string(flag) + ": cannot make " + what + " " + folder.string() + ": " + ec.message();
    if (std::string why = WritableFolder(folder); !why.empty()) return std::string(flag) + ": cannot write into " + what + " " + folder.string() + ": " + why;
    return {};
}

// The player data folder. A run that keeps what it plays needs to write there; a sweep of
// autoplay battles and a replay only read it (a missing one is fresh player data), unless
// the last frame goes there.
std::string CheckDataFolder(const Options& o) {
    const std::filesystem::path data = DataDirOf(o);
    const bool onlyRead = (o.autoplay && !o.campaign) || !o.replay.empty();
    if (onlyRead && !o.screenshotInDataDir) {
        std::error_code ec;
        if (std::filesystem::exists(data, ec) && !std::filesystem::is_directory(data, ec))
            return "--data-dir: " + data.string() + " is not a folder";
        return {};
    }
    return CheckOutputFolder("--data-dir", data, "the data folder");
}

// The levels the game has: the gallery's list in the built-in resources. 0 when it cannot
// be read (the game says so when it starts).
int LevelCount() {
    const std::optional<std::string> text = eng::fs::ReadText(DefaultAssetsDir() / "data" / "GalleryConfiguration.json");
    if (!text) return 0;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("fields") || !j["fields"].is_object()) return 0;
    const nlohmann::json& fields = j["fields"];
    auto levels = fields.find("m_levels");
    return levels != fields.end() && levels->is_array() ? static_cast<int>(levels->size()) : 0;
}

// A text flag given as "": a file or folder name that names nothing.
std::string CheckNotEmpty(const CLI::App& app) {
    const std::pair<const char*, const char*> named[] = {
        {"--report", "a file name"}, {"--screenshot", "a file name"}, {"--data-dir", "a folder name"}, {"--frames-out", "a folder name"},
        {"--merge-reports", "report file names"}, {"--device", "a device name"}, {"--ads", "settings"},
        {"--record", "a file name"}, {"--replay", "a file name"},
    };
    for (const auto& [flag, what] : named) {
        const CLI::Option* opt = app.get_option(flag);
        for (const std::string& v : opt->results())
            if (v.empty()) return std::string(flag) + ": needs " + what + ", not an empty one";
    }
    return {};
}

// Flags that mean nothing in the chosen mode, and outputs that cannot be written: one
// message each, before anything runs.
std::string CheckOptions(const Options& o, const CLI::App& app, bool fps) {
    auto given = [&](const char* flag) { return app.count(flag) > 0; };
    // Only an asked-for window is probed here: one the mode chose has just found its display,
    // and a second probe so soon can fail on a busy X server and refuse a flag never given.
    if (given("--window") && !eng::Renderer::DisplayAvailable())
        return "--window: there is no display to open a window on (--offscreen renders without one)";
    if (o.headless && !o.screenshot.empty()) return "--screenshot: needs a renderer: not with --headless";
    if (o.headless && !o.framesOut.empty()) return "--frames-out: needs a renderer: not with --headless";
    if (o.headless && given("--show")) return "--show: shows UI elements on screen: not with --headless";
    if (o.headless && fps) return "--fps: shows the frame rate on screen: not with --headless";
    if (o.window && !o.framesOut.empty()) return "--frames-out: writes offscreen frames: not with --window";
    if (given("--every") && o.framesOut.empty()) return "--every: sets the time between --frames-out frames: it needs --frames-out";
    if (o.window && o.autoplay) return "--autoplay: plays offscreen or headless: not with --window";
    if (!o.autoplay && !o.report.empty()) return "--report: writes the autoplay's closing table: it needs --autoplay";
    if (!o.autoplay && given("--battles")) return "--battles: counts autoplay battles: it needs --autoplay";
    if (!o.autoplay && given("--jobs")) return "--jobs: runs autoplay battles in worker processes: it needs --autoplay";
    if (!o.autoplay && o.seedRange) return "--seed-range: picks autoplay battles: it needs --autoplay";
    if (o.seedRange && given("--battles")) return "--seed-range: it and --battles both say which battles to play: give one";
    if (o.campaign) {
        if (!o.autoplay) return "--campaign: is a scripted player's career: it needs --autoplay";
        if (o.seedRange) return "--campaign: plays one career from its first battle: not with --seed-range";
        if (o.jobs > 1) return "--campaign: is one player playing in order: not with --jobs " + std::to_string(o.jobs);
    }
    if (!o.replay.empty()) {
        // What the replay plays comes from its file.
        for (const char* flag : {"--autoplay", "--seed", "--level", "--device", "--ads", "--record", "--battles", "--jobs",
                                 "--seed-range", "--report", "--campaign"})
            if (given(flag)) return std::string("--replay: plays what its file recorded: not with ") + flag;
    }
    if (!o.record.empty()) {
        // A campaign's shop visits open the main menu from the battle directly, not by a
        // touch a replay could give again.
        if (o.campaign) return "--record: writes one battle's replay: not with --campaign";
        if (o.autoplay && o.battles > 1) return "--record: writes one battle's replay: with --autoplay give --battles 1";
        if (std::string e = CheckOutputFile("--record", o.record); !e.empty()) return e;
    }
    if (o.jobs > 1) {
        // Worker processes play headless battles from the run's start; frames, pictures and
        // a stop after so much of the run belong to one process playing them in order.
        if (!o.headless) return "--jobs: " + std::to_string(o.jobs) + " worker processes play headless, not with --offscreen (use --jobs 1)";
        if (given("--seconds") || given("--frames"))
            return "--jobs: " + std::to_string(o.jobs) + " worker processes cannot stop after --seconds or --frames of the run (use --jobs 1)";
    }
    if (given("--level")) {
        const int levels = LevelCount();
        if (levels > 0 && o.level >= levels)
            return "--level: must be a whole number from 0 to " + std::to_string(levels - 1) + " (the game has " + std::to_string(levels) +
                   " levels), not " + std::to_string(o.level);
    }
    if (std::string e = CheckDataFolder(o); !e.empty()) return e;
    if (!o.report.empty())
        if (std::string e = CheckOutputFile("--report", o.report); !e.empty()) return e;
    if (!o.screenshot.empty() && !o.screenshotInDataDir)
        if (std::string e = CheckOutputFile("--screenshot", o.screenshot); !e.empty()) return e;
    if (!o.framesOut.empty())
        if (std::string e = CheckOutputFolder("--frames-out", o.framesOut); !e.empty()) return e;
    return {};
}

// A report to write that is one of those being merged would be overwritten by its merge.
std::string CheckMergeReports(const Options& o) {
    // "--merge-reports --report m.json" takes "--report" for a file: no report was given.
    for (const std::string& file : o.mergeReports)
        if (file.rfind("--", 0) == 0) return "--merge-reports: no report file given before " + file;
    if (o.report.empty()) return {};
    std::error_code ec;
    const std::filesystem::path out = std::filesystem::weakly_canonical(o.report, ec);
    for (const std::string& file : o.mergeReports) {
        std::error_code e1;
        const bool same = std::filesystem::equivalent(o.report, file, e1) || (!ec && std::filesystem::weakly_canonical(file, e1) == out);
        if (same) return "--report: " + o.report + " is one of the reports being merged: it would be overwritten";
    }
    return CheckOutputFile("--report", o.report);
}

// One line for a command line the parser refused, in the style of the others: the flag,
// then what is wrong with it.
std::string UsageLine(const CLI::ParseError& e, const CLI::App& app) {
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        const std::vector<std::string> extra = app.remaining();
        const std::string arg = extra.empty() ? what : extra.front();
        if (arg.rfind('-', 0) == 0) return arg + ": no such flag (--help lists them)";
        return arg + ": is neither a flag nor the value of one (--help lists the flags)";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
        // "--headless excludes --offscreen"
        const std::size_t at = what.find(" excludes ");
        if (at != std::string::npos) return what.substr(0, at) + ": not with " + what.substr(at + 10);
    }
    // The flag the library names first; its messages begin with it or mention it.
    const std::size_t start = what.find("--");
    std::string flag;
    if (start != std::string::npos) {
        const std::size_t stop = what.find_first_of(" :,=", start);
        flag = what.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && !flag.empty()) {
        if (what.find("flag override") != std::string::npos) return flag + ": takes no value";
        if (what.find("missing") != std::string::npos || what.find("Expected") != std::string::npos) return flag + ": needs a value";
        return flag + ": given too many values";
    }
    if (start == 0 && what.find(": ") != std::string::npos) return what;  // "--battles: must be ..."
    return flag.empty() ? what : flag + ": " + what;
}

int Usage(const std::string& line) {
    std::fprintf(stderr, "shieldfall: %s\n", line.c_str());
    return 2;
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
    app.add_option("--frames", o.frames, "stop after N frames")->check(Whole(1, kIntMax));
    app.add_option("--seconds", o.seconds, "stop after S simulated seconds")->check(Seconds(0, false));
    app.add_option("--seed", o.seed, "seed of the shared random source")->check(Whole(0, std::numeric_limits<std::uint32_t>::max()));
    app.add_option("--data-dir", o.dataDir, "player data folder (default $XDG_DATA_HOME/shieldfall)");
    app.add_option("--device", o.device, "device profile: " + DeviceNames())
        ->check(CLI::Validator(
            [](std::string& name) -> std::string {
                return FindDevice(name) || name.empty() ? std::string() : "unknown device \"" + name + "\" (known: " + DeviceNames() + ")";
            },
            "NAME"));
    app.add_option("--ads", o.ads, "simulated ad network, e.g. fill=0.8,latency=0.3")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                std::string error;
                return text.empty() || sdk::ParseAdNetworkOptions(text, {}, &error) ? std::string() : error;
            },
            "SETTINGS"));
    app.add_option("--frames-out", o.framesOut, "offscreen: write a numbered PNG frame into DIR");
    app.add_option("--every", o.every, "offscreen, with --frames-out: seconds of simulated time between written frames")->check(Seconds(0, false));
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
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(UsageLine(e, app));
    }
    if (o.version) return -1;
    if (std::string e = CheckNotEmpty(app); !e.empty()) return Usage(e);
    if (fps) o.show.push_back("FPSCounter");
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
                opt->get_name() != "--verbose")
                return Usage("--merge-reports: only merges reports: not with " + opt->get_name());
        if (std::string e = CheckMergeReports(o); !e.empty()) return Usage(e);
        return -1;
    }
    const bool modeChosen = !o.headless && !o.offscreen && !o.window;
    ResolveMode(o);
    if (std::string error = CheckOptions(o, app, fps); !error.empty()) return Usage(error);
    if (modeChosen && o.offscreen && o.autoplay) std::printf("no display: playing one offscreen autoplay battle\n");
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
    // The last frame goes into the player data folder, not wherever the game was started;
    // the checks after make the folder, or say why they cannot.
    if (o.screenshot.empty()) {
        o.screenshot = (DataDirOf(o) / "shieldfall-last-frame.png").string();
        o.screenshotInDataDir = true;
    }
}

}  // namespace shieldfall
