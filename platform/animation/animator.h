#pragma once
// The Animator component: runs an AnimatorController on its object.
//
//   - Parameters by id (Animator::StringToHash("Forward")) or by name.
//   - Play(state, layer, normalizedTime) switches AT ONCE: GetCurrentStateInfo right after
//     it reports the new state, its length and the requested time.
//   - Advanced in the frame step by the AnimationSystem (FrameOrder::Animators), on
//     game time or, with updateMode UnscaledTime, on unscaled time; `speed` scales both.
//   - A disabled Animator freezes where it is. Deactivating its object resets it to the
//     default states and parameter defaults on the next activation (unless
//     keepStateOnDisable), as a pooled object expects.
//   - Events of the current state call named methods on the object's components.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/animation/active_list.h"
#include "platform/animation/animator_controller.h"
#include "platform/core/scene.h"

namespace eng {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

template <> struct EnumNames<AnimatorUpdateMode> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Normal", "UnscaledTime"};
        return n;
    }
};

struct AnimatorStateInfo {
    int shortNameHash = 0;  // hash of the state's name
    int fullPathHash = 0;   // hash of "Layer.State"
    float length = 0;       // seconds the state lasts at speed 1 (its own speed applied)
    float normalizedTime = 0;  // laps: 0 at the start, 1 at the end of the first lap
    float speed = 1;        // the state's own speed
    bool loop = false;
    [[nodiscard]] bool IsName(std::string_view name) const;  // short name or "Layer.State"
};

class Animator : public Component {
public:
    // Serialized.
    Ref<AnimatorController> controller;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = false;
    void Fields(Archive& ar) override;

    static int StringToHash(std::string_view name) { return StringHash(name); }
    // Play's default time: keep the time if the state is already current, else 0.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Parameters. Unknown ids and kind mismatches log one warning per animator.
    void SetFloat(int id, float value);
    void SetFloat(int id, float value, float dampTime, float deltaTime);  // smooth-damped towards value
    void SetInteger(int id, int value);
    void SetBool(int id, bool value);
    void SetTrigger(int id);
    void ResetTrigger(int id);
    float GetFloat(int id) const;
    int GetInteger(int id) const;
    [[nodiscard]] bool GetBool(int id) const;   // bools and triggers
    bool HasParameter(int id) const;
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) { SetFloat(StringToHash(name), value, dampTime, deltaTime); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    [[nodiscard]] bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }

    // States. layer -1: the first layer that has the state.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    int LayerCount() const;
    [[nodiscard]] bool HasState(int layer, int stateHash) const;

    void SetController(const Ref<AnimatorController>& c);
    void Rebind();           // default states, default parameter values
    void Advance(float dt);  // one step of dt seconds (before `speed`); the system calls it

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    struct Param {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of damped floats
    };
    struct Layer {
        int state = -1;
        float time = 0;  // seconds into the state
        bool fresh = true;
        std::uint32_t serial = 0;  // bumped on every state change
    };
    bool EnsureInit() const;  // (re)builds runtime data for the current controller
    Param* FindMutable(int id, AnimatorParameterType type);
    const Param* Find(int id, AnimatorParameterType type) const;
    void Warn(const char* what, int id) const;
    void Enter(std::size_t layer, int state, float time);
    void AdvanceLayer(std::size_t li, float dt);
    bool TryTransitions(std::size_t li, float prevNorm, float norm);
    [[nodiscard]] bool ConditionsHold(const AnimatorController::Transition& t) const;

    // Runtime (not serialized; clones start fresh).
    mutable ObjectId bound_{};  // controller the runtime data belongs to
    mutable pool::List<Param> params_;
    mutable pool::List<Layer> layers_;
    mutable pool::List<CurveBinding> bindings_;
    mutable bool warned_ = false;
    bool resetOnActivate_ = false;
    ActiveListSlot activeSlot_;
    friend class ActiveList<Animator>;
};

}  // namespace eng
