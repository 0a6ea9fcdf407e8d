#include "platform/sdk/sdk.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/mediation.h"
#include "platform/sdk/tarsier.h"

namespace sdk {
namespace {
// The running engine's stand-ins: a later engine of the process starts with none (no ad
// loaded, no timers running). Stand-ins installed while no engine runs (tests set them up
// first) are handed to the next engine that asks.
struct Installed {
    std::unique_ptr<PublisherSdk> publisher;
    std::unique_ptr<MediationSdk> mediation;
    ~Installed() {
        publisher.reset();  // may hold callbacks into the mediation's users: it goes first
        mediation.reset();
    }
};
std::string g_adOptions;  // the command line's, for every engine

Installed g_waiting;  // installed while no engine ran

Installed& Current() {
    eng::Engine* engine = eng::Engine::Current();
    if (!engine) return g_waiting;
    Installed& mine = engine->Owned<Installed>();
    if (!mine.publisher && !mine.mediation && (g_waiting.publisher || g_waiting.mediation)) {
        mine.publisher = std::move(g_waiting.publisher);
        mine.mediation = std::move(g_waiting.mediation);
    }
    return mine;
}

// Headless runs step a fixed frame time: their SDK notices follow the frames (the
// subsystem's Pump) so a run repeats exactly. Window runs get the SDK's own threads.
Scheduler::Mode DefaultClock() { return eng::Application::IsHeadless() ? Scheduler::Mode::Manual : Scheduler::Mode::Thread; }

AdNetworkConfig DefaultAdConfig() {
    AdNetworkConfig c;
    c.clock = DefaultClock();
    RegisterTypes();
    if (eng::Ref<AdNetworkSettings> settings = eng::Resources::Load<AdNetworkSettings>("AdNetworkSettings"))
        settings->ApplyTo(c);
    std::string error;
    if (auto parsed = ParseAdNetworkOptions(g_adOptions, c, &error)) c = *parsed;
    return c;
}
}  // namespace

void RegisterTypes() { eng::RegisterAsset<AdNetworkSettings>("AdNetworkSettings"); }

PublisherSdk& Publisher() {
    Installed& installed = Current();
    if (!installed.publisher) {
        TarsierOptions o;
        o.ads = DefaultAdConfig();
        installed.publisher = std::make_unique<Tarsier>(std::move(o));
    }
    return *installed.publisher;
}

MediationSdk& Mediation() {
    Installed& installed = Current();
    if (!installed.mediation) {
        MediationOptions o;
        AdNetworkConfig base;
        base.clock = DefaultClock();
        std::string error;
        auto parsed = ParseAdNetworkOptions(g_adOptions, base, &error);
        o.clock = parsed ? parsed->clock : base.clock;
        installed.mediation = std::make_unique<LocalMediation>(o);
    }
    return *installed.mediation;
}

void Install(std::unique_ptr<PublisherSdk> publisher, std::unique_ptr<MediationSdk> mediation) {
    Shutdown();
    Installed& installed = Current();
    installed.publisher = std::move(publisher);
    installed.mediation = std::move(mediation);
}

void Shutdown() {
    // The publisher may hold callbacks into the mediation's users; drop it first.
    Installed& installed = Current();
    installed.publisher.reset();
    installed.mediation.reset();
}

bool SetAdOptions(const std::string& options) {
    std::string error;
    if (!ParseAdNetworkOptions(options, {}, &error)) {
        eng::Log::Error("--ads: " + error);
        return false;
    }
    g_adOptions = options;
    return true;
}

Tarsier* InstalledTarsier() { return dynamic_cast<Tarsier*>(Current().publisher.get()); }
LocalMediation* InstalledMediation() { return dynamic_cast<LocalMediation*>(Current().mediation.get()); }

void Pump(double dt) {
    if (Tarsier* t = InstalledTarsier()) {
        t->Network().Advance(dt);
        t->FlushLog();
    }
    if (LocalMediation* m = InstalledMediation()) m->Advance(dt);
}

void SdkSubsystem::OnFrame() { Pump(eng::Time::UnscaledDelta()); }

// After the UI has submitted its quads: the ad covers the game's interface.
void SdkSubsystem::OnRender() {
    if (Tarsier* t = InstalledTarsier()) DrawAdOverlay(t->Network());
}

}  // namespace sdk
