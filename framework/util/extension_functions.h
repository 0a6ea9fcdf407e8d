#pragma once
// The framework's toolbox: list helpers, UI graphic alpha and colour tweens, blend-shape
// tweens, and the feedback of a refused button press. The tweens return their handle so
// callers add an ease, loops or a delay; each targets its graphic (or renderer), so
// killing that object's tweens stops it.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/engine.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/graphic.h"

class ExtensionFunctions {
public:
    // Overwrites entry `index` with the last entry and drops the last: constant time, order
    // lost. `index` must be one of the list's (asserted).
    template <class T>
    static void RemoveAtFast(std::vector<T>& list, int index) {
        const auto i = static_cast<std::size_t>(index);
        SF_ASSERT(i < list.size(), "RemoveAtFast: index out of range");
        if (i + 1 != list.size()) list[i] = std::move(list.back());
        list.pop_back();
    }

    // An element at a uniformly drawn index; the list must not be empty (asserted).
    template <class T>
    static T& GetRandomElement(std::span<T> items) {
        SF_ASSERT(!items.empty(), "GetRandomElement: empty list");
        return items[static_cast<std::size_t>(eng::Random::Range(0, static_cast<int>(items.size())))];
    }
    template <class T>
    static T& GetRandomElement(std::vector<T>& items) { return GetRandomElement(std::span<T>(items)); }

    // Forward Fisher-Yates: for each i, swap with a uniform j in [i, count).
    template <class T>
    static void Shuffle(std::span<T> items) {
        const int n = static_cast<int>(items.size());
        for (int i = 0; i < n - 1; ++i) {
            const int j = eng::Random::Range(i, n);
            std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        }
    }
    template <class T>
    static void Shuffle(std::vector<T>& items) { Shuffle(std::span<T>(items)); }

    // Whether the first finger on the screen is over a UI object (false without a touch;
    // the mouse does not count).
    [[nodiscard]] static bool IsPointerOverSceneObjectMultiPlatform(const eng::ui::PointerDispatcher* pointerDispatcher);

    static void SetAlpha(eng::ui::Graphic& graphic, float alpha);
    // The colour at the call with the alpha tweened: colour changes made meanwhile are overwritten.
    static eng::TweenHandle DOAlpha(eng::ui::Graphic& graphic, float alpha, float duration);
    // Only the alpha is tweened: the current colour is kept at every step.
    static eng::TweenHandle DOBlendableAlpha(eng::ui::Graphic& graphic, float alpha, float duration);
    // From the colour at the start to `color`.
    static eng::TweenHandle DOColor(eng::ui::Graphic& graphic, const eng::Color& color, float duration);
    static eng::TweenHandle DOBlendShapeWeight(eng::SkinnedMeshDrawer& renderer, int index, float target, float duration);

    // Flashes the button red and swells it once (0.24 s there and back) on unscaled time.
    // A second call completes the first, so it starts from the rest colour and size.
    static void ButtonNotFunctionalFeedback(eng::ui::Button& button);
};
