/*
 * Lends out wait objects from two stacks per engine, one for game time and one for real time. Wait
 * and WaitRealtime pop an object and set its deadline; the object's own KeepWaiting pushes it back
 * once that deadline is reached.
 */
#include "framework/util/better_wait_for_seconds.h"

#include "platform/core/engine.h"

namespace {
// `owned` holds pointers, so growing it does not move a wait that a routine is using. With four
// made up front, a fifth wait taken while four are out is newly made and later joins `free`.
template <class W>
struct Stack {
    eng::pool::List<std::unique_ptr<W>> owned;  // every wait ever made lives here
    eng::pool::List<W*> free;
    Stack() {
        owned.reserve(BetterWaitForSeconds::POOL_INITIAL_SIZE);
        free.reserve(BetterWaitForSeconds::POOL_INITIAL_SIZE);
        for (int i = 0; i < BetterWaitForSeconds::POOL_INITIAL_SIZE; ++i) free.push_back(Make());
    }
    W* Make() {
        owned.push_back(std::make_unique<W>());
        return owned.back().get();
    }
    W* Pop() {
        if (free.empty()) return Make();
        W* w = free.back();
        free.pop_back();
        return w;
    }
};
// The running engine's: its routines hold the waits they took.
Stack<BetterWaitForSeconds::WaitForSeconds>& GameStack() { return eng::PerEngine<Stack<BetterWaitForSeconds::WaitForSeconds>>(); }
Stack<BetterWaitForSeconds::WaitForSecondsRealtime>& RealStack() {
    return eng::PerEngine<Stack<BetterWaitForSeconds::WaitForSecondsRealtime>>();
}
}  // namespace

void BetterWaitForSeconds::WaitForSeconds::Initialize(float seconds) { waitUntil = static_cast<float>(eng::Time::Now()) + seconds; }
bool BetterWaitForSeconds::WaitForSeconds::KeepWaiting() {
    // With Now at 10 and 0.5 seconds asked, waitUntil is 10.5: a poll at 10.4 keeps waiting, one
    // at 10.5 ends it.
    if (eng::Time::Now() < waitUntil) return true;
    // From here the next Wait may hand this object out again; pushing it twice would let two
    // routines share one deadline.
    GameStack().free.push_back(this);
    return false;
}

void BetterWaitForSeconds::WaitForSecondsRealtime::Initialize(float seconds) { waitUntil = static_cast<float>(eng::Time::Realtime()) + seconds; }
bool BetterWaitForSeconds::WaitForSecondsRealtime::KeepWaiting() {
    if (eng::Time::Realtime() < waitUntil) return true;
    RealStack().free.push_back(this);
    return false;
}

BetterWaitForSeconds::WaitForSeconds* BetterWaitForSeconds::Wait(float seconds) {
    auto* w = GameStack().Pop();
    // A reused wait still carries its old, passed deadline, so it must be set anew before it is
    // returned.
    w->Initialize(seconds);
    return w;
}

BetterWaitForSeconds::WaitForSecondsRealtime* BetterWaitForSeconds::WaitRealtime(float seconds) {
    auto* w = RealStack().Pop();
    w->Initialize(seconds);
    return w;
}

std::size_t BetterWaitForSeconds::FreeGameTimeWaits() { return GameStack().free.size(); }
std::size_t BetterWaitForSeconds::FreeRealtimeWaits() { return RealStack().free.size(); }
