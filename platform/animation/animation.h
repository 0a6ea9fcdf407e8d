#pragma once
// The legacy clip player: named clips on one layer, one playing at a time.
//
//   {"type": "Animation", "clip": "SettingsPanelShow", "playAutomatically": false,
//    "clips": [ {"name": "SettingsPanelShow", "length": 0.5, "wrapMode": "Once",
//                "curves": [...], "events": [...]} ]}
//
//   - Play(name) stops the other clips and plays that one from its start; Play() plays
//     the default clip (`clip`, else the first).
//   - Each clip has a state: speed, length, time, normalizedTime (setting 1 jumps to the
//     end: a Once clip then ends on the next step, leaving its end pose).
//   - Once clips stop at their end and rewind; Loop wraps; PingPong runs back and forth
//     (its events are not fired); ClampForever holds the end and keeps playing.
//   - Runs on game time, or on unscaled time with `unscaledTime`. A disabled component
//     freezes; deactivating the object stops every clip.
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/active_list.h"
#include "platform/animation/clip.h"
#include "platform/core/scene.h"

namespace eng {

enum class WrapMode { Once, Loop, PingPong, ClampForever };

template <> struct EnumNames<WrapMode> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Once", "Loop", "PingPong", "ClampForever"};
        return n;
    }
};

struct AnimationClip : ClipTrack {
    std::string name;
    float speed = 1;  // the clip state's starting speed
    WrapMode wrapMode = WrapMode::Once;
    void Fields(Archive& ar);
};

// Play state of one clip (results of Animation::GetState are for immediate use).
struct AnimationState {
    float speed = 1;
    float time = 0;  // seconds
    bool enabled = false;  // playing
    float Length() const { return length; }
    float NormalizedTime() const { return length > 0 ? time / length : 0.0f; }
    void SetNormalizedTime(float t) { time = t * length; fresh = false; }  // a jump fires no events
    const std::string& Name() const { return name; }

private:
    friend class Animation;
    std::string name;
    float length = 0;
    bool fresh = true;
};

class Animation : public Component {
public:
    // Serialized.
    std::vector<AnimationClip> clips;
    std::string clip;  // default clip name
    bool playAutomatically = true;
    bool unscaledTime = false;
    void Fields(Archive& ar) override;

    bool Play();                      // the default clip
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    [[nodiscard]] bool IsPlaying() const;
    bool IsPlaying(std::string_view name) const;
    AnimationState* GetState(std::string_view name);
    AnimationState* operator[](std::string_view name) { return GetState(name); }
    int GetClipCount() const { return static_cast<int>(clips.size()); }
    void Advance(float dt);           // one step; the system calls it

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void EnsureInit();
    int IndexOf(std::string_view name) const;
    void AdvanceClip(std::size_t i, float dt);

    std::vector<AnimationState> states_;
    pool::List<pool::List<CurveBinding>> bindings_;
    std::size_t initFor_ = static_cast<std::size_t>(-1);  // clip count the states were built for
    std::uint32_t serial_ = 0;  // bumped by Play and Stop
    ActiveListSlot activeSlot_;
    friend class ActiveList<Animation>;
};

}  // namespace eng
