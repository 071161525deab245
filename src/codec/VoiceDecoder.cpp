/*
 * Decodes voice frames of five codings into 16-bit samples, with all lasting state in a block the
 * caller owns. VoiceDecReset fills the block and tags it, VoiceDecodeFrame refuses a block without
 * the tag, and VoiceDecRelease clears the tag. Words and the G.726 state are copied in and out
 * with memcpy, so the block needs no alignment. Nothing here locks, so calls on one block must not
 * overlap.
 */
#include "VoiceDecoder.h"

#include "G711.h"
#include "G726.h"

#include <algorithm>
#include <cstring>

namespace {

// Block layout: a tag that marks a reset block, then the coding, then (G.726) the adaptive
// state. The block holds everything: nothing lives behind it.
constexpr uint32_t kResetTag = 0x56444543u;   // "VDEC"
constexpr size_t kTagOffset = 0;
constexpr size_t kCodingOffset = 4;
constexpr size_t kG726BlockSize = 128;
// Just the tag and the coding: G.711 carries nothing from one frame to the next.
constexpr size_t kG711BlockSize = 8;
// Only the tag and the coding are used here as well, since each DVI4 frame brings its own
// predictor and step index.
constexpr size_t kDvi4BlockSize = 16;

constexpr size_t kFrameHeadSize = 4;
constexpr size_t kDvi4HeaderSize = 4;

uint32_t LoadWord(const void* block, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, sizeof v);
    return v;
}

void StoreWord(void* block, size_t offset, uint32_t v)
{
    std::memcpy(static_cast<uint8_t*>(block) + offset, &v, sizeof v);
}

int BitsPerCode(int coding)
{
    // Called for the two G.726 codings only, so anything but 16 kbit/s means 40 kbit/s: 40000 /
    // 8000 = 5 bits a sample.
    return coding == kVoiceG726_16 ? 2 : 5;
}

// The G.726 state lives in the block itself, after the tag and the coding.
constexpr size_t kG726StateOffset = 8;
static_assert(kG726StateOffset + sizeof(G726State) <= kG726BlockSize, "the G.726 state must fit its block");

G726State LoadG726(const void* block)
{
    G726State s;
    std::memcpy(&s, static_cast<const uint8_t*>(block) + kG726StateOffset, sizeof s);
    return s;
}

void StoreG726(void* block, const G726State& s)
{
    std::memcpy(static_cast<uint8_t*>(block) + kG726StateOffset, &s, sizeof s);
}

// IMA ADPCM as the DVI4 reference decodes it: each block header gives the predictor (16 bits,
// big-endian) and the step index; two codes a byte, the high nibble first.
void DecodeDvi4(const uint8_t* in, size_t bytes, int16_t* out)
{
    static const int16_t kSteps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int8_t kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    // The cast through int16_t restores the sign: FF FE is 65534 and becomes -2.
    int predicted = int16_t(uint16_t(in[0] << 8 | in[1]));
    // The header byte can hold up to 255, but the step table ends at 88.
    int index = std::min<int>(in[2], 88);
    size_t n = 0;
    for (size_t i = kDvi4HeaderSize; i < bytes; ++i) {
        for (int shift = 4; shift >= 0; shift -= 4) {
            const int code = (in[i] >> shift) & 0x0F;
            const int step = kSteps[index];
            // Each part of the step is shifted, and so cut, on its own. Step 7 with code 7 gives 0
            // + 7 + 3 + 1 = 11, while 7 * 15 / 8 would give 13, so one multiplication is no
            // substitute.
            int diff = step >> 3;
            if (code & 4)
                diff += step;
            if (code & 2)
                diff += step >> 1;
            if (code & 1)
                diff += step >> 2;
            predicted = std::clamp(code & 8 ? predicted - diff : predicted + diff, -32768, 32767);
            // Moved after the step was used: the new index counts from the next code on. The sign
            // bit is masked off, as it has no say in the step size.
            index = std::clamp(index + kIndexMoves[code & 7], 0, 88);
            out[n++] = int16_t(predicted);
        }
    }
}

} // namespace

size_t VoiceStateSize(int coding)
{
    switch (coding) {
    case kVoiceG726_16:
    case kVoiceG726_40: return kG726BlockSize;
    case kVoiceALaw:
    case kVoiceMuLaw: return kG711BlockSize;
    case kVoiceDvi4: return kDvi4BlockSize;
    }
    return 0;
}

int VoiceDecReset(void* state, int coding)
{
    if (!state)
        return kVoiceBadState;
    const size_t size = VoiceStateSize(coding);
    // Size 0 doubles as the test for an unknown coding.
    if (size == 0) {
        // The block's size is unknown: only the tag, which every block has, is cleared.
        StoreWord(state, kTagOffset, 0);
        return kVoiceBadState;
    }
    std::memset(state, 0, size);
    if (coding == kVoiceG726_16 || coding == kVoiceG726_40) {
        G726State s;
        G726Reset(&s, BitsPerCode(coding));
        StoreG726(state, s);
    }
    StoreWord(state, kCodingOffset, uint32_t(coding));
    // The memset wiped any earlier tag, so the block counts as reset only from here on.
    StoreWord(state, kTagOffset, kResetTag);
    return kVoiceOk;
}

int VoiceDecodeFrame(void* state, const uint8_t* input, int16_t* output, uint16_t* length, size_t outputCapacity)
{
    if (!length)
        return kVoiceBadState;
    // *length carries the byte count in and the sample count out. It is saved and zeroed first, so
    // that each failure return below leaves 0 behind.
    size_t bytes = *length;
    *length = 0;
    // The null test on state has to come before LoadWord reads through it. A null input is
    // accepted when there are no bytes to read.
    if (!state || !output || (!input && bytes > 0) || LoadWord(state, kTagOffset) != kResetTag)
        return kVoiceBadState;
    const int coding = int(LoadWord(state, kCodingOffset));

    // The third byte is not compared. A frame of nothing but this head leaves 0 bytes, which is a
    // valid empty frame for G.711 and G.726 but kVoiceBadFrame for DVI4.
    if (bytes >= kFrameHeadSize && input[0] == 0x00 && input[1] == 0x01 && input[3] == 0x00) {
        input += kFrameHeadSize;
        bytes -= kFrameHeadSize;
    }

    size_t samples = 0;
    switch (coding) {
    case kVoiceALaw:
    case kVoiceMuLaw: samples = bytes; break;
    case kVoiceG726_16:
    // The division keeps whole codes only: 21 bytes at 5 bits are 168 bits, which make 33 samples
    // with 3 bits over.
    case kVoiceG726_40: samples = bytes * 8 / size_t(BitsPerCode(coding)); break;
    case kVoiceDvi4:
        if (bytes < kDvi4HeaderSize)
            return kVoiceBadFrame;
        // Two samples for each byte behind the block header: 164 bytes give 320 samples, and a
        // header alone gives none.
        samples = (bytes - kDvi4HeaderSize) * 2;
        break;
    default: return kVoiceBadState;
    }
    // The count must fit the 16-bit *length as well as the output: a DVI4 frame of 40000 bytes
    // would make 79992 samples and is refused however large the buffer. Testing before the
    // decoding keeps the output untouched on failure.
    if (samples > std::min<size_t>(outputCapacity, UINT16_MAX))
        return kVoiceTooLong;

    switch (coding) {
    case kVoiceALaw:
        for (size_t i = 0; i < samples; ++i)
            output[i] = ALawToLinear(input[i]);
        break;
    case kVoiceMuLaw:
        for (size_t i = 0; i < samples; ++i)
            output[i] = MuLawToLinear(input[i]);
        break;
    case kVoiceG726_16:
    case kVoiceG726_40: {
        // The bits left over at the end of a frame make no code and are dropped.
        G726State g726 = LoadG726(state);
        G726Decode(&g726, input, samples, coding == kVoiceG726_16, output);
        // The decoder worked on a copy; without this the next frame would start from the old
        // adaptive state.
        StoreG726(state, g726);
        break;
    }
    case kVoiceDvi4: DecodeDvi4(input, bytes, output); break;
    }
    *length = uint16_t(samples);
    return kVoiceOk;
}

void VoiceDecRelease(void* state)
{
    if (!state)
        return;
    // There is nothing to free, and the tag lies at the same place in each kind of block, so the
    // coding need not be known.
    StoreWord(state, kTagOffset, 0);
}
