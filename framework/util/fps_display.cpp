/*
 * Turns each frame's unscaled duration into a whole frame rate, stores it in a ring buffer and
 * shows the buffer's mean through a prebuilt label.
 */
#include "framework/util/fps_display.h"

#include <algorithm>

void FPSDisplay::FPSColor::Fields(eng::Archive& ar) {
    eng::Field(ar, "Color", Color);
    eng::Field(ar, "MinimumFPS", MinimumFPS);
}

void FPSDisplay::Fields(eng::Archive& ar) { eng::Field(ar, "fpsColors", fpsColors); }

void FPSDisplay::OnCreated() {
    // Tens digit, then units digit: 7 gives "07", 42 gives "42".
    for (int i = 0; i < 100; ++i) fpsLabels[static_cast<std::size_t>(i)] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    fpsBuffer.fill(0);
    fpsBufferIndex = 0;
    fpsText = eng::Ref<eng::ui::TextLabel>(GetComponent<eng::ui::TextLabel>());
}

void FPSDisplay::OnUpdate() {
    // A zero delta counts as 0, and the cap of 1e9 keeps the cast within int.
    const float dt = eng::Time::UnscaledDelta();
    // A frame of exactly 1/60 s, stored as a float, reads 59.99999 frames per second:
    // the small allowance keeps steady rates on their whole number.
    const int fps = dt > 0 ? static_cast<int>(std::min(1.0 / dt + 1e-4, 1e9)) : 0;
    fpsBuffer[static_cast<std::size_t>(fpsBufferIndex)] = fps;
    if (++fpsBufferIndex >= kBufferSize) fpsBufferIndex = 0;

    // Sixty capped rates reach 6e10, too much for 32 bits. Unfilled slots count as 0, so 30 frames
    // at 60 read 30.
    long long sum = 0;
    for (int v : fpsBuffer) sum += v;
    average_ = static_cast<int>(sum / kBufferSize);

    eng::ui::TextLabel* text = fpsText.Get();
    if (!text) return;
    text->SetText(fpsLabels[static_cast<std::size_t>(std::clamp(average_, 0, 99))]);
    for (const FPSColor& c : fpsColors) {
        // The first match wins, so thresholds belong in descending order: with 60, 30, 0 an
        // average of 45 takes the second colour.
        if (c.MinimumFPS <= average_) {
            text->SetColor(c.Color);
            break;
        }
    }
}
