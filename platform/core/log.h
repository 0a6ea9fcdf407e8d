#pragma once
// Debug log: four levels on spdlog, plus a capture sink for tests.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Message, Warning, Error, Exception };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Debug(std::string_view text);      // developer detail, hidden by default
    static void Message(std::string_view text);    // plain message
    static void Warning(std::string_view text);    // something odd, the game goes on
    static void Error(std::string_view text);      // a failure the caller recovers from
    static void Exception(const std::exception& e, std::string_view context = {});  // a caught exception
    static void SetVerbose(bool on);               // show Debug lines on the console
    // Whether a Debug line reaches anyone (the console when verbose, or a capture): code on
    // per-frame paths builds its text only then.
    [[nodiscard]] static bool DebugWanted();
    static void SetQuiet(bool on);                 // hide everything but errors on the console
    // Every line is logged printable: control characters (newline, ESC, the C1 controls)
    // become visible escapes ("\n", "\x1b"), so text read from a file cannot forge a line.
    [[nodiscard]] static std::string Printable(std::string_view text);
    [[nodiscard]] static bool NeedsEscaping(std::string_view text);
    // An error about data read again at every load (a scene's settings): said the first
    // time only, until the next engine starts (ForgetSaidOnce).
    static void ErrorOnce(std::string_view text);
    static void ForgetSaidOnce();
};

// Collects every line logged while it lives (tests assert exact texts with it).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    [[nodiscard]] bool Contains(std::string_view text) const;             // some line equals text
    bool ContainsSubstring(std::string_view text) const;    // some line contains text
    int Count(std::string_view text) const;                 // lines equal to text
    int Count(LogLevel level) const;                        // lines of that level
    void Clear() { lines_.clear(); }
    void Append(LogLine line) { lines_.push_back(std::move(line)); }

private:
    std::vector<LogLine> lines_;
    LogCapture* previous_;
};

}  // namespace eng
