#pragma once
// Timed routines on C++20 coroutines.
//
//     eng::Routine Blink(Light* l) {
//         co_await eng::WaitForSeconds(0.5f);    // game time, frozen at time scale 0
//         co_await eng::WaitForRealtime(1.0f);   // unscaled, real time since start
//         co_await eng::NextFrame();
//         co_await someHandle;                   // another routine (a finished one: next frame)
//         co_await waitObject;                   // anything with a keep-waiting test
//     }
//     RoutineHandle h = StartRoutine(Blink(light));
//
// Starting runs the routine at once up to its first wait. Waits are polled after the
// every-frame hooks, from the frame after the wait began; a keep-waiting object is asked
// exactly once per frame and never again once it answered false. A routine belongs to
// the component that started it: it ends when that component's object is deactivated
// or destroyed (not when the component alone is disabled). Coroutine frames come from a
// pool, so starting a routine in steady state does not touch the heap.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/std_compat.h"  // <coroutine>

namespace eng {

class Component;

enum class RoutineState { Running, Succeeded, Failed, Aborted };

// Anything a routine can wait on that decides for itself when the wait is over.
class KeepWaitingObject : public pool::Pooled {
public:
    virtual ~KeepWaitingObject() = default;
    virtual bool KeepWaiting() = 0;  // polled once per frame; false ends the wait
};

// Handle to a started routine; stays valid (and says Succeeded/Aborted) after it ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    [[nodiscard]] bool IsValid() const { return slot_ != 0; }
    bool IsRunning() const;
    RoutineState State() const;
    explicit operator bool() const { return IsValid(); }
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class RoutineScheduler;
    RoutineHandle(std::uint32_t slot, std::uint64_t serial) : slot_(slot), serial_(serial) {}
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;
};

enum class WaitKind : std::uint8_t { None, NextFrame, GameTime, RealTime, Routine, Object };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        RoutineHandle awaited;
        KeepWaitingObject* object = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle Release() { auto h = h_; h_ = nullptr; return h; }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double until = 0;
    RoutineHandle awaited{};
    KeepWaitingObject* object = nullptr;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wait = kind;
        p.until = until;
        p.awaited = awaited;
        p.object = object;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter WaitForSeconds(float seconds);   // game time
detail::WaitAwaiter WaitForRealtime(float seconds);  // real time since start, any time scale
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame}; }
inline detail::WaitAwaiter operator co_await(const RoutineHandle& h) { return {WaitKind::Routine, 0, h, nullptr}; }
inline detail::WaitAwaiter operator co_await(KeepWaitingObject& o) { return {WaitKind::Object, 0, {}, &o}; }
inline detail::WaitAwaiter WaitUntil(KeepWaitingObject* o) { return {WaitKind::Object, 0, {}, o}; }

// Owns every live routine. One per engine; main thread only.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(const RoutineHandle& h);
    void StopAllOf(Component* owner);
    void Poll(double gameTime, double realTime, std::uint64_t frame);  // the frame's resume step
    std::size_t LiveCount() const { return live_; }
    [[nodiscard]] bool IsRunning(const RoutineHandle& h) const;
    RoutineState State(const RoutineHandle& h) const;
    void Reserve(std::size_t n);

    static RoutineScheduler* Current();

private:
    struct Slot {
        Routine::Handle h{};
        Component* owner = nullptr;
        std::uint64_t serial = 0;     // start order
        std::uint64_t waitFrame = 0;  // frame in which the current wait began
        std::uint32_t waitSeq = 0;    // counts the waits, so a queued entry knows it is stale
        std::uint32_t prevOwned = 0, nextOwned = 0;
        RoutineState state = RoutineState::Succeeded;
        bool abortRequested = false;
        bool polled = false;          // its wait is asked every frame (it is in polled_)
    };
    // A routine in a list, by start order.
    struct Entry {
        std::uint64_t serial;
        std::uint32_t slot;
        std::uint32_t seq;
        double until;  // time waits: when the wait ends
    };
    static bool Later(const Entry& a, const Entry& b) { return a.until > b.until || (a.until == b.until && a.serial > b.serial); }
    void Resume(std::uint32_t slot);
    void Queue(std::uint32_t slot);  // files a routine that has just begun a wait
    void Finish(std::uint32_t slot, RoutineState state);
    void Unlink(std::uint32_t slot);
    bool Ready(const Slot& s, double gameTime, double realTime, std::uint64_t frame);
    void TakeDue(std::vector<Entry>& heap, double now, std::uint64_t frame);
    void Push(std::vector<Entry>& heap, const Entry& e);
    void Tidy();

    std::vector<Slot> slots_;
    // Waits that end at a time sit in a min-heap by that time (one per clock) and cost
    // nothing until they are due; the others (next frame, a routine, a keep-waiting
    // object) are asked every frame, in start order. Each frame's resumes run in start
    // order across both, as if every routine were asked in turn.
    std::vector<Entry> polled_;                 // start order
    std::vector<Entry> gameWaits_, realWaits_;  // heaps, soonest first
    std::vector<Entry> due_, held_, joining_;   // scratch of one poll
    std::vector<Entry> merged_;                 // the polled list while joining ones merge in
    std::vector<std::uint32_t> free_, pendingFree_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t frame_ = 0;
    std::uint32_t running_ = 0;  // slot being resumed right now
    std::size_t live_ = 0;
    bool polling_ = false;
    bool dirty_ = false;  // polled_ holds entries of routines that left it
};

}  // namespace eng
