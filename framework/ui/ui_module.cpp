/*
 * Carries out requests to show, hide, fade or update the interface by passing them to registered
 * elements and screen controllers. OnCreated must run first: it fills the registry that Show, Hide
 * and IsVisible search by type, and the controller list that Screen<T>() searches for the
 * forwarding methods. A request with a delay becomes an animation job that later calls back into
 * Show or Hide without one. Requests for an element or screen that is not there are dropped, and
 * queries then return a neutral value. Level-end settings are kept here as well, so they can be
 * set and read without their screen.
 */
#include "framework/ui/ui_module.h"

#include <cmath>
#include <exception>
#include <utility>

#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_screen.h"
#include "framework/util/better_wait_for_seconds.h"
#include "platform/core/log.h"
#include "platform/sdk/haptics.h"

namespace HalyardNamespace {

namespace {
// The topmost canvas at or above a component's object.
eng::ui::Canvas* RootCanvasOf(const eng::Component& c) {
    // Starts with the object's own canvas and lets each canvas found further up replace it, so the
    // last one met, the topmost, wins. The result is null when neither the object nor a parent has
    // one.
    eng::ui::Canvas* found = c.Owner().GetComponent<eng::ui::Canvas>();
    for (eng::SceneObject* o = c.Owner().Parent(); o; o = o->Parent())
        if (auto* canvas = o->GetComponent<eng::ui::Canvas>()) found = canvas;
    return found;
}
}  // namespace

// ---- delayed visibility ----

void UIModule::UIElementSetVisibilityJob::Initialize(UIElementType slot, bool show, float delay, float d, float autoHide) {
    // Sets all five fields of the job, so nothing from an earlier use of the same instance can
    // carry over.
    type = slot;
    shouldShow = show;
    t = delay;
    duration = d;
    autoHideInSeconds = autoHide;
}

// Returning true keeps the job running, false ends it. Time is taken off before the test: with a
// delay of 0.1 and frames of 0.04, t goes 0.06, 0.02, -0.02, and the job acts on the third frame.
bool UIModule::UIElementSetVisibilityJob::Execute(float deltaTime) {
    t -= deltaTime;
    if (t > 0) return true;
    // The request passes a delay of 0, so it is carried out now instead of queueing another job.
    // If the UI module is gone by then, the request is dropped.
    if (UIModule* ui = Halyard::UI()) {
        if (shouldShow) ui->Show(type, duration, 0, autoHideInSeconds);
        else ui->Hide(type, duration, 0);
    }
    return false;
}

// ---- serialized fields ----

void UIModule::Fields(eng::Archive& ar) {
    // These names are the keys of the serialized data, so renaming one here means changing the
    // blueprint with it.
    eng::Field(ar, "fadeOverlay", fadeOverlay);
    eng::Field(ar, "uiElements", uiElements);
}

// ---- when created ----

void UIModule::OnCreated() {
    // Screens in their own files hand over their references and elements first.
    ApplyScreenBindings(*this, Owner());
    // Comes after the bindings because it copies each screen's elements as they stand at this
    // moment, and before the Attach calls so that controllers can already look elements up by
    // type.
    BuildRegistry();
    std::vector<UIScreen*> screens;
    CollectScreens(Owner(), screens);
    controllers_.reserve(screens.size());
    for (UIScreen* s : screens)
        if (UIScreenController* c = s->controller.Get()) controllers_.emplace_back(c);
    // A separate pass over the finished list: by the first Attach all controllers are in it, so
    // one of them can already reach another through Screen<T>().
    for (const auto& c : controllers_) c->Attach(*this);
    // The memo takes one entry for each type that was asked for and found. Ten controllers give
    // room for 18 types; more would still work, at the price of an allocation.
    screenMemo_.reserve(controllers_.size() + 8);  // asking stays allocation-free

    if (auto* e = eng::Engine::Current()) {
        e->activeSceneChanged += eng::Callback<void(eng::Scene*)>::Bind<&UIModule::OnActiveSceneChanged>(this);
        subscribed_ = true;
    }
}

// Unsubscribes only if OnCreated subscribed and an engine is still running. The callback has to be
// bound to the same method and object as in OnCreated, or the subscription would stay behind and
// point at a destroyed module.
void UIModule::OnDestroyed() {
    if (auto* e = eng::Engine::Current(); e && subscribed_)
        e->activeSceneChanged -= eng::Callback<void(eng::Scene*)>::Bind<&UIModule::OnActiveSceneChanged>(this);
    subscribed_ = false;
}

void UIModule::BuildRegistry() {
    std::vector<UIScreen*> screens;
    CollectScreens(Owner(), screens);
    // The module's own elements come first and the screens' follow, which matters below where a
    // type occurs twice.
    std::size_t total = uiElements.size();
    for (const UIScreen* s : screens) total += s->uiElements.size();
    // Sized once: the registry and the canvas groups point into this list, which never
    // grows or moves again.
    uiElements.reserve(total);
    // These are copies, and the registry points at the copies. Changing a screen's own list after
    // this has no effect on what Show and Hide find.
    for (const UIScreen* s : screens) uiElements.insert(uiElements.end(), s->uiElements.begin(), s->uiElements.end());

    std::size_t count = uiElements.size();
    std::vector<std::pair<eng::ui::Canvas*, std::vector<UIElement*>>> byCanvas;
    byCanvas.reserve(count);
    uiElementsDictionary.reserve(16);
    // The index advances only past elements that are kept. Pointers are taken only to entries
    // already passed, and a drop overwrites only the entry under examination, so no stored pointer
    // ends up on a different element.
    for (std::size_t i = 0; i < count;) {
        UIElement& e = uiElements[i];
        eng::Component* handler = e.NavigationHandler();
        if (!handler) {
            // Dropped: the last entry takes its place and this index is examined again.
            --count;
            // With five entries and no handler at index 1, entry 4 is copied to index 1, count
            // becomes 4 and index 1 is tested again. The order of the list therefore changes with
            // each drop.
            uiElements[i] = uiElements[count];
            continue;
        }
        // An element with no canvas above it joins no group and is not initialized by the loop at
        // the end, but it is still registered by type.
        if (eng::ui::Canvas* canvas = RootCanvasOf(*handler)) {
            auto it = std::find_if(byCanvas.begin(), byCanvas.end(), [&](const auto& p) { return p.first == canvas; });
            if (it == byCanvas.end()) {
                byCanvas.emplace_back(canvas, std::vector<UIElement*>{});
                byCanvas.back().second.reserve(2);
                it = byCanvas.end() - 1;
            }
            it->second.push_back(&e);
        }
        // Only the registry entry is replaced: the earlier element of that type stays in its
        // canvas group, though Show and Hide no longer reach it.
        uiElementsDictionary[e.Type()] = &e;  // a later element of a type replaces an earlier one
        ++i;
    }
    // This can only shrink the list, cutting off the tail left by the drops, so the pointers to
    // the kept elements stay valid.
    if (count != uiElements.size()) uiElements.resize(count, UIElement{});

    canvases_.reserve(byCanvas.size());
    for (auto& [canvas, elements] : byCanvas) {
        // Each group is allocated on its own, so the address handed to its elements does not
        // depend on where this vector stores its entries.
        canvases_.push_back(std::make_unique<UIElementCanvas>(canvas, std::move(elements)));
        UIElementCanvas* holder = canvases_.back().get();
        // Reads the list from the holder because the local one has just been moved from.
        for (UIElement* e : holder->UIElements) e->Initialize(holder);
    }
}

// ---- show and hide ----

UIElement* UIModule::FindElement(UIElementType target) {
    auto it = uiElementsDictionary.find(target);
    return it == uiElementsDictionary.end() ? nullptr : it->second;
}

bool UIModule::IsVisible(UIElementType target) const {
    auto it = uiElementsDictionary.find(target);
    return it != uiElementsDictionary.end() && it->second->IsVisible();
}

// A delay of zero or less acts at once. The order below is deliberate: the element first, then the
// shop or gallery, then the controllers, and the game's subscribers last, when the framework's own
// reaction is complete.
void UIModule::Show(UIElementType target, float duration, float delay, float autoHideInSeconds) {
    if (delay > 0) {
        AnimationSystem<UIElementSetVisibilityJob>::NewAnimation().Initialize(target, true, delay, duration, autoHideInSeconds);
        return;
    }
    UIElement* element = FindElement(target);
    if (!element) return;
    element->Show(duration);
    ElementShownAction(target);
    for (const auto& c : controllers_)
        if (UIScreenController* controller = c.Get()) controller->OnElementShown(target);
    // The hide is queued with this time as its delay, counted from now and not from the end of the
    // fade. Showing the element again does not withdraw it: shown at 0 s for 2 s and again at 1 s,
    // it is still hidden at 2 s.
    if (autoHideInSeconds > 0) Hide(target, duration, autoHideInSeconds);
    // The hide is already queued by now, so a subscriber that throws can neither prevent it nor
    // stop the caller. Exceptions from the controllers above are not caught here.
    try {
        OnUIElementShown.Invoke(target);
    } catch (const std::exception& ex) {
        eng::Log::Exception(ex, "OnUIElementShown");
    }
}

void UIModule::Hide(UIElementType target, float duration, float delay) {
    if (delay > 0) {
        AnimationSystem<UIElementSetVisibilityJob>::NewAnimation().Initialize(target, false, delay, duration, 0);
        return;
    }
    UIElement* element = FindElement(target);
    if (!element) return;
    element->Hide(duration);
    // Sent on each immediate hide that finds the shop element, without asking whether it was
    // visible, so the shop may hear of a closing with no opening before it.
    if (target == UIElementType::ShopMenu)
        if (ShopModule* s = Halyard::Shop()) s->OnShopClosing();
    for (const auto& c : controllers_)
        if (UIScreenController* controller = c.Get()) controller->OnElementHidden(target);
}

void UIModule::ElementShownAction(UIElementType target) {
    // Only the shop and the gallery need work on opening; every other type leaves here, so the
    // code below has two cases to tell apart.
    if (target != UIElementType::ShopMenu && target != UIElementType::GalleryMenu) return;
    const bool shop = target == UIElementType::ShopMenu;
    GalleryModule* gallery = Halyard::Gallery();
    if (shop) {
        if (ShopModule* s = Halyard::Shop()) s->OnShopOpening();
    } else if (gallery) {
        gallery->OnGalleryOpening();
    }
    if (AnalyticsModule* analytics = Halyard::Analytics()) {
        const AnalyticsModule::Parameter menu("menu", shop ? "shop" : "gallery");
        // The gallery supplies the level index for both menus; without a gallery module the event
        // reports 0. The parameter is passed as a pointer and a count of one, so it must stay
        // alive during the call.
        analytics->CustomEvent("open_menu", gallery ? gallery->ActiveLevelIndex() : 0, {&menu, 1});
    }
}

template <std::size_t N>
void UIModule::HideGroup(const std::array<UIElementType, N>& group, float duration) {
    // Types of the group that have no registered element are skipped by Hide, so a blueprint need
    // not contain all of them.
    for (UIElementType t : group) Hide(t, duration, 0);
}

void UIModule::HideAllHUDElements(float duration) { HideGroup(UIElement::UI_HUD_ELEMENTS, duration); }
void UIModule::HideAllTutorials(float duration) { HideGroup(UIElement::UI_TUTORIALS, duration); }
void UIModule::HideAllLoadingBars(float duration) { HideGroup(UIElement::UI_LOADING_BARS, duration); }
void UIModule::HideAllMenus(float duration) { HideGroup(UIElement::UI_MENUS, duration); }
void UIModule::HideAllUIElements(float duration) {
    HideAllHUDElements(duration);
    HideAllTutorials(duration);
    HideAllLoadingBars(duration);
    HideAllMenus(duration);
}

// ---- fades ----

bool UIModule::FadeOverlayReady() {
    if (fadeOverlay.NavigationHandler()) return true;
    if (!warnedNoOverlay_) eng::Log::Warning("UIModule has no fade overlay: fades show nothing");
    warnedNoOverlay_ = true;
    return false;
}

void UIModule::FadeIn(float duration) {
    if (FadeOverlayReady()) fadeOverlay.Hide(duration);
}

void UIModule::FadeOut(float duration) {
    if (FadeOverlayReady()) fadeOverlay.Show(duration);
}

eng::Routine UIModule::FadeInSequence(float duration) {
    FadeIn(DEFAULT_FADE_DURATION);
    co_await *BetterWaitForSeconds::WaitRealtime(duration);
}

eng::Routine UIModule::FadeOutSequence(float duration) {
    FadeOut(DEFAULT_FADE_DURATION);
    // Waits slightly longer than asked: with the default of 0.25 the routine ends after 0.27 s,
    // when the 0.25 s fade has had its full time.
    co_await *BetterWaitForSeconds::WaitRealtime(duration + 0.02f);
}

void UIModule::FadeToScene(int sceneBuildIndex, float duration) { StartRoutine(FadeToSceneSequence(sceneBuildIndex, duration)); }
void UIModule::FadeToScene(const std::string& sceneName, float duration) { StartRoutine(FadeToSceneSequence(sceneName, duration)); }
eng::Routine UIModule::FadeToSceneSequence(int sceneBuildIndex, float duration) { return FadeToSceneRoutine(sceneBuildIndex, {}, duration); }
eng::Routine UIModule::FadeToSceneSequence(std::string sceneName, float duration) { return FadeToSceneRoutine(-1, std::move(sceneName), duration); }

// The name is taken by value because a coroutine keeps its parameters across its waits, while a
// reference could outlive the caller's string. An empty name selects the build index.
eng::Routine UIModule::FadeToSceneRoutine(int sceneBuildIndex, std::string sceneName, float duration) {
    // Show and Hide default to a negative duration, so a caller may pass one here too; the waits
    // below need it positive: -0.25 becomes 0.25.
    duration = std::fabs(duration);
    FadeOut(duration);
    co_await *BetterWaitForSeconds::WaitRealtime(duration + 0.02f);
    // Closing the level comes after the fade's wait, so its effects happen behind the overlay, and
    // before the load, while the old scene is still there.
    SingletonBehaviour<>::TriggerLevelClosed();
    if (sceneName.empty()) eng::Scenes::Load(sceneBuildIndex);
    else eng::Scenes::Load(sceneName);
    FadeIn(duration);
    co_await *BetterWaitForSeconds::WaitRealtime(duration);
}

void UIModule::OnActiveSceneChanged(eng::Scene*) {
    // There may be no main camera, in which case Camera() returns null until a later scene change
    // finds one.
    eng::Camera* main = eng::Camera::Main();
    camera_ = eng::Ref<eng::Camera>(main);
    if (main) cameraTransform_ = eng::Ref<eng::Transform>(&main->GetTransform());
}

// ---- dialog ----

void UIModule::ShowDialog(const std::string& label, Action yes, Action no, float duration) {
    // The label and actions go in before Show, so they are in place when the controllers are told
    // that the dialog is shown.
    if (DialogScreen* dialog = Screen<DialogScreen>()) dialog->Prepare(label, std::move(yes), std::move(no));
    Show(UIElementType::Dialog, duration);
}

void UIModule::SetDialogButtonLabels(std::string_view yes, std::string_view no) {
    if (DialogScreen* dialog = Screen<DialogScreen>()) dialog->SetButtonLabels(yes, no);
}

// ---- clicks ----

bool UIModule::Ask(const ButtonClickDelegate& clicked, const char* what) {
    try {
        return clicked.Invoke();
    } catch (const std::exception& ex) {
        eng::Log::Exception(ex, what);
        return false;
    }
}

// ---- main menu ----

int UIModule::ShopPrecedingSceneIndex() const {
    const MainMenuScreen* menu = Screen<MainMenuScreen>();
    return menu ? menu->ShopPrecedingSceneIndex() : 0;
}

bool UIModule::SettingsPanelVisible() const {
    const MainMenuScreen* menu = Screen<MainMenuScreen>();
    return menu && menu->SettingsPanelVisible();
}

void UIModule::CloseSettingsPanel() {
    if (MainMenuScreen* menu = Screen<MainMenuScreen>()) menu->CloseSettingsPanel();
}

const std::string& UIModule::MainMenuLevelLabel() const {
    // The method returns a reference, so the fallback must outlive the call; a local string would
    // leave it dangling.
    static const std::string none;
    const MainMenuScreen* menu = Screen<MainMenuScreen>();
    return menu ? menu->LevelLabel() : none;
}

void UIModule::SetMainMenuLevelLabel(std::string_view text) {
    if (MainMenuScreen* menu = Screen<MainMenuScreen>()) menu->SetLevelLabel(text);
}

// ---- HUD, coins and effects ----

void UIModule::SetTotalCoins(std::int64_t totalCoins, bool animate) {
    if (CoinCounterScreen* counter = Screen<CoinCounterScreen>()) counter->SetTotalCoins(totalCoins, animate);
}

// Called by Screen<T>() after a full search. A type already known gets its index overwritten,
// which happens when the remembered controller has gone and another of that type was found.
// Searches that find nothing are not remembered.
void UIModule::Remember(const std::type_info& type, std::size_t index) const {
    for (auto& [known, at] : screenMemo_)
        if (*known == type) {
            at = index;
            return;
        }
    screenMemo_.emplace_back(&type, index);
}

std::int64_t UIModule::DisplayedTotalCoins() const {
    const CoinCounterScreen* counter = Screen<CoinCounterScreen>();
    return counter ? counter->DisplayedTotalCoins() : -1;
}

void UIModule::SpawnCollectedCoins(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, float scaleMultiplier,
                                   float spread) {
    if (EffectsScreen* effects = Screen<EffectsScreen>()) effects->SpawnCollectedCoins(screenPos, spawnedCoins, gainedCoins, scaleMultiplier, spread);
}

void UIModule::SpawnCollectedCoinsAround(eng::Vector2 screenPos, std::int32_t spawnedCoins, std::int32_t gainedCoins, const eng::Rect& clear,
                                         float scaleMultiplier, float spread) {
    if (EffectsScreen* effects = Screen<EffectsScreen>())
        effects->SpawnCollectedCoinsAround(screenPos, spawnedCoins, gainedCoins, clear, scaleMultiplier, spread);
}

std::int64_t UIModule::CoinsInFlight() const {
    const EffectsScreen* effects = Screen<EffectsScreen>();
    return effects ? effects->CoinsInFlight() : 0;
}

std::size_t UIModule::ActiveSpawnedCoinCount() const {
    const EffectsScreen* effects = Screen<EffectsScreen>();
    return effects ? effects->ActiveSpawnedCoinCount() : 0;
}

std::size_t UIModule::PooledSpawnedCoinCount() const {
    const EffectsScreen* effects = Screen<EffectsScreen>();
    return effects ? effects->PooledSpawnedCoinCount() : 0;
}

void UIModule::PlayCelebrationParticles() {
    if (EffectsScreen* effects = Screen<EffectsScreen>()) effects->PlayCelebrationParticles();
}

void UIModule::ClearCelebrationParticles() {
    if (EffectsScreen* effects = Screen<EffectsScreen>()) effects->ClearCelebrationParticles();
}

void UIModule::SetFeverProgress(float progress) {
    if (HudScreen* hud = Screen<HudScreen>()) hud->SetFeverProgress(progress);
}

float UIModule::DisplayedFeverProgress() const {
    const HudScreen* hud = Screen<HudScreen>();
    return hud ? hud->DisplayedFeverProgress() : 0;
}

void UIModule::SetProgress(int currentStage, int currentCheckpoint, bool immediately) {
    if (HudScreen* hud = Screen<HudScreen>()) hud->SetProgress(currentStage, currentCheckpoint, immediately);
}

namespace {
// A routine that finishes as soon as it runs, so callers can wait for a sequence without checking
// whether its screen exists.
eng::Routine Nothing() { co_return; }
// Gives the label getters a lasting empty reference to choose when the screen is missing, with the
// same type as the screen's own member.
const eng::Ref<eng::ui::TextLabel>& NoLabel() {
    static const eng::Ref<eng::ui::TextLabel> none;
    return none;
}
}  // namespace

std::string UIModule::TapToDoStuffTutorialLabel() const {
    const TutorialsScreen* tutorials = Screen<TutorialsScreen>();
    return LabelText(tutorials ? tutorials->tapToDoStuffTutorialText : NoLabel());
}
void UIModule::SetTapToDoStuffTutorialLabel(std::string_view text) {
    if (TutorialsScreen* tutorials = Screen<TutorialsScreen>()) SetLabel(tutorials->tapToDoStuffTutorialText, text);
}
std::string UIModule::TopCurrentLevelLabel() const {
    const HudScreen* hud = Screen<HudScreen>();
    return LabelText(hud ? hud->topCurrentLevelText : NoLabel());
}
void UIModule::SetTopCurrentLevelLabel(std::string_view text) {
    if (HudScreen* hud = Screen<HudScreen>()) SetLabel(hud->topCurrentLevelText, text);
}
std::string UIModule::CalloutLabel() const {
    const HudScreen* hud = Screen<HudScreen>();
    return LabelText(hud ? hud->calloutText : NoLabel());
}
void UIModule::SetCalloutLabel(std::string_view text) {
    if (HudScreen* hud = Screen<HudScreen>()) SetLabel(hud->calloutText, text);
}

// ---- level-end screens ----

void UIModule::SetLevelCompleteMenuType(LevelCompleteMenu value) {
    // Stored before the screen is told, because ShowMenuType is given no value. Without the screen
    // the setting is still kept for the getter. The other level-end setters follow the same order.
    m_levelCompleteMenuType = value;
    if (LevelCompletedScreen* s = Screen<LevelCompletedScreen>()) s->ShowMenuType();
}

void UIModule::SetLevelFailedMenuType(LevelFailedMenu value) {
    m_levelFailedMenuType = value;
    if (LevelFailedScreen* s = Screen<LevelFailedScreen>()) s->ShowMenuType();
}

void UIModule::SetBonusLevelRewardMenuType(BonusLevelRewardMenu value) {
    m_bonusLevelRewardMenuType = value;
    if (BonusRewardScreen* s = Screen<BonusRewardScreen>()) s->ShowMenuType();
}

void UIModule::SetBonusLevelRewardAmount(std::int32_t value) {
    m_bonusLevelRewardAmount = value;
    if (BonusRewardScreen* s = Screen<BonusRewardScreen>()) s->WriteAmounts(value);
}

void UIModule::SetBonusLevelRewardV2Multiplier(std::int32_t value) {
    m_bonusLevelRewardV2Multiplier = value;
    if (BonusRewardScreen* s = Screen<BonusRewardScreen>()) s->ShowV2Multiplier();
}

void UIModule::SetLevelCompletedRewardAmount(std::int32_t value) {
    m_levelCompletedRewardAmount = value;
    if (LevelCompletedScreen* s = Screen<LevelCompletedScreen>()) s->ShowRewardAmount();
}

bool UIModule::BonusLevelRewardGiven() const {
    const BonusRewardScreen* s = Screen<BonusRewardScreen>();
    return s && s->RewardGiven();
}

bool UIModule::LevelFailedCountdownRunning() const {
    const LevelFailedScreen* s = Screen<LevelFailedScreen>();
    return s && s->CountdownRunning();
}

float UIModule::LevelFailedCountdownFill() const {
    const LevelFailedScreen* s = Screen<LevelFailedScreen>();
    return s ? s->CountdownFill() : 0;
}

void UIModule::PlayNextUnlockAnimation(std::int32_t unlockProgressCurrent, std::int32_t unlockProgressTotal) {
    NextUnlockScreen* s = Screen<NextUnlockScreen>();
    // A request made while the animation plays is ignored, not queued.
    if (s && !s->Playing()) StartRoutine(s->PlaySequence(unlockProgressCurrent, unlockProgressTotal));
}

eng::Routine UIModule::PlayNextUnlockAnimationSequence(std::int32_t current, std::int32_t total) {
    NextUnlockScreen* s = Screen<NextUnlockScreen>();
    // Does not test Playing(), unlike the method above, and does not start the routine: running
    // it, and not overlapping it with another, is up to the caller.
    return s ? s->PlaySequence(current, total) : Nothing();
}

CustomizationItem* UIModule::NextUnlock() const {
    const NextUnlockScreen* s = Screen<NextUnlockScreen>();
    return s ? s->NextUnlock() : nullptr;
}

}  // namespace HalyardNamespace
