/*
 * Turns save records into line-based text, a field name and then its value on each line, and runs
 * shell commands while collecting what they print. Strings pass through one hex encoder and lists
 * through one counted-list formatter, so both record kinds follow the same conventions. Field
 * names and their order are part of the output, so changing either changes the text for whatever
 * compares it.
 */
#include "tests/platform/serialization/save_text.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace savetest {
namespace {

// An absent string gives "~" and an empty one gives "x", so the two stay distinct; "Hi" gives
// "x4869". Hex also keeps spaces and newlines inside a value from splitting the line.
std::string Str(const std::optional<std::string>& s) {
    if (!s) return "~";
    static const char* kHex = "0123456789abcdef";
    std::string out = "x";
    // Unsigned, because a negative char would index before the digit table.
    for (unsigned char c : *s) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

template <class T, class F>
std::string Line(const char* name, const std::vector<T>& list, F each) {
    std::string s = std::string(name) + " " + std::to_string(list.size());
    for (const T& e : list) {
        s += ' ';
        s += each(e);
    }
    return s + "\n";
}

std::string Strings(const char* name, const std::vector<std::string>& list) {
    return Line(name, list, [](const std::string& e) { return Str(e); });
}

}  // namespace

std::string ToText(const HalyardNamespace::ShopSaveData& d) {
    return "record shop\ncoins " + std::to_string(d.coins) + "\n" + Strings("unlockedItems", d.unlockedItems) +
           Strings("equippedItems", d.equippedItems) + "nextFreeUnlock " + Str(d.nextFreeUnlock) + "\n" +
           "nextFreeUnlockProgress " + std::to_string(d.nextFreeUnlockProgress) + "\n";
}

std::string ToText(const HalyardNamespace::GallerySaveData& d) {
    std::string s = "record gallery\n";
    return s + Strings("passedLevels", d.passedLevels) +
           Line("highscores", d.highscores, [](std::int32_t n) { return std::to_string(n); }) +
           "activeLevelIndex " + std::to_string(d.activeLevelIndex) + "\nactiveLevelID " + Str(d.activeLevelID) +
           "\nstage " + std::to_string(d.stage) + "\ncheckpoint " + std::to_string(d.checkpoint) +
           "\ntotalPlayedLevelCount " + std::to_string(d.totalPlayedLevelCount) + "\n";
}

RunResult Run(const std::string& command) {
    RunResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the command, so the pipe is drained first; a child blocked on a full pipe
    // would never exit.
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace savetest
