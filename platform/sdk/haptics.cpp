/*
 * Plays short haptic cues: through the browser's vibration call in web builds, through a game
 * controller's rumble elsewhere. Play checks the user's setting first, then tries the device, and
 * writes a debug log line when nothing could be played. Outside the web, Initialize must have
 * succeeded before a controller is looked for, and Shutdown releases both the controller and the
 * SDL subsystem.
 */
#include "platform/sdk/haptics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <SDL.h>
#endif

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"

namespace sdk {
namespace {
#ifdef __EMSCRIPTEN__
// The page's vibration call, where the browser has one; false where it has none.
EM_JS(int, sf_vibrate, (int ms), {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return 0;
    return navigator.vibrate(ms) ? 1 : 0;
});

int VibrationMs(HapticKind k) {
    switch (k) {
        case HapticKind::Selection: return 20;
        case HapticKind::Success: return 80;
        case HapticKind::Warning: return 150;
        case HapticKind::MediumImpact: return 40;
    }
    return 0;
}
#else
bool g_sdl = false;
SDL_GameController* g_controller = nullptr;

// Motor strengths run from 0 to 0xFFFF, low frequency and high frequency, so a warning's 0xC000
// drives the low one at about 75 percent for 150 ms.
struct Rumble {
    Uint16 low, high;
    Uint32 ms;
};
Rumble RumbleOf(HapticKind k) {
    switch (k) {
        case HapticKind::Selection: return {0x1800, 0x3000, 20};
        case HapticKind::Success: return {0x6000, 0x9000, 80};
        case HapticKind::Warning: return {0xC000, 0x6000, 150};
        case HapticKind::MediumImpact: return {0x8000, 0x8000, 40};
    }
    return {0, 0, 0};
}

// Keeps one controller open across calls. An unplugged one is closed and the scan runs again,
// taking the first device that opens, so a controller plugged in later is found by the next cue.
// Null when there is none.
SDL_GameController* Controller() {
    if (!g_sdl) return nullptr;
    if (g_controller && !SDL_GameControllerGetAttached(g_controller)) {
        SDL_GameControllerClose(g_controller);
        g_controller = nullptr;
    }
    if (!g_controller) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            if ((g_controller = SDL_GameControllerOpen(i))) break;
        }
    }
    return g_controller;
}
#endif
}  // namespace

std::string_view ToString(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return "selection";
        case HapticKind::Success: return "success";
        case HapticKind::Warning: return "warning";
        case HapticKind::MediumImpact: return "medium impact";
    }
    return "unknown";
}

#ifdef __EMSCRIPTEN__
void Haptics::Initialize() {}
void Haptics::Shutdown() {}
#else
void Haptics::Initialize() {
    // Headless runs leave g_sdl false, which makes Controller return null and sends cues to the
    // log.
    if (g_sdl || eng::Application::IsHeadless()) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        eng::Log::Warning(std::string("Haptics: no controller support: ") + SDL_GetError());
        return;
    }
    g_sdl = true;
}

void Haptics::Shutdown() {
    // The controller is closed while its subsystem is still up. Resetting both globals lets
    // Initialize run again and makes a second Shutdown harmless.
    if (g_controller) SDL_GameControllerClose(g_controller);
    g_controller = nullptr;
    if (g_sdl) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_sdl = false;
}
#endif

// Read from the store each time: the key is short enough not to allocate, and a cache
// would go stale when the store is reopened.
bool Haptics::VibrationEnabled() { return eng::Prefs::GetInt(kVibrationEnabledKey, 1) == 1; }

void Haptics::SetVibrationEnabled(bool enabled) {
    eng::Prefs::SetInt(kVibrationEnabledKey, enabled ? 1 : 0);
    eng::Prefs::Save();
}

void Haptics::Play(HapticKind kind) {
    if (!VibrationEnabled()) return;
#ifdef __EMSCRIPTEN__
    if (!eng::Application::IsHeadless() && sf_vibrate(VibrationMs(kind))) return;
#else
    if (SDL_GameController* c = Controller()) {
        Rumble r = RumbleOf(kind);
        // SDL returns 0 on success; a controller that cannot rumble falls through to the log line.
        if (SDL_GameControllerRumble(c, r.low, r.high, r.ms) == 0) return;
    }
#endif
    static constexpr std::string_view kPrefix = "Haptics: ";
    // Short texts: no allocation beyond the log's own.
    char line[40];
    // The longest text is 9 + 13 = 22 characters, within the 40 of the buffer; a longer name in
    // ToString must still fit, as the loops do not check.
    std::string_view name = ToString(kind);
    std::size_t n = 0;
    for (char ch : kPrefix) line[n++] = ch;
    for (char ch : name) line[n++] = ch;
    eng::Log::Debug(std::string_view(line, n));
}

}  // namespace sdk
