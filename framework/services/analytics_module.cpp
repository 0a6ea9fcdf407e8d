/*
 * Forwards game events to the publisher SDK and answers remote configuration lookups from a local
 * cache. Events with parameters fill one shared dictionary, which is cleared and refilled for each
 * event, and go out through a guarded call. Initialize starts the publisher SDK and has the
 * mediation SDK raise an atomic flag when ready; SyncRemoteStatus turns that flag into the Success
 * status. Before Success a lookup asks and stores nothing. Afterwards the first lookup of a key
 * stores its value, and later getters, whatever their type, convert that stored value.
 */
#include "framework/services/analytics_module.h"

#include <exception>
#include <limits>

#include "framework/services/sdk_call.h"
#include "platform/core/log.h"
#include "platform/sdk/invariant.h"
#include "platform/sdk/sdk.h"

namespace HalyardNamespace {
namespace {
// |v| without the overflow of the most negative value.
std::int64_t Abs64(std::int64_t v) {
    // The true magnitude is one more than the type can hold, so this result is one short of it.
    if (v == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
    return v < 0 ? -v : v;
}
// A 64-bit cost narrowed to 32 bits saturates rather than wrapping to a wrong amount.
std::int32_t Saturate32(std::int64_t v) {
    // For example, 3000000000 becomes 2147483647, where a plain cast would give a negative amount.
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
}  // namespace

// ---- records ----

void AnalyticsModule::Parameter::AddToDictionary(sdk::ParamDict& d) const {
    switch (valueType) {
        case ValueType::String: d.Set(name, std::string_view(valueString)); break;
        case ValueType::Double: d.Set(name, valueDouble); break;
        case ValueType::Integer: d.Set(name, valueInt); break;
    }
}

void AnalyticsModule::Progression::GetTarsierLevelAndScore(sdk::LevelValue& outLevel, sdk::LevelValue& outScore) const {
    // A missing score goes out as monostate, so it stays distinct from a real score of 0.
    if (hasScore) outScore = score;
    else outScore = std::monostate{};
    // Level 12 at checkpoint 3 gives the text "12-3"; with the name "Cave" it gives "Cave-3".
    // Without a checkpoint the result is the name, or the number 12 itself rather than its text.
    if (hasCheckpoint) {
        std::string text = levelName.empty() ? std::to_string(level) : levelName;
        text += '-';
        text += std::to_string(checkpoint.index);
        outLevel = std::move(text);
    } else if (!levelName.empty()) {
        outLevel = levelName;
    } else {
        outLevel = level;
    }
}

sdk::ParamDict& AnalyticsModuleExtensions::FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& d) {
    // The dictionary is reused between events, so entries of the previous one must go first. The
    // same object is returned, not a copy.
    d.Clear();
    for (const Parameter& p : parameters) p.AddToDictionary(d);
    return d;
}

sdk::ParamDict& AnalyticsModuleExtensions::FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& d,
                                                         const Parameter& a) {
    d.Clear();
    // The method's own entry goes in ahead of the caller's parameters, the reverse of CombineWith,
    // which appends.
    a.AddToDictionary(d);
    for (const Parameter& p : parameters) p.AddToDictionary(d);
    return d;
}

sdk::ParamDict& AnalyticsModuleExtensions::FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& d,
                                                         const Parameter& a, const Parameter& b) {
    d.Clear();
    a.AddToDictionary(d);
    b.AddToDictionary(d);
    for (const Parameter& p : parameters) p.AddToDictionary(d);
    return d;
}

std::vector<AnalyticsModule::Parameter> AnalyticsModuleExtensions::CombineWith(std::span<const Parameter> parameters,
                                                                               const Parameter& p) {
    // Works on a copy, so the caller's parameters stay as they were and the result does not depend
    // on their storage.
    std::vector<Parameter> out(parameters.begin(), parameters.end());
    out.push_back(p);
    return out;
}

std::vector<AnalyticsModule::Parameter> AnalyticsModuleExtensions::CombineWith(std::span<const Parameter> parameters,
                                                                               const Parameter& p1, const Parameter& p2) {
    std::vector<Parameter> out(parameters.begin(), parameters.end());
    out.push_back(p1);
    out.push_back(p2);
    return out;
}

// ---- module ----

AnalyticsModule::AnalyticsModule() : remoteFetched_(std::make_shared<std::atomic<bool>>(false)) {}
AnalyticsModule::~AnalyticsModule() = default;

// Callers pass lambdas that capture locals and the shared dictionary by reference, so the call has
// to run before this returns and must not be put off.
template <class F>
void AnalyticsModule::Send(const char* what, F&& call) {
    GuardedSdkCall(what, [&] { call(sdk::Publisher()); });
}

// The member pointer chooses the SDK method, so started, failed, skipped and completed events
// share one conversion of level and score.
void AnalyticsModule::SendLevel(const char* what, const Progression& p,
                                void (sdk::PublisherSdk::*call)(const sdk::LevelValue&, const sdk::LevelValue&)) {
    sdk::LevelValue level, score;
    p.GetTarsierLevelAndScore(level, score);
    Send(what, [&](sdk::PublisherSdk& s) { (s.*call)(level, score); });
}

void AnalyticsModule::Initialize() {
    initialized_ = true;
    status_ = OnlineStatus::Pending;
    // Lowered before the SDKs are started, so a notice that arrives during the start is not wiped
    // out.
    remoteFetched_->store(false);
    GuardedSdkCall("AnalyticsModule.Initialize", [&] {
        sdk::Publisher().Initialize();
        // The notice may come on the mediation SDK's thread: it only raises the flag.
        std::weak_ptr<std::atomic<bool>> flag = remoteFetched_;
        // The handler holds the flag weakly: once the module is gone, a late notice finds nothing
        // to raise and does nothing.
        sdk::Mediation().OnInitialized([flag] {
            if (auto f = flag.lock()) f->store(true);
        });
    });
    // Picks up a notice that was already given during the calls above, without waiting for the
    // next frame.
    SyncRemoteStatus();
}

// The flag is atomic, so this may be called from any thread; the status itself follows at the next
// sync.
void AnalyticsModule::TarsierRemoteDataFetched() { remoteFetched_->store(true); }

void AnalyticsModule::SyncRemoteStatus() const {
    // Success stays until Initialize runs again. The notice touches just the atomic flag, and the
    // status is moved here by the calling thread.
    if (status_ != OnlineStatus::Success && remoteFetched_->load()) status_ = OnlineStatus::Success;
}

AnalyticsModule::OnlineStatus AnalyticsModule::RemoteDataStatus() const {
    // Syncs first, so a caller asking between two frames does not get a stale Pending.
    SyncRemoteStatus();
    return status_;
}

void AnalyticsModule::OnUpdate() { SyncRemoteStatus(); }

// ---- events ----

void AnalyticsModule::LevelStartedEvent(const Progression& p) { SendLevel("LevelStartedEvent", p, &sdk::PublisherSdk::LevelStarted); }
void AnalyticsModule::LevelFailedEvent(const Progression& p) { SendLevel("LevelFailedEvent", p, &sdk::PublisherSdk::LevelFailed); }
void AnalyticsModule::LevelSkippedEvent(const Progression& p) { SendLevel("LevelSkippedEvent", p, &sdk::PublisherSdk::LevelSkipped); }
void AnalyticsModule::LevelCompletedEventInternal(const Progression& p, bool sendTarsierEvent) {
    if (sendTarsierEvent) SendLevel("LevelCompletedEvent", p, &sdk::PublisherSdk::LevelCompleted);
}

void AnalyticsModule::TutorialCompletedEvent(std::int32_t step, Parameters parameters) {
    // Step 3 without parameters is sent as a plain level value. With parameters it becomes a
    // "step" entry in the dictionary, and the SDK's dictionary form is called instead.
    if (parameters.empty()) {
        Send("TutorialCompletedEvent", [&](sdk::PublisherSdk& s) { s.TutorialCompleted(sdk::LevelValue(step)); });
        return;
    }
    AnalyticsModuleExtensions::FillDictionary(parameters, tarsierEventParams, Parameter("step", step));
    Send("TutorialCompletedEvent", [&](sdk::PublisherSdk& s) { s.TutorialCompleted(tarsierEventParams); });
}

void AnalyticsModule::TutorialCompletedEvent(std::string_view step, Parameters parameters) {
    if (parameters.empty()) {
        Send("TutorialCompletedEvent", [&](sdk::PublisherSdk& s) { s.TutorialCompleted(sdk::LevelValue(std::string(step))); });
        return;
    }
    // Same split as the numeric overload, but the step travels as text.
    AnalyticsModuleExtensions::FillDictionary(parameters, tarsierEventParams, Parameter("step", std::string(step)));
    Send("TutorialCompletedEvent", [&](sdk::PublisherSdk& s) { s.TutorialCompleted(tarsierEventParams); });
}

void AnalyticsModule::TransactionEventInternal(std::string_view source, std::string_view currencyType, std::int32_t level,
                                               std::int64_t transactionAmount, std::int64_t finalCurrency,
                                               std::string_view eventName, std::string_view unlockedItemID,
                                               bool sendTarsierEvent) {
    if (!sendTarsierEvent) return;
    sdk::ParamDict& d = tarsierEventParams;
    // Other events write to this dictionary too, so it is emptied before the new entries go in.
    d.Clear();
    d.Set("source", source);
    d.Set("currency_type", currencyType);
    d.Set("level", level);
    d.Set("amount", Abs64(transactionAmount));
    d.Set("final_currency", finalCurrency);
    d.Set("type", eventName);
    // The key is left out altogether when no item was unlocked, rather than sent with empty text.
    if (!unlockedItemID.empty()) d.Set("item_id", unlockedItemID);
    // The event name carries the direction and "amount" the size: -250 is sent as "currency_spent"
    // with 250, and 250 as "currency_gain". An amount of 0 counts as spent.
    const char* name = transactionAmount > 0 ? "currency_gain" : "currency_spent";
    Send("TransactionEvent", [&](sdk::PublisherSdk& s) { s.LogEvent(name, d); });
}

void AnalyticsModule::UpgradePurchasedEvent(std::string_view upgrade, std::int32_t upgradeLevel, std::int32_t /*level*/,
                                            std::string_view /*currencyType*/, std::int64_t cost,
                                            std::int64_t /*finalCurrency*/) {
    // The sign is dropped in 64 bits before narrowing, because the magnitude of the lowest 32-bit
    // value does not fit in 32 bits. A cost of -5000000000 ends as 2147483647.
    const std::int32_t narrowed = Saturate32(Abs64(cost));
    Send("UpgradePurchasedEvent", [&](sdk::PublisherSdk& s) { s.UpgradePurchased(upgrade, upgradeLevel, narrowed); });
}

void AnalyticsModule::ContentUnlockedEvent(std::string_view content, std::int32_t numberOfUnlocks, std::int32_t level,
                                           Parameters parameters) {
    // The short form carries the content and count but not the level; the level goes out just in
    // the dictionary form, as "ingame_level".
    if (parameters.empty()) {
        Send("ContentUnlockedEvent", [&](sdk::PublisherSdk& s) { s.ContentUnlocked(content, numberOfUnlocks); });
        return;
    }
    AnalyticsModuleExtensions::FillDictionary(parameters, tarsierEventParams, Parameter("content", std::string(content)),
                                              Parameter("ingame_level", level));
    // A count of zero or less is omitted here, while the short form above passes it on as it is.
    if (numberOfUnlocks > 0) tarsierEventParams.Set("unlock_count", numberOfUnlocks);
    Send("ContentUnlockedEvent", [&](sdk::PublisherSdk& s) { s.ContentUnlocked(tarsierEventParams); });
}

void AnalyticsModule::CustomEventInternal(std::string_view eventName, std::int32_t level, Parameters parameters,
                                          bool sendTarsierEvent) {
    if (!sendTarsierEvent) return;
    // Without parameters the event goes out with its name alone; the level is added just in the
    // dictionary form.
    if (parameters.empty()) {
        Send("CustomEvent", [&](sdk::PublisherSdk& s) { s.LogEvent(eventName); });
        return;
    }
    AnalyticsModuleExtensions::FillDictionary(parameters, tarsierEventParams, Parameter("level", level));
    Send("CustomEvent", [&](sdk::PublisherSdk& s) { s.LogEvent(eventName, tarsierEventParams); });
}

// ---- remote values ----

const AnalyticsModule::RemoteValue* AnalyticsModule::CachedRemote(std::string_view key) const {
    auto it = remoteData.find(key);
    // Null means the key was not stored yet. That differs from a stored monostate, which the
    // getters also answer with their default.
    return it == remoteData.end() ? nullptr : &it->second;
}

// emplace leaves an existing entry alone, so the first value stored for a key stays.
void AnalyticsModule::Store(std::string_view key, RemoteValue value) { remoteData.emplace(std::string(key), std::move(value)); }

namespace {
// A mediation SDK that throws reads as "no answer": the getter falls back to its default.
template <class R, class F>
R AskService(F&& ask, R fallback) {
    R answer = fallback;
    // The answer starts as the fallback and is overwritten once the SDK call returns, so a throw
    // leaves the fallback in place.
    GuardedSdkCall("Remote configuration", [&] { answer = ask(sdk::Mediation()); });
    return answer;
}
}  // namespace

std::string AnalyticsModule::GetRemoteStringValue(std::string_view key, std::string_view defaultValue) {
    SyncRemoteStatus();
    if (status_ == OnlineStatus::Success && !CachedRemote(key)) {
        // A failed call stores this caller's default. Later calls for the key then get that value,
        // even when they pass a different default.
        std::string v = AskService([&](sdk::MediationSdk& m) { return m.GetString(key, defaultValue); }, std::string(defaultValue));
        Store(key, std::move(v));
    }
    const RemoteValue* e = CachedRemote(key);
    if (!e || std::holds_alternative<std::monostate>(*e)) return std::string(defaultValue);
    if (auto* s = std::get_if<std::string>(e)) return *s;
    // The entry may come from another getter: a 5 stored by GetRemoteIntValue is returned here as
    // "5".
    if (auto* i = std::get_if<std::int32_t>(e)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(e)) return sdk::FormatInvariantFloat(*f);
    return std::get<bool>(*e) ? "True" : "False";  // the runtime's text for booleans
}

// Numbers are asked for as text; no answer stores the default itself, as a number.
const AnalyticsModule::RemoteValue* AnalyticsModule::FetchNumber(std::string_view key, RemoteValue defaultValue) {
    SyncRemoteStatus();
    if (status_ == OnlineStatus::Success && !CachedRemote(key)) {
        std::string v = AskService([&](sdk::MediationSdk& m) { return m.GetString(key, ""); }, std::string());
        // Text is stored unparsed and converted at each read, so one entry can serve the int,
        // float, string and bool getters.
        if (v.empty()) Store(key, std::move(defaultValue));
        else Store(key, std::move(v));
    }
    // Still null before Success when the key was not stored earlier; the callers then return their
    // own default.
    return CachedRemote(key);
}

std::int32_t AnalyticsModule::GetRemoteIntValue(std::string_view key, std::int32_t defaultValue) {
    const RemoteValue* e = FetchNumber(key, RemoteValue(defaultValue));
    if (!e || std::holds_alternative<std::monostate>(*e)) return defaultValue;
    if (auto* i = std::get_if<std::int32_t>(e)) return *i;
    // Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. A float that yields no integer
    // gives the default.
    if (auto* f = std::get_if<float>(e)) return sdk::RoundHalfEvenToInt(*f).value_or(defaultValue);
    if (auto* s = std::get_if<std::string>(e)) {
        // Tried before the float parse so that large integers stay exact: "16777217" read through
        // a 32-bit float would come back as 16777216. Text such as "2.5" falls through to the
        // float parse and gives 2.
        if (auto i = sdk::ParseInvariantInt(*s)) return *i;
        if (auto f = sdk::ParseInvariantFloat(*s)) return sdk::RoundHalfEvenToInt(*f).value_or(defaultValue);
    }
    return defaultValue;  // unparsable text, or a stored bool ("True" is no number)
}

float AnalyticsModule::GetRemoteFloatValue(std::string_view key, float defaultValue) {
    const RemoteValue* e = FetchNumber(key, RemoteValue(defaultValue));
    if (!e || std::holds_alternative<std::monostate>(*e)) return defaultValue;
    // Integers beyond 24 bits may lose their last digits here: 16777217 becomes 16777216.
    if (auto* i = std::get_if<std::int32_t>(e)) return static_cast<float>(*i);
    if (auto* f = std::get_if<float>(e)) return *f;
    if (auto* s = std::get_if<std::string>(e))
        if (auto f = sdk::ParseInvariantFloat(*s)) return *f;
    // Reached by text that does not parse as a number and by a stored bool, as in the int getter.
    return defaultValue;
}

bool AnalyticsModule::GetRemoteBoolValue(std::string_view key, bool defaultValue) {
    SyncRemoteStatus();
    if (status_ == OnlineStatus::Success && !CachedRemote(key)) {
        // Asked for as a bool and stored as one, so the first getter used on a key fixes its type:
        // a later int or float lookup finds the bool and returns its default, while the string
        // getter gives "True" or "False".
        bool v = AskService([&](sdk::MediationSdk& m) { return m.GetBool(key, defaultValue); }, defaultValue);
        Store(key, v);
    }
    const RemoteValue* e = CachedRemote(key);
    if (!e || std::holds_alternative<std::monostate>(*e)) return defaultValue;
    if (auto* b = std::get_if<bool>(e)) return *b;
    // Any number other than zero counts as true, so 0.5 is true as well.
    if (auto* i = std::get_if<std::int32_t>(e)) return *i != 0;
    if (auto* f = std::get_if<float>(e)) return *f != 0;
    // The other kinds are ruled out above, so the entry must hold text and std::get cannot throw.
    // The parser's answer is returned as it is; defaultValue plays no part for stored text.
    return sdk::ParseInvariantBool(std::get<std::string>(*e));
}

}  // namespace HalyardNamespace
