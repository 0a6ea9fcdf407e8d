#pragma once
// Easing functions by their standard (Penner) names.
//
// Every ease maps normalised time t in [0, 1] to progress, with f(0) = 0 and f(1) = 1.
// Back and elastic eases leave [0, 1] on the way; bounce eases stay inside it.
#include <optional>
#include <string_view>

namespace eng {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;
inline constexpr Ease kDefaultEase = Ease::OutQuad;  // used when a tween names none

float Evaluate(Ease ease, float t);                     // progress at t (t is clamped to [0, 1])
std::string_view EaseName(Ease ease);                   // "OutQuad"
std::optional<Ease> EaseFromName(std::string_view name);  // exact, case-sensitive

}  // namespace eng
