/*
 * Keeps timed callbacks in a heap and runs them on a worker thread against the steady clock, or
 * inside Advance against a clock moved by hand. After adds an item under the mutex and wakes the
 * worker; Run and Advance take due items off and call each with the mutex released. Stop ends both
 * loops, and the destructor calls it.
 */
#include "platform/sdk/scheduler.h"

#include <algorithm>
#include <chrono>

namespace sdk {
namespace {
// The standard heap keeps its greatest element in front, so ordering by "later" puts the earliest
// item there; equal times fall back to the lower sequence number.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Scheduler::Scheduler(Mode mode) : mode_(mode), startNanos_(SteadyNanos()) {
    items_.reserve(16);
#ifndef __EMSCRIPTEN__
    if (mode_ == Mode::Thread) worker_ = std::thread([this] { Run(); });
#endif
}

Scheduler::~Scheduler() { Stop(); }

double Scheduler::ClockNow() const {
    if (mode_ == Mode::Manual) return manualNow_;
    return double(SteadyNanos() - startNanos_) * 1e-9;
}

double Scheduler::Now() const {
    std::lock_guard lock(mutex_);
    return ClockNow();
}

std::size_t Scheduler::PendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void Scheduler::After(double seconds, std::function<void()> event) {
    {
        std::lock_guard lock(mutex_);
        // Once stopped, new events are discarded without notice.
        if (stopping_) return;
        items_.push_back({ClockNow() + std::max(0.0, seconds), nextSeq_++, std::move(event)});
        std::push_heap(items_.begin(), items_.end(), [](auto& a, auto& b) { return Later(a, b); });
    }
    // The worker may be sleeping towards a later item and must work out its wait again.
    wake_.notify_one();
}

bool Scheduler::PopDue(double now, Item& out) {
    if (items_.empty() || items_.front().due > now) return false;
    std::pop_heap(items_.begin(), items_.end(), [](auto& a, auto& b) { return Later(a, b); });
    out = std::move(items_.back());
    items_.pop_back();
    return true;
}

void Scheduler::Advance(double seconds) {
#ifdef __EMSCRIPTEN__
    // No threads in the browser: a Thread schedule runs what real time has made due, here.
    if (mode_ == Mode::Thread) {
        std::unique_lock lock(mutex_);
        Item item;
        while (!stopping_ && PopDue(ClockNow(), item)) {
            lock.unlock();
            item.event();
            lock.lock();
        }
        return;
    }
#endif
    if (mode_ != Mode::Manual) return;
    std::unique_lock lock(mutex_);
    // With the clock at 0, Advance(1.0) runs an event due at 0.3; if that calls After(0.5), the
    // new one is due at 0.8 and runs in this same call.
    const double target = manualNow_ + std::max(0.0, seconds);
    Item item;
    while (!stopping_ && PopDue(target, item)) {
        // Events scheduled by this one count from its own due time.
        manualNow_ = std::max(manualNow_, item.due);
        // The event may call After, which takes this same non-recursive mutex.
        lock.unlock();
        item.event();
        lock.lock();
    }
    // An event may have called Advance itself and passed `target`; the clock must not go back.
    manualNow_ = std::max(manualNow_, target);
}

void Scheduler::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Item item;
        if (PopDue(ClockNow(), item)) {
            lock.unlock();
            item.event();
            lock.lock();
            continue;
        }
        if (items_.empty()) {
            wake_.wait(lock);
        } else {
            double wait = items_.front().due - ClockNow();
            // An early wake-up does no harm, as the loop checks the heap and the clock again.
            wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, wait)));
        }
    }
}

void Scheduler::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for an event in progress to finish, so Stop must not be called from the worker itself.
    if (worker_.joinable()) worker_.join();
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(items_);
    }
    // Destroy the events' captures outside the lock.
}

}  // namespace sdk
