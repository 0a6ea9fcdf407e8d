#pragma once
// Ad mediation SDK stand-in: the "initialized" notice and the remote-variable service.
//
// Remote values come from "assets/data/remote_config.json" (built in), key by key
// overridden by "remote_config.json" in the data folder. Both hold one flat JSON object
// whose values are texts, numbers or booleans. A malformed override is logged and
// ignored as a whole; a value of another kind is logged and skipped.
// The initialized notice comes `initDelay` seconds after Start: from the schedule's
// worker thread, or in `Advance` for a manual schedule; 0 sends it inside Start, a
// negative delay never (tests call FinishInitialization).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdk/publisher.h"
#include "platform/sdk/scheduler.h"

namespace sdk {

struct MediationOptions {
    double initDelay = 0.5;
    Scheduler::Mode clock = Scheduler::Mode::Thread;
    std::filesystem::path defaultsFile;  // empty: <assets>/data/remote_config.json
    std::filesystem::path overrideFile;  // empty: <data folder>/remote_config.json
};

class LocalMediation final : public MediationSdk {
public:
    explicit LocalMediation(MediationOptions options = {});
    ~LocalMediation() override;

    void Start() override;
    void OnInitialized(std::function<void()> callback) override;
    [[nodiscard]] bool IsInitialized() const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    bool GetBool(std::string_view key, bool defaultValue) override;

    // Sends the initialized notice now, on the calling thread (once).
    void FinishInitialization();
    // Manual schedule: moves its clock on.
    void Advance(double seconds);
    // The remote values as text, after Start.
    const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

private:
    void LoadValues();
    bool ReadFile(const std::filesystem::path& file, bool required, std::map<std::string, std::string, std::less<>>& into);

    MediationOptions options_;
    std::map<std::string, std::string, std::less<>> values_;  // main thread; fixed after Start
    mutable std::mutex mutex_;
    bool started_ = false;
    bool initialized_ = false;
    std::vector<std::function<void()>> callbacks_;
    std::unique_ptr<Scheduler> schedule_;
};

}  // namespace sdk
