/*
 * Serializes animator state machines and turns their name-based data into flat tables of indices
 * and hashes. Compile reads the authored parameters and layers and rebuilds every table;
 * FindParameter and FindState then search those tables only, so their answers reflect the last
 * Compile, not later edits. States, parameters and layers keep their authored order, which lets
 * one index serve both the authored and the compiled vectors. Broken references are logged and
 * dropped here, so each compiled transition holds valid indices.
 */
#include "platform/animation/animator_controller.h"

#include <algorithm>

#include "platform/core/log.h"

namespace eng {

void AnimatorParameter::Fields(Archive& ar) {
    Field(ar, "name", name);
    Field(ar, "type", type);
    Field(ar, "defaultFloat", defaultFloat);
    Field(ar, "defaultInt", defaultInt);
    Field(ar, "defaultBool", defaultBool);
}

void AnimatorCondition::Fields(Archive& ar) {
    Field(ar, "mode", mode);
    Field(ar, "parameter", parameter);
    Field(ar, "threshold", threshold);
}

void AnimatorTransition::Fields(Archive& ar) {
    Field(ar, "from", from);
    Field(ar, "to", to);
    Field(ar, "conditions", conditions);
    Field(ar, "hasExitTime", hasExitTime);
    Field(ar, "exitTime", exitTime);
    Field(ar, "offset", offset);
    Field(ar, "canTransitionToSelf", canTransitionToSelf);
    Field(ar, "duration", duration);
}

void AnimatorState::Fields(Archive& ar) {
    Field(ar, "name", name);
    ClipTrack::Fields(ar);
    Field(ar, "loop", loop);
    Field(ar, "speed", speed);
}

void AnimatorLayer::Fields(Archive& ar) {
    Field(ar, "name", name);
    Field(ar, "defaultState", defaultState);
    Field(ar, "states", states);
    Field(ar, "transitions", transitions);
}

void AnimatorController::Fields(Archive& ar) {
    Field(ar, "parameters", parameters);
    Field(ar, "layers", layers);
    // Loading replaces the vectors the compiled indices point into, so the old tables must count
    // as stale. Writing changes nothing and keeps them.
    if (ar.Reading()) MarkDirty();
}

namespace {
// Duplicate names resolve to the first state.
int StateIndex(const AnimatorLayer& layer, std::string_view name) {
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

void AnimatorController::Compile() {
    compiledLayers_.clear();
    conditions_.clear();
    parameterHashes_.clear();
    curveCount_ = 0;
    for (const AnimatorParameter& p : parameters) parameterHashes_.push_back(StringHash(p.name));

    const std::string who = "AnimatorController '" + Name() + "': ";
    for (AnimatorLayer& layer : layers) {
        CompiledLayer cl;
        for (AnimatorState& s : layer.states) {
            // FireEvents walks events in stored order, so sorting makes them fire by time; the
            // stable sort keeps the authored order of events sharing a time.
            std::stable_sort(s.events.begin(), s.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            // The base is a running total over all layers: states with 2, 0 and 3 curves get bases
            // 0, 2 and 2, and the count ends at 5.
            cl.states.push_back({StringHash(s.name), StringHash(layer.name + "." + s.name), curveCount_});
            curveCount_ += static_cast<int>(s.curves.size());
        }
        // A default name that is not found logs an error and leaves this fallback in place; -1
        // remains only for a layer without states.
        cl.defaultState = layer.states.empty() ? -1 : 0;
        if (!layer.defaultState.empty()) {
            int d = StateIndex(layer, layer.defaultState);
            if (d < 0) Log::Error(who + "layer '" + layer.name + "' has no default state '" + layer.defaultState + "'");
            else cl.defaultState = d;
        }
        for (const AnimatorTransition& t : layer.transitions) {
            Transition ct{};
            ct.from = (t.from.empty() || t.from == "Any") ? -1 : StateIndex(layer, t.from);
            ct.to = StateIndex(layer, t.to);
            // StateIndex also gives -1 for an unknown source, so the text is tested again to tell
            // a misspelt name from a real any-state transition.
            if (ct.to < 0 || (ct.from < 0 && !(t.from.empty() || t.from == "Any"))) {
                Log::Error(who + "transition " + t.from + " -> " + t.to + " names an unknown state");
                continue;
            }
            ct.firstCondition = static_cast<int>(conditions_.size());
            bool ok = true;
            for (const AnimatorCondition& c : t.conditions) {
                auto it = std::find_if(parameters.begin(), parameters.end(), [&](const AnimatorParameter& a) { return a.name == c.parameter; });
                if (it == parameters.end()) {
                    Log::Error(who + "transition " + t.from + " -> " + t.to + " tests unknown parameter '" + c.parameter + "'");
                    ok = false;
                    break;
                }
                // The index also fits parameterHashes_, which was filled in the same order.
                conditions_.push_back({c.mode, static_cast<int>(it - parameters.begin()), c.threshold});
            }
            if (!ok) {
                // Takes back the conditions already added for this transition. With firstCondition
                // 4 and the third condition broken, entries 4 and 5 are removed.
                conditions_.resize(static_cast<std::size_t>(ct.firstCondition));
                continue;
            }
            ct.conditionCount = static_cast<int>(conditions_.size()) - ct.firstCondition;
            ct.hasExitTime = t.hasExitTime;
            ct.canTransitionToSelf = t.canTransitionToSelf;
            ct.exitTime = t.exitTime;
            ct.offset = t.offset;
            cl.transitions.push_back(ct);
        }
        compiledLayers_.push_back(std::move(cl));
    }
    compiled_ = true;
}

int AnimatorController::FindParameter(int hash) const {
    for (std::size_t i = 0; i < parameterHashes_.size(); ++i)
        if (parameterHashes_[i] == hash) return static_cast<int>(i);
    return -1;
}

// A state answers to its short name or its "Layer.State" path; the first match wins.
int AnimatorController::FindState(int layer, int hash) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= compiledLayers_.size()) return -1;
    const auto& states = compiledLayers_[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

}  // namespace eng
