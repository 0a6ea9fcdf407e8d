/*
 * Steps an index through a table of twelve z angles by the real-time clock. OnCreated picks the
 * transform to turn and sets the first deadline, and OnUpdate moves the index and the deadline on
 * together.
 */
#include "framework/ui/loading_bar.h"

#include <algorithm>

namespace HalyardNamespace {

const std::array<eng::Vector3, 12> LoadingBar::rotations = [] {
    std::array<eng::Vector3, 12> r{};
    for (int i = 0; i < 12; ++i) r[static_cast<std::size_t>(i)] = eng::Vector3(0, 0, 30.0f * static_cast<float>(i));
    return r;
}();

void LoadingBar::Fields(eng::Archive& ar) {
    eng::Field(ar, "animationDelay", animationDelay);
    eng::Field(ar, "clockwise", clockwise);
    eng::Field(ar, "jigglyMovement", jigglyMovement);
    // The lower bound matters: with a delay of zero the catch-up loop in OnUpdate would never end.
    if (ar.Reading()) animationDelay = std::clamp(animationDelay, 0.01f, 1.0f);
}

void LoadingBar::OnCreated() {
    eng::Transform* t = jigglyMovement ? &GetTransform() : GetTransform().Find("Overlay");
    cachedTransform = eng::Ref<eng::Transform>(t);
    nextFrameTime = eng::Time::Realtime() + animationDelay;
}

void LoadingBar::OnUpdate() {
    const double now = eng::Time::Realtime();
    if (now < nextFrameTime) return;
    while (now >= nextFrameTime) {
        nextFrameTime += animationDelay;
        // Clockwise counts down and wraps from 0 to 11; the other way wraps from 11 to 0.
        index = clockwise ? (index == 0 ? 11 : index - 1) : (index + 1) % 12;
        if (eng::Transform* t = cachedTransform.Get()) t->SetLocalEulerAngles(rotations[static_cast<std::size_t>(index)]);
    }
}

}  // namespace HalyardNamespace
