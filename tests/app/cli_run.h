#pragma once
// The shieldfall executable run as a user runs it, for the app's tests.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/test_engine.h"

namespace sftest {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline Outcome RunCommand(const std::string& command) {
    Outcome r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) r.output.append(buf.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// The game's command line with `args`, on a fresh data folder unless they name one.
inline std::string Command(const std::string& args) {
    const std::string data = args.find("--data-dir") == std::string::npos ? " --data-dir " + sftest::TempDir("cli").string() : "";
    return std::string(SF_SHIELDFALL) + data + " " + args;
}

// Runs the game with `args` (after `env`, e.g. "env -u ALSOFT_DRIVERS") on a fresh data folder.
inline Outcome Shieldfall(const std::string& args, const std::string& env = "") { return RunCommand(env + " " + Command(args) + " 2>&1"); }

// An autoplay report's figures, apart from how long the run took.
inline nlohmann::json Figures(const std::filesystem::path& report) {
    nlohmann::json j = nlohmann::json::parse(std::ifstream(report), nullptr, false);
    if (j.is_object()) {
        j.erase("wall_seconds");
        j.erase("speedup");
    }
    return j;
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace sftest
