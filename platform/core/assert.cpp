/*
 * Keeps one process-wide handler pointer that is never null, because passing null to the setter
 * restores the logging default, so a failed assertion can call it unchecked.
 */
#include "platform/core/assert.h"

#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace eng {

namespace {

void LogAndAbort(const char* condition, const char* message, const char* file, int line) {
    Log::Error(std::string("Assertion failed: ") + message + " (" + condition + ") at " + file + ":" + std::to_string(line));
    std::abort();
}

AssertHandler g_handler = &LogAndAbort;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = g_handler;
    g_handler = handler ? handler : &LogAndAbort;
    return previous;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    g_handler(condition, message, file, line);
    // Keeps the [[noreturn]] promise when an installed handler comes back.
    std::abort();
}

}  // namespace eng
