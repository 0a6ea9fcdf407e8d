#pragma once
// A frame-rate counter on a text label: the average of the last 60 frames' rates (on
// unscaled time), shown as two digits from ready-made labels (no text is built per
// frame), coloured by the first threshold it reaches.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/text.h"

class FPSDisplay : public eng::Component {
public:
    struct FPSColor {
        eng::Color Color = eng::Color::White();
        std::int32_t MinimumFPS = 0;
        void Fields(eng::Archive& ar);
    };
    static constexpr int kBufferSize = 60;

    std::vector<FPSColor> fpsColors;

    int Average() const { return average_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnUpdate() override;

private:
    std::array<std::string, 100> fpsLabels;  // "00" to "99"
    eng::Ref<eng::ui::TextLabel> fpsText;
    std::array<int, kBufferSize> fpsBuffer{};
    int fpsBufferIndex = 0;
    int average_ = 0;
};
