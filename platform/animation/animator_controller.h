#pragma once
// Animator state machines as data: the asset "AnimatorController".
//
//   {"type": "AnimatorController", "fields": {
//     "parameters": [ {"name": "Forward", "type": "Float"}, {"name": "AttackType", "type": "Int", "defaultInt": -1},
//                     {"name": "Shoot", "type": "Bool"}, {"name": "Victory", "type": "Trigger"} ],
//     "layers": [ {"name": "Base Layer", "defaultState": "Idle",
//       "states": [ {"name": "Idle", "length": 1.2, "loop": true},
//                   {"name": "Victory", "length": 2, "events": [{"time": 0.5, "function": "Cheer"}]} ],
//       "transitions": [
//         {"from": "Any", "to": "Victory", "conditions": [{"mode": "If", "parameter": "Victory"}]},
//         {"from": "Idle", "to": "Run", "conditions": [{"mode": "Greater", "parameter": "Forward", "threshold": 0.1}]},
//         {"from": "Shoot", "to": "Idle", "hasExitTime": true, "exitTime": 1} ] } ] } }
//
// Transitions are tried in order, any-state ones (from "Any" or empty) first; the first
// whose conditions all hold (and whose exit time has come, if it has one) switches the
// state at once (no cross-fade: poses are not blended headless). Triggers named in the
// conditions of the transition taken are consumed. An any-state transition does not
// re-enter the current state unless `canTransitionToSelf`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/clip.h"
#include "platform/core/resources.h"

namespace eng {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

template <> struct EnumNames<AnimatorParameterType> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Float", "Int", "Bool", "Trigger"};
        return n;
    }
};
template <> struct EnumNames<AnimatorConditionMode> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
        return n;
    }
};

// The hash of a parameter or state name (32-bit FNV-1a): stable across runs.
constexpr int StringHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    void Fields(Archive& ar);
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
    void Fields(Archive& ar);
};

struct AnimatorTransition {
    std::string from;  // a state name; "Any" or empty: any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;        // normalised time of the source state
    float offset = 0;          // normalised start time in the destination
    bool canTransitionToSelf = false;
    float duration = 0;        // kept for the data; the switch is immediate
    void Fields(Archive& ar);
};

struct AnimatorState : ClipTrack {
    std::string name;
    bool loop = false;
    float speed = 1;
    void Fields(Archive& ar);
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    void Fields(Archive& ar);
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    void Fields(Archive& ar) override;

    // ---- compiled form (built on first use; call MarkDirty after editing in code) ----
    struct Condition {
        AnimatorConditionMode mode;
        int parameter;  // index into parameters
        float threshold;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        int firstCondition, conditionCount;
        bool hasExitTime, canTransitionToSelf;
        float exitTime, offset;
    };
    struct CompiledState {
        int nameHash, fullPathHash;
        int curveBase;  // first curve binding of this state among all of the controller's
    };
    struct CompiledLayer {
        int defaultState = -1;
        std::vector<CompiledState> states;
        std::vector<Transition> transitions;
    };

    void MarkDirty() { compiled_ = false; }
    void Compile();  // logs one error per broken reference and drops that transition
    [[nodiscard]] bool Compiled() const { return compiled_; }
    const std::vector<CompiledLayer>& CompiledLayers() const { return compiledLayers_; }
    const std::vector<Condition>& Conditions() const { return conditions_; }
    const std::vector<int>& ParameterHashes() const { return parameterHashes_; }
    int CurveCount() const { return curveCount_; }
    int FindParameter(int hash) const;                    // index, or -1
    int FindState(int layer, int nameOrPathHash) const;  // index, or -1

private:
    bool compiled_ = false;
    std::vector<CompiledLayer> compiledLayers_;
    std::vector<Condition> conditions_;
    std::vector<int> parameterHashes_;
    int curveCount_ = 0;
};

}  // namespace eng
