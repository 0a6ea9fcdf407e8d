/*
 * Holds one list of singletons per engine and passes the level hooks along it in registration
 * order. The walks index through a reference to the vector, since a hook that registers another
 * singleton may reallocate its storage. Entries whose object is gone give null and are skipped.
 */
#include "framework/host/singleton_behaviour.h"

namespace {
struct Registry {
    std::vector<eng::Ref<SingletonBehaviour<>>> list;
    // Only saves reallocations; a ninth singleton still fits.
    Registry() { list.reserve(8); }
};
}  // namespace

std::vector<eng::Ref<SingletonBehaviour<>>>& SingletonBehaviour<void>::singletons() { return eng::PerEngine<Registry>().list; }

// The count is re-read at every step: singletons registered during the walk are reached.
void SingletonBehaviour<void>::TriggerLevelInitialized() {
    auto& l = singletons();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (auto* s = l[i].Get()) s->OnLevelInitialized();
}
void SingletonBehaviour<void>::TriggerLevelStarted() {
    auto& l = singletons();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (auto* s = l[i].Get()) s->OnLevelStarted();
}
void SingletonBehaviour<void>::TriggerLevelFinished(bool success) {
    auto& l = singletons();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (auto* s = l[i].Get()) s->OnLevelFinished(success);
}
void SingletonBehaviour<void>::TriggerLevelClosed() {
    auto& l = singletons();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (auto* s = l[i].Get()) s->OnLevelClosed();
}
