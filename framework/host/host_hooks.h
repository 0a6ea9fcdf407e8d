#pragma once
// Stand-in libraries the host starts without a compile-time dependency on them; the
// layer that provides one installs its function at start-up.
#include <functional>

struct HostHooks {
    // Starts the haptic engine and reads its stored vibration flag once.
    static inline std::function<void()> initializeHaptics;
    static void InitializeHaptics() {
        if (initializeHaptics) initializeHaptics();
    }
};
