#include "platform/core/routine.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>

#include "platform/core/block_pool.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace eng {

// Coroutine frames come from the block pool.
void* Routine::promise_type::operator new(std::size_t size) { return pool::Allocate(size); }
void Routine::promise_type::operator delete(void* p, std::size_t size) { pool::Free(p, size); }

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

detail::WaitAwaiter WaitForSeconds(float seconds) { return {WaitKind::GameTime, Time::Now() + seconds, {}, nullptr}; }
detail::WaitAwaiter WaitForRealtime(float seconds) { return {WaitKind::RealTime, Time::Realtime() + seconds, {}, nullptr}; }

bool RoutineHandle::IsRunning() const {
    auto* s = RoutineScheduler::Current();
    return s && s->IsRunning(*this);
}
RoutineState RoutineHandle::State() const {
    auto* s = RoutineScheduler::Current();
    return s ? s->State(*this) : RoutineState::Succeeded;
}

// ---- scheduler ----

RoutineScheduler::RoutineScheduler() {
    slots_.resize(1);  // slot 0: none
    Reserve(256);
}

RoutineScheduler::~RoutineScheduler() {
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].h) slots_[i].h.destroy();
}

RoutineScheduler* RoutineScheduler::Current() {
    Engine* e = Engine::Current();
    return e ? &e->Routines() : nullptr;
}

void RoutineScheduler::Reserve(std::size_t n) {
    slots_.reserve(n + 1);
    polled_.reserve(n);
    gameWaits_.reserve(n);
    realWaits_.reserve(n);
    due_.reserve(n);
    held_.reserve(n);
    joining_.reserve(n);
    free_.reserve(n);
    pendingFree_.reserve(n);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.h = h;
    s.owner = owner;
    s.serial = nextSerial_++;
    s.state = RoutineState::Running;
    s.abortRequested = false;
    s.polled = false;
    s.waitFrame = Time::Frame();
    // Link into the owner's list so deactivation finds its routines at once.
    s.prevOwned = 0;
    s.nextOwned = owner ? owner->routineHead_ : 0;
    if (s.nextOwned) slots_[s.nextOwned].prevOwned = index;
    if (owner) owner->routineHead_ = index;
    ++live_;
    RoutineHandle handle(index, s.serial);
    Resume(index);
    return handle;
}

void RoutineScheduler::Unlink(std::uint32_t index) {
    Slot& s = slots_[index];
    if (s.prevOwned) slots_[s.prevOwned].nextOwned = s.nextOwned;
    else if (s.owner && s.owner->routineHead_ == index) s.owner->routineHead_ = s.nextOwned;
    if (s.nextOwned) slots_[s.nextOwned].prevOwned = s.prevOwned;
    s.prevOwned = s.nextOwned = 0;
    s.owner = nullptr;
}

void RoutineScheduler::Finish(std::uint32_t index, RoutineState state) {
    Slot& s = slots_[index];
    if (!s.h) return;
    Unlink(index);
    Routine::Handle h = s.h;
    s.h = nullptr;
    s.state = state;
    if (s.polled) {
        s.polled = false;
        dirty_ = true;
    }
    h.destroy();
    // Reused only after the next poll has tidied the lists, so none holds an index twice;
    // entries left in the time queues see the slot's new serial and know they are stale.
    pendingFree_.push_back(index);
    --live_;
}

void RoutineScheduler::Resume(std::uint32_t index) {
    std::uint32_t outer = running_;
    running_ = index;
    Routine::Handle h = slots_[index].h;
    h.resume();
    running_ = outer;
    Slot& s = slots_[index];  // slots_ may have grown during the resume
    if (h.done()) {
        auto& p = h.promise();
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& e) {
                Log::Exception(e, "routine");
            } catch (...) {
                Log::Error("routine: unknown exception");
            }
            Finish(index, RoutineState::Failed);
        } else {
            Finish(index, s.abortRequested ? RoutineState::Aborted : RoutineState::Succeeded);
        }
        return;
    }
    if (s.abortRequested) {
        Finish(index, RoutineState::Aborted);
        return;
    }
    s.waitFrame = Time::Frame();
    ++s.waitSeq;
    Queue(index);
}

void RoutineScheduler::Push(std::vector<Entry>& heap, const Entry& e) {
    // Entries of routines that ended early wait for their time; past twice the live count
    // they are swept out, so the heap stays within what it has held before.
    if (heap.size() >= 2 * live_ + 64) {
        std::erase_if(heap, [this](const Entry& x) {
            const Slot& s = slots_[x.slot];
            return !s.h || s.serial != x.serial || s.waitSeq != x.seq;
        });
        std::make_heap(heap.begin(), heap.end(), Later);
    }
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), Later);
}

void RoutineScheduler::Queue(std::uint32_t index) {
    Slot& s = slots_[index];
    const auto& p = s.h.promise();
    const Entry e{s.serial, index, s.waitSeq, p.until};
    if (p.wait == WaitKind::GameTime || p.wait == WaitKind::RealTime) {
        if (s.polled) {
            s.polled = false;
            dirty_ = true;
        }
        Push(p.wait == WaitKind::GameTime ? gameWaits_ : realWaits_, e);
        return;
    }
    if (s.polled) return;
    s.polled = true;
    // During a poll the list is being walked: join it afterwards. Otherwise the routine
    // was just started (the latest serial) and goes last.
    if (polling_) joining_.push_back(e);
    else polled_.push_back(e);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (!IsRunning(handle)) return;
    if (handle.slot_ == running_) {
        slots_[handle.slot_].abortRequested = true;  // ends at its next wait
        return;
    }
    Finish(handle.slot_, RoutineState::Aborted);
}

void RoutineScheduler::StopAllOf(Component* owner) {
    if (!owner) return;
    std::uint32_t i = owner->routineHead_;
    while (i) {
        std::uint32_t next = slots_[i].nextOwned;
        if (i == running_) slots_[i].abortRequested = true;
        else Finish(i, RoutineState::Aborted);
        i = next;
    }
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) const {
    if (h.slot_ == 0 || h.slot_ >= slots_.size()) return false;
    const Slot& s = slots_[h.slot_];
    return s.serial == h.serial_ && s.h && s.state == RoutineState::Running;
}

RoutineState RoutineScheduler::State(const RoutineHandle& h) const {
    if (h.slot_ == 0 || h.slot_ >= slots_.size()) return RoutineState::Aborted;
    const Slot& s = slots_[h.slot_];
    if (s.serial == h.serial_) return s.state;
    return RoutineState::Succeeded;  // slot reused long after it ended
}

bool RoutineScheduler::Ready(const Slot& s, double gameTime, double realTime, std::uint64_t frame) {
    if (s.waitFrame >= frame) return false;  // waits begin to count from the next frame
    auto& p = s.h.promise();
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        case WaitKind::GameTime: return gameTime >= p.until;
        case WaitKind::RealTime: return realTime >= p.until;
        case WaitKind::Routine: return !IsRunning(p.awaited);
        case WaitKind::Object: {
            KeepWaitingObject* o = p.object;
            if (!o) return true;
            if (o->KeepWaiting()) return false;
            p.object = nullptr;  // answered false: never asked again
            return true;
        }
    }
    return true;
}

// Moves the entries whose time has come into due_; a wait begun in this very frame
// stays queued for the next.
void RoutineScheduler::TakeDue(std::vector<Entry>& heap, double now, std::uint64_t frame) {
    held_.clear();
    while (!heap.empty() && heap.front().until <= now) {
        std::pop_heap(heap.begin(), heap.end(), Later);
        const Entry e = heap.back();
        heap.pop_back();
        const Slot& s = slots_[e.slot];
        if (!s.h || s.serial != e.serial || s.waitSeq != e.seq) continue;  // ended, or waits anew
        if (s.waitFrame >= frame) held_.push_back(e);
        else due_.push_back(e);
    }
    for (const Entry& e : held_) Push(heap, e);
}

void RoutineScheduler::Poll(double gameTime, double realTime, std::uint64_t frame) {
    frame_ = frame;
    polling_ = true;
    due_.clear();
    TakeDue(gameWaits_, gameTime, frame);
    TakeDue(realWaits_, realTime, frame);
    std::sort(due_.begin(), due_.end(), [](const Entry& a, const Entry& b) { return a.serial < b.serial; });
    // Routines started during the poll wait for the next frame: only the lists as they
    // stand now are walked.
    const std::size_t n = polled_.size();
    std::size_t i = 0, j = 0;
    while (i < n || j < due_.size()) {
        const bool fromPolled = j >= due_.size() || (i < n && polled_[i].serial < due_[j].serial);
        const Entry e = fromPolled ? polled_[i++] : due_[j++];
        Slot& s = slots_[e.slot];
        if (!s.h || s.state != RoutineState::Running || s.serial != e.serial) continue;
        if (fromPolled ? (!s.polled || !Ready(s, gameTime, realTime, frame)) : s.waitSeq != e.seq) continue;
        Resume(e.slot);
    }
    polling_ = false;
    Tidy();
}

// After a poll: drops the entries of routines that left the polled list, files the ones
// that joined it (in start order) and hands ended slots back for reuse.
void RoutineScheduler::Tidy() {
    if (dirty_) {
        std::erase_if(polled_, [this](const Entry& e) {
            const Slot& s = slots_[e.slot];
            return !s.h || s.serial != e.serial || !s.polled;
        });
        dirty_ = false;
    }
    if (!joining_.empty()) {
        std::sort(joining_.begin(), joining_.end(), [](const Entry& a, const Entry& b) { return a.serial < b.serial; });
        // Merged through a kept list: an in-place merge takes a buffer from the heap each time.
        merged_.clear();
        std::merge(polled_.begin(), polled_.end(), joining_.begin(), joining_.end(), std::back_inserter(merged_),
                   [](const Entry& a, const Entry& b) { return a.serial < b.serial; });
        polled_.swap(merged_);
        joining_.clear();
    }
    free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
}

}  // namespace eng
