#pragma once
// Where the publisher SDK stand-in sends analytics events.
//
// `JsonLinesSink` appends one JSON object per line to a file (by default
// "analytics.jsonl" in the data folder) and flushes after every event, so a crash loses
// nothing already sent:
//   {"time": "2026-12-23T11:05:41.123Z", "event": "level_started", "params": {"level": 0}}
// Integer values stay integers (64-bit ones too), doubles stay numbers, texts stay texts.
// `MemorySink` keeps the events for tests.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdk/params.h"

namespace sdk {

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // Reads `params` before it returns (callers reuse the dictionary).
    virtual void Write(std::string_view event, const ParamDict& params) = 0;
};

class JsonLinesSink final : public AnalyticsSink {
public:
    // An empty path follows the data folder: "analytics.jsonl" in the engine's current one.
    explicit JsonLinesSink(std::filesystem::path file = {});
    ~JsonLinesSink() override;
    JsonLinesSink(const JsonLinesSink&) = delete;
    JsonLinesSink& operator=(const JsonLinesSink&) = delete;
    void Write(std::string_view event, const ParamDict& params) override;
    const std::filesystem::path& File() const { return file_; }

private:
    bool Open();
    bool followDataFolder_;
    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    bool failed_ = false;  // one error line, then events are dropped
    std::string line_;
};

class MemorySink final : public AnalyticsSink {
public:
    struct Event {
        std::string name;
        std::vector<std::pair<std::string, ParamValue>> params;
        const ParamValue* Find(std::string_view key) const {
            for (auto& [k, v] : params) if (k == key) return &v;
            return nullptr;
        }
        std::vector<std::string> Keys() const {
            std::vector<std::string> keys;
            for (auto& p : params) keys.push_back(p.first);
            return keys;
        }
    };
    void Write(std::string_view event, const ParamDict& params) override;
    std::vector<Event> Events() const;
    std::size_t Count() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// "2026-12-23T11:05:41.123Z": the current time in UTC.
std::string NowIso8601Utc();
// One line of the JSON-lines format (without the newline).
std::string FormatEventLine(std::string_view time, std::string_view event, const ParamDict& params);

}  // namespace sdk
