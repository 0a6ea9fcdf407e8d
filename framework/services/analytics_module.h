#pragma once
// The framework's gateway to the publisher SDK's analytics and to remote configuration.
//
// Events become SDK calls with fixed names and keys; every event with parameters
// refills one reused dictionary. Remote values are fetched once per key and run, only
// after the ad mediation SDK has reported that it initialised; until then every getter
// answers its default and caches nothing. The SDK's notice may come from its own
// thread: it only raises a flag, and the status changes on the main thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/params.h"
#include "platform/sdk/publisher.h"

namespace HalyardNamespace {

class AnalyticsModule : public eng::Component {
public:
    enum class OnlineStatus : std::int32_t { Pending = 0, Failure = 1, Success = 2 };

    struct Parameter {
        enum class ValueType : std::int32_t { String = 0, Double = 1, Integer = 2 };

        std::string name;
        ValueType valueType = ValueType::String;
        std::string valueString;
        double valueDouble = 0;
        std::int32_t valueInt = 0;

        Parameter(std::string name, std::string value) : name(std::move(name)), valueType(ValueType::String), valueString(std::move(value)) {}
        Parameter(std::string name, const char* value) : Parameter(std::move(name), std::string(value ? value : "")) {}
        Parameter(std::string name, double value) : name(std::move(name)), valueType(ValueType::Double), valueDouble(value) {}
        Parameter(std::string name, std::int32_t value) : name(std::move(name)), valueType(ValueType::Integer), valueInt(value) {}

        // Writes the live value under `name`; a value type outside the three writes nothing.
        void AddToDictionary(sdk::ParamDict& eventParams) const;
    };

    struct Checkpoint {
        enum class CheckpointState : std::int32_t { First = 0, Middle = 1, Last = 2 };
        std::int32_t index = 0;
        CheckpointState state = CheckpointState::First;

        static Checkpoint First(std::int32_t index) { return {index, CheckpointState::First}; }
        static Checkpoint Middle(std::int32_t index) { return {index, CheckpointState::Middle}; }
        static Checkpoint Last(std::int32_t index) { return {index, CheckpointState::Last}; }
    };

    // The level identity of a progression event. An empty levelName counts as none.
    struct Progression {
        std::int32_t level = 0;
        std::string levelName;
        Checkpoint checkpoint;
        bool hasCheckpoint = false;
        std::int32_t score = -1;
        bool hasScore = false;

        Progression(std::int32_t level) : level(level) {}  // implicit: a bare level number
        Progression(std::string levelName) : levelName(std::move(levelName)) {}  // implicit: a level name
        Progression(const char* levelName) : levelName(levelName ? levelName : "") {}
        Progression(std::int32_t level, std::int32_t score) : level(level), score(score), hasScore(true) {}
        Progression(std::string levelName, std::int32_t score) : levelName(std::move(levelName)), score(score), hasScore(true) {}
        Progression(std::int32_t level, Checkpoint c) : level(level), checkpoint(c), hasCheckpoint(true) {}
        Progression(std::string levelName, Checkpoint c) : levelName(std::move(levelName)), checkpoint(c), hasCheckpoint(true) {}
        Progression(std::int32_t level, Checkpoint c, std::int32_t score)
            : level(level), checkpoint(c), hasCheckpoint(true), score(score), hasScore(true) {}
        Progression(std::string levelName, Checkpoint c, std::int32_t score)
            : levelName(std::move(levelName)), checkpoint(c), hasCheckpoint(true), score(score), hasScore(true) {}

        // What the SDK gets: the level as a number or a text, the score or nothing.
        void GetTarsierLevelAndScore(sdk::LevelValue& level, sdk::LevelValue& score) const;
    };

    using Parameters = std::span<const Parameter>;  // may be empty (a null array reads the same)

    AnalyticsModule();
    ~AnalyticsModule() override;

    static constexpr bool TarsierSDKEnabled() { return true; }
    OnlineStatus RemoteDataStatus() const;
    [[nodiscard]] bool Initialized() const { return initialized_; }

    // Called once by the host when it is created.
    void Initialize();

    void LevelStartedEvent(const Progression& progression);
    void LevelFailedEvent(const Progression& progression);
    void LevelCompletedEvent(const Progression& progression) { LevelCompletedEventInternal(progression, true); }
    void LevelCompletedEventInternal(const Progression& progression, bool sendTarsierEvent);
    void LevelSkippedEvent(const Progression& progression);
    void TutorialCompletedEvent(std::int32_t step, Parameters parameters = {});
    void TutorialCompletedEvent(std::string_view step, Parameters parameters = {});
    void TransactionEvent(std::string_view source, std::string_view currencyType, std::int32_t level,
                          std::int64_t transactionAmount, std::int64_t finalCurrency, std::string_view eventName,
                          std::string_view unlockedItemID) {
        TransactionEventInternal(source, currencyType, level, transactionAmount, finalCurrency, eventName, unlockedItemID, true);
    }
    void TransactionEventInternal(std::string_view source, std::string_view currencyType, std::int32_t level,
                                  std::int64_t transactionAmount, std::int64_t finalCurrency, std::string_view eventName,
                                  std::string_view unlockedItemID, bool sendTarsierEvent);
    void UpgradePurchasedEvent(std::string_view upgrade, std::int32_t upgradeLevel, std::int32_t level,
                               std::string_view currencyType, std::int64_t cost, std::int64_t finalCurrency);
    void ContentUnlockedEvent(std::string_view content, std::int32_t numberOfUnlocks, std::int32_t level, Parameters parameters = {});
    void CustomEvent(std::string_view eventName, std::int32_t level, Parameters parameters = {}) {
        CustomEventInternal(eventName, level, parameters, true);
    }
    void CustomEventInternal(std::string_view eventName, std::int32_t level, Parameters parameters, bool sendTarsierEvent);

    std::string GetRemoteStringValue(std::string_view key, std::string_view defaultValue);
    std::int32_t GetRemoteIntValue(std::string_view key, std::int32_t defaultValue);
    float GetRemoteFloatValue(std::string_view key, float defaultValue);
    bool GetRemoteBoolValue(std::string_view key, bool defaultValue);

    // The ad mediation SDK has initialised (any thread).
    void TarsierRemoteDataFetched();

public:
    void OnUpdate() override;

private:
    using RemoteValue = std::variant<std::monostate, std::string, std::int32_t, float, bool>;
    void SyncRemoteStatus() const;
    template <class F> void Send(const char* what, F&& call);
    void SendLevel(const char* what, const Progression& p,
                   void (sdk::PublisherSdk::*call)(const sdk::LevelValue&, const sdk::LevelValue&));
    const RemoteValue* CachedRemote(std::string_view key) const;
    const RemoteValue* FetchNumber(std::string_view key, RemoteValue defaultValue);
    void Store(std::string_view key, RemoteValue value);

    mutable OnlineStatus status_ = OnlineStatus::Pending;
    std::shared_ptr<std::atomic<bool>> remoteFetched_;
    sdk::ParamDict tarsierEventParams{16};
    std::map<std::string, RemoteValue, std::less<>> remoteData;
    bool initialized_ = false;
};

// Array and dictionary helpers for analytics parameters.
struct AnalyticsModuleExtensions {
    using Parameter = AnalyticsModule::Parameter;
    // Clears `dictionary`, writes the additional parameters, then `parameters` in order
    // (a caller's key equal to an additional one wins), and returns it.
    static sdk::ParamDict& FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& dictionary);
    static sdk::ParamDict& FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& dictionary,
                                          const Parameter& additionalParameter);
    static sdk::ParamDict& FillDictionary(std::span<const Parameter> parameters, sdk::ParamDict& dictionary,
                                          const Parameter& additionalParameter1, const Parameter& additionalParameter2);
    static std::vector<Parameter> CombineWith(std::span<const Parameter> parameters, const Parameter& parameter);
    static std::vector<Parameter> CombineWith(std::span<const Parameter> parameters, const Parameter& parameter1,
                                              const Parameter& parameter2);
};

}  // namespace HalyardNamespace
