#pragma once
// Mutes the process's error stream while it lives. Some system libraries write straight
// to it while they probe for hardware (ALSA and OpenAL Soft looking for a sound card,
// Wayland for a display): on a machine without either, lines of noise for one fact that
// our own log then says once. Only for such probes, which run at start-up: anything
// another thread writes to stderr meanwhile is lost too.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace eng {

class StderrMuted {
public:
    StderrMuted() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~StderrMuted() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrMuted(const StderrMuted&) = delete;
    StderrMuted& operator=(const StderrMuted&) = delete;

private:
    int saved_ = -1;
};

}  // namespace eng
