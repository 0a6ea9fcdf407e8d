#pragma once
// Reusable wait objects for timed routines, in game time and in real time:
//     co_await *BetterWaitForSeconds::Wait(0.5f);
// A wait goes back to its stack at the first poll that finds its time reached, so the
// routine that waited on it must not poll it again (the scheduler never does).
#include <memory>
#include <vector>

#include "platform/core/routine.h"

class BetterWaitForSeconds {
public:
    static constexpr int POOL_INITIAL_SIZE = 4;

    class WaitForSeconds final : public eng::KeepWaitingObject {
    public:
        float waitUntil = 0;
        void Initialize(float seconds);
        bool KeepWaiting() override;
    };

    class WaitForSecondsRealtime final : public eng::KeepWaitingObject {
    public:
        float waitUntil = 0;
        void Initialize(float seconds);
        bool KeepWaiting() override;
    };

    static WaitForSeconds* Wait(float seconds);
    static WaitForSecondsRealtime* WaitRealtime(float seconds);
    static std::size_t FreeGameTimeWaits();
    static std::size_t FreeRealtimeWaits();
};
