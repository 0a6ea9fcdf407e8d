/*
 * Plays sounds through sources borrowed from a pool, and applies and stores the on/off setting.
 * Play takes a source, sets it up and starts it; for a one-shot it also starts a
 * WaitForClipAnimation, which counts up to the clip's length and then hands the source back
 * through Pool. OnCreated has to run first: until it has built the pool, Play returns null and
 * Pool does nothing. Switching audio off only mutes the listener, so one-shots still run their
 * time and give their sources back.
 */
#include "framework/services/audio_module.h"

#include <cmath>

#include "framework/host/halyard.h"
#include "platform/core/prefs.h"

namespace HalyardNamespace {

// ---- one-shot wait ----

void AudioModule::WaitForClipAnimation::Initialize(eng::AudioSource* source, AudioModule* owner) {
    audioSource = eng::Ref<eng::AudioSource>(source);
    owner_ = eng::Ref<AudioModule>(owner ? owner : Halyard::Audio());
    eng::AudioClip* clip = source ? source->Clip().Get() : nullptr;
    // Without a source or a clip the delay is 0, so the first Execute ends the job.
    delay = clip ? clip->Length() : 0.0f;
    t = 0;
}

bool AudioModule::WaitForClipAnimation::Execute(float deltaTime) {
    t += deltaTime;
    // A 0.5 s clip stepped by 0.2 s keeps waiting at 0.2 and 0.4 and ends at 0.6.
    if (delay > t) return true;
    // A destroyed source goes back too; the pool drops it when it hands sources out.
    if (AudioModule* m = owner_.Get()) m->Pool(audioSource.Get());
    return false;
}

bool AudioModule::WaitForClipAnimation::CheckAnimatedObject(const void* animatedObject) const {
    return animatedObject && audioSource.Raw() == animatedObject;
}

void AudioModule::WaitForClipAnimation::Clear() {
    audioSource.Reset();
    owner_.Reset();
    delay = 0;
    t = 0;
}

// ---- module ----

AudioModule::AudioModule() = default;
AudioModule::~AudioModule() = default;

void AudioModule::Fields(eng::Archive& ar) {
    eng::Field(ar, "neutralButtonClick", neutralButtonClick);
    eng::Field(ar, "positiveButtonClick", positiveButtonClick);
    eng::Field(ar, "negativeButtonClick", negativeButtonClick);
}

void AudioModule::OnCreated() {
    audioSources.emplace(
        3,
        [] {
            eng::SceneObject* o = eng::CreateObject("ReusableAudioSource");
            auto* s = o->AddComponent<eng::AudioSource>();
            s->SetPlayOnActivate(false);
            s->SetRolloff(eng::AudioRolloff::Linear, 1.0f, 500.0f);
            return eng::Ref<eng::AudioSource>(s);
        },
        SimplePool<eng::Ref<eng::AudioSource>>::Callback{},
        [](eng::Ref<eng::AudioSource>& s) {
            // Volume is restored here because Play does not set it, while clip, loop and blend are
            // overwritten on each use.
            if (eng::AudioSource* p = s.Get()) p->SetVolume(1.0f);
        });
    eng::Audio::SetListenerVolume(AudioEnabled() ? 1.0f : 0.0f);
}

bool AudioModule::AudioEnabled() {
    // Preferences are read only while nothing is cached; a missing key counts as on, a stored
    // value other than 1 as off.
    if (!audioEnabled) audioEnabled = eng::Prefs::GetInt(AUDIO_ENABLED_KEY, 1) == 1;
    return *audioEnabled;
}

void AudioModule::SetAudioEnabled(bool enabled) {
    audioEnabled = enabled;
    eng::Audio::SetListenerVolume(enabled ? 1.0f : 0.0f);
    eng::Prefs::SetInt(AUDIO_ENABLED_KEY, enabled ? 1 : 0);
    eng::Prefs::Save();
}

eng::AudioSource* AudioModule::FetchAudioSource() {
    if (!audioSources) return nullptr;
    return audioSources->Pop().Get();
}

// Only pushes the reference: stopping a looping clip first is left to the caller. One-shots come
// back through their job.
void AudioModule::Pool(eng::AudioSource* audioSource) {
    if (audioSources) audioSources->Push(eng::Ref<eng::AudioSource>(audioSource));
}

eng::AudioSource* AudioModule::Play(eng::AudioClip* clip, float spatialBlend, const eng::Vector3* position, bool isLooping) {
    if (!clip) return nullptr;
    eng::AudioSource* source = FetchAudioSource();
    if (!source) return nullptr;
    source->SetClip(eng::Ref<eng::AudioClip>(clip));
    source->SetLoop(isLooping);
    source->SetSpatialBlend(spatialBlend);
    // A 2D clip keeps the source's old position, which has no effect at blend 0.
    if (position) source->GetTransform().SetPosition(*position);
    source->Play();
    // Passing this module returns the source to the pool it came from, not to the host's default
    // one.
    if (!isLooping) AnimationSystem<WaitForClipAnimation>::NewAnimation().Initialize(source, this);
    return source;
}

eng::AudioSource* AudioModule::Play2DClip(eng::AudioClip* clip, bool isLooping) { return Play(clip, 0.0f, nullptr, isLooping); }

eng::AudioSource* AudioModule::Play3DClip(eng::AudioClip* clip, const eng::Vector3& position, bool isLooping) {
    return Play(clip, 1.0f, &position, isLooping);
}

void AudioModule::PlayButtonClickAudio(ButtonState buttonState) {
    if (!AudioEnabled()) return;
    eng::AudioClip* clip = nullptr;
    switch (buttonState) {
        case ButtonState::Neutral: clip = neutralButtonClick.Get(); break;
        case ButtonState::Positive: clip = positiveButtonClick.Get(); break;
        case ButtonState::Negative: clip = negativeButtonClick.Get(); break;
        default: return;
    }
    Play2DClip(clip, false);
}

}  // namespace HalyardNamespace
