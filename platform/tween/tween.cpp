/*
 * Runs tweens: slots in fixed-size chunks that carry a value from where the getter finds it to an
 * end value and hand each step to the setter. Tween's functions create a tween in the current
 * world; a TweenHandle finds it again by slot number and generation. Update walks the live tweens
 * and Step advances each one through delay, start, loops and easing to Complete. Getters, setters
 * and callbacks may create or kill tweens, so while busy_ is above zero a dead slot only waits in
 * pending_, and Flush recycles it once the outermost walk ends.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace eng {

// A slot has three states: free (generation 0), live, and dead but not yet flushed (live false,
// generation still set). In the last state its callables still exist, because one of them may be
// running.
struct TweenWorld::Slot {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: free
    bool live = false;
    bool started = false;
    bool paused = false;
    bool unscaled = false;
    TweenKind kind = TweenKind::Float;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    // Whole loops passed so far. Its parity gives a yoyo tween its direction.
    std::int64_t completedLoops = 0;
    float duration = 0;
    // Counts down before the start; elapsed stays 0 until it runs out.
    float delayLeft = 0;
    // Time inside the current loop, not since the start.
    float elapsed = 0;
    ObjectId target{};
    // from and change are filled by Start, not Create. An incremental tween moves from and to on
    // with each loop.
    Vector4 from{0}, to{0}, change{0};
    TweenGetter getter;
    TweenSetter setter;
    TweenCallback onComplete;
};

namespace {

TweenWorld* g_current = nullptr;
// Generations come from one counter shared by every world: a handle can never name a
// later tween in the same slot, nor a tween of another world.
std::uint32_t g_generation = 0;

// Skips 0 when the counter wraps, since 0 marks a free slot and an empty handle.
std::uint32_t NextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

// Quaternion's constructor takes w first, while Vector4 keeps it last.
Quaternion ToQuat(const Vector4& v) { return Quaternion(v.w, v.x, v.y, v.z); }
Vector4 FromQuat(const Quaternion& q) { return Vector4(q.x, q.y, q.z, q.w); }

// Spherical interpolation that keeps going outside [0, 1] (back and elastic eases).
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = glm::dot(a, b);
    // q and -q are the same rotation; flipping one gives the shorter arc.
    if (d < 0) {
        b = -b;
        d = -d;
    }
    // Nearly equal rotations make sin(theta) close to 0, and the division below would blow up. A
    // normalised straight line is close enough here.
    if (d > 0.9995f) return glm::normalize(Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return glm::normalize(Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

}  // namespace

// ---- world ----

TweenWorld::TweenWorld(std::size_t capacity) {
    // Rounds up to whole chunks, at least one: capacity 0 gives one chunk, kChunk + 1 gives two. A
    // slot is listed at most once in order_, pending_ and free_, so these reserves hold until a
    // further chunk is added.
    std::size_t chunks = std::max<std::size_t>(1, (capacity + kChunk - 1) / kChunk);
    order_.reserve(chunks * kChunk);
    pending_.reserve(chunks * kChunk);
    free_.reserve(chunks * kChunk);
    for (std::size_t i = 0; i < chunks; ++i) Grow();
    if (!g_current) g_current = this;
}

TweenWorld::~TweenWorld() {
    // Handles used after this find no world and do nothing, instead of reaching into a destroyed
    // one.
    if (g_current == this) g_current = nullptr;
}

TweenWorld* TweenWorld::Current() { return g_current; }
void TweenWorld::SetCurrent(TweenWorld* world) { g_current = world; }

// No range check: the index must come from this world's lists or have passed Find. Growing adds a
// chunk and never moves a slot, so a Slot& held across a callback stays valid even if that
// callback creates tweens.
TweenWorld::Slot& TweenWorld::At(std::uint32_t index) const { return chunks_[index / kChunk][index % kChunk]; }

void TweenWorld::Grow() {
    auto base = static_cast<std::uint32_t>(chunks_.size() * kChunk);
    chunks_.push_back(std::make_unique<Slot[]>(kChunk));
    for (std::uint32_t i = 0; i < kChunk; ++i) chunks_.back()[i].index = base + i;
    // Free list is popped from the back: push in reverse so low slots go first.
    for (std::uint32_t i = kChunk; i-- > 0;) free_.push_back(base + i);
}

TweenWorld::Slot* TweenWorld::Find(const TweenHandle& h) const {
    if (h.generation_ == 0 || h.slot_ >= chunks_.size() * kChunk) return nullptr;
    Slot& s = At(h.slot_);
    // The generation alone is not enough: a tween that has ended keeps it until Flush, yet its
    // handle must already find nothing.
    return (s.live && s.generation == h.generation_) ? &s : nullptr;
}

// Sets every field except index anew, as the slot may have held another tween. The getter is not
// called here: Start reads the value once the delay is over, so a delayed tween leaves from where
// the object is by then.
TweenHandle TweenWorld::Create(TweenKind kind, TweenGetter getter, TweenSetter setter, const Vector4& end, float duration) {
    if (free_.empty()) Grow();
    std::uint32_t index = free_.back();
    free_.pop_back();
    Slot& s = At(index);
    s.generation = NextGeneration();
    s.live = true;
    s.started = false;
    s.paused = false;
    s.unscaled = false;
    s.kind = kind;
    s.ease = kDefaultEase;
    s.loopType = LoopType::Restart;
    s.loops = 1;
    s.completedLoops = 0;
    // A negative, infinite or NaN duration becomes 0, which Step finishes at once.
    s.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    s.delayLeft = 0;
    s.elapsed = 0;
    s.target = {};
    s.from = Vector4(0);
    s.to = end;
    s.change = Vector4(0);
    s.getter = std::move(getter);
    s.setter = std::move(setter);
    s.onComplete.Reset();
    order_.push_back(index);
    ++active_;
    return TweenHandle(index, s.generation);
}

// A tween without a target never counts as gone.
bool TweenWorld::TargetGone(const Slot& s) const { return s.target && !ObjectTable::Alive(s.target); }

void TweenWorld::MarkDead(Slot& s) {
    // Killing twice must do nothing: a second entry in pending_ would put the slot in free_ twice
    // and give it to two tweens.
    if (!s.live) return;
    s.live = false;
    --active_;
    pending_.push_back(s.index);
    if (busy_ == 0) Flush();
}

// Must run only while busy_ is 0: it destroys callables that might be executing and shrinks
// order_, which a walk indexes. Clearing live beforehand is what drops the slots from order_.
void TweenWorld::Flush() {
    if (pending_.empty()) return;
    for (std::uint32_t index : pending_) {
        Slot& s = At(index);
        s.getter.Reset();
        s.setter.Reset();
        s.onComplete.Reset();
        s.generation = 0;
        free_.push_back(index);
    }
    pending_.clear();
    order_.erase(std::remove_if(order_.begin(), order_.end(), [this](std::uint32_t i) { return !At(i).live; }), order_.end());
}

void TweenWorld::Start(Slot& s) {
    s.started = true;
    s.from = s.getter ? s.getter() : Vector4(0);
    if (s.kind == TweenKind::Rotation) {
        // Same hemisphere as the target, so the arc is the short one.
        if (glm::dot(ToQuat(s.from), ToQuat(s.to)) < 0) s.from = -s.from;
    }
    s.change = s.to - s.from;
}

void TweenWorld::Apply(Slot& s, float p) {
    Vector4 v;
    // p may lie outside [0, 1] with back and elastic eases, and both branches then overshoot.
    if (s.kind == TweenKind::Rotation) v = FromQuat(SlerpUnclamped(ToQuat(s.from), ToQuat(s.to), p));
    else v = s.from + s.change * p;
    if (s.setter) s.setter(v);
}

// Moves an incremental tween's start and end on by `loops` whole loops.
void TweenWorld::ShiftLoops(Slot& s, std::int64_t loops) {
    if (loops <= 0 || s.loopType != LoopType::Incremental) return;
    if (s.kind == TweenKind::Rotation) {
        // The turn that leads from start to end, applied again per loop: 0 to 90 degrees becomes
        // 90 to 180 after one loop.
        Quaternion step = ToQuat(s.to) * glm::inverse(ToQuat(s.from));
        Quaternion from = ToQuat(s.from), to = ToQuat(s.to);
        // Rotations repeat; a few hundred steps at most matter for the pose.
        std::int64_t n = std::min<std::int64_t>(loops, 4096);
        for (std::int64_t i = 0; i < n; ++i) {
            from = to;
            to = glm::normalize(step * to);
        }
        s.from = FromQuat(from);
        s.to = FromQuat(to);
    } else {
        // With from 0 and to 10, two loops on gives 20 to 30.
        s.from += s.change * static_cast<float>(loops);
        s.to = s.from + s.change;
    }
}

// Writes the value that loop number `loop` (0-based) ends on.
void TweenWorld::ApplyEndOfLoop(Slot& s, std::int64_t loop) {
    if (s.loopType == LoopType::Incremental) {
        // Only the loops not yet shifted are added. With 3 loops of 0 to 10 and one completed, the
        // range is 10 to 20; shifting by 2 - 1 makes it 20 to 30, so the tween ends on 30.
        ShiftLoops(s, loop - s.completedLoops);
        Apply(s, 1.0f);
        return;
    }
    // Odd loops of a yoyo run back, so they end on the start value: 2 loops finish where they
    // began, 3 finish at the end value.
    bool backwards = s.loopType == LoopType::Yoyo && (loop % 2) == 1;
    Apply(s, backwards ? 0.0f : 1.0f);
}

void TweenWorld::Complete(Slot& s) {
    if (!s.live) return;
    if (TargetGone(s)) {
        MarkDead(s);
        return;
    }
    // Keeps MarkDead below from flushing, which would destroy onComplete before it is called.
    ++busy_;
    // A tween completed during its delay has not read its start value yet.
    if (!s.started) Start(s);
    // An endless tween finishes at the end of its current loop. A loop count of 0 is treated as 1.
    std::int64_t last = s.loops < 0 ? s.completedLoops : std::max(1, s.loops) - 1;
    ApplyEndOfLoop(s, last);
    // Dead before the callback: it may start new tweens or kill this one again.
    MarkDead(s);
    // Checked again because the setter may have destroyed the target.
    if (s.onComplete && !TargetGone(s)) s.onComplete();
    --busy_;
    if (busy_ == 0) Flush();
}

void TweenWorld::Step(std::uint32_t index, float dt) {
    Slot& s = At(index);
    // Pausing also holds the delay.
    if (!s.live || s.paused) return;
    if (TargetGone(s)) {
        MarkDead(s);
        return;
    }
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (!s.started) {
        s.delayLeft -= dt;
        if (s.delayLeft > 0) return;
        // The time left over after the delay goes into the first loop: a delay of 0.25 and a step
        // of 0.5 start the tween with 0.25 already to run.
        dt = -s.delayLeft;
        s.delayLeft = 0;
        Start(s);
        // The getter run by Start may have killed the tween or destroyed its target.
        if (!s.live || TargetGone(s)) return;
    }
    if (s.duration <= 0) {
        if (s.loops < 0) Apply(s, 1.0f);  // an endless zero-length loop rests at its end
        else Complete(s);
        return;
    }
    s.elapsed += dt;
    if (s.elapsed >= s.duration) {
        // One long step can pass several loops. With duration 1 and elapsed 2.5, passed is 2: a
        // 2-loop tween completes, while a 3-loop one goes on at 0.5 in its last loop.
        auto passed = static_cast<std::int64_t>(std::floor(s.elapsed / s.duration));
        if (s.loops >= 0 && s.completedLoops + passed >= std::max(1, s.loops)) {
            Complete(s);
            return;
        }
        ShiftLoops(s, passed);
        s.completedLoops += passed;
        s.elapsed -= static_cast<float>(passed) * s.duration;
        // Rounding in the subtraction can leave a tiny negative value.
        if (s.elapsed < 0) s.elapsed = 0;
    }
    float t = s.elapsed / s.duration;
    // Time is mirrored before easing, so the way back retraces the same curve: a quarter into an
    // odd loop evaluates at 0.75.
    if (s.loopType == LoopType::Yoyo && (s.completedLoops % 2) == 1) t = 1.0f - t;
    Apply(s, Evaluate(s.ease, t));
}

void TweenWorld::Update(float deltaTime, float unscaledDelta) {
    ++busy_;
    // Tweens created during the walk start next frame.
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Read by index each time, since a callback may append to order_ and move its storage.
        // Tweens killed meanwhile stay listed, and Step skips them.
        std::uint32_t index = order_[i];
        Step(index, At(index).unscaled ? unscaledDelta : deltaTime);
    }
    --busy_;
    if (busy_ == 0) Flush();
}

int TweenWorld::Kill(ObjectId target, bool complete) {
    // Tweens without a target hold a null id too and would otherwise all match.
    if (!target) return 0;
    ++busy_;
    int count = 0;
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The count n is fixed beforehand, so tweens that completion callbacks start on the same
        // target survive this call.
        Slot& s = At(order_[i]);
        if (!s.live || s.target != target) continue;
        ++count;
        if (complete) Complete(s);
        else MarkDead(s);
    }
    --busy_;
    if (busy_ == 0) Flush();
    return count;
}

// Ends every tween where it stands: no final value is written and no completion callback runs.
int TweenWorld::KillAll() {
    ++busy_;
    int count = 0;
    for (std::uint32_t index : order_) {
        Slot& s = At(index);
        if (!s.live) continue;
        ++count;
        MarkDead(s);
    }
    --busy_;
    if (busy_ == 0) Flush();
    return count;
}

// Paused and delayed tweens count as well.
bool TweenWorld::IsTweening(ObjectId target) const {
    if (!target) return false;
    for (std::uint32_t index : order_) {
        const Slot& s = At(index);
        if (s.live && s.target == target) return true;
    }
    return false;
}

// ---- handle ----

bool TweenHandle::IsActive() const {
    TweenWorld* w = TweenWorld::Current();
    return w && w->Find(*this);
}

// Also true while the delay is running.
bool TweenHandle::IsPlaying() const {
    TweenWorld* w = TweenWorld::Current();
    auto* s = w ? w->Find(*this) : nullptr;
    return s && !s->paused;
}

// Declares w_ and s in the calling method. A handle whose tween has ended makes setters do nothing
// but still return the handle, so a chain of calls goes on.
#define SF_TWEEN_SLOT_OR_RETURN(result)           \
    TweenWorld* w_ = TweenWorld::Current();       \
    auto* s = w_ ? w_->Find(*this) : nullptr;     \
    if (!s) return result

TweenHandle& TweenHandle::SetEase(Ease ease) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    s->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    // Any negative count means endless.
    s->loops = loops < 0 ? -1 : loops;
    s->loopType = type;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    // Replaces the delay still left rather than adding to it; once the tween has started it has no
    // effect.
    if (!s->started) s->delayLeft = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    s->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::SetTarget(ObjectId target) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    // Ties the tween to the object's life: when the object is gone, the tween is dropped without
    // its callback.
    s->target = target;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(TweenCallback callback) {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    s->onComplete = std::move(callback);
    return *this;
}

TweenHandle& TweenHandle::Pause() {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    s->paused = true;
    return *this;
}

TweenHandle& TweenHandle::Play() {
    SF_TWEEN_SLOT_OR_RETURN(*this);
    s->paused = false;
    return *this;
}

void TweenHandle::Kill(bool complete) {
    SF_TWEEN_SLOT_OR_RETURN();
    // With complete, the final value is written and the callback runs before this returns.
    if (complete) w_->Complete(*s);
    else w_->MarkDead(*s);
}

float TweenHandle::Elapsed() const {
    SF_TWEEN_SLOT_OR_RETURN(0.0f);
    return s->elapsed;
}

std::int64_t TweenHandle::CompletedLoops() const {
    SF_TWEEN_SLOT_OR_RETURN(0);
    // The final loop is never counted here, as Complete leaves the number alone, and an ended
    // tween answers 0.
    return s->completedLoops;
}

#undef SF_TWEEN_SLOT_OR_RETURN

// ---- facade ----

TweenWorld* Tween::World() {
    TweenWorld* w = TweenWorld::Current();
    if (!w) {
        static bool logged = false;
        // Logged once per run, not once per tween.
        if (!logged) Log::Error("Tween: no tween system is running; the tween is ignored");
        logged = true;
    }
    return w;
}

TweenHandle Tween::LocalMove(Transform& t, const Vector3& end, float duration) {
    Ref<Transform> r(&t);
    return To([r] { return r ? r->LocalPosition() : Vector3(0); },
              [r](const Vector3& v) { if (r) r->SetLocalPosition(v); }, end, duration)
        .SetTarget(t);
}

TweenHandle Tween::LocalMoveY(Transform& t, float y, float duration) {
    Ref<Transform> r(&t);
    return To([r] { return r ? r->LocalPosition().y : 0.0f; },
              [r](float v) {
                  if (!r) return;
                  // Reads the whole position at each step, so x and z changed by others in the
                  // meantime are kept.
                  Vector3 p = r->LocalPosition();
                  p.y = v;
                  r->SetLocalPosition(p);
              },
              y, duration)
        .SetTarget(t);
}

TweenHandle Tween::Move(Transform& t, const Vector3& end, float duration) {
    Ref<Transform> r(&t);
    return To([r] { return r ? r->Position() : Vector3(0); },
              [r](const Vector3& v) { if (r) r->SetPosition(v); }, end, duration)
        .SetTarget(t);
}

TweenHandle Tween::Scale(Transform& t, const Vector3& end, float duration) {
    Ref<Transform> r(&t);
    return To([r] { return r ? r->LocalScale() : Vector3(1); },
              [r](const Vector3& v) { if (r) r->SetLocalScale(v); }, end, duration)
        .SetTarget(t);
}

TweenHandle Tween::Rotate(Transform& t, const Vector3& euler, float duration, RotateMode mode) {
    Ref<Transform> r(&t);
    return Rotation([r] { return r ? r->Rotation() : math::Identity(); },
                    [r](const Quaternion& q) { if (r) r->SetRotation(q); }, euler, duration, mode)
        .SetTarget(t);
}

TweenHandle Tween::LocalRotate(Transform& t, const Vector3& euler, float duration, RotateMode mode) {
    Ref<Transform> r(&t);
    return Rotation([r] { return r ? r->LocalRotation() : math::Identity(); },
                    [r](const Quaternion& q) { if (r) r->SetLocalRotation(q); }, euler, duration, mode)
        .SetTarget(t);
}

int Tween::Kill(const Object& target, bool complete) { return Kill(target.Id(), complete); }

int Tween::Kill(ObjectId target, bool complete) {
    TweenWorld* w = TweenWorld::Current();
    // Having no world is no error here, so nothing is logged.
    return w ? w->Kill(target, complete) : 0;
}

int Tween::KillAll() {
    TweenWorld* w = TweenWorld::Current();
    return w ? w->KillAll() : 0;
}

bool Tween::IsTweening(const Object& target) {
    TweenWorld* w = TweenWorld::Current();
    return w && w->IsTweening(target.Id());
}

std::size_t Tween::ActiveCount() {
    TweenWorld* w = TweenWorld::Current();
    return w ? w->ActiveCount() : 0;
}

}  // namespace eng
