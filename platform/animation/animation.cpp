/*
 * Plays named clips by keeping one AnimationState per clip, index for index with clips, and
 * advancing the enabled ones each step. Play and Stop only edit these states; time moves, events
 * fire and curves are sampled in Advance, which the animation system calls. Event handlers may
 * call back into this component, so Play and Stop also raise serial_, which a step in progress
 * compares to learn that its work is out of date.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/animation/animation_system.h"
#include "platform/core/log.h"

namespace eng {

void AnimationClip::Fields(Archive& ar) {
    Field(ar, "name", name);
    ClipTrack::Fields(ar);
    Field(ar, "speed", speed);
    Field(ar, "wrapMode", wrapMode);
}

void Animation::Fields(Archive& ar) {
    Field(ar, "clips", clips);
    Field(ar, "clip", clip);
    Field(ar, "playAutomatically", playAutomatically);
    Field(ar, "unscaledTime", unscaledTime);
}

// Rebuilds states and bindings only when the number of clips has changed, which discards play
// progress. initFor_ starts at the largest size_t, so the first call builds even for an empty
// list.
void Animation::EnsureInit() {
    if (initFor_ == clips.size()) return;
    initFor_ = clips.size();
    states_.assign(clips.size(), AnimationState{});
    bindings_.assign(clips.size(), {});
    for (std::size_t i = 0; i < clips.size(); ++i) {
        AnimationClip& c = clips[i];
        // The stable sort keeps events with equal times in their data order.
        std::stable_sort(c.events.begin(), c.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        states_[i].name = c.name;
        states_[i].length = c.length;
        states_[i].speed = c.speed;
        bindings_[i].assign(c.curves.size(), CurveBinding{});
    }
}

void Animation::OnCreated() { EnsureInit(); }

void Animation::OnActivated() {
    if (auto* s = AnimationSystem::Current()) s->Add(*this);
    else Log::Warning("Animation on '" + Name() + "': no animation system is running; it will not advance");
    // A component that was only disabled still has its clip enabled and resumes it. After the
    // object was inactive all states are stopped, so the default clip starts over.
    if (playAutomatically && !IsPlaying()) Play();
}

void Animation::OnDeactivated() {
    if (auto* s = AnimationSystem::Current()) s->Remove(*this);
    if (Enabled()) Stop();  // the object went inactive
}

// With duplicate names the first clip wins; later ones cannot be reached by name.
int Animation::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animation::Play() {
    if (clips.empty()) return false;
    return Play(clip.empty() ? std::string_view(clips.front().name) : std::string_view(clip));
}

bool Animation::Play(std::string_view name) {
    EnsureInit();
    int index = IndexOf(name);
    if (index < 0) {
        Log::Warning("Animation on '" + Name() + "': no clip named \"" + std::string(name) + "\"");
        return false;
    }
    for (auto& s : states_) {
        s.enabled = false;
        s.time = 0;
    }
    AnimationState& s = states_[static_cast<std::size_t>(index)];
    s.enabled = true;
    // A clip with negative speed starts at its end and runs towards 0. The speed is the state's,
    // so a value set through GetState survives a new Play.
    s.time = s.speed < 0 ? s.length : 0.0f;
    s.fresh = true;
    ++serial_;
    return true;
}

void Animation::Stop() {
    EnsureInit();
    for (auto& s : states_) {
        s.enabled = false;
        s.time = 0;
    }
    ++serial_;
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0;
        ++serial_;
    }
}

bool Animation::IsPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
    int i = IndexOf(name);
    return i >= 0 && static_cast<std::size_t>(i) < states_.size() && states_[static_cast<std::size_t>(i)].enabled;
}

// The pointer goes into states_, so a rebuild after the clip count changes leaves it dangling.
AnimationState* Animation::GetState(std::string_view name) {
    EnsureInit();
    int i = IndexOf(name);
    return i < 0 ? nullptr : &states_[static_cast<std::size_t>(i)];
}

void Animation::AdvanceClip(std::size_t i, float dt) {
    AnimationState& s = states_[i];
    const AnimationClip& c = clips[i];
    const float len = c.length;
    const float prev = s.time;
    const bool fresh = s.fresh;
    s.fresh = false;
    // Time is not folded here: for Loop and PingPong it keeps growing, and only the sampling time
    // is brought back into the clip.
    s.time += dt * s.speed;
    const float now = s.time;
    const std::uint32_t serial = serial_;
    Ref<Animation> self(this);
    SceneObject& owner = Owner();
    auto stillCurrent = [&] { return self && serial_ == serial && initFor_ == clips.size(); };

    float sampleAt = now;
    bool ends = false;
    switch (c.wrapMode) {
        case WrapMode::Once:
            // Running backwards, a Once clip ends on reaching 0 instead of its length.
            ends = s.speed >= 0 ? now >= len : now <= 0;
            sampleAt = std::clamp(now, 0.0f, len);
            if (!anim::FireRange(c, prev, now, false, fresh, owner, stillCurrent)) return;
            break;
        case WrapMode::Loop:
            sampleAt = anim::WrapTime(now, len);
            if (!anim::FireRange(c, prev, now, true, fresh, owner, stillCurrent)) return;
            break;
        case WrapMode::PingPong: {
            // One lap is there and back. With length 2, time 3 gives lap 3 and samples at 1, on
            // the way back; time 5 gives lap 1 and also samples at 1.
            float lap = len > 0 ? std::fmod(std::fabs(now), 2 * len) : 0.0f;
            sampleAt = lap <= len ? lap : 2 * len - lap;
            break;
        }
        case WrapMode::ClampForever:
            sampleAt = std::clamp(now, 0.0f, len);
            if (!anim::FireRange(c, prev, now, false, fresh, owner, stillCurrent)) return;
            break;
    }
    if (!c.curves.empty()) {
        anim::SampleCurves(c, bindings_[i].data(), sampleAt, owner);
        if (!stillCurrent()) return;
    }
    // This comes after sampling, so the end pose has been applied before the rewind. serial_ stays
    // as it is, because a natural end need not cut short the walk in Advance.
    if (ends) {
        s.enabled = false;
        s.time = 0;
    }
}

void Animation::Advance(float dt) {
    EnsureInit();
    // A bad delta becomes a step of zero, which still samples and can still end a clip whose time
    // was set to its end.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const std::uint32_t serial = serial_;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (!states_[i].enabled) continue;
        AdvanceClip(i, dt);
        if (serial_ != serial || i >= states_.size()) return;  // an event played or stopped a clip
    }
}

}  // namespace eng
