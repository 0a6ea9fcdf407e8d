#pragma once
// SDK calls never throw into the framework: an exception is logged with what was being
// done, and the caller carries on with its defaults.
#include <exception>
#include <string>

#include "platform/core/log.h"

namespace HalyardNamespace {

// Runs `call`; false after logging an exception it threw.
template <class F>
bool GuardedSdkCall(const char* what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        eng::Log::Exception(e, what);
    } catch (...) {
        eng::Log::Error(std::string(what) + ": unknown exception from the SDK");
    }
    return false;
}

}  // namespace HalyardNamespace
