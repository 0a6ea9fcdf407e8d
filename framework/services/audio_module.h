#pragma once
// The framework's sound service: the stored on/off switch applied to the master volume,
// 2D and 3D one-shot or looping clips from a pool of reusable sources, and the three
// button clicks. A one-shot's source returns to the pool by itself, through a pooled
// animation job that waits the clip's length in unscaled time.
#include <cstdint>
#include <optional>

#include "framework/animation/animation_module.h"
#include "framework/util/simple_pool.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace HalyardNamespace {

class AudioModule : public eng::Component {
public:
    static constexpr const char* AUDIO_ENABLED_KEY = "AudioEnabled";

    enum class ButtonState : std::int32_t { Neutral = 0, Positive = 1, Negative = 2 };

    // Returns a one-shot's source to its pool once the clip has played.
    class WaitForClipAnimation final : public IAnimationJob {
    public:
        eng::Ref<eng::AudioSource> audioSource;
        float delay = 0;  // the clip's length at start
        float t = 0;

        bool Execute(float deltaTime) override;
        [[nodiscard]] bool CheckAnimatedObject(const void* animatedObject) const override;
        bool IsValid() const override { return audioSource != nullptr; }
        void Clear() override;
        // `owner`: the module whose pool takes the source back (the host's by default).
        void Initialize(eng::AudioSource* source, AudioModule* owner = nullptr);

    private:
        eng::Ref<AudioModule> owner_;
    };

    eng::Ref<eng::AudioClip> neutralButtonClick;
    eng::Ref<eng::AudioClip> positiveButtonClick;
    eng::Ref<eng::AudioClip> negativeButtonClick;

    AudioModule();
    ~AudioModule() override;

    bool AudioEnabled();
    void SetAudioEnabled(bool enabled);

    // The playing source, or none when `clip` is missing. A looping clip's source stays
    // out of the pool until the caller hands it back with Pool.
    eng::AudioSource* Play2DClip(eng::AudioClip* clip, bool isLooping);
    eng::AudioSource* Play3DClip(eng::AudioClip* clip, const eng::Vector3& position, bool isLooping);
    void PlayButtonClickAudio(ButtonState buttonState);
    eng::AudioSource* FetchAudioSource();
    void Pool(eng::AudioSource* audioSource);

    std::size_t PooledCount() const { return audioSources ? audioSources->Count() : 0; }
    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;

private:
    eng::AudioSource* Play(eng::AudioClip* clip, float spatialBlend, const eng::Vector3* position, bool isLooping);

    std::optional<SimplePool<eng::Ref<eng::AudioSource>>> audioSources;
    std::optional<bool> audioEnabled;
};

}  // namespace HalyardNamespace
