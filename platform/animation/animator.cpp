/*
 * Runs the state machine of a controller asset for one object, holding its own parameter values
 * and, per layer, the current state and time. Parameter and state calls go through EnsureInit
 * first, which compiles the controller if needed and rebuilds this data when the controller
 * changes. Setters only store values. Advance then takes each layer through time, events, curves
 * and finally transitions. Play and transitions both change state through Enter, whose serial lets
 * a step notice that an event handler has changed the state under it.
 */
#include "platform/animation/animator.h"

#include <cmath>
#include <string>

#include "platform/animation/animation_system.h"
#include "platform/core/log.h"

namespace eng {

namespace {

// Critically damped spring towards target (the usual SmoothDamp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite for tiny smoothing times.
    smoothTime = smoothTime < 1e-4f ? 1e-4f : smoothTime;
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) and stays within 0 to 1 for any positive step, so a long frame cannot
    // make the spring diverge. For x = 1 it gives 1 / 2.715, about 0.368.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the result has passed the target from either side: going from 0 to 1, an out of
    // 1.02 is pulled back to 1. The velocity is dropped too, or the next call would push past
    // again.
    if ((target - current > 0.0f) == (out > target)) {  // never overshoot
        out = target;
        velocity = 0;
    }
    return out;
}

bool ExitTimeReached(bool loop, float prevNorm, float norm, float exitTime) {
    // Without looping, the exit stays open once reached, so a transition can wait there for its
    // conditions.
    if (!loop || exitTime >= 1.0f) return norm >= exitTime;
    // Looping states offer the exit once per lap.
    float k = std::floor(norm - exitTime);
    // k is the last lap whose exit point has been passed, and that point must lie after the
    // previous time. With exitTime 0.75, a step from 1.7 to 1.8 gives k = 1 and 1.75 > 1.7, so it
    // fires; the next step, from 1.8 to 1.9, does not. Before the first exit point k is negative.
    return k >= 0 && k + exitTime > prevNorm;
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = StringHash(name);
    return h == shortNameHash || h == fullPathHash;
}

void Animator::Fields(Archive& ar) {
    Field(ar, "controller", controller);
    Field(ar, "speed", speed);
    Field(ar, "updateMode", updateMode);
    Field(ar, "keepStateOnDisable", keepStateOnDisable);
}

void Animator::OnCreated() { EnsureInit(); }

void Animator::OnActivated() {
    // The reset asked for in OnDeactivated is carried out only here, so state and parameters can
    // still be read while the object is inactive.
    if (resetOnActivate_) {
        resetOnActivate_ = false;
        Rebind();
    }
    if (auto* s = AnimationSystem::Current()) s->Add(*this);
    else Log::Warning("Animator on '" + Name() + "': no animation system is running; it will not advance");
}

void Animator::OnDeactivated() {
    if (auto* s = AnimationSystem::Current()) s->Remove(*this);
    // Still enabled: the object went inactive (not a freeze of this component).
    if (Enabled() && !keepStateOnDisable) resetOnActivate_ = true;
}

// Clearing bound_ forces a rebuild even when the same controller is set again, so parameters
// return to their defaults and layers to their default states.
void Animator::SetController(const Ref<AnimatorController>& c) {
    controller = c;
    bound_ = {};
    EnsureInit();
}

// Const because getters call it too, so a query may be what first builds the data. Returns false
// without a controller; callers must then leave params_ and layers_ alone.
bool Animator::EnsureInit() const {
    AnimatorController* c = controller.Get();
    if (!c) {
        if (bound_) {
            bound_ = {};
            params_.clear();
            layers_.clear();
            bindings_.clear();
        }
        return false;
    }
    // The runtime arrays are indexed by compiled data, so a fresh compile must also force a
    // rebuild.
    if (!c->Compiled()) {
        c->Compile();
        bound_ = {};
    }
    if (bound_ == c->Id()) return true;
    bound_ = c->Id();
    params_.assign(c->parameters.size(), Param{});
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const AnimatorParameter& p = c->parameters[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        params_[i].b = p.defaultBool;
    }
    const auto& layers = c->CompiledLayers();
    layers_.assign(layers.size(), Layer{});
    for (std::size_t l = 0; l < layers.size(); ++l) layers_[l].state = layers[l].defaultState;
    // All layers share one binding array; each state uses its own stretch of it, starting at its
    // curveBase.
    bindings_.assign(static_cast<std::size_t>(c->CurveCount()), CurveBinding{});
    return true;
}

void Animator::Rebind() {
    bound_ = {};
    EnsureInit();
}

int Animator::LayerCount() const { return EnsureInit() ? static_cast<int>(layers_.size()) : 0; }

// ---- parameters ----

void Animator::Warn(const char* what, int id) const {
    // One warning per component: once warned_ is set, later problems stay silent even for another
    // parameter, so a bad call made each frame does not flood the log.
    if (warned_) return;
    warned_ = true;
    Log::Warning("Animator on '" + Name() + "': " + what + " (parameter hash " + std::to_string(id) + ")");
}

Animator::Param* Animator::FindMutable(int id, AnimatorParameterType type) {
    // Shares the const lookup; casting const away is valid because this method is only callable on
    // a non-const Animator.
    return const_cast<Param*>(static_cast<const Animator*>(this)->Find(id, type));
}

const Animator::Param* Animator::Find(int id, AnimatorParameterType type) const {
    if (!EnsureInit()) {
        Warn("no controller", id);
        return nullptr;
    }
    int index = controller->FindParameter(id);
    if (index < 0) {
        Warn("parameter does not exist", id);
        return nullptr;
    }
    AnimatorParameterType have = controller->parameters[static_cast<std::size_t>(index)].type;
    // Bool and Trigger both live in Param::b, so either kind of call may address either kind of
    // parameter.
    bool boolish = (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger) &&
                   (have == AnimatorParameterType::Bool || have == AnimatorParameterType::Trigger);
    if (have != type && !boolish) {
        Warn("parameter is of another kind", id);
        return nullptr;
    }
    return &params_[static_cast<std::size_t>(index)];
}

void Animator::SetFloat(int id, float value) {
    if (Param* p = FindMutable(id, AnimatorParameterType::Float)) {
        p->f = value;
        // A direct set ends any damping in progress, so the next damped call starts from rest.
        p->velocity = 0;
    }
}

void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
    Param* p = FindMutable(id, AnimatorParameterType::Float);
    if (!p) return;
    // Written as a negated test so that NaN also takes the direct path. Below, a zero, negative or
    // NaN deltaTime leaves the value unchanged.
    if (!(dampTime > 0)) {
        p->f = value;
        p->velocity = 0;
        return;
    }
    if (!(deltaTime > 0)) return;
    p->f = SmoothDamp(p->f, value, p->velocity, dampTime, deltaTime);
}

void Animator::SetInteger(int id, int value) {
    if (Param* p = FindMutable(id, AnimatorParameterType::Int)) p->i = value;
}

void Animator::SetBool(int id, bool value) {
    if (Param* p = FindMutable(id, AnimatorParameterType::Bool)) p->b = value;
}

// The flag stays set until a taken transition that tests it consumes it, ResetTrigger clears it or
// a rebuild restores the default.
void Animator::SetTrigger(int id) {
    if (Param* p = FindMutable(id, AnimatorParameterType::Trigger)) p->b = true;
}

void Animator::ResetTrigger(int id) {
    if (Param* p = FindMutable(id, AnimatorParameterType::Trigger)) p->b = false;
}

float Animator::GetFloat(int id) const {
    const Param* p = Find(id, AnimatorParameterType::Float);
    return p ? p->f : 0.0f;
}

int Animator::GetInteger(int id) const {
    const Param* p = Find(id, AnimatorParameterType::Int);
    return p ? p->i : 0;
}

bool Animator::GetBool(int id) const {
    const Param* p = Find(id, AnimatorParameterType::Bool);
    return p && p->b;
}

bool Animator::HasParameter(int id) const { return EnsureInit() && controller->FindParameter(id) >= 0; }

// ---- states ----

bool Animator::HasState(int layer, int stateHash) const { return EnsureInit() && controller->FindState(layer, stateHash) >= 0; }

// The time is in seconds of the state's own length, not normalized. Raising the serial makes a
// running AdvanceLayer for this layer stop working on the old state.
void Animator::Enter(std::size_t li, int state, float time) {
    Layer& l = layers_[li];
    l.state = state;
    l.time = time;
    l.fresh = true;
    ++l.serial;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int hash = StringHash(stateName);
    // This search exists so that the warning can give the name, which the hash overload no longer
    // knows. Without a controller the call falls through, and that overload warns.
    if (EnsureInit()) {
        bool found = false;
        for (int l = 0; l < static_cast<int>(layers_.size()) && !found; ++l)
            if ((layer < 0 || l == layer) && controller->FindState(l, hash) >= 0) found = true;
        if (!found) {
            Log::Warning("Animator on '" + Name() + "': no state \"" + std::string(stateName) + "\"" +
                         (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
            return;
        }
    }
    Play(hash, layer, normalizedTime);
}

// A negative layer searches all of them, but only the first layer that has the state is changed.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    if (!EnsureInit()) {
        Log::Warning("Animator on '" + Name() + "': no controller; Play is ignored");
        return;
    }
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        if (layer >= 0 && l != layer) continue;
        int s = controller->FindState(l, stateHash);
        if (s < 0) continue;
        const AnimatorState& st = controller->layers[static_cast<std::size_t>(l)].states[static_cast<std::size_t>(s)];
        Layer& rt = layers_[static_cast<std::size_t>(l)];
        float time;
        // Keeping the time only makes sense when the layer is already in that state; otherwise it
        // starts at 0. Other values scale by length, so 0.5 in a 2 second state starts at 1
        // second.
        if (normalizedTime == kKeepTime) time = rt.state == s ? rt.time : 0.0f;
        else time = std::isfinite(normalizedTime) ? normalizedTime * st.length : 0.0f;
        Enter(static_cast<std::size_t>(l), s, time);
        return;
    }
    Log::Warning("Animator on '" + Name() + "': no state with hash " + std::to_string(stateHash) +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!EnsureInit() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return info;
    const Layer& rt = layers_[static_cast<std::size_t>(layer)];
    if (rt.state < 0) return info;
    const auto& cs = controller->CompiledLayers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(rt.state)];
    const AnimatorState& st = controller->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(rt.state)];
    info.shortNameHash = cs.nameHash;
    info.fullPathHash = cs.fullPathHash;
    info.speed = st.speed;
    info.loop = st.loop;
    // The length reported is real playing time at the state's speed: 2 seconds at speed 0.5 reads
    // as 4. The Animator's own speed is not included.
    info.length = st.speed != 0 ? st.length / std::fabs(st.speed) : st.length;
    // Divides by the unscaled length because rt.time already advances at the state's speed. Loops
    // are not wrapped, so 5 seconds into a 2 second loop reads 2.5.
    info.normalizedTime = st.length > 0 ? rt.time / st.length : 0.0f;
    return info;
}

// ---- stepping ----

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    const auto& conds = controller->Conditions();
    // Each transition owns a run of the controller's shared condition array, and all in the run
    // must hold. An empty run holds at once.
    for (int i = 0; i < t.conditionCount; ++i) {
        const auto& c = conds[static_cast<std::size_t>(t.firstCondition + i)];
        const Param& p = params_[static_cast<std::size_t>(c.parameter)];
        AnimatorParameterType type = controller->parameters[static_cast<std::size_t>(c.parameter)].type;
        float v = type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = p.b; break;
            case AnimatorConditionMode::IfNot: ok = !p.b; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::TryTransitions(std::size_t li, float prevNorm, float norm) {
    const auto& cl = controller->CompiledLayers()[li];
    const Layer& rt = layers_[li];
    const bool loop = controller->layers[li].states[static_cast<std::size_t>(rt.state)].loop;
    // Any-state transitions first, then those of the current state, each in data order.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& t : cl.transitions) {
            if (pass == 0 ? t.from != -1 : t.from != rt.state) continue;
            // Without this, an any-state transition whose conditions stay true would re-enter its
            // target on every step.
            if (t.from == -1 && t.to == rt.state && !t.canTransitionToSelf) continue;
            if (t.hasExitTime && !ExitTimeReached(loop, prevNorm, norm, t.exitTime)) continue;
            if (!ConditionsHold(t)) continue;
            // Consume the triggers this transition tested.
            const auto& conds = controller->Conditions();
            // Triggers are cleared only once the whole transition has passed, so a failed one
            // leaves them set for the next candidate. Parameters are shared by all layers, so a
            // later layer no longer sees a trigger consumed here.
            for (int i = 0; i < t.conditionCount; ++i) {
                const auto& c = conds[static_cast<std::size_t>(t.firstCondition + i)];
                if (controller->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
                    params_[static_cast<std::size_t>(c.parameter)].b = false;
            }
            const AnimatorState& to = controller->layers[li].states[static_cast<std::size_t>(t.to)];
            // The offset is a fraction of the target's length: 0.25 into a 2 second state starts
            // at 0.5 seconds. Returning right after limits a layer to one transition per step.
            Enter(li, t.to, t.offset * to.length);
            return true;
        }
    }
    return false;
}

void Animator::AdvanceLayer(std::size_t li, float dt) {
    Layer& rt = layers_[li];
    if (rt.state < 0) return;
    const std::uint32_t serial = rt.serial;
    const AnimatorState& st = controller->layers[li].states[static_cast<std::size_t>(rt.state)];
    const float prev = rt.time;
    const bool fresh = rt.fresh;
    // The time runs on past the length, even in loops, because ExitTimeReached needs whole laps to
    // tell one pass from the next.
    rt.time += dt * st.speed;
    rt.fresh = false;
    const float now = rt.time;
    const float len = st.length;

    Ref<Animator> self(this);
    SceneObject& owner = Owner();
    // self must be tested first, since the other checks read members that are gone if an event
    // destroyed the component. A Play from an event shows up as a changed serial.
    auto stillCurrent = [&] { return self && bound_ && layers_.size() > li && layers_[li].serial == serial; };
    if (!anim::FireRange(st, prev, now, st.loop, fresh, owner, stillCurrent)) return;
    if (!st.curves.empty()) {
        float t = st.loop ? anim::WrapTime(now, len) : (now < 0 ? 0 : (now > len ? len : now));
        const auto& cs = controller->CompiledLayers()[li].states[static_cast<std::size_t>(rt.state)];
        anim::SampleCurves(st, bindings_.data() + cs.curveBase, t, owner);
        if (!stillCurrent()) return;
    }
    // A state without length counts as complete, so a non-looping one meets an exit time of up to
    // 1 on its first step.
    float prevNorm = len > 0 ? prev / len : 1.0f;
    float norm = len > 0 ? now / len : 1.0f;
    // Transitions come last, so the old state has fired its events and applied its curves for this
    // step; the new state first advances on the next one.
    TryTransitions(li, prevNorm, norm);
}

void Animator::Advance(float dt) {
    if (!EnsureInit()) return;
    // Only the incoming delta is limited to zero or more. Speed is applied afterwards, so a
    // negative speed still plays backwards.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt *= speed;
    Ref<Animator> self(this);
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        ObjectId c = bound_;
        AdvanceLayer(li, dt);
        // An event may have swapped the controller or destroyed this component's data.
        if (!self || bound_ != c) return;
    }
}

}  // namespace eng
