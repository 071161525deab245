/*
 * Plays sound by letting SDL's audio thread pull bytes from a ring that the caller fills. Write
 * puts samples in, Fill takes them out, and both set notifyEvent when the ring wants more. The
 * device lock guards the ring, while the gain and the played byte count are atomics. Until
 * OpenOutput has succeeded, StartPlaying and Write do nothing.
 */
#include "AudioOutput.h"

#include "PlaybackMaths.h"

#include <algorithm>
#include <cstring>

namespace {
// SDL's dummy and disk drivers misbehave with very small device buffers; 256 frames are 32 ms.
constexpr Uint16 kDeviceFrames = 256;
constexpr uint32_t kDeviceBytes = kDeviceFrames * 2;
} // namespace

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    CloseOutput();
}

bool AudioOutput::OpenOutput(uint32_t segmentBytes)
{
    CloseOutput();
    m_segmentBytes = segmentBytes ? segmentBytes : 640;
    // Segments of 640 bytes give a ring of 2560 with a low-water mark of 640; segments of 320 give
    // 1280 and a mark of 512, one device buffer.
    m_ring = AudioRing(m_segmentBytes);
    // Keep at least one device buffer queued so the device never waits on the writer.
    m_ring.SetLowWater(std::max(m_segmentBytes, kDeviceBytes));
    notifyEvent.Reset();

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_openError = SDL_GetError();
        return false;
    }
    m_subsystemUp = true;

    SDL_AudioSpec want{};
    want.freq = 8000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceFrames;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to the hardware's format itself, so Fill can
    // rely on 16-bit mono.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        m_openError = SDL_GetError();
        CloseOutput();
        return false;
    }
    return true;
}

void AudioOutput::CloseOutput()
{
    // The device goes first: once it is closed no callback runs, and the ring can be replaced
    // without the lock.
    if (m_device != 0) {
        SDL_PauseAudioDevice(m_device, 1);
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystemUp = false;
    }
    m_playing = false;
    m_segmentBytes = 640;
    m_ring = AudioRing(m_segmentBytes);
}

void AudioOutput::StartPlaying()
{
    if (m_playing.load() || m_device == 0)
        return;
    SDL_LockAudioDevice(m_device);
    m_ring.Restart();
    m_playedBytes = 0;
    SDL_UnlockAudioDevice(m_device);
    m_playing = true;
    SDL_PauseAudioDevice(m_device, 0);
}

void AudioOutput::StopPlaying()
{
    if (!m_playing.load())
        return;
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, 1);
    m_playing = false;
}

void AudioOutput::Write(const uint8_t* samples, uint32_t m)
{
    if (m_device == 0 || m == 0)
        return;
    SDL_LockAudioDevice(m_device);
    m_ring.Write(samples, m);
    const bool more = m_ring.WantsMore();
    SDL_UnlockAudioDevice(m_device);
    if (more)
        notifyEvent.Set();
}

uint32_t AudioOutput::QueuedBytes()
{
    if (m_device == 0)
        return 0;
    SDL_LockAudioDevice(m_device);
    const uint32_t q = m_ring.Queued();
    SDL_UnlockAudioDevice(m_device);
    return q;
}

void AudioOutput::SetAttenuation(int hundredthsDb)
{
    m_attenuation = hundredthsDb;
    m_gain = AttenuationToGain(hundredthsDb);
}

void SDLCALL AudioOutput::Callback(void* self, Uint8* stream, int len)
{
    static_cast<AudioOutput*>(self)->Fill(stream, len);
}

// Runs on SDL's audio thread with the device lock already held, so it uses the ring without
// locking. Consume pads with silence when too little is queued, and m_playedBytes counts that
// silence as well.
void AudioOutput::Fill(Uint8* stream, int len)
{
    if (len <= 0)
        return;
    const bool notify = m_ring.Consume(stream, uint32_t(len));
    m_playedBytes += uint64_t(len);
    const float gain = m_gain.load();
    if (gain < 1.0f) {
        const int n = len / 2;
        for (int i = 0; i < n; ++i) {
            int16_t s;
            std::memcpy(&s, stream + 2 * i, 2);
            s = int16_t(float(s) * gain);
            std::memcpy(stream + 2 * i, &s, 2);
        }
    }
    if (notify)
        notifyEvent.Set();
}
