#pragma once
// Putting the game together. Registering types (what data files may name) is separate
// from installing subsystems (what runs each frame); every run of the game, the app's
// modes, the scripted autoplay and the tests alike, goes through these two:
//
//     eng::Engine engine(config);                  // config.headless unless a renderer runs
//     GameRuntime runtime;  runtime.mode = RunMode::Offscreen;
//     if (!InstallGame(engine, runtime)) return 1; // the renderer said why
//     engine.Boot();                               // start-up hooks, then scene 0
#include "platform/core/engine.h"

enum class RunMode {
    Window,     // an SDL window drawn every frame, the audio device
    Offscreen,  // an EGL surfaceless context drawn on request (RenderFrame), the audio device
    Headless,   // no renderer, the null audio output
    Test,       // as Headless (tests)
};

struct GameRuntime {
    RunMode mode = RunMode::Headless;
    int width = 1080, height = 2400;  // the drawn screen in pixels; a window opens at half that
    bool navigation = true;           // false: no navigation subsystem (soldiers walk straight lines)
};

// Registers every component and asset type of the platform, the framework and the game.
// Safe to call again.
void RegisterGameTypes();

// RegisterGameTypes, the engine's game session (battle/game_session.h; input, scene
// singletons and the framework host's state are the engine's too), then the subsystems of the mode (input, UI events, physics, SDK pump,
// navigation, animation jobs, tweens, animators, particles, audio, renderer) and the
// framework host's start-up hook. False when the renderer could not be made (it logged why).
bool InstallGame(eng::Engine& engine, const GameRuntime& runtime);
