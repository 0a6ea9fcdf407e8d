#include "platform/core/routine.h"

#include <array>
#include <new>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace eng {

// ---- frame pool: size classes of 64 .. 8192 bytes, never returned to the heap ----
namespace {
struct FreeNode { FreeNode* next; };
constexpr std::size_t kClasses = 8;  // 64 << 7 = 8192
std::array<FreeNode*, kClasses> g_free{};

std::size_t ClassOf(std::size_t size) {
    std::size_t c = 0, cap = 64;
    while (cap < size && c < kClasses) { cap <<= 1; ++c; }
    return c;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    if (FreeNode* n = g_free[c]) {
        g_free[c] = n->next;
        return n;
    }
    return ::operator new(std::size_t(64) << c);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    n->next = g_free[c];
    g_free[c] = n;
}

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
    order_.reserve(n);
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
    s.waitFrame = Time::Frame();
    // Link into the owner's list so deactivation finds its routines at once.
    s.prevOwned = 0;
    s.nextOwned = owner ? owner->routineHead_ : 0;
    if (s.nextOwned) slots_[s.nextOwned].prevOwned = index;
    if (owner) owner->routineHead_ = index;
    order_.push_back(index);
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
    h.destroy();
    // Reused only after the next compaction, so an index is never twice in order_.
    pendingFree_.push_back(index);
    --live_;
    orderDirty_ = true;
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

void RoutineScheduler::Poll(double gameTime, double realTime, std::uint64_t frame) {
    frame_ = frame;
    const std::size_t n = order_.size();  // routines started during the poll wait for the next frame
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t index = order_[k];
        Slot& s = slots_[index];
        if (!s.h || s.state != RoutineState::Running) continue;
        if (!Ready(s, gameTime, realTime, frame)) continue;
        Resume(index);
    }
    if (orderDirty_) {
        std::size_t j = 0;
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::uint32_t index = order_[k];
            if (slots_[index].h) order_[j++] = index;
        }
        order_.resize(j);
        orderDirty_ = false;
        free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
        pendingFree_.clear();
    }
}

}  // namespace eng
