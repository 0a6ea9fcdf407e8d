#pragma once
// What animator states and legacy clips share: timed events that call a named method,
// and float curves that drive registered properties.
//
//   "events": [ {"time": 0.4, "function": "SpawnProjectile"},
//               {"time": 0.9, "function": "ScaleFactor", "floatParameter": 2} ]
//   "curves": [ {"path": "Arm", "component": "Transform", "property": "localEulerAngles.x",
//                "curve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 45}]}} ]
//
// An event calls the method (registered with eng::RegisterMethod) on every component of
// the animated object that has it; none at all is an error line. `path` names a child
// (by names, "a/b"); empty is the animated object itself. Built-in properties:
// Transform.localPosition.{x,y,z}, Transform.localScale.{x,y,z},
// Transform.localEulerAngles.{x,y,z} and SceneObject.active (on when the value > 0.5).
// Other layers add theirs with RegisterAnimatedProperty ("CanvasGroup", "alpha", ...).
#include <cmath>
#include <string>
#include <string_view>
#include <typeinfo>  // archive.h uses typeid
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class SceneObject;

struct AnimationEvent {
    float time = 0;            // seconds into the clip
    std::string function;      // method name
    float floatParameter = 0;  // passed to void(float) / void(int) methods
    void Fields(Archive& ar);
};

struct PropertyCurve {
    std::string path;       // child path from the animated object; empty: the object itself
    std::string component;  // registered type name, or "SceneObject"
    std::string property;
    AnimationCurve curve;
    void Fields(Archive& ar);
};

// Events and curves of one clip or state, with its length in seconds.
struct ClipTrack {
    float length = 1;
    std::vector<AnimationEvent> events;
    std::vector<PropertyCurve> curves;
    void Fields(Archive& ar);
};

// Sets one animated property of a target object (a component, or the scene object).
using PropertySetter = void (*)(Object& target, float value);
void RegisterAnimatedProperty(std::string_view typeName, std::string_view property, PropertySetter setter);
PropertySetter FindAnimatedProperty(std::string_view typeName, std::string_view property);

// A curve resolved to its target once; stays harmless when the target dies.
struct CurveBinding {
    Ref<Object> target;
    PropertySetter setter = nullptr;
    bool resolved = false;
};

namespace anim {

// Fires the events of `track` with prev < time <= now (prev <= time when `inclusive`),
// as clip times. Stops early when `stillCurrent` turns false (an event replaced the
// clip). Returns false if it stopped early.
template <class StillCurrent>
bool FireEvents(const ClipTrack& track, float prev, float now, bool inclusive, SceneObject& owner, StillCurrent&& stillCurrent);
void CallEvent(const AnimationEvent& e, SceneObject& owner);

// Fires the events met while clip time ran from `prev` to `now` (prev included when
// `fresh`: the clip has just started there). Looping tracks fire once per lap, for at
// most a few laps a frame; others stop at their length. Nothing fires backwards.
template <class StillCurrent>
bool FireRange(const ClipTrack& track, float prev, float now, bool loop, bool fresh, SceneObject& owner, StillCurrent&& stillCurrent);

// Resolves (once) and writes every curve of the track at clip time t.
void SampleCurves(const ClipTrack& track, CurveBinding* bindings, float t, SceneObject& owner);

// Clip time of a looping clip: t wrapped into [0, length).
float WrapTime(float t, float length);

}  // namespace anim

// ---- template ----

template <class StillCurrent>
bool anim::FireEvents(const ClipTrack& track, float prev, float now, bool inclusive, SceneObject& owner, StillCurrent&& stillCurrent) {
    for (const AnimationEvent& e : track.events) {
        bool after = inclusive ? e.time >= prev : e.time > prev;
        if (!after || e.time > now) continue;
        CallEvent(e, owner);
        if (!stillCurrent()) return false;
    }
    return true;
}

template <class StillCurrent>
bool anim::FireRange(const ClipTrack& track, float prev, float now, bool loop, bool fresh, SceneObject& owner, StillCurrent&& stillCurrent) {
    if (track.events.empty() || now < prev || (now == prev && !fresh)) return true;
    const float len = track.length;
    if (!loop || !(len > 0)) {
        if (prev > len) return true;
        return FireEvents(track, prev, now < len ? now : len, fresh, owner, stillCurrent);
    }
    constexpr long kMaxLaps = 4;  // a tiny clip on a long frame must not stall the frame
    long first = static_cast<long>(std::floor(prev / len));
    long last = static_cast<long>(std::floor(now / len));
    if (last - first > kMaxLaps) first = last - kMaxLaps;
    for (long k = first; k <= last; ++k) {
        float base = static_cast<float>(k) * len;
        float a = k == first ? prev - base : 0.0f;
        float b = k == last ? now - base : len;
        if (a < 0) a = 0;
        if (!FireEvents(track, a, b, k != first || fresh, owner, stillCurrent)) return false;
    }
    return true;
}

}  // namespace eng
