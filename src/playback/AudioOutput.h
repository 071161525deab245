// Sound output on an SDL audio device: 8000 Hz mono 16-bit samples fed from a ring of four
// segments. The device's progress through the ring sets `notifyEvent`, which paces the
// engine's audio thread (and through it the whole playback at normal speed).
#pragma once

#include "AudioRing.h"
#include "SoundOutput.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

class AudioOutput : public CSoundOutput {
public:
    AudioOutput();
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device with a ring of 4 x segmentBytes (640 or 320). False when no
    // device can be opened (the caller then plays without sound).
    bool OpenOutput(uint32_t segmentBytes) override;
    // Stops and closes the device; the segment size goes back to 640.
    void CloseOutput() override;
    bool IsOpen() const override { return m_device != 0; }
    std::string OpenError() const override { return m_openError; }

    // Starts the device from the ring's start with nothing queued; does nothing when already
    // playing or not open.
    void StartPlaying() override;
    // Stops the device; the caller sets notifyEvent afterwards so a waiting writer goes on.
    void StopPlaying() override;
    bool IsPlaying() const override { return m_playing.load(); }

    // Queues m bytes of samples; dropped when they do not fit the ring or the output is closed.
    // When the ring still wants more, notifyEvent is set at once so the writer need not wait.
    void Write(const uint8_t* samples, uint32_t m) override;

    // Attenuation in hundredths of a decibel (0 = full, -10000 = silent), applied as a gain.
    void SetAttenuation(int hundredthsDb) override;
    int Attenuation() const { return m_attenuation.load(); }

    uint32_t SegmentBytes() const { return m_segmentBytes; }
    // Bytes the device has taken from the ring since StartPlaying, and bytes queued ahead of it.
    uint64_t PlayedBytes() const { return m_playedBytes.load(); }
    uint32_t QueuedBytes() override;

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
    void Fill(Uint8* stream, int len);

    SDL_AudioDeviceID m_device = 0;
    std::string m_openError;
    bool m_subsystemUp = false;
    uint32_t m_segmentBytes = 640;
    AudioRing m_ring;
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_attenuation{0};
    std::atomic<float> m_gain{1.0f};
    std::atomic<uint64_t> m_playedBytes{0};
};
