// Sound output without a device: the ring is played out by a clock thread at 8000 samples a
// second, exactly as a device would take it, and what was played is kept. Headless playback
// and its tests pace by it and compare what was heard.
#pragma once

#include "AudioRing.h"
#include "CxMutex.h"
#include "SoundOutput.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CCaptureSound : public CSoundOutput {
public:
    // `openFails`: OpenOutput refuses, as a machine without a sound device does.
    explicit CCaptureSound(bool openFails = false);
    ~CCaptureSound() override;

    bool OpenOutput(uint32_t segmentBytes) override;
    void CloseOutput() override;
    bool IsOpen() const override { return m_open.load(); }
    void StartPlaying() override;
    void StopPlaying() override;
    bool IsPlaying() const override { return m_playing.load(); }
    void Write(const uint8_t* samples, uint32_t m) override;
    void SetAttenuation(int hundredthsDb) override { m_attenuation = hundredthsDb; }
    uint32_t QueuedBytes() override;

    int Attenuation() const { return m_attenuation.load(); }
    // Every sample played since the output was made (silence included), in order.
    std::vector<int16_t> Played();
    uint64_t PlayedBytes() const { return m_playedBytes.load(); }

private:
    void ClockMain();

    const bool m_openFails;
    std::mutex m_lock;              // guards the ring and the played samples
    AudioRing m_ring;
    std::vector<int16_t> m_played;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_attenuation{0};
    std::atomic<uint64_t> m_playedBytes{0};
    std::atomic<bool> m_clockStop{false};
    std::thread m_clock;
};
