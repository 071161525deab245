// A video sink without a screen: counts the pictures, keeps their time stamps and, when asked,
// a CRC-32 of each picture's planes. Headless playback, tests and benchmarks use it.
#pragma once

#include "VideoSink.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CNullVideoSink : public CVideoSink {
public:
    explicit CNullVideoSink(bool checksums = false) : m_checksums(checksums) {}
    // Keep a checksum of every picture from now on.
    void SetChecksums(bool on) { m_checksums = on; }

    bool OpenSink(int channel, const ChannelFacts& facts) override;
    void CloseSink() override;
    void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) override;
    bool IsVisible() const override { return m_visible.load(); }

    void SetVisible(bool visible) { m_visible = visible; }
    // OpenSink fails from now on (a pane whose renderer cannot be made).
    void SetOpenFails(bool fails) { m_openFails = fails; }

    bool IsOpen() const { return m_open.load(); }
    uint64_t Count() const { return m_count.load(); }
    uint64_t LastTimestamp() const { return m_last.load(); }
    // Time stamps (and checksums) of every picture shown since the sink was made, in order.
    std::vector<uint64_t> Timestamps();
    std::vector<uint32_t> Checksums();
    // Times the sink was closed (a closed pane is an empty pane).
    int Closes() const { return m_closes.load(); }

    // CRC-32 of the visible part of a picture's planes, row by row: Y, then U, then V.
    static uint32_t PlanesCrc(const YuvPlanes& picture);

private:
    std::atomic<bool> m_checksums;
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_openFails{false};
    std::atomic<bool> m_open{false};
    std::atomic<uint64_t> m_count{0};
    std::atomic<uint64_t> m_last{0};
    std::atomic<int> m_closes{0};
    std::mutex m_lock;
    std::vector<uint64_t> m_timestamps;
    std::vector<uint32_t> m_crcs;
};
