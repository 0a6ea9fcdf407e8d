// shieldfall in a browser (the WebAssembly build). The page's address picks the mode:
//   index.html                          the game on the page's canvas, saves in the browser
//   index.html?autoplay&seed=1&battles=3 the scripted player's headless run; its report
//                                        JSON is Module.sfAutoplay.report
//   &level=N, &device=NAME               as the desktop's --level and --device
// The browser drives the frames (requestAnimationFrame); each one is one engine tick of
// the time since the last, as the desktop window's loop does. Player data lives in the
// browser's IndexedDB under /data, read back before the game boots.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/setup.h"
#include "battle/game_flow.h"
#include "battle/throwing/battle_state.h"
#include "battle/game_session.h"
#include "framework/host/halyard.h"
#include "framework/ui/screens/main_menu_screen.h"
#include "framework/ui/ui_module.h"
#include "platform/core/log.h"
#include "platform/sdk/haptics.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"

namespace {

constexpr const char* kVersion = SHIELDFALL_VERSION;
constexpr const char* kDataDir = "/data";

struct WebGame {
    std::unique_ptr<eng::Engine> engine;
    shieldfall::Options options;
    const shieldfall::DeviceProfile* device = nullptr;
    double lastFrame = 0;
    eng::Rect safeArea{};
    bool safeAreaGiven = false;
    std::string state;  // the last sf_battle_state answer, kept for the caller to read
    // The page's frame meter: the last kMeterFrames ticks' times and the times between
    // the browser's frames (ms), rings.
    static constexpr std::size_t kMeterFrames = 600;
    std::array<double, kMeterFrames> tickMs{}, intervalMs{};
    std::size_t ticks = 0;
};

WebGame& Game() {
    static WebGame g;
    return g;
}

EM_JS(void, sf_page_status, (const char* what), {
    if (Module.sfStatus) Module.sfStatus(UTF8ToString(what));
});

EM_JS(void, sf_autoplay_done, (int rc, const char* reportFile), {
    var report = null;
    try { report = FS.readFile(UTF8ToString(reportFile), {encoding: 'utf8'}); } catch (e) {}
    Module.sfAutoplay = {done: true, rc: rc, report: report};
    if (Module.sfStatus) Module.sfStatus(rc === 0 ? 'autoplay done' : 'autoplay failed');
});

// The persistent folder, its contents read back from IndexedDB, then sf_saves_ready.
EM_JS(void, sf_mount_saves, (const char* folder), {
    var path = UTF8ToString(folder);
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
        if (err) console.error('saves: cannot read the stored files: ' + err);
        _sf_saves_ready();
    });
});

// The page's query string as command-line flags: "a&b=1" is "--a --b 1".
std::vector<std::string> QueryFlags() {
    const std::string s = emscripten_run_script_string(
        "(function() { var f = []; new URLSearchParams(window.location.search).forEach(function(v, k) {"
        " f.push('--' + k); if (v !== '') f.push(v); }); return f.join('\\n'); })()");
    std::vector<std::string> flags;
    std::size_t at = 0;
    while (!s.empty() && at <= s.size()) {
        const std::size_t end = s.find('\n', at);
        flags.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return flags;
}

// ParseOptions over the page's flags and the browser's fixed ones; false after its message.
bool Parse(std::vector<std::string> args, shieldfall::Options& o) {
    args.insert(args.begin(), "shieldfall");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return shieldfall::ParseOptions(static_cast<int>(argv.size()), argv.data(), o) < 0;
}

void ApplySafeArea() {
    WebGame& g = Game();
    const eng::Rect area = g.safeAreaGiven ? g.safeArea : g.device->safeArea;
    eng::Screen::Set(g.device->width, g.device->height, g.device->dpi, area);
}

void Frame() {
    WebGame& g = Game();
    const double now = emscripten_get_now();
    const float dt = static_cast<float>((now - g.lastFrame) / 1000.0);
    g.lastFrame = now;
    g.engine->Tick(dt);
    g.intervalMs[g.ticks % WebGame::kMeterFrames] = dt * 1000.0;
    g.tickMs[g.ticks++ % WebGame::kMeterFrames] = emscripten_get_now() - now;
    if (g.engine->QuitRequested()) {
        emscripten_cancel_main_loop();
        g.engine.reset();
        sf_page_status("quit");
    }
}

void StartGame() {
    WebGame& g = Game();
    g.engine = shieldfall::MakeEngine(g.options, *g.device, kVersion);
    if (!g.engine) {
        sf_page_status("no renderer");
        return;
    }
    ApplySafeArea();
    if (!shieldfall::BootGame(*g.engine, g.options)) {
        sf_page_status("boot failed");
        return;
    }
    sf_page_status("running");
    g.lastFrame = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, 0);
}

void RunAutoplay() {
    WebGame& g = Game();
    const int rc = shieldfall::RunAutoplayMode(g.options, *g.device, kVersion);
    sf_autoplay_done(rc, g.options.report.c_str());
}

// A button the page may press, as JSON: its rectangle in screen pixels from the
// bottom-left and whether it takes presses; null while it is hidden.
nlohmann::json ButtonJson(eng::ui::Button* button) {
    if (!button || !button->Owner().ActiveInTree()) return nullptr;
    auto* rt = button->Owner().GetComponent<eng::ui::UiRect>();
    if (!rt) return nullptr;
    const eng::Rect r = rt->ScreenRect();
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"interactable", button->Interactable()}};
}

}  // namespace

// ---- what the page calls ----

extern "C" EMSCRIPTEN_KEEPALIVE void sf_saves_ready() { StartGame(); }

// The safe area in screen pixels from the bottom-left (the page works it out from its
// CSS safe-area insets and the canvas's place on the page).
extern "C" EMSCRIPTEN_KEEPALIVE void sf_set_safe_area(float x, float y, float w, float h) {
    WebGame& g = Game();
    g.safeArea = eng::Rect{x, y, w, h};
    g.safeAreaGiven = true;
    if (g.device && g.engine) ApplySafeArea();
}

// A read-only look at the running game for tests, as JSON: the frame, whether the main
// menu shows, the buttons a test presses, the saved vibration setting, whether the
// battle runs, and the capsules thrown by each side.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sf_battle_state() {
    WebGame& g = Game();
    nlohmann::json j;
    j["running"] = g.engine != nullptr;
    if (g.engine) {
        j["frame"] = g.engine->FrameCount();
        HalyardNamespace::UIModule* ui = Halyard::UI();
        j["mainMenu"] = ui && ui->IsVisible(UIElementType::MainMenu);
        if (auto* menu = ui ? ui->Screen<HalyardNamespace::MainMenuScreen>() : nullptr) {
            j["buttons"] = {{"play", ButtonJson(menu->startLevelButton.Get())},
                            {"settings", ButtonJson(menu->settingsButton.Get())},
                            {"vibration", ButtonJson(menu->settingsVibrationButton.Get())}};
        }
        j["vibration"] = sdk::Haptics::VibrationEnabled();
        j["screen"] = {{"width", eng::Screen::Width()}, {"height", eng::Screen::Height()}};
        j["battleStarted"] = BattleStarted();
        j["battleOver"] = BattleOver();
        const ThrowingStats& stats = GameSession::Current().throwing;
        j["throws"] = {{"player", stats.throws[0]}, {"ai", stats.throws[1]}};
    }
    g.state = j.dump();
    return g.state.c_str();
}

// The frame meter, as JSON: how many frames it holds (up to 600, the last ones), the
// median and 90th percentile of the ticks (simulation and the GL calls, in milliseconds)
// and of the times between the browser's frames (everything, the GPU's drawing too).
extern "C" EMSCRIPTEN_KEEPALIVE const char* sf_frame_times() {
    WebGame& g = Game();
    const std::size_t n = std::min(g.ticks, WebGame::kMeterFrames);
    auto percentiles = [n](const std::array<double, WebGame::kMeterFrames>& ring) {
        std::vector<double> t(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n));
        std::sort(t.begin(), t.end());
        return nlohmann::json{{"median_ms", n ? t[n / 2] : 0.0}, {"p90_ms", n ? t[n * 9 / 10] : 0.0}};
    };
    nlohmann::json j;
    j["frames"] = n;
    j["tick"] = percentiles(g.tickMs);
    j["frame"] = percentiles(g.intervalMs);
    g.state = j.dump();
    return g.state.c_str();
}

int main() {
    WebGame& g = Game();
    std::vector<std::string> flags = QueryFlags();
    bool autoplay = false;
    for (const std::string& f : flags) autoplay = autoplay || f == "--autoplay";
    if (autoplay) {
        // Headless, one battle after another here, from empty player data: the desktop's
        // --headless --autoplay --jobs 1 run of the same flags.
        flags.insert(flags.end(), {"--headless", "--jobs", "1", "--data-dir", "/autoplay/data", "--report", "/autoplay/report.json"});
        std::error_code ec;
        std::filesystem::create_directories("/autoplay/data", ec);
    } else {
        flags.insert(flags.end(), {"--window", "--data-dir", kDataDir});
    }
    if (!Parse(flags, g.options)) {
        sf_page_status("bad address");
        if (autoplay) sf_autoplay_done(2, "");
        return 1;
    }
    g.device = shieldfall::FindDevice(g.options.device);
    if (!g.device) {
        sf_page_status("unknown device");
        return 1;
    }
    eng::Log::SetVerbose(g.options.verbose);
    if (autoplay && !g.options.verbose) eng::Log::SetQuiet(true);
    if (autoplay) {
        sf_page_status("autoplay running");
        // After this call returns, so the page shows the line before the run holds it.
        emscripten_async_call([](void*) { RunAutoplay(); }, nullptr, 0);
        return 0;
    }
    sf_page_status("loading saves");
    sf_mount_saves(kDataDir);
    return 0;
}
