#pragma once
// Running a booted engine in the mode the options chose, and the frames a run writes.
#include <string>

#include "app/options.h"
#include "platform/core/engine.h"

namespace shieldfall {

class GameRecording;

constexpr float kFrameTime = 1.0f / 60.0f;

// Writes a numbered PNG frame into --frames-out every --every simulated seconds of the run,
// whichever engine draws it.
class FrameWriter {
public:
    explicit FrameWriter(const Options& options);
    // After frame `frame` of the run (from 1).
    void AfterFrame(long frame);
    // Waits for the frames being written; false (the renderer said which file) when one failed.
    bool Wait();
    // Wait, then says how many frames went out; false when one was not written.
    bool Finish();

private:
    std::string folder_;
    long everyFrames_ = 1;
    int written_ = 0;
    bool failed_ = false;
};

// With --verbose, after every 60th frame of an engine: "frame N state H", the battle's
// state hash (two runs part where these lines first differ).
void PrintStateHash(const Options& options, const eng::Engine& engine);

// Draws and writes the current renderer's last frame to --screenshot. Returns `rc`, or 1
// when it could not.
int WriteScreenshot(const Options& options, int rc);

// Plays a mode without autoplay: real-time window frames, or fixed-step frames; then
// writes --screenshot. Returns the exit code.
// `recording`, when given, follows every frame.
int RunMode(eng::Engine& engine, const Options& options, GameRecording* recording = nullptr);

}  // namespace shieldfall
