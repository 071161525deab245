// The voice decoder: the first byte picks the coding (the five known ones, or the byte itself,
// which must be refused when unknown); then frames follow, each as a length word, a byte that
// picks the output room, and the frame's bytes. The adaptive codings carry their state across.
#include "FuzzSupport.h"
#include "VoiceDecoder.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    static const int kCodings[] = {kVoiceALaw, kVoiceMuLaw, kVoiceDvi4, kVoiceG726_16, kVoiceG726_40};
    const uint8_t pick = in.Byte();
    const int coding = pick < 250 ? kCodings[pick % 5] : pick;
    const size_t stateSize = VoiceStateSize(coding);
    if (stateSize == 0) {
        uint8_t block[64] = {};
        if (VoiceDecReset(block, coding) != kVoiceBadState)
            std::abort();
        return 0;
    }
    std::vector<uint8_t> state(stateSize);
    if (VoiceDecReset(state.data(), coding) != kVoiceOk)
        std::abort();
    std::vector<int16_t> out(kVoiceOutputSamples);
    while (in.Left() > 0) {
        size_t got = 0;
        const uint16_t want = in.Word();
        const uint8_t room = in.Byte();
        const size_t capacity = room < 128 ? out.size() : size_t(room - 128) * 8;
        const uint8_t* frame = in.Take(want, &got);
        // The decoder reads *length bytes: hand it a copy of exactly those, so a read past the
        // frame is seen.
        std::vector<uint8_t> copy(frame, frame + got);
        uint16_t length = uint16_t(got);
        const int r = VoiceDecodeFrame(state.data(), copy.data(), out.data(), &length, capacity);
        if (r != kVoiceOk && r != kVoiceTooLong && r != kVoiceBadFrame)
            std::abort();
        if (length > capacity || (r != kVoiceOk && length != 0))
            std::abort();
        fuzz::Touch(reinterpret_cast<const uint8_t*>(out.data()), size_t(length) * 2);
    }
    VoiceDecRelease(state.data());
    return 0;
}
