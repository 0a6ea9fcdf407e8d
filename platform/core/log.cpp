/*
 * Sends log lines to one spdlog logger on stderr and, while a capture is installed, to that
 * capture too. The public calls all end in Emit, which escapes the text, hands it to the innermost
 * capture and only then applies the verbose and quiet switches, so a capture also sees lines the
 * console hides. ErrorOnce puts a mutex-guarded set of texts already said in front of that path.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_set>

namespace eng {
namespace {

LogCapture* g_capture = nullptr;
bool g_verbose = false;
bool g_quiet = false;

// Built on the first call and then reused, since spdlog throws when a logger name is registered
// twice.
spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("eng");
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

bool NeedsEscape(const std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // C1 controls in UTF-8 (U+0080..U+009F): some terminals act on them as on ESC.
    return c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80;
}

void Emit(LogLevel level, std::string_view raw) {
    // Every line passes here: names and texts read from files cannot start a line of their own
    // or drive the terminal.
    std::string escaped;
    // The view may point into escaped, so that string has to outlive both uses below.
    const std::string_view text = Log::NeedsEscaping(raw) ? std::string_view(escaped = Log::Printable(raw)) : raw;
    if (g_capture) g_capture->Append({level, std::string(text)});
    auto& l = Logger();
    switch (level) {
        case LogLevel::Debug:
            // Sent at info because the logger's own level would drop l.debug. Passing the text as
            // an argument keeps braces in it from being read as a format.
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

bool Log::NeedsEscaping(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (NeedsEscape(text, i)) return true;
    return false;
}

std::string Log::Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(text, i)) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // For 0xc2 NeedsEscape has already checked that a second byte exists. Both are
                // written, so c2 9b becomes \xc2\x9b, and i then steps over the second; without
                // that step the raw 9b would follow.
                for (std::size_t k = 0; k < (c == 0xc2 ? 2u : 1u); ++k) {
                    const auto b = static_cast<unsigned char>(text[i + k]);
                    out += "\\x";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
                if (c == 0xc2) ++i;
        }
    }
    return out;
}

void Log::Debug(std::string_view text) { Emit(LogLevel::Debug, text); }
void Log::Message(std::string_view text) { Emit(LogLevel::Message, text); }
void Log::Warning(std::string_view text) { Emit(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Emit(LogLevel::Error, text); }
void Log::Exception(const std::exception& e, std::string_view context) {
    // Context "load" and what() "bad" give "load: bad".
    std::string text = context.empty() ? std::string(e.what()) : std::string(context) + ": " + e.what();
    Emit(LogLevel::Exception, text);
}
namespace {
struct SaidOnce {
    std::mutex mutex;
    std::unordered_set<std::string> lines;
};
SaidOnce& Said() {
    static SaidOnce s;
    return s;
}
}  // namespace

void Log::ErrorOnce(std::string_view text) {
    {
        SaidOnce& s = Said();
        std::lock_guard lock(s.mutex);
        // Inserting a text already in the set yields false. The inner scope releases the lock
        // before Error runs, so it is not held while logging.
        if (!s.lines.emplace(text).second) return;
    }
    Error(text);
}

void Log::ForgetSaidOnce() {
    SaidOnce& s = Said();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

void Log::SetVerbose(bool on) { g_verbose = on; }
bool Log::DebugWanted() { return g_verbose || g_capture; }
void Log::SetQuiet(bool on) { g_quiet = on; }

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
// Captures nest like a stack and must be destroyed in reverse order of creation, or g_capture
// would be left pointing at a dead one.
LogCapture::~LogCapture() { g_capture = previous_; }

// Compares with the escaped text: a logged newline is matched as a backslash and an n.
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
