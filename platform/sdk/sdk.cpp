#include "platform/sdk/sdk.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/mediation.h"
#include "platform/sdk/tarsier.h"

namespace sdk {
namespace {
std::unique_ptr<PublisherSdk> g_publisher;
std::unique_ptr<MediationSdk> g_mediation;
std::string g_adOptions;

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
    if (!g_publisher) {
        TarsierOptions o;
        o.ads = DefaultAdConfig();
        g_publisher = std::make_unique<Tarsier>(std::move(o));
    }
    return *g_publisher;
}

MediationSdk& Mediation() {
    if (!g_mediation) {
        MediationOptions o;
        AdNetworkConfig base;
        base.clock = DefaultClock();
        std::string error;
        auto parsed = ParseAdNetworkOptions(g_adOptions, base, &error);
        o.clock = parsed ? parsed->clock : base.clock;
        g_mediation = std::make_unique<LocalMediation>(o);
    }
    return *g_mediation;
}

void Install(std::unique_ptr<PublisherSdk> publisher, std::unique_ptr<MediationSdk> mediation) {
    Shutdown();
    g_publisher = std::move(publisher);
    g_mediation = std::move(mediation);
}

void Shutdown() {
    // The publisher may hold callbacks into the mediation's users; drop it first.
    g_publisher.reset();
    g_mediation.reset();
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

Tarsier* InstalledTarsier() { return dynamic_cast<Tarsier*>(g_publisher.get()); }
LocalMediation* InstalledMediation() { return dynamic_cast<LocalMediation*>(g_mediation.get()); }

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
