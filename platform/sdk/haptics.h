#pragma once
// Haptics stand-in.
//
// On a phone this drives the vibration motor; here it rumbles the first attached game
// controller (SDL), and without one writes a Debug line ("Haptics: success"). The
// vibration-enabled flag is the library's own preference entry "HapticsEnabled"
// (integer, 1 = on, default on; any other stored value reads as off). It mutes every
// feedback call. Main thread only.
#include <string_view>

namespace sdk {

enum class HapticKind { Selection, Success, Warning, MediumImpact };

class Haptics {
public:
    static constexpr std::string_view kVibrationEnabledKey = "HapticsEnabled";

    // Prepares the haptic engine: opens the controller subsystem in window mode.
    static void Initialize();
    static void Shutdown();
    // The stored flag.
    static bool VibrationEnabled();
    // Stores the flag and flushes the preference store at once.
    static void SetVibrationEnabled(bool enabled);

    static void Selection() { Play(HapticKind::Selection); }
    static void Success() { Play(HapticKind::Success); }
    static void Warning() { Play(HapticKind::Warning); }
    static void MediumImpact() { Play(HapticKind::MediumImpact); }
    static void Play(HapticKind kind);
};

std::string_view ToString(HapticKind kind);

}  // namespace sdk
