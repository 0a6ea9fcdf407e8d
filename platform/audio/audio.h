#pragma once
// Audio on OpenAL Soft: clips, sources, the listener.
//
//     eng::RegisterAudioTypes();                     // loader, components
//     eng::InstallAudio(engine);                     // device, frame hook
//     auto* src = obj->AddComponent<eng::AudioSource>();
//     src->SetClip(eng::Resources::Load<eng::AudioClip>("ButtonClickNeutral"));
//     src->Play();
//
// A machine without a sound device (alcOpenDevice fails) gets one warning and a null
// output: every call still keeps its state (volumes, clips, playing flags, positions)
// and plays nothing. Before Audio::Open, sources behave the same way, silently.
// Distances roll off linearly between the source's min and max distance
// (AL_LINEAR_DISTANCE_CLAMPED, default 1 and 500). Spatial blend 0 plays head-relative
// (2D); anything above plays at the object's position (3D). Playback ignores the time
// scale. Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"

namespace eng {

struct AudioOptions {
    bool useDevice = true;     // false: the null output without trying a device
    std::string deviceName;    // empty: the default device
};

class Audio {
public:
    // Opens the output; false when it fell back to the null output (one warning).
    static bool Open(const AudioOptions& options = {});
    static void Close();                 // releases every OpenAL source and buffer
    [[nodiscard]] static bool HasDevice();             // a real OpenAL output is open
    static void SetListenerVolume(float volume);  // master volume, 0..1
    static float ListenerVolume();
    static void SetListenerPose(const Vector3& position, const Quaternion& rotation);
    static Vector3 ListenerPosition();
    static std::size_t SourceCount();    // live AudioSource components
};

// Sound data: 16-bit PCM, mono or stereo. Loaded from ".wav" files (8-bit, 16-bit or
// 32-bit float PCM) under the assets folder by name.
class AudioClip final : public Asset {
public:
    AudioClip() = default;
    ~AudioClip() override;
    static std::unique_ptr<AudioClip> FromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate);
    // None, with a reason in `error`, when the bytes are not a WAV file we read.
    static std::unique_ptr<AudioClip> ParseWav(std::span<const std::uint8_t> bytes, std::string* error);
    // None after one logged error naming the file.
    static std::unique_ptr<AudioClip> LoadWav(const std::filesystem::path& file);

    float Length() const;  // seconds
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::size_t Frames() const { return channels_ ? samples_.size() / std::size_t(channels_) : 0; }
    const std::vector<std::int16_t>& Samples() const { return samples_; }

    unsigned BufferId();  // internal: the OpenAL buffer, made on first use (0 without a device)

private:
    std::vector<std::int16_t> samples_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    unsigned buffer_ = 0;
    std::uint64_t bufferSession_ = 0;
};

enum class AudioRolloff { Linear };

class AudioSource final : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    void SetClip(Ref<AudioClip> clip);
    const Ref<AudioClip>& Clip() const { return clip_; }
    void SetLoop(bool loop);
    [[nodiscard]] bool Loop() const { return loop_; }
    void SetSpatialBlend(float blend);   // 0 = 2D head-relative, 1 = 3D
    float SpatialBlend() const { return spatialBlend_; }
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    void SetPlayOnActivate(bool on) { playOnActivate_ = on; }
    [[nodiscard]] bool PlayOnActivate() const { return playOnActivate_; }
    void SetRolloff(AudioRolloff mode, float minDistance, float maxDistance);
    AudioRolloff Rolloff() const { return rolloff_; }
    float MinDistance() const { return minDistance_; }
    float MaxDistance() const { return maxDistance_; }

    void Play();   // from the start
    void Stop();
    // Playing now: the device's state, or (null output) the clip's length in unscaled
    // time since Play for a one-shot.
    [[nodiscard]] bool IsPlaying() const;

    void Fields(Archive& ar) override;

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

    // Internal: the audio layer's frame step.
    void SyncPosition();
    void ReleaseDevice();  // the device is closing: forget the OpenAL source
    [[nodiscard]] bool UsesBuffer(unsigned buffer) const;
    unsigned DeviceSourceId() const { return source_; }  // 0 until played on a device

private:
    unsigned Source();  // the OpenAL source, made on first use (0 without a device)
    void ApplyAll();

    Ref<AudioClip> clip_;
    bool loop_ = false;
    float spatialBlend_ = 0;
    float volume_ = 1;
    bool playOnActivate_ = false;
    AudioRolloff rolloff_ = AudioRolloff::Linear;
    float minDistance_ = 1, maxDistance_ = 500;

    bool playing_ = false;
    double startedAt_ = 0;
    unsigned source_ = 0;
    std::uint64_t sourceSession_ = 0;
    unsigned boundBuffer_ = 0;
    bool registered_ = false;
};

// Where the listener stands: the main camera carries one. The first active one counts.
class AudioListener final : public Component {
public:
    void OnActivated() override;
    void OnDeactivated() override;
};

// Frame step: follows the listener and moving 3D sources.
class AudioSubsystem final : public Subsystem {
public:
    FrameOrder Order() const override { return FrameOrder::Audio; }
    void OnFrame() override;
};

// Registers "AudioSource", "AudioListener", the "AudioClip" asset and the ".wav" loader.
void RegisterAudioTypes();
// Audio::Open, the frame step on `engine`, and closing the device with the engine.
void InstallAudio(Engine& engine, const AudioOptions& options = {});

}  // namespace eng
