/*
 * Hands a log line first to the active capture, then through the console filters to one shared
 * spdlog logger on stderr. The level functions all end in Emit, which reads three file-wide
 * variables: the current capture and the verbose and quiet switches. Captures nest through a saved
 * previous pointer, so they must be destroyed in reverse order of creation.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace eng {
namespace {

LogCapture* g_capture = nullptr;
bool g_verbose = false;
bool g_quiet = false;

spdlog::logger& Logger() {
    // Created on first use and kept, since spdlog throws when a second logger is registered under
    // the same name.
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("eng");
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

void Emit(LogLevel level, std::string_view text) {
    // Comes before the console filters, so a capture also receives Debug lines and quieted
    // warnings.
    if (g_capture) g_capture->Append({level, std::string(text)});
    auto& l = Logger();
    switch (level) {
        case LogLevel::Debug:
            // Sent at info level because the logger drops anything lower.
            if (g_verbose) l.info("{}", text);
            break;
        case LogLevel::Message:
            if (!g_quiet) l.info("{}", text);
            break;
        case LogLevel::Warning:
            if (!g_quiet) l.warn("{}", text);
            break;
        case LogLevel::Error:
        case LogLevel::Exception:
            l.error("{}", text);
            break;
    }
}

}  // namespace

void Log::Debug(std::string_view text) { Emit(LogLevel::Debug, text); }
void Log::Message(std::string_view text) { Emit(LogLevel::Message, text); }
void Log::Warning(std::string_view text) { Emit(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Emit(LogLevel::Error, text); }
void Log::Exception(const std::exception& e, std::string_view context) {
    std::string text = context.empty() ? std::string(e.what()) : std::string(context) + ": " + e.what();
    Emit(LogLevel::Exception, text);
}
void Log::SetVerbose(bool on) { g_verbose = on; }
bool Log::DebugWanted() { return g_verbose || g_capture; }
void Log::SetQuiet(bool on) { g_quiet = on; }

// While captures nest, only the innermost receives lines; the outer one resumes when it ends.
LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }
bool LogCapture::ContainsSubstring(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}
int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}
int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace eng
