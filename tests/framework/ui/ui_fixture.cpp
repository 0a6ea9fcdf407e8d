/*
 * Builds a private asset and data folder for each host, boots a complete engine on them and drives
 * it frame by frame with a simulated mouse. The constructor's order matters: files first, then the
 * ad and analytics backends, then the engine with its types and subsystems, and Boot last, because
 * start-up works from all of these. The destructor undoes the process-wide parts so that the next
 * host begins afresh.
 */
#include "tests/framework/ui/ui_fixture.h"

#include <fstream>

#include "framework/host/halyard.h"
#include "platform/animation/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/resources.h"
#include "platform/input/input.h"
#include "platform/particles/particles.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/sdk/mediation.h"
#include "platform/sdk/sdk.h"
#include "platform/sdk/tarsier.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace uitest {

namespace fs = std::filesystem;

UiHost::UiHost(const Options& o) : assets(sftest::TempDir("ui-assets")), dataDir(o.dataDir.empty() ? sftest::TempDir("ui-data") : o.dataDir) {
    const fs::path shipped = SF_ASSETS_DIR;
    fs::create_directories(assets / "scenes");
    // File links: the resources index does not walk into linked folders.
    for (const char* folder : {"blueprints", "data", "sounds"}) {
        fs::create_directories(assets / folder);
        for (const auto& f : fs::directory_iterator(shipped / folder)) fs::create_symlink(f.path(), assets / folder / f.path().filename());
    }
    if (!o.halyardJson.empty()) {
        // The link has to go first: a stream opened on it would follow it and overwrite the
        // shipped file.
        fs::remove(assets / "blueprints" / "Halyard.json");
        std::ofstream(assets / "blueprints" / "Halyard.json") << o.halyardJson;
    }
    // These names must differ from the shipped ones, whose links stay in place.
    for (const auto& [name, json] : o.blueprints) std::ofstream(assets / "blueprints" / (name + ".json")) << json;
    for (const auto& [name, json] : o.dataAssets) {
        // Removing a file that does not exist is no error, so a name without a shipped asset works
        // too.
        fs::remove(assets / "data" / (name + ".json"));
        if (json.empty()) continue;  // none at all
        std::ofstream(assets / "data" / (name + ".json")) << json;
    }
    // Two small scenes with a main camera each; scene 0 loads at start-up.
    for (const char* name : {"First", "Second"})
        std::ofstream(assets / "scenes" / (std::string(name) + ".json"))
            << R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})";
    // The order here gives the scene indices: First is 0 and Second is 1.
    std::ofstream(assets / "build.json") << R"({"scenes": ["First", "Second"]})";
    if (!o.prefsJson.empty()) std::ofstream(dataDir / "prefs.json") << o.prefsJson;

    if (!o.analyticsSink) analytics = std::make_shared<sdk::MemorySink>();
    sdk::AdNetworkConfig ads = o.ads;
    sdk::MediationOptions m;
    m.clock = sdk::Scheduler::Mode::Manual;
    m.initDelay = -1;
    m.defaultsFile = assets / "data" / "remote_config.json";
    m.overrideFile = dataDir / "no-override.json";
    sdk::Install(std::make_unique<sdk::Tarsier>(sdk::TarsierOptions{ads, o.analyticsSink ? o.analyticsSink : analytics}), std::make_unique<sdk::LocalMediation>(m));

    eng::EngineConfig c;
    c.assetsDir = assets;
    c.dataDir = dataDir;
    c.headless = !o.render;
    c.screenWidth = o.width;
    c.screenHeight = o.height;
    engine = std::make_unique<eng::Engine>(c);
    eng::Screen::Set(o.width, o.height, 420, o.safeArea);
    eng::RegisterRenderAssets();
    eng::RegisterAnimationTypes();
    eng::RegisterParticleTypes();
    // Types are registered before Boot because blueprints and scenes refer to their components by
    // type name.
    HalyardNamespace::RegisterFrameworkTypes();
    eng::ui::RegisterUiTypes();
    eng::ui::Install(*engine);
    eng::AudioOptions audio;
    audio.useDevice = false;
    eng::InstallAudio(*engine, audio);
    if (!engine->GetSubsystem<eng::InputSystem>()) engine->AddSubsystem(std::make_unique<eng::InputSystem>());
    eng::Tweens::Install(*engine);
    eng::AnimationSystem::Install(*engine);
    eng::ParticleSystems::Install(*engine);
    if (o.render) {
        eng::RenderConfig rc;
        rc.mode = eng::RenderConfig::Mode::Offscreen;
        rc.width = o.width;
        rc.height = o.height;
        rc.renderEveryFrame = false;
        // Without a renderer from Create the host still boots, just with nothing to draw.
        if (auto r = eng::Renderer::Create(rc)) engine->AddSubsystem(std::move(r));
    }
    Halyard::InstallStartupHook(*engine);
    engine->Boot();
}

UiHost::~UiHost() {
    // Reset by hand, since members are destroyed only after this body: the engine would otherwise
    // outlive the resources and the sdk cleared below.
    engine.reset();
    eng::Resources::Clear();
    sdk::Shutdown();
    eng::Input::Reset();
}

HalyardNamespace::UIModule& UiHost::UI() const { return *Halyard::UI(); }

void UiHost::Tap(eng::Vector2 p) {
    eng::Input::FeedMouseMove(p);
    eng::Input::FeedMouseButton(0, true, p);
    // Press and release each get a frame of their own, so the UI sees two separate states.
    Frames(1);
    eng::Input::FeedMouseButton(0, false, p);
    Frames(1);
}

eng::Vector2 UiHost::CentreOf(const eng::Component& c) {
    // Layout changes made since the last frame must be in the rectangle before it is measured.
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect r = eng::ui::RectOf(c.Owner())->ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

}  // namespace uitest
