#include "app/autoplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#ifndef __EMSCRIPTEN__
#include <sys/prctl.h>  // the browser build has no worker processes
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "platform/navigation/navigation.h"
#include "platform/render/renderer.h"

// Handed to posix_spawn, so a worker runs with this process's environment.
extern char** environ;

namespace shieldfall {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A worker process is started with its parent's process id in kWorkerOf.
constexpr const char* kWorkerOf = "SHIELDFALL_AUTOPLAY_WORKER_OF";

std::string OfParent() {
    const char* v = std::getenv(kWorkerOf);
    return v ? v : "";
}

// SIGINT and SIGTERM stop a run: the battle being played ends at its next frame, every
// engine and scratch folder goes as after a run's end, and no report is written (a report
// of some of the battles would pass for the run's). So does SIGPIPE, the reader of the
// battle lines gone (a worker's parent, `| head`): killed by it, a process would leave its
// scratch folder behind. The pipe wakes a parent waiting on its workers.
volatile std::sig_atomic_t g_stopSignal = 0;
int g_wakeFd = -1;

void OnStopSignal(int signal) {
    if (!g_stopSignal) g_stopSignal = signal;
    if (g_wakeFd >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_wakeFd, &c, 1);
    }
}

class StopSignals {
public:
    StopSignals() {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) g_wakeFd = wake_[1];
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no restart: a parent's poll returns at once
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
        ::sigaction(SIGPIPE, &sa, &oldPipe_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGPIPE, &oldPipe_, nullptr);
        g_wakeFd = -1;
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int WakeFd() const { return wake_[0]; }
    static int Stopped() { return g_stopSignal; }
    // The exit code of a stopped run, after one line saying so (a worker's parent says it).
    static int Report(int done, int total) {
        const int signal = g_stopSignal;
        if (!OfParent().empty()) return 128 + signal;
        const char* name = signal == SIGINT ? "SIGINT" : signal == SIGPIPE ? "SIGPIPE" : "SIGTERM";
        std::fprintf(stderr, "shieldfall: stopped by %s after %d of %d battles: no report written\n", name, done, total);
        return 128 + signal;
    }

private:
    int wake_[2] = {-1, -1};
    struct sigaction oldInt_ {}, oldTerm_ {}, oldPipe_ {};
};

// A worker stops, as on SIGTERM, when its parent dies however it dies: it would play on
// for no one.
void FollowParent() {
    const std::string parent = OfParent();
    if (parent.empty()) return;
#ifndef __EMSCRIPTEN__
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    if (std::to_string(::getppid()) != parent) OnStopSignal(SIGTERM);  // gone already
}

// Each battle's line, in the run's order whatever order they come in, and on a terminal
// one line below them that says how far the run is: battles done, per second, time left.
class Progress {
public:
    Progress(int first, int total) : next_(first), total_(total), terminal_(::isatty(STDOUT_FILENO) == 1), start_(Clock::now()) {}

    // Battle `index`'s line; shown once every battle before it has been.
    void Battle(int index, const std::string& line) {
        ++done_;
        waiting_[index] = line;
        if (terminal_) std::fputs("\r\033[K", stdout);
        for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_; it = waiting_.erase(it), ++next_) {
            std::fputs(it->second.c_str(), stdout);
            std::fputc('\n', stdout);
        }
        if (terminal_) Draw();
        std::fflush(stdout);
    }
    int Done() const { return done_; }
    // Takes the progress line away before the closing table; lines still waiting for an
    // earlier battle that never came (a run stopped or failed) go out as they are.
    void End() {
        if (terminal_) std::fputs("\r\033[K", stdout);
        for (const auto& [index, line] : waiting_) {
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
        }
        waiting_.clear();
        std::fflush(stdout);
    }

private:
    // Assumes the remaining battles take as long as the finished ones: 20 of 100 done in 10 s is
    // 2.0 per second, so 80 / 2 = 40 s left. The zero checks keep both divisions defined.
    void Draw() {
        const double wall = SecondsSince(start_);
        const double rate = wall > 0 ? done_ / wall : 0;
        const double left = rate > 0 ? (total_ - done_) / rate : 0;
        std::printf("%d/%d battles, %.1f per second, %.0f s left", done_, total_, rate, std::ceil(left));
    }

    std::map<int, std::string> waiting_;
    long long next_;
    int total_, done_ = 0;
    bool terminal_;
    Clock::time_point start_;
};

// A worker's "battle 7/8: ..." (out of its shard's end) as "battle 7/1000: ...".
std::string OfRun(const std::string& line, int end) {
    const std::size_t slash = line.find('/'), colon = line.find(':');
    // A line without a slash before its first colon passes through unchanged. Otherwise the text
    // up to the slash and the text from the colon are kept, and only the number between them is
    // replaced.
    if (slash == std::string::npos || colon == std::string::npos || colon < slash) return line;
    return line.substr(0, slash + 1) + std::to_string(end) + line.substr(colon);
}

// No file name means no report was asked for, which counts as success; Write runs only when there
// is a name.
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
    StopSignals signals;
    FollowParent();
    // A worker's starting folder is its parent's copy, shared by the run's workers: a
    // navigation bake one of them makes spares the others theirs.
    if (!OfParent().empty()) eng::NavigationSystem::SetSharedCacheFolder(DataDirOf(o));
    AutoplayOptions ao = BattleOptions(o);
    // A sweep's battles are what-ifs from one starting folder: their analytics go beside the
    // report, never into the player's log. A campaign's reach the data folder's own.
    if (!o.campaign && !o.report.empty()) ao.analyticsFile = AnalyticsBesideReport(o.report);
    Progress progress(o.firstBattle, ao.battles);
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
        if (StopSignals::Stopped()) e->RequestQuit();
    };
    ao.afterBattle = [&](const AutoplayReport::Battle& row) {
        writer.Wait();  // before its engine (and renderer) goes
        progress.Battle(row.index, row.Line(o.firstBattle + o.battles));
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
    bool framesWritten = true;
    int shotRc = 0;
    ao.atRunEnd = [&] {
        framesWritten = writer.Wait();
        if (!o.screenshot.empty() && !shot && !StopSignals::Stopped()) shotRc = WriteScreenshot(o, 0);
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
    int rc = 0;
    if (o.campaign) {
        // One player's career: one engine on the data folder itself, battle after battle.
        Options eo = o;
        eo.dataDir = DataDirOf(o).string();
        std::unique_ptr<eng::Engine> engine = MakeEngine(eo, device, version);
        if (!engine) return 1;
        if (!BootGame(*engine, eo)) return 1;
        rc = RunAutoplay(*engine, ao, &report);
        ao.atRunEnd();
    } else {
        rc = RunAutoplayBattles(make, DataDirOf(o), ao, &report);
    }
    progress.End();
    if (StopSignals::Stopped()) {
        std::error_code ec;
        if (!ao.analyticsFile.empty()) std::filesystem::remove(ao.analyticsFile, ec);  // it goes with the report
        return StopSignals::Report(progress.Done(), o.battles);
    }
    if (report.battles > 0) std::printf("%s", report.Table().c_str());
    if (!writer.Finish() || !framesWritten) rc = rc ? rc : 1;
    if (recording && !recording->Finish()) rc = rc ? rc : 1;
    if (rc == 0) rc = WriteReport(report, o.report);  // a run that failed leaves no report
    if (o.screenshot.empty()) return rc;
    if (!shot) return rc ? rc : shotRc;
    if (*shot) std::printf("screenshot: %s\n", o.screenshot.c_str());
    return *shot || rc ? rc : 1;
}

// ---- worker processes ----

// The executable itself, for its workers.
std::string SelfPath(const char* fallback) {
    std::error_code ec;
    // The link names the running binary however it was started. The fallback is used when the link
    // cannot be read.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? fallback : self.string();
}

// A worker's command line: the run's flags that shape its battles, and its shard.
std::vector<std::string> WorkerArgs(const Options& o, const std::string& exe, int first, int count, const std::filesystem::path& report,
                                    const std::filesystem::path& data) {
    std::vector<std::string> a = {exe, "--headless", "--autoplay", "--jobs", "1",
                                  "--seed", std::to_string(o.seed),
                                  "--seed-range", std::to_string(first) + ":" + std::to_string(first + count),
                                  "--report", report.string(),
                                  "--device", o.device,
                                  "--data-dir", data.string()};
    if (o.level >= 0) a.insert(a.end(), {"--level", std::to_string(o.level)});
    if (!o.ads.empty()) a.insert(a.end(), {"--ads", o.ads});
    if (o.verbose) a.push_back("--verbose");
    return a;
}

// A shard and the process that plays it. While queued it has no process or pipe; Start fills in
// pid and out. From then on it owns the pipe's read end and a child to be waited for, and
// RunWorkers settles both when the pipe ends.
struct Worker {
    pid_t pid = -1;
    int out = -1;        // its stdout
    std::string pending; // a line not yet ended
    int first = 0, count = 0;
    std::filesystem::path report;
};

// Starts a worker on battles first .. first + count - 1, its environment `env`; false (said
// why) when it could not.
bool Start(Worker& w, const std::vector<std::string>& args, const std::vector<std::string>& env) {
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
    std::vector<char*> envp;
    for (const std::string& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    const int err = ::posix_spawn(&w.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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

// This process's environment with the temporary folder moved into `folder`: the workers'
// scratch folders then go with the shard folder, whatever becomes of a worker.
std::vector<std::string> WorkerEnvironment(const std::filesystem::path& folder) {
    std::vector<std::string> env;
    const std::string worker = std::string(kWorkerOf) + "=";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, worker.c_str(), worker.size()) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + folder.string());
    env.push_back(worker + std::to_string(::getpid()));
    return env;
}

// Waits for a worker that has ended (or been told to); its exit status.
int Reap(Worker& w) {
    if (w.out >= 0) ::close(w.out);
    w.out = -1;
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The run's battles shared out to `jobs` worker processes, a few shards each, their
// reports merged.
int RunWorkers(const Options& o, int jobs) {
    StopSignals signals;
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
    const long long end = static_cast<long long>(o.firstBattle) + o.battles;
    const long long shard = std::max(1LL, (o.battles + jobs * 4LL - 1) / (jobs * 4LL));
    std::deque<Worker> queue;
    for (long long first = o.firstBattle; first < end; first += shard) {
        Worker w;
        w.first = static_cast<int>(first);
        w.count = static_cast<int>(std::min(shard, end - first));
        w.report = folder / ("battles-" + std::to_string(first) + ".json");
        queue.push_back(std::move(w));
    }
    // The starting files, checked once here: the workers start from the usable ones.
    const std::filesystem::path data = folder / "player-data";
    if (!CopyStartingPlayerData(DataDirOf(o), data)) return 1;
    const std::string exe = SelfPath("shieldfall");
    const std::vector<std::string> env = WorkerEnvironment(folder);
    Progress progress(o.firstBattle, o.battles);
    const auto start = Clock::now();
    std::vector<Worker> running;
    std::vector<AutoplayReport> shards;
    std::vector<std::string> names;
    std::vector<std::pair<int, std::filesystem::path>> analytics;  // each shard's, by its first battle
    bool failed = false;
    while (!StopSignals::Stopped() && (!running.empty() || (!queue.empty() && !failed))) {
        while (!failed && !queue.empty() && static_cast<int>(running.size()) < jobs) {
            Worker w = std::move(queue.front());
            queue.pop_front();
            if (!Start(w, WorkerArgs(o, exe, w.first, w.count, w.report, data), env)) {
                failed = true;
                break;
            }
            running.push_back(std::move(w));
        }
        if (running.empty()) break;
        std::vector<pollfd> fds;
        for (const Worker& w : running) fds.push_back({w.out, POLLIN, 0});
        fds.push_back({signals.WakeFd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            eng::Log::Error(std::string("autoplay: cannot wait for the workers: ") + std::strerror(errno));
            failed = true;
            break;
        }
        if (StopSignals::Stopped()) break;
        for (std::size_t k = running.size(); k-- > 0;) {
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
                    int shown = 0;  // "battle 7/..." is battle 6 of the run
                    if (std::sscanf(line.c_str(), "battle %d/", &shown) == 1 && shown > 0)
                        progress.Battle(shown - 1, OfRun(line, static_cast<int>(end)));
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The worker is done.
            const int status = Reap(w);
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
    // Stopped, or a failure: the workers still playing are told to stop and waited for, so
    // that each has removed its own scratch folder before the shard folder goes.
    for (Worker& w : running) ::kill(w.pid, SIGTERM);
    for (Worker& w : running) Reap(w);
    progress.End();
    if (StopSignals::Stopped()) return StopSignals::Report(progress.Done(), o.battles);
    if (failed) return 1;
    std::string error;
    std::optional<AutoplayReport> merged = MergeReports(shards, names, &error, o.firstBattle);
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
    // A run's battles start at 0: a merge without the first ones says which are missing.
    std::optional<AutoplayReport> merged = MergeReports(reports, o.mergeReports, &error, 0);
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
