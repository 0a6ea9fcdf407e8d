/*
 * Owns a tween world, publishes it as the current one and advances it each frame.
 */
#include "platform/tween/tweens.h"

#include <memory>

namespace eng {

Tweens::Tweens(std::size_t capacity) : world_(capacity) { TweenWorld::SetCurrent(&world_); }

Tweens::~Tweens() {
    // Another instance may have become current since then, and its world must stay in place.
    if (TweenWorld::Current() == &world_) TweenWorld::SetCurrent(nullptr);
}

void Tweens::OnFrame() { world_.Update(Time::Delta(), Time::UnscaledDelta()); }

Tweens& Tweens::Install(Engine& engine) {
    if (auto* t = engine.GetSubsystem<Tweens>()) {
        TweenWorld::SetCurrent(&t->World());
        return *t;
    }
    auto owned = std::make_unique<Tweens>();
    Tweens& ref = *owned;
    engine.AddSubsystem(std::move(owned));
    return ref;
}

}  // namespace eng
