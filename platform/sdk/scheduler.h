#pragma once
// Timed notices of the SDK stand-ins.
//
// A real SDK reports from its own threads at times of its choosing. In `Thread` mode a
// worker thread runs each event when its delay has passed in real time, as a real SDK
// would. In `Manual` mode nothing runs until `Advance` moves the schedule's clock: tests
// and headless runs get the same order of events every time. Events due at the same
// moment run in the order they were scheduled; an event may schedule more events.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sdk {

class Scheduler {
public:
    enum class Mode { Thread, Manual };
    explicit Scheduler(Mode mode);
    ~Scheduler();  // stops the worker; events not yet due are dropped
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    Mode GetMode() const { return mode_; }
    // Runs `event` once `seconds` have passed (0: as soon as possible). Any thread.
    void After(double seconds, std::function<void()> event);
    // Manual mode: moves the clock on and runs every event that falls due, on the
    // calling thread. Thread mode: does nothing (in the browser, which has no threads:
    // runs the events real time has made due, on the calling thread).
    void Advance(double seconds);
    double Now() const;             // seconds since the schedule was made
    std::size_t PendingCount() const;
    void Stop();                    // drops pending events, joins the worker

private:
    struct Item {
        double due;
        std::uint64_t seq;
        std::function<void()> event;
    };
    bool PopDue(double now, Item& out);  // caller holds mutex_
    void Run();
    double ClockNow() const;             // caller holds mutex_ in manual mode

    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Item> items_;  // a heap by (due, seq)
    std::uint64_t nextSeq_ = 0;
    double manualNow_ = 0;
    bool stopping_ = false;
    std::int64_t startNanos_ = 0;
    std::thread worker_;
};

}  // namespace sdk
