/*
 * Turns analytics events into JSON lines on disk or keeps them in memory. A file write first calls
 * Open, which picks the path and reuses the open handle, then formats the event with the current
 * UTC time, appends it and flushes. After a failed open or write, events are dropped, and when the
 * sink follows the data folder this lasts until that folder changes. The memory sink guards its
 * list with a mutex.
 */
#include "platform/sdk/analytics_sink.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sdk {

std::string NowIso8601Utc() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 2026-12.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return buf;
}

std::string FormatEventLine(std::string_view time, std::string_view event, const ParamDict& params) {
    nlohmann::ordered_json line;
    line["time"] = time;
    line["event"] = event;
    // Starts as an empty object, so an event without parameters writes {} and not null.
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params)
        std::visit([&p, &name = key](const auto& v) { p[name] = v; }, value);
    line["params"] = std::move(p);
    // Replace rather than throw on texts that are not valid UTF-8.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// followDataFolder_ is declared before file_, so the emptiness test runs before the path is moved
// from.
JsonLinesSink::JsonLinesSink(std::filesystem::path file) : followDataFolder_(file.empty()), file_(std::move(file)) {}

JsonLinesSink::~JsonLinesSink() {
    if (out_) std::fclose(out_);
}

bool JsonLinesSink::Open() {
    if (followDataFolder_) {
        std::filesystem::path now = eng::Application::DataPath() / "analytics.jsonl";
        // A later engine of the process may play in the same folder, emptied in between
        // (autoplay battles): lines written to the removed file would be lost.
        std::error_code ec;
        // A new path also clears failed_, giving the new folder a fresh try.
        if (now != file_ || (out_ && !std::filesystem::exists(file_, ec))) {
            if (out_) std::fclose(out_);
            out_ = nullptr;
            failed_ = false;
            file_ = std::move(now);
        }
    }
    if (out_) return true;
    if (failed_) return false;
    std::error_code ec;
    // An error here is ignored because the fopen below then fails and reports it.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    out_ = std::fopen(file_.c_str(), "ab");
    if (!out_) {
        failed_ = true;
        eng::Log::Error("Cannot open " + file_.string() + " for analytics: events are dropped");
        return false;
    }
    return true;
}

void JsonLinesSink::Write(std::string_view event, const ParamDict& params) {
    if (!Open()) return;
    line_ = FormatEventLine(NowIso8601Utc(), event, params);
    line_ += '\n';
    if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size() || std::fflush(out_) != 0) {
        eng::Log::Error("Cannot write " + file_.string() + ": analytics events are dropped");
        std::fclose(out_);
        out_ = nullptr;
        failed_ = true;
    }
}

// The event is built before the lock is taken, so the mutex covers only the append.
void MemorySink::Write(std::string_view event, const ParamDict& params) {
    Event e;
    e.name = event;
    for (const auto& p : params) e.params.push_back(p);
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
}

// Returns a copy, so the caller can walk it while other threads write.
std::vector<MemorySink::Event> MemorySink::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t MemorySink::Count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void MemorySink::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace sdk
