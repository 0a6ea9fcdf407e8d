/*
 * Plays clips through OpenAL, and tracks play state by the clock when no device is open. The code
 * shares one Device record with the open device, the listener's pose and volume, and the lists of
 * sources, listeners and buffers. The first Play on a device uploads the clip's samples to an
 * OpenAL buffer and takes an OpenAL source; both ids are stored with the session they were made
 * in, so those of an earlier device can be told apart. Each frame the audio step passes on the
 * first active listener's pose and the positions of playing 3D sources.
 */
#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/stderr_muted.h"

namespace eng {
namespace {

#ifdef __EMSCRIPTEN__
// Browsers hold a page's sound until the player touches it: the contexts start at the
// first touch, click or key, and every one after that while one is still held.
EM_JS(void, sf_audio_start_on_gesture, (), {
    var resume = function() {
        var held = false;
        for (var id in AL.contexts) {
            var ctx = AL.contexts[id] && AL.contexts[id].audioCtx;
            if (ctx && ctx.state !== 'running') { ctx.resume(); held = true; }
        }
        // ctx.resume() finishes later, so the gesture that calls it still counts as held; the
        // listeners come off at a later gesture that finds no context waiting. The capture flag
        // must match the one used when adding.
        if (!held) ['touchend', 'mousedown', 'keydown'].forEach(function(t) { window.removeEventListener(t, resume, true); });
    };
    ['touchend', 'mousedown', 'keydown'].forEach(function(t) { window.addEventListener(t, resume, true); });
});
#endif

struct Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Starts at 0 and is 1 for the first device, so the zero session a new clip or source carries
    // never matches an open one.
    std::uint64_t session = 0;  // bumps with every device opened; stale ids are ignored
    float listenerVolume = 1;
    Vector3 listenerPosition{0};
    Quaternion listenerRotation{1, 0, 0, 0};
    std::vector<AudioSource*> sources;        // live components (removed when destroyed)
    std::vector<AudioListener*> listeners;    // active ones
    std::vector<ALuint> buffers;              // made in this session
    bool warnedNoSource = false;
};
Device& D() {
    static Device d;
    return d;
}
bool Live() { return D().device != nullptr; }

// Our world is left-handed (+Z forward); OpenAL's is right-handed (-Z forward).
void ToAl(const Vector3& v, ALfloat out[3]) {
    // Mirroring Z switches handedness: (1, 2, 3) becomes (1, 2, -3).
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

void ApplyListener() {
    if (!Live()) return;
    Device& d = D();
    alListenerf(AL_GAIN, d.listenerVolume);
    ALfloat p[3];
    ToAl(d.listenerPosition, p);
    alListenerfv(AL_POSITION, p);
    ALfloat o[6];
    ToAl(d.listenerRotation * Vector3(0, 0, 1), o);
    ToAl(d.listenerRotation * Vector3(0, 1, 0), o + 3);
    alListenerfv(AL_ORIENTATION, o);
}

}  // namespace

// ---- device ----

bool Audio::Open(const AudioOptions& options) {
    Close();
    Device& d = D();
    if (!options.useDevice) return false;
    {
        StderrMuted quiet;  // ALSA's and OpenAL's own lines about a missing card; the warning below says it
        d.device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
        if (d.device) {
            d.context = alcCreateContext(d.device, nullptr);
            // A device without a usable context is undone completely, because Live() looks at the
            // device pointer alone.
            if (!d.context || !alcMakeContextCurrent(d.context)) {
                if (d.context) alcDestroyContext(d.context);
                alcCloseDevice(d.device);
                d.context = nullptr;
                d.device = nullptr;
            }
        }
    }
    if (!d.device) {
        Log::Warning("No sound device could be opened: sound goes to a null output");
        return false;
    }
    ++d.session;
    d.warnedNoSource = false;
#ifdef __EMSCRIPTEN__
    sf_audio_start_on_gesture();
#endif
    // The distance model and listener values belong to the context, so each newly opened one needs
    // them again, including a volume or pose set while no device was open.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    ApplyListener();
    return true;
}

// Order matters: sources let go of their buffers first, since OpenAL refuses to delete an attached
// buffer, then the context goes, then the device. ReleaseDevice checks Live(), so the device
// pointer is cleared last.
void Audio::Close() {
    Device& d = D();
    if (!d.device) return;
    for (AudioSource* s : d.sources) s->ReleaseDevice();
    if (!d.buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(d.buffers.size()), d.buffers.data());
    d.buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
}

bool Audio::HasDevice() { return Live(); }

void Audio::SetListenerVolume(float volume) {
    D().listenerVolume = std::clamp(volume, 0.0f, 1.0f);
    if (Live()) alListenerf(AL_GAIN, D().listenerVolume);
}

float Audio::ListenerVolume() { return D().listenerVolume; }

void Audio::SetListenerPose(const Vector3& position, const Quaternion& rotation) {
    D().listenerPosition = position;
    D().listenerRotation = rotation;
    ApplyListener();
}

Vector3 Audio::ListenerPosition() { return D().listenerPosition; }
std::size_t Audio::SourceCount() { return D().sources.size(); }

// ---- clip ----

std::unique_ptr<AudioClip> AudioClip::FromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate) {
    auto c = std::make_unique<AudioClip>();
    c->channels_ = channels == 2 ? 2 : 1;
    c->sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
    c->samples_ = std::move(samples);
    // Drops a trailing partial frame: 5 stereo samples become 4.
    c->samples_.resize(c->samples_.size() - c->samples_.size() % std::size_t(c->channels_));
    return c;
}

AudioClip::~AudioClip() {
    Device& d = D();
    // An id from an earlier session may by now name another clip's buffer, so it is left alone;
    // Close has already deleted the one it stood for.
    if (!Live() || bufferSession_ != d.session || !buffer_) return;
    // A buffer still attached to a source cannot be deleted: detach it first.
    for (AudioSource* s : d.sources)
        if (s->UsesBuffer(buffer_)) s->Stop(), s->SetClip({});
    alDeleteBuffers(1, &buffer_);
    d.buffers.erase(std::remove(d.buffers.begin(), d.buffers.end(), buffer_), d.buffers.end());
}

float AudioClip::Length() const {
    return sampleRate_ > 0 ? static_cast<float>(double(Frames()) / double(sampleRate_)) : 0.0f;
}

unsigned AudioClip::BufferId() {
    Device& d = D();
    if (!Live()) return 0;
    if (bufferSession_ == d.session && buffer_) return buffer_;
    // Clears any earlier error, so the checks below report only these calls.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples_.data(),
                 static_cast<ALsizei>(samples_.size() * sizeof(std::int16_t)), sampleRate_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        Log::Error("Sound " + Name() + " could not be handed to the audio device");
        return 0;
    }
    d.buffers.push_back(b);
    buffer_ = b;
    bufferSession_ = d.session;
    return b;
}

// ---- source ----

AudioSource::~AudioSource() {
    ReleaseDevice();
    if (registered_) {
        auto& list = D().sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Reuses this session's OpenAL source or makes one. Failure leaves the fields alone, so the next
// Play tries for a voice again, while the warning comes once per opened device.
unsigned AudioSource::Source() {
    Device& d = D();
    if (!Live()) return 0;
    if (sourceSession_ == d.session && source_) return source_;
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
        if (!d.warnedNoSource) Log::Warning("The audio device has no free voice: some sounds stay silent");
        d.warnedNoSource = true;
        return 0;
    }
    // Id and session are set before ApplyAll, since it and SyncPosition return early without them.
    // ApplyAll then sends the settings made before this source existed.
    source_ = s;
    sourceSession_ = d.session;
    boundBuffer_ = 0;
    ApplyAll();
    return s;
}

bool AudioSource::UsesBuffer(unsigned buffer) const {
    return source_ && sourceSession_ == D().session && boundBuffer_ == buffer;
}

// OpenAL is called only for an id of the current session, but the fields are cleared in either
// case, so a second call, as from the destructor after OnDestroyed, does nothing.
void AudioSource::ReleaseDevice() {
    if (source_ && Live() && sourceSession_ == D().session) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    source_ = 0;
    boundBuffer_ = 0;
}

void AudioSource::ApplyAll() {
    if (!source_) return;
    alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    alSourcef(source_, AL_GAIN, volume_);
    alSourcef(source_, AL_REFERENCE_DISTANCE, minDistance_);
    alSourcef(source_, AL_MAX_DISTANCE, maxDistance_);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 1.0f);
    SyncPosition();
}

void AudioSource::SyncPosition() {
    if (!source_ || sourceSession_ != D().session) return;
    // There is no gradual mix: a blend of 0.1 is as fully positional as 1. A 2D source sits at the
    // origin relative to the listener, so it needs no updates when either moves.
    const bool is2D = spatialBlend_ <= 0;
    alSourcei(source_, AL_SOURCE_RELATIVE, is2D ? AL_TRUE : AL_FALSE);
    ALfloat p[3] = {0, 0, 0};
    if (!is2D) ToAl(GetTransform().Position(), p);
    alSourcefv(source_, AL_POSITION, p);
}

void AudioSource::SetClip(Ref<AudioClip> clip) {
    // OpenAL rejects a buffer change on a playing source, so it stops first. The new clip is bound
    // at the next Play.
    if (playing_) Stop();
    clip_ = std::move(clip);
    if (source_ && sourceSession_ == D().session && boundBuffer_) {
        alSourcei(source_, AL_BUFFER, 0);
        boundBuffer_ = 0;
    }
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (source_ && Live()) alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
    SyncPosition();
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (source_ && Live()) alSourcef(source_, AL_GAIN, volume_);
}

void AudioSource::SetRolloff(AudioRolloff mode, float minDistance, float maxDistance) {
    rolloff_ = mode;
    minDistance_ = std::max(0.0f, minDistance);
    // Keeps max at or above min: asking for 10 and 5 gives 10 and 10.
    maxDistance_ = std::max(minDistance_, maxDistance);
    if (source_ && Live()) {
        alSourcef(source_, AL_REFERENCE_DISTANCE, minDistance_);
        alSourcef(source_, AL_MAX_DISTANCE, maxDistance_);
    }
}

void AudioSource::Play() {
    AudioClip* clip = clip_.Get();
    if (!clip) {
        playing_ = false;
        return;
    }
    playing_ = true;
    startedAt_ = Time::Unscaled();
    ALuint s = Source();
    if (!s) return;
    ALuint buffer = clip->BufferId();
    // Stopping allows the buffer change below and makes a repeated Play begin at the start. If the
    // upload failed, buffer is 0: the old clip is detached and nothing plays.
    alSourceStop(s);
    if (boundBuffer_ != buffer) {
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        boundBuffer_ = buffer;
    }
    SyncPosition();
    if (buffer) alSourcePlay(s);
}

void AudioSource::Stop() {
    playing_ = false;
    if (source_ && Live() && sourceSession_ == D().session) alSourceStop(source_);
}

bool AudioSource::IsPlaying() const {
    if (!playing_) return false;
    if (source_ && Live() && sourceSession_ == D().session) {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    const AudioClip* clip = clip_.Get();
    // Without an OpenAL source the clock decides: a clip of 44100 frames at 44100 Hz counts as
    // playing for one second, a looping one until Stop.
    return clip && (loop_ || Time::Unscaled() - startedAt_ < double(clip->Length()));
}

// The OpenAL ids, session and playing flag stay out: a clone that copied an id would share, and
// later delete, another component's source.
void AudioSource::Fields(Archive& ar) {
    Field(ar, "clip", clip_);
    Field(ar, "loop", loop_);
    Field(ar, "spatialBlend", spatialBlend_);
    Field(ar, "volume", volume_);
    Field(ar, "playOnActivate", playOnActivate_);
    Field(ar, "minDistance", minDistance_);
    Field(ar, "maxDistance", maxDistance_);
}

void AudioSource::OnCreated() {
    // The list holds raw pointers, so a source must leave it before it is freed; registered_ keeps
    // it from being added twice.
    if (!registered_) D().sources.push_back(this);
    registered_ = true;
}

void AudioSource::OnActivated() {
    if (playOnActivate_) Play();
}

void AudioSource::OnDeactivated() { Stop(); }

void AudioSource::OnDestroyed() {
    ReleaseDevice();
    if (registered_) {
        auto& list = D().sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        registered_ = false;
    }
}

// ---- listener and frame ----

void AudioListener::OnActivated() { D().listeners.push_back(this); }

void AudioListener::OnDeactivated() {
    auto& l = D().listeners;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void AudioSubsystem::OnFrame() {
    Device& d = D();
    // With no active listener the last pose stays. The pose is followed without a device too, so
    // ListenerPosition stays current.
    if (!d.listeners.empty()) {
        Transform& t = d.listeners.front()->GetTransform();
        Vector3 p = t.Position();
        Quaternion q = t.Rotation();
        if (p != d.listenerPosition || q != d.listenerRotation) Audio::SetListenerPose(p, q);
    }
    if (!Live()) return;
    for (AudioSource* s : d.sources)
        if (s->SpatialBlend() > 0 && s->IsPlaying()) s->SyncPosition();
}

// ---- registration ----

void RegisterAudioTypes() {
    RegisterComponent<AudioSource>("AudioSource");
    RegisterComponent<AudioListener>("AudioListener");
    RegisterAsset<AudioClip>("AudioClip");
    Resources::RegisterLoader(".wav", [](const std::filesystem::path& p) -> std::unique_ptr<Asset> { return AudioClip::LoadWav(p); });
}

namespace {
// Closes the device with the engine that opened it.
class AudioOwner final : public Subsystem {
public:
    ~AudioOwner() override { Audio::Close(); }
    FrameOrder Order() const override { return FrameOrder::Audio; }
};
}  // namespace

void InstallAudio(Engine& engine, const AudioOptions& options) {
    // The result is ignored, since false only means the null output, and the subsystems run with
    // that as well.
    Audio::Open(options);
    engine.AddSubsystem(std::make_unique<AudioSubsystem>());
    engine.AddSubsystem(std::make_unique<AudioOwner>());
}

}  // namespace eng
