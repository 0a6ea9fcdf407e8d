/*
 * Brings the framework up and hands out its modules. The start-up hook installs the UI kit and
 * then clones the blueprint; the clone's OnCreated fills in missing modules, copies the references
 * into a per-engine record, notes the version change and frees its children. OnStart then passes
 * on the configurations. The static accessors read that record, so they answer null until
 * OnCreated has filled it.
 */
#include "framework/host/halyard.h"

#include "framework/animation/animation_module.h"
#include "framework/gallery/gallery_module.h"
#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_kit.h"
#include "framework/ui/ui_module.h"
#include <filesystem>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/resources.h"
#include "platform/sdk/haptics.h"
#include "platform/tween/tween.h"

using namespace HalyardNamespace;

// These read the published record, not the host instance, so they do not depend on the host still
// being there. A module that has been destroyed reads as null.
HalyardNamespace::AdsModule* Halyard::Ads() { return Current().ads.Get(); }
HalyardNamespace::AnalyticsModule* Halyard::Analytics() { return Current().analytics.Get(); }
HalyardNamespace::AnimationModule* Halyard::Animation() { return Current().animation.Get(); }
HalyardNamespace::AudioModule* Halyard::Audio() { return Current().audio.Get(); }
HalyardNamespace::GalleryModule* Halyard::Gallery() { return Current().gallery.Get(); }
HalyardNamespace::ShopModule* Halyard::Shop() { return Current().shop.Get(); }
HalyardNamespace::UIModule* Halyard::UI() { return Current().ui.Get(); }
const Halyard::SessionVersion& Halyard::Session() { return Current().session; }

// The strings name the fields in the archive; renaming one cuts the link to data already stored
// under it.
void Halyard::Fields(eng::Archive& ar) {
    eng::Field(ar, "adsModule", adsModule);
    eng::Field(ar, "analyticsModule", analyticsModule);
    eng::Field(ar, "animationModule", animationModule);
    eng::Field(ar, "audioModule", audioModule);
    eng::Field(ar, "galleryModule", galleryModule);
    eng::Field(ar, "shopModule", shopModule);
    eng::Field(ar, "uiModule", uiModule);
}

// The animation job subsystem is added only when the engine has none yet. The hook runs after this
// function has returned, which is why drawsUi is captured by value.
void Halyard::InstallStartupHook(eng::Engine& engine, bool drawsUi) {
    if (!engine.GetSubsystem<AnimationJobs>()) engine.AddSubsystem(std::make_unique<AnimationJobs>());
    engine.AddStartupHook([drawsUi] {
        InstallUiKit(drawsUi ? UiKitPixels::Drawn : UiKitPixels::Blank);  // the blueprint's screens name its sprites
        Initialize();
    });
}

void Halyard::Initialize() {
    eng::Ref<Halyard> blueprint = eng::Resources::Load<Halyard>("Halyard");
    if (blueprint == nullptr) {
        // Nothing can run the framework without its host: say so plainly.
        eng::Log::Error("The \"Halyard\" blueprint could not be loaded; the framework is not running");
        return;
    }
    // The clone is kept through its owning object, so the modules below it stay with it until
    // OnCreated detaches them.
    Halyard* host = eng::Instantiate(*blueprint.Get());
    if (host) eng::KeepAcrossLoads(&host->Owner());
}

namespace {
// Fills a slot only when it is empty, so a module wired up in the blueprint takes precedence over
// a created one.
template <class M>
void CreateModule(eng::Ref<M>& slot, const char* name, eng::Transform* parent) {
    if (slot != nullptr) return;
    eng::SceneObject* o = eng::CreateObject(name);
    slot = eng::Ref<M>(o->AddComponent<M>());
    o->GetTransform().SetParent(parent);
}
}  // namespace

void Halyard::OnCreated() {
    SingletonBehaviour<Halyard>::OnCreated();

    // Created modules become siblings of the UI module; without a UI module the parent is null.
    // This has to come before the publishing below, or the accessors would miss the modules made
    // here.
    eng::Transform* uiParent = uiModule ? uiModule->GetTransform().Parent() : nullptr;
    CreateModule(analyticsModule, "Analytics", uiParent);
    CreateModule(animationModule, "Animation", uiParent);
    CreateModule(audioModule, "Audio", uiParent);

    // Written once per engine; never cleared or rewritten.
    Published& published = Current();
    // Ads, gallery, shop and UI get no created substitute, so their entries stay empty when the
    // blueprint lacks them.
    published.ads = adsModule;
    published.analytics = analyticsModule;
    published.animation = animationModule;
    published.audio = audioModule;
    published.gallery = galleryModule;
    published.shop = shopModule;
    published.ui = uiModule;

    eng::Screen::SetSleepTimeout(eng::Screen::kNeverSleep);
    // The haptic engine starts, and reads its stored vibration flag once.
    sdk::Haptics::Initialize();
    (void)sdk::Haptics::VibrationEnabled();

    // The old version is read before it is overwritten. A first run of 1.2 yields the session
    // ("0.0", "1.2") and stores 1.2; the next run yields ("1.2", "1.2") and writes nothing.
    std::string previous = eng::Prefs::GetString(PREFS_GAME_VERSION, "0.0");
    const std::string& current = eng::Application::Version();
    if (previous != current) {
        eng::Prefs::SetString(PREFS_GAME_VERSION, current);
        eng::Prefs::Save();
    }
    published.session = SessionVersion(previous, current);

    // Every direct child becomes a root of its own that survives scene loads.
    eng::Transform& self = GetTransform();
    // Runs backwards because detaching shortens the child list. Going forwards over three
    // children, removing index 0 would move the second child into its place and the loop would
    // step over it.
    for (int i = self.ChildCount() - 1; i >= 0; --i) {
        eng::Transform* child = self.GetChild(i);
        child->SetParent(nullptr, false);
        eng::KeepAcrossLoads(&child->Owner());
    }

    if (analyticsModule) analyticsModule->Initialize();
}

namespace {

// A module's configuration by name. Without one the module stays unconfigured; a file that
// is missing or holds another type is said here, naming it (one that fails to load has
// said why already).
template <class T>
T* Configuration(const char* name) {
    if (auto c = eng::Resources::Load<T>(name)) return c.Get();
    // For "AdsConfiguration" this is data/AdsConfiguration.json below the assets path. It is
    // worked out only after a failed load, to choose the message.
    const std::filesystem::path file = eng::Application::AssetsPath() / "data" / (std::string(name) + ".json");
    if (!eng::fs::Exists(file)) eng::Log::Error(file.string() + ": missing; " + name + " is not configured");
    else if (eng::Resources::Find(name)) eng::Log::Error(file.string() + ": not a " + name + "; " + name + " is not configured");
    return nullptr;
}

}  // namespace

// A null configuration is never passed on. The ads module, for one, then refuses its requests with
// an error.
void Halyard::OnStart() {
    if (adsModule)
        if (auto* c = Configuration<AdsConfiguration>("AdsConfiguration")) adsModule->SetConfiguration(c);
    if (galleryModule)
        if (auto* c = Configuration<GalleryConfiguration>("GalleryConfiguration")) galleryModule->SetConfiguration(c);
    if (shopModule)
        if (auto* c = Configuration<ShopConfiguration>("ShopConfiguration")) shopModule->SetConfiguration(c);
}

// Reached through TriggerLevelClosed, as the host is itself a registered singleton.
void Halyard::OnLevelClosed() {
    if (UIModule* ui = UI()) ui->ClearCelebrationParticles();
    if (animationModule) animationModule->Clear(false);
    eng::Tween::KillAll();
}
