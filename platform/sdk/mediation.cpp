/*
 * Loads remote values from two JSON files into one text map and announces when they may be read.
 * Start fills the map first, then finishes initialization at once, after a delay through a
 * Scheduler, or not at all. Finishing flips a flag under the mutex and runs the callbacks queued
 * until then; later callbacks run straight away. Until the flag is set, the getters return the
 * caller's default even though the map is already loaded.
 */
#include "platform/sdk/mediation.h"

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/sdk/invariant.h"

namespace sdk {

LocalMediation::LocalMediation(MediationOptions options) : options_(std::move(options)) {}

// Joins the worker while the mutex and the callback list still exist, because the scheduled event
// uses both through `this`.
LocalMediation::~LocalMediation() {
    if (schedule_) schedule_->Stop();
}

bool LocalMediation::ReadFile(const std::filesystem::path& file, bool required,
                              std::map<std::string, std::string, std::less<>>& into) {
    auto text = eng::fs::ReadText(file);
    if (!text) {
        if (required) eng::Log::Warning("Remote config " + file.string() + " is missing: remote values use their defaults");
        return false;
    }
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // turns into a log line.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions*/ false);
    if (doc.is_discarded() || !doc.is_object()) {
        eng::Log::Error("Remote config " + file.string() + " is not a JSON object: ignored");
        return false;
    }
    // Parse the whole file before taking anything from it, so a bad file changes nothing.
    std::map<std::string, std::string, std::less<>> read;
    for (auto& [key, value] : doc.items()) {
        // Numbers keep their JSON text: 0.50 in the file becomes "0.5", which GetString returns
        // and GetBool parses again.
        if (value.is_string()) read[key] = value.get<std::string>();
        else if (value.is_boolean()) read[key] = value.get<bool>() ? "true" : "false";
        else if (value.is_number()) read[key] = value.dump();
        else eng::Log::Warning("Remote config " + file.string() + ": value of \"" + key + "\" is not a text, number or boolean: skipped");
    }
    // Keys already in `into` are replaced and the others stay, so the file read last wins key by
    // key.
    for (auto& [k, v] : read) into[k] = std::move(v);
    return true;
}

void LocalMediation::LoadValues() {
    std::filesystem::path defaults = options_.defaultsFile;
    if (defaults.empty()) defaults = eng::Application::AssetsPath() / "data" / "remote_config.json";
    std::filesystem::path override = options_.overrideFile;
    if (override.empty() && !eng::Application::DataPath().empty())
        override = eng::Application::DataPath() / "remote_config.json";
    values_.clear();
    ReadFile(defaults, /*required*/ true, values_);
    if (!override.empty() && eng::fs::Exists(override)) ReadFile(override, /*required*/ false, values_);
}

void LocalMediation::Start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    // Must come before initialization can finish: the getters read values_ without the lock once
    // the flag is set.
    LoadValues();
    if (options_.initDelay == 0) {
        FinishInitialization();
    } else if (options_.initDelay > 0) {
        schedule_ = std::make_unique<Scheduler>(options_.clock);
        schedule_->After(options_.initDelay, [this] { FinishInitialization(); });
    }
}

void LocalMediation::Advance(double seconds) {
    if (schedule_) schedule_->Advance(seconds);
}

void LocalMediation::FinishInitialization() {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(mutex_);
        if (initialized_) return;
        initialized_ = true;
        // Taking the list in the same locked step as the flag means no callback is lost or run
        // twice. They run after the lock is released, so one may call OnInitialized or
        // IsInitialized without deadlock.
        run.swap(callbacks_);
    }
    for (auto& cb : run) if (cb) cb();
}

void LocalMediation::OnInitialized(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        if (!initialized_) {
            callbacks_.push_back(std::move(callback));
            return;
        }
    }
    if (callback) callback();
}

bool LocalMediation::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::string LocalMediation::GetString(std::string_view key, std::string_view defaultValue) {
    if (!IsInitialized()) return std::string(defaultValue);
    auto it = values_.find(key);
    return it == values_.end() ? std::string(defaultValue) : it->second;
}

// For example "TRUE" and "2.5" give true, "False" and "0" give false, and "yes" gives the default.
bool LocalMediation::GetBool(std::string_view key, bool defaultValue) {
    if (!IsInitialized()) return defaultValue;
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // "true" / "false" in any case, or a number (non-zero is true); anything else: the default.
    const std::string& v = it->second;
    if (ParseInvariantBool(v)) return true;
    if (v.size() == 5) {
        bool isFalse = true;
        // Setting bit 0x20 lowers an ASCII capital: 'F' (0x46) becomes 'f' (0x66).
        for (std::size_t i = 0; i < 5; ++i) isFalse = isFalse && (v[i] | 0x20) == "false"[i];
        if (isFalse) return false;
    }
    if (auto d = ParseInvariantDouble(v)) return *d != 0;
    return defaultValue;
}

}  // namespace sdk
