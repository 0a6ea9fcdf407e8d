/*
 * Connects animation data to live scene objects by name. SampleCurves resolves each curve once,
 * through a table of property setters and a walk down the child path, and afterwards writes values
 * straight through the stored binding. Events take no such shortcut: CallEvent looks the method up
 * on each component every time it fires. The setter table is shared by all tracks, and a property
 * has to be registered before a curve using it is first sampled, because a failed lookup is not
 * repeated.
 */
#include "platform/animation/clip.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace eng {

void AnimationEvent::Fields(Archive& ar) {
    Field(ar, "time", time);
    Field(ar, "function", function);
    Field(ar, "floatParameter", floatParameter);
}

void PropertyCurve::Fields(Archive& ar) {
    Field(ar, "path", path);
    Field(ar, "component", component);
    Field(ar, "property", property);
    Field(ar, "curve", curve);
}

void ClipTrack::Fields(Archive& ar) {
    Field(ar, "length", length);
    Field(ar, "events", events);
    Field(ar, "curves", curves);
}

namespace {

// Reads the whole vector, replaces one component and writes it back, so separate x, y and z curves
// add up instead of overwriting each other. The accessors are template arguments, which makes each
// instance a plain function that fits PropertySetter. The cast is unchecked: the target must be a
// Transform, as Resolve ensures for "Transform" curves.
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(const Vector3&), int Axis>
void SetAxis(Object& o, float v) {
    auto& t = static_cast<Transform&>(o);
    Vector3 x = (t.*Get)();
    x[Axis] = v;
    (t.*Set)(x);
}

// Built on first use, so registering from another file's static initializer does not depend on
// initialization order.
std::unordered_map<std::string, PropertySetter>& Properties() {
    static std::unordered_map<std::string, PropertySetter> map = [] {
        std::unordered_map<std::string, PropertySetter> m;
        m["Transform.localPosition.x"] = &SetAxis<&Transform::LocalPosition, &Transform::SetLocalPosition, 0>;
        m["Transform.localPosition.y"] = &SetAxis<&Transform::LocalPosition, &Transform::SetLocalPosition, 1>;
        m["Transform.localPosition.z"] = &SetAxis<&Transform::LocalPosition, &Transform::SetLocalPosition, 2>;
        m["Transform.localScale.x"] = &SetAxis<&Transform::LocalScale, &Transform::SetLocalScale, 0>;
        m["Transform.localScale.y"] = &SetAxis<&Transform::LocalScale, &Transform::SetLocalScale, 1>;
        m["Transform.localScale.z"] = &SetAxis<&Transform::LocalScale, &Transform::SetLocalScale, 2>;
        m["Transform.localEulerAngles.x"] = &SetAxis<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles, 0>;
        m["Transform.localEulerAngles.y"] = &SetAxis<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles, 1>;
        m["Transform.localEulerAngles.z"] = &SetAxis<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles, 2>;
        m["SceneObject.active"] = [](Object& o, float v) {
            auto& so = static_cast<SceneObject&>(o);
            // Sampling repeats with the same value, so SetActive is called only when the state
            // really changes.
            if (so.ActiveSelf() != (v > 0.5f)) so.SetActive(v > 0.5f);
        };
        return m;
    }();
    return map;
}

std::string Key(std::string_view type, std::string_view property) {
    std::string k(type);
    k += '.';
    k += property;
    return k;
}

// Takes one name per turn: "a/b" finds "a", then looks for "b" below it. An empty path returns the
// root, and a missing child ends the walk with null.
SceneObject* FindPath(SceneObject& root, std::string_view path) {
    SceneObject* at = &root;
    while (at && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        Transform* child = at->GetTransform().Find(name);
        at = child ? &child->Owner() : nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

void Resolve(const PropertyCurve& c, CurveBinding& b, SceneObject& owner) {
    // Set before any lookup can fail, so a broken curve logs one error and is then skipped instead
    // of searching and logging on every sample.
    b.resolved = true;
    b.setter = FindAnimatedProperty(c.component, c.property);
    if (!b.setter) {
        Log::Error("Animation curve: no animated property " + Key(c.component, c.property));
        return;
    }
    SceneObject* at = FindPath(owner, c.path);
    if (!at) {
        Log::Error("Animation curve: no child \"" + c.path + "\" under " + owner.Name());
        return;
    }
    if (c.component == "SceneObject") {
        b.target = Ref<Object>(at);
        return;
    }
    if (c.component == "Transform") {
        b.target = Ref<Object>(&at->GetTransform());
        return;
    }
    // With several components of the same type, the first one is bound.
    for (std::size_t i = 0; i < at->ComponentCount(); ++i) {
        Component* comp = at->ComponentAt(i);
        if (comp->Type().name == c.component) {
            b.target = Ref<Object>(comp);
            return;
        }
    }
    Log::Error("Animation curve: no " + c.component + " on " + at->Name());
}

}  // namespace

// Registering an existing key replaces its setter, but bindings already resolved keep the old one.
void RegisterAnimatedProperty(std::string_view typeName, std::string_view property, PropertySetter setter) {
    Properties()[Key(typeName, property)] = setter;
}

PropertySetter FindAnimatedProperty(std::string_view typeName, std::string_view property) {
    auto& m = Properties();
    // Built in a kept buffer: curves bind on objects cloned in the middle of a fight.
    thread_local std::string key;
    // Has to spell the key just as Key does, or registered properties would not be found.
    key.assign(typeName);
    key += '.';
    key += property;
    auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

namespace anim {

void CallEvent(const AnimationEvent& e, SceneObject& owner) {
    int receivers = 0;
    // By index: a receiver may add components.
    for (std::size_t i = 0; i < owner.ComponentCount(); ++i) {
        Component* comp = owner.ComponentAt(i);
        if (comp->IsDestroying()) continue;
        const BoundMethod* m = TypeRegistry::FindMethod(*comp, e.function);
        if (!m) continue;
        ++receivers;
        // The method may destroy its own component. The loop then ends without touching the owner
        // again, and the receiver count, already above zero, keeps the error line below from
        // reading it.
        Ref<Component> alive(comp);
        (*m)(*comp, e.floatParameter);
        if (!alive) break;
    }
    if (receivers == 0) Log::Error("AnimationEvent '" + e.function + "' on '" + owner.Name() + "' has no receiver");
}

// The caller supplies at least one binding per curve, in curve order, and must keep them between
// calls for the resolution to last.
void SampleCurves(const ClipTrack& track, CurveBinding* bindings, float t, SceneObject& owner) {
    for (std::size_t i = 0; i < track.curves.size(); ++i) {
        CurveBinding& b = bindings[i];
        if (!b.resolved) Resolve(track.curves[i], b, owner);
        if (!b.setter) continue;
        if (Object* target = b.target.Get()) b.setter(*target, track.curves[i].curve.Evaluate(t));
    }
}

// fmod keeps the sign of t, hence the correction: with length 2, t = 5 gives 1 and t = -0.5 gives
// 1.5. The negated test also sends a NaN length to 0.
float WrapTime(float t, float length) {
    if (!(length > 0)) return 0;
    float w = std::fmod(t, length);
    return w < 0 ? w + length : w;
}

}  // namespace anim
}  // namespace eng
