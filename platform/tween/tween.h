#pragma once
// Value tweens: a getter, a setter, an end value, a duration and an ease.
//
//     eng::Tween::LocalMoveY(handle.GetTransform(), 1.0f, 0.5f);
//     eng::Tween::To([g = Ref<Group>(group)] { return g ? g->Alpha() : 0.0f; },
//                    [g = Ref<Group>(group)](float a) { if (g) g->SetAlpha(a); }, 0.0f, 0.5f)
//         .SetTarget(group).SetEase(eng::Ease::InSine);
//     spin = eng::Tween::Rotate(t, {0, 360, 0}, 8, eng::RotateMode::Beyond360)
//                .SetEase(eng::Ease::Linear).SetLoops(-1, eng::LoopType::Restart);
//     spin.Kill(/*complete*/ true);
//
// Rules:
//   - The start value is read when the tween starts: at its first update once its delay
//     is over (or at Kill(complete) if that comes first).
//   - Tweens advance once per frame in creation order, so of several tweens that write
//     the same value the newest one wins.
//   - Default ease OutQuad; default time is game (scaled) time; SetUnscaled(true) for
//     unscaled time.
//   - Safe mode: a tween with a target whose object is destroyed ends quietly: no more
//     writes, no completion callback.
//   - Kill(complete) writes the end value and runs OnComplete. For an endless loop the
//     end value is the end of the loop now running (it cannot hang).
//   - Storage is pooled: getters, setters and callbacks live inline in the tween slot
//     (InlineFunction), so steady-state tweening does not allocate.
//   - Handles are {slot, generation}: a handle of a finished or killed tween is inert.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/tween/ease.h"
#include "platform/tween/inline_function.h"

namespace eng {

class Engine;
class Transform;

enum class LoopType { Restart, Yoyo, Incremental };

enum class RotateMode {
    Shortest,   // to the target orientation along the shortest arc
    Beyond360,  // Euler angles interpolated literally: (0,0,0) -> (0,360,0) is a full turn
};

enum class TweenKind : std::uint8_t { Float, Vector3, Color, Rotation, RotationEuler };

using TweenGetter = InlineFunction<Vector4()>;
using TweenSetter = InlineFunction<void(const Vector4&)>;
using TweenCallback = InlineFunction<void()>;

class TweenWorld;

// A handle to one tween; all setters return the handle for chaining.
class TweenHandle {
public:
    TweenHandle() = default;

    [[nodiscard]] bool IsActive() const;   // alive: not yet completed or killed
    bool IsPlaying() const;  // alive and not paused
    explicit operator bool() const { return IsActive(); }
    bool operator==(const TweenHandle&) const = default;

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetUnscaled(bool unscaled = true);
    TweenHandle& SetTarget(ObjectId target);
    TweenHandle& SetTarget(const Object& target) { return SetTarget(target.Id()); }
    template <class T>
    TweenHandle& SetTarget(const Ref<T>& target) { return SetTarget(target.Id()); }
    TweenHandle& OnComplete(TweenCallback callback);
    TweenHandle& Pause();
    TweenHandle& Play();
    void Kill(bool complete = false);

    float Elapsed() const;              // seconds into the current loop
    std::int64_t CompletedLoops() const;

private:
    friend class TweenWorld;
    TweenHandle(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// The pool of tweens and their stepping. The engine's Tweens subsystem owns one and
// makes it current; tests may run one of their own.
class TweenWorld {
public:
    explicit TweenWorld(std::size_t capacity = 256);
    ~TweenWorld();
    TweenWorld(const TweenWorld&) = delete;
    TweenWorld& operator=(const TweenWorld&) = delete;

    static TweenWorld* Current();
    static void SetCurrent(TweenWorld* world);

    TweenHandle Create(TweenKind kind, TweenGetter getter, TweenSetter setter, const Vector4& end, float duration);
    void Update(float deltaTime, float unscaledDelta);

    int Kill(ObjectId target, bool complete);  // every tween of that target, in creation order
    int KillAll();                              // without completing
    [[nodiscard]] bool IsTweening(ObjectId target) const;
    std::size_t ActiveCount() const { return active_; }
    std::size_t Capacity() const { return chunks_.size() * kChunk; }

private:
    friend class TweenHandle;
    struct Slot;
    static constexpr std::size_t kChunk = 128;

    Slot* Find(const TweenHandle& h) const;
    Slot& At(std::uint32_t index) const;
    void Grow();
    void Step(std::uint32_t index, float dt);
    void Start(Slot& s);
    void Complete(Slot& s);
    void Apply(Slot& s, float progress);
    void ApplyEndOfLoop(Slot& s, std::int64_t loop);
    void ShiftLoops(Slot& s, std::int64_t loops);
    [[nodiscard]] bool TargetGone(const Slot& s) const;
    void MarkDead(Slot& s);
    void Flush();

    std::vector<std::unique_ptr<Slot[]>> chunks_;  // stable addresses: callbacks may create tweens
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> order_;    // live slots in creation order
    std::vector<std::uint32_t> pending_;  // dead slots waiting to be recycled
    std::size_t active_ = 0;
    int busy_ = 0;  // > 0 while stepping or running callbacks: recycling waits
};

// The facade the game uses; works on TweenWorld::Current().
class Tween {
public:
    // Generic tweens. The getter returns, and the setter takes, float / Vector3 / Color.
    template <class G, class S>
    static TweenHandle To(G&& getter, S&& setter, float end, float duration) {
        return Make(TweenKind::Float, Vector4(end, 0, 0, 0), duration,
                    [g = std::forward<G>(getter)]() { return Vector4(static_cast<float>(g()), 0, 0, 0); },
                    [s = std::forward<S>(setter)](const Vector4& v) { s(v.x); });
    }
    template <class G, class S>
    static TweenHandle To(G&& getter, S&& setter, const Vector3& end, float duration) {
        return Make(TweenKind::Vector3, Vector4(end, 0), duration,
                    [g = std::forward<G>(getter)]() { return Vector4(Vector3(g()), 0); },
                    [s = std::forward<S>(setter)](const Vector4& v) { s(Vector3(v)); });
    }
    template <class G, class S>
    static TweenHandle To(G&& getter, S&& setter, const Color& end, float duration) {
        return Make(TweenKind::Color, Vector4(end.r, end.g, end.b, end.a), duration,
                    [g = std::forward<G>(getter)]() { Color c = g(); return Vector4(c.r, c.g, c.b, c.a); },
                    [s = std::forward<S>(setter)](const Vector4& v) { s(Color{v.x, v.y, v.z, v.w}); });
    }
    // A rotation through a Quaternion getter and setter, towards Euler angles (degrees).
    template <class G, class S>
    static TweenHandle Rotation(G&& getter, S&& setter, const Vector3& euler, float duration, RotateMode mode = RotateMode::Shortest) {
        if (mode == RotateMode::Shortest) {
            Quaternion q = math::Euler(euler);
            return Make(TweenKind::Rotation, Vector4(q.x, q.y, q.z, q.w), duration,
                        [g = std::forward<G>(getter)]() { Quaternion r = g(); return Vector4(r.x, r.y, r.z, r.w); },
                        [s = std::forward<S>(setter)](const Vector4& v) { s(glm::normalize(Quaternion(v.w, v.x, v.y, v.z))); });
        }
        return Make(TweenKind::RotationEuler, Vector4(euler, 0), duration,
                    [g = std::forward<G>(getter)]() { return Vector4(math::EulerAngles(g()), 0); },
                    [s = std::forward<S>(setter)](const Vector4& v) { s(math::Euler(Vector3(v))); });
    }
    // A property of an engine object through its member getter and setter; the object
    // is the tween's target. Usage: Tween::Property<&Group::Alpha, &Group::SetAlpha>(g, 0, 0.5f).
    template <auto Getter, auto Setter, class T, class V>
    static TweenHandle Property(T& object, const V& end, float duration) {
        Ref<T> ref(&object);
        return To([ref] { return ref ? (ref.Get()->*Getter)() : decltype((ref.Get()->*Getter)()){}; },
                  [ref](auto v) { if (ref) (ref.Get()->*Setter)(v); }, end, duration)
            .SetTarget(object);
    }

    // Shortcuts on transforms; the transform is the target.
    static TweenHandle LocalMove(Transform& t, const Vector3& end, float duration);
    static TweenHandle LocalMoveY(Transform& t, float y, float duration);
    static TweenHandle Move(Transform& t, const Vector3& end, float duration);
    static TweenHandle Scale(Transform& t, const Vector3& end, float duration);  // local scale
    static TweenHandle Rotate(Transform& t, const Vector3& euler, float duration, RotateMode mode = RotateMode::Shortest);
    static TweenHandle LocalRotate(Transform& t, const Vector3& euler, float duration, RotateMode mode = RotateMode::Shortest);
    // A float of a material or of a canvas group; the object is the target, so the tween
    // ends quietly when it is destroyed.
    template <class G, class S>
    static TweenHandle MaterialFloat(const Object& material, G&& getter, S&& setter, float end, float duration) {
        return To(std::forward<G>(getter), std::forward<S>(setter), end, duration).SetTarget(material);
    }
    template <class G, class S>
    static TweenHandle CanvasGroupAlpha(const Object& group, G&& getter, S&& setter, float end, float duration) {
        return To(std::forward<G>(getter), std::forward<S>(setter), end, duration).SetTarget(group);
    }

    static int Kill(const Object& target, bool complete = false);
    static int Kill(ObjectId target, bool complete = false);
    static int KillAll();  // every tween, without completing
    [[nodiscard]] static bool IsTweening(const Object& target);
    static std::size_t ActiveCount();

private:
    template <class G, class S>
    static TweenHandle Make(TweenKind kind, const Vector4& end, float duration, G&& getter, S&& setter) {
        TweenWorld* w = World();
        if (!w) return {};
        return w->Create(kind, TweenGetter(std::forward<G>(getter)), TweenSetter(std::forward<S>(setter)), end, duration);
    }
    static TweenWorld* World();  // logs once when there is none
};

}  // namespace eng
