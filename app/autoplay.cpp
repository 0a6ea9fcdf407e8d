#include "app/autoplay.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/replay.h"
#include "app/run.h"
#include "battle/autoplay/autoplay.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"

extern char** environ;

namespace shieldfall {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::filesystem::path DataDirOf(const Options& o) { return o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir); }

// Each battle's line, and on a terminal one line below them that says how far the run
// is: battles done, per second, time left.
class Progress {
public:
    Progress(int total) : total_(total), terminal_(::isatty(STDOUT_FILENO) == 1), start_(Clock::now()) {}

    void Battle(const std::string& line) {
        ++done_;
        if (terminal_) std::fputs("\r\033[K", stdout);
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        if (terminal_) Draw();
        std::fflush(stdout);
    }
    // Takes the progress line away before the closing table.
    void End() {
        if (!terminal_) return;
        std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
    }

private:
    void Draw() {
        const double wall = SecondsSince(start_);
        const double rate = wall > 0 ? done_ / wall : 0;
        const double left = rate > 0 ? (total_ - done_) / rate : 0;
        std::printf("%d/%d battles, %.1f per second, %.0f s left", done_, total_, rate, std::ceil(left));
    }

    int total_, done_ = 0;
    bool terminal_;
    Clock::time_point start_;
};

// A worker's "battle 7/8: ..." (out of its shard's end) as "battle 7/1000: ...".
std::string OfRun(const std::string& line, int end) {
    const std::size_t slash = line.find('/'), colon = line.find(':');
    if (slash == std::string::npos || colon == std::string::npos || colon < slash) return line;
    return line.substr(0, slash + 1) + std::to_string(end) + line.substr(colon);
}

int WriteReport(const AutoplayReport& report, const std::string& file) { return file.empty() || report.Write(file) ? 0 : 1; }

// Shards' analytics files (by their first battle) into `file`, in battle order; 1 (said
// why) when it cannot be written.
int JoinAnalytics(std::vector<std::pair<int, std::filesystem::path>> parts, const std::string& file) {
    std::sort(parts.begin(), parts.end());
    std::string all;
    for (const auto& [first, p] : parts)
        if (const std::optional<std::string> text = eng::fs::ReadText(p)) all += *text;
    std::string error;
    if (eng::fs::WriteAtomic(file, all, &error)) return 0;
    eng::Log::Error("autoplay: cannot write " + file + ": " + error);
    return 1;
}

AutoplayOptions BattleOptions(const Options& o) {
    AutoplayOptions ao;
    ao.battles = o.battles;
    ao.firstBattle = o.firstBattle;
    ao.seed = o.seed;
    ao.level = o.level;
    ao.device = o.device;
    ao.ads = o.ads;
    ao.frameTime = kFrameTime;
    ao.progress = false;  // the lines go through Progress
    return ao;
}

// The run's battles one after another in this process.
int RunHere(const Options& o, const DeviceProfile& device, const std::string& version) {
    AutoplayOptions ao = BattleOptions(o);
    // A sweep's battles are what-ifs from one starting folder: their analytics go beside the
    // report, never into the player's log. A campaign's reach the data folder's own.
    if (!o.campaign && !o.report.empty()) ao.analyticsFile = AnalyticsBesideReport(o.report);
    Progress progress(ao.battles);
    FrameWriter writer(o);
    long frames = 0;  // of the run, across the battles' engines
    std::unique_ptr<GameRecording> recording;  // --record: the one battle's engine
    ao.afterFrame = [&] {
        ++frames;
        writer.AfterFrame(frames);
        eng::Engine* e = eng::Engine::Current();
        PrintStateHash(o, *e);
        if (recording) recording->AfterFrame(*e);
        if (o.seconds >= 0 && static_cast<double>(frames) * kFrameTime >= o.seconds - 1e-9) e->RequestQuit();
        if (o.frames >= 0 && frames >= o.frames) e->RequestQuit();
    };
    ao.afterBattle = [&](const AutoplayReport::Battle& row) {
        writer.Wait();  // before its engine (and renderer) goes
        progress.Battle(row.Line(o.firstBattle + o.battles));
    };
    // The run's last picture is the last battle's level-end card, whole; a run cut short
    // before it keeps its last frame.
    std::optional<bool> shot;
    ao.atEndCard = [&](const AutoplayReport::Battle& row) {
        eng::Renderer* r = eng::Renderer::Current();
        if (o.screenshot.empty() || row.index != o.firstBattle + o.battles - 1 || !r) return;
        r->RenderFrame();
        shot = r->SavePng(o.screenshot);
    };
    auto make = [&](const BattleEngineSetup& setup) -> std::unique_ptr<eng::Engine> {
        Options eo = o;
        eo.seed = setup.engineSeed;
        eo.dataDir = setup.dataDir.string();
        auto engine = MakeEngine(eo, device, version);
        if (!engine) return nullptr;  // the renderer said why
        if (!o.record.empty()) recording = std::make_unique<GameRecording>(*engine, eo, version, true, false);
        if (!BootGame(*engine, o)) return nullptr;
        return engine;
    };
    AutoplayReport report;
    std::unique_ptr<eng::Engine> last;
    int rc = 0;
    if (o.campaign) {
        // One player's career: one engine on the data folder itself, battle after battle.
        Options eo = o;
        eo.dataDir = DataDirOf(o).string();
        last = MakeEngine(eo, device, version);
        if (!last) return 1;
        if (!BootGame(*last, eo)) return 1;
        rc = RunAutoplay(*last, ao, &report);
    } else {
        rc = RunAutoplayBattles(make, DataDirOf(o), ao, &report, &last);
    }
    progress.End();
    if (report.battles > 0) std::printf("%s", report.Table().c_str());
    if (!writer.Finish()) rc = rc ? rc : 1;
    if (recording && !recording->Finish()) rc = rc ? rc : 1;
    if (rc == 0) rc = WriteReport(report, o.report);  // a run that failed leaves no report
    if (o.screenshot.empty()) return rc;
    if (!shot) return WriteScreenshot(o, rc);
    if (*shot) std::printf("screenshot: %s\n", o.screenshot.c_str());
    return *shot || rc ? rc : 1;
}

// ---- worker processes ----

// The executable itself, for its workers.
std::string SelfPath(const char* fallback) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? fallback : self.string();
}

// A worker's command line: the run's flags that shape its battles, and its shard.
std::vector<std::string> WorkerArgs(const Options& o, const std::string& exe, int first, int count, const std::filesystem::path& report) {
    std::vector<std::string> a = {exe, "--headless", "--autoplay", "--jobs", "1",
                                  "--seed", std::to_string(o.seed),
                                  "--seed-range", std::to_string(first) + ":" + std::to_string(first + count),
                                  "--report", report.string(),
                                  "--device", o.device,
                                  "--data-dir", DataDirOf(o).string()};
    if (o.level >= 0) a.insert(a.end(), {"--level", std::to_string(o.level)});
    if (!o.ads.empty()) a.insert(a.end(), {"--ads", o.ads});
    for (const std::string& s : o.show) a.insert(a.end(), {"--show", s});
    if (o.verbose) a.push_back("--verbose");
    return a;
}

struct Worker {
    pid_t pid = -1;
    int out = -1;        // its stdout
    std::string pending; // a line not yet ended
    int first = 0, count = 0;
    std::filesystem::path report;
};

// Starts a worker on battles first .. first + count - 1; false (said why) when it could not.
bool Start(Worker& w, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        eng::Log::Error(std::string("autoplay: cannot make a pipe for a worker: ") + std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const int err = ::posix_spawn(&w.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (err != 0) {
        ::close(pipeFds[0]);
        eng::Log::Error("autoplay: cannot start a worker (" + args[0] + "): " + std::strerror(err));
        return false;
    }
    w.out = pipeFds[0];
    return true;
}

// The run's battles shared out to `jobs` worker processes, a few shards each, their
// reports merged.
int RunWorkers(const Options& o, int jobs) {
    std::string pattern = (std::filesystem::temp_directory_path() / "shieldfall-shards-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        eng::Log::Error(std::string("autoplay: cannot make a folder for the workers' reports: ") + std::strerror(errno));
        return 1;
    }
    const std::filesystem::path folder = pattern;
    struct RemoveFolder {
        std::filesystem::path p;
        ~RemoveFolder() {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    } removeFolder{folder};

    // Small shards keep every worker busy to the end, whatever its battles take.
    const int shard = std::max(1, (o.battles + jobs * 4 - 1) / (jobs * 4));
    std::deque<Worker> queue;
    for (int first = o.firstBattle; first < o.firstBattle + o.battles; first += shard) {
        Worker w;
        w.first = first;
        w.count = std::min(shard, o.firstBattle + o.battles - first);
        w.report = folder / ("battles-" + std::to_string(first) + ".json");
        queue.push_back(std::move(w));
    }
    const std::string exe = SelfPath("shieldfall");
    Progress progress(o.battles);
    const auto start = Clock::now();
    std::vector<Worker> running;
    std::vector<AutoplayReport> shards;
    std::vector<std::string> names;
    std::vector<std::pair<int, std::filesystem::path>> analytics;  // each shard's, by its first battle
    bool failed = false;
    while (!running.empty() || (!queue.empty() && !failed)) {
        while (!failed && !queue.empty() && static_cast<int>(running.size()) < jobs) {
            Worker w = std::move(queue.front());
            queue.pop_front();
            if (!Start(w, WorkerArgs(o, exe, w.first, w.count, w.report))) {
                failed = true;
                break;
            }
            running.push_back(std::move(w));
        }
        if (running.empty()) break;
        std::vector<pollfd> fds;
        for (const Worker& w : running) fds.push_back({w.out, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            eng::Log::Error(std::string("autoplay: cannot wait for the workers: ") + std::strerror(errno));
            return 1;
        }
        for (std::size_t k = fds.size(); k-- > 0;) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = running[k];
            char buf[4096];
            const ssize_t n = ::read(w.out, buf, sizeof buf);
            if (n > 0) {
                w.pending.append(buf, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = w.pending.find('\n')) != std::string::npos;) {
                    const std::string line = w.pending.substr(0, nl);
                    w.pending.erase(0, nl + 1);
                    // Its battles' lines, counted out of the whole run; its own closing
                    // table is merged below instead.
                    if (line.rfind("battle ", 0) == 0) progress.Battle(OfRun(line, o.firstBattle + o.battles));
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The worker is done.
            ::close(w.out);
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            const std::string range = std::to_string(w.first) + ":" + std::to_string(w.first + w.count);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                eng::Log::Error("autoplay: the worker playing battles " + range + " failed (" +
                                (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "signal " + std::to_string(WTERMSIG(status))) + ")");
                failed = true;
            } else {
                std::string error;
                const std::optional<std::string> text = eng::fs::ReadText(w.report);
                std::optional<AutoplayReport> r = text ? AutoplayReport::FromJson(*text, &error) : std::nullopt;
                if (!r) {
                    eng::Log::Error("autoplay: the report of battles " + range + " is unusable: " + (text ? error : "missing"));
                    failed = true;
                } else {
                    shards.push_back(std::move(*r));
                    names.push_back("battles " + range);
                    analytics.emplace_back(w.first, AnalyticsBesideReport(w.report.string()));
                }
            }
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    progress.End();
    if (failed) return 1;
    std::string error;
    std::optional<AutoplayReport> merged = MergeReports(shards, names, &error);
    if (!merged) {
        eng::Log::Error("autoplay: " + error);
        return 1;
    }
    // The run's speed: its simulated time over its own wall time, all workers together.
    merged->wallSeconds = SecondsSince(start);
    merged->Tally();
    std::printf("%s", merged->Table().c_str());
    if (o.report.empty()) return 0;
    if (JoinAnalytics(std::move(analytics), AnalyticsBesideReport(o.report)) != 0) return 1;
    return WriteReport(*merged, o.report);
}

}  // namespace

int RunAutoplayMode(const Options& o, const DeviceProfile& device, const std::string& version) {
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min(jobs, o.battles);
    // Frames, pictures and a stop after so much of the run need one process playing it in order.
    const bool inOrder = !o.headless || o.seconds >= 0 || o.frames >= 0 || o.campaign;
    if (jobs <= 1 || inOrder) return RunHere(o, device, version);
    return RunWorkers(o, jobs);
}

int MergeReportFiles(const Options& o) {
    std::vector<AutoplayReport> reports;
    std::vector<std::pair<int, std::filesystem::path>> analytics;  // the shards' that have one, by first battle
    for (const std::string& file : o.mergeReports) {
        const std::optional<std::string> text = eng::fs::ReadText(file);
        if (!text) {
            std::fprintf(stderr, "shieldfall: --merge-reports: cannot read %s: %s\n", file.c_str(),
                         std::filesystem::exists(file) ? "it cannot be read" : "there is no such file");
            return 2;
        }
        std::string error;
        std::optional<AutoplayReport> r = AutoplayReport::FromJson(*text, &error);
        if (!r) {
            std::fprintf(stderr, "shieldfall: --merge-reports: %s: %s\n", file.c_str(), error.c_str());
            return 2;
        }
        if (const std::string beside = AnalyticsBesideReport(file); std::filesystem::exists(beside) && !r->perBattle.empty())
            analytics.emplace_back(r->perBattle.front().index, beside);
        reports.push_back(std::move(*r));
    }
    std::string error;
    std::optional<AutoplayReport> merged = MergeReports(reports, o.mergeReports, &error);
    if (!merged) {
        std::fprintf(stderr, "shieldfall: --merge-reports: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s", merged->Table().c_str());
    // The shards' analytics, in battle order, when every shard kept them.
    if (!o.report.empty() && !analytics.empty() && analytics.size() == reports.size())
        if (JoinAnalytics(std::move(analytics), AnalyticsBesideReport(o.report)) != 0) return 1;
    return WriteReport(*merged, o.report);
}

std::string AnalyticsBesideReport(const std::string& report) {
    std::filesystem::path p(report);
    p.replace_extension(".analytics.jsonl");
    return p.string();
}

}  // namespace shieldfall
