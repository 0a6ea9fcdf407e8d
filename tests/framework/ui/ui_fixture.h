#pragma once
// A booted framework host for the UI tests: the real "Halyard" blueprint and its screens
// (or a host blueprint of the test's own), a build list of small empty scenes, analytics
// into memory, and a scripted pointer.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "framework/ui/ui_module.h"
#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/analytics_sink.h"

namespace uitest {

struct UiHost {
    struct Options {
        // Empty: the shipped blueprints (the host and every screen).
        std::string halyardJson;
        std::map<std::string, std::string> blueprints;  // extra blueprint files by name
        std::map<std::string, std::string> dataAssets;  // data assets by name, in place of the shipped ones ("": none)
        std::string prefsJson;                          // the data folder's prefs.json before start-up
        std::filesystem::path dataDir;                  // empty: a fresh folder
        bool render = false;                            // an offscreen renderer (pixel tests)
        // Where analytics go; none: into `analytics`, in memory.
        std::shared_ptr<sdk::AnalyticsSink> analyticsSink;
        int width = 1080, height = 2400;
        eng::Rect safeArea{0, 66, 1080, 2234};
        // The simulated ad network, on a manual clock (tests move it on).
        sdk::AdNetworkConfig ads = [] {
            sdk::AdNetworkConfig c;
            c.clock = sdk::Scheduler::Mode::Manual;
            return c;
        }();
    };
    UiHost() : UiHost(Options{}) {}
    explicit UiHost(const Options& options);
    ~UiHost();

    void Frames(int n, float dt = 1.0f / 60.0f) { engine->RunFrames(n, dt); }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    HalyardNamespace::UIModule& UI() const;
    // A tap (down this frame, up the next) at a screen point, as the mouse.
    void Tap(eng::Vector2 screenPoint);
    // The centre of a graphic's rectangle on screen.
    static eng::Vector2 CentreOf(const eng::Component& c);

    std::filesystem::path assets, dataDir;
    std::shared_ptr<sdk::MemorySink> analytics;  // none when Options::analyticsSink was given
    std::unique_ptr<eng::Engine> engine;
};

}  // namespace uitest
