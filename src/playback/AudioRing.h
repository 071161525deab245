// The sound ring: four segments of 16-bit samples that the writer fills ahead of the device.
// The play position moves as the device takes bytes; the writer is told (the return value of
// Consume) when the play position has passed a segment start and the ring wants more.
// Not thread-safe: the owner serialises Write and Consume (AudioOutput holds the device lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AudioRing {
public:
    explicit AudioRing(uint32_t segmentBytes = 640);

    uint32_t SegmentBytes() const { return m_segment; }
    uint32_t Size() const { return 4 * m_segment; }
    uint32_t PlayPos() const { return m_playPos; }
    uint32_t WritePos() const { return m_writePos; }
    // Bytes written and not yet played.
    uint32_t Queued() const { return m_queued > 0 ? uint32_t(m_queued) : 0; }

    // Silence everywhere, play position 0, write position at the play position.
    void Restart();
    // Writes m bytes at the write position, first moving the write position up to the play
    // position when the device has already played past it (it would be heard late or never).
    // False (nothing written) when m is larger than the ring.
    bool Write(const uint8_t* data, uint32_t m);
    // Hands `len` bytes to the device from the play position; what was not written plays as
    // silence and played bytes are silenced, so an underrun never repeats old sound.
    // True when the play position passed a segment start and at most `lowWater` bytes remain
    // queued: the moment the writer should add the next unit.
    bool Consume(uint8_t* out, uint32_t len);
    // The queued amount below which Consume asks for more (at least one segment).
    void SetLowWater(uint32_t bytes);
    uint32_t LowWater() const { return m_lowWater; }
    // True when the writer may go on at once without waiting for the device.
    bool WantsMore() const { return m_queued <= int64_t(m_lowWater); }

private:
    uint32_t m_segment;
    std::vector<uint8_t> m_data;
    uint32_t m_playPos = 0;
    uint32_t m_writePos = 0;
    int64_t m_queued = 0;   // below 0: the device has played that far past the write position
    uint32_t m_lowWater;
};
