// The voice decoder calls: a state block in the caller's memory is reset for one coding, then
// decodes coded frames of that coding into 8000 Hz mono 16-bit samples.
//
// A frame that starts with the recorders' frame head 00 01 LL 00 is decoded from behind it;
// a frame without it is decoded whole. The adaptive codings carry their state from one frame
// to the next; a frame decodes to whole samples only (bits left over at its end are dropped).
#pragma once

#include <cstddef>
#include <cstdint>

enum VoiceCoding : int {
    kVoiceALaw = 1,        // G.711 A-law
    kVoiceMuLaw = 2,       // G.711 mu-law
    kVoiceDvi4 = 3,        // IMA ADPCM in RFC 3551's DVI4 blocks (4-byte block header, high nibble first)
    kVoiceG726_16 = 4,     // G.726 16 kbit/s, RFC 3551 packing (first code in the low bits)
    kVoiceG726_40 = 39,    // G.726 40 kbit/s, left-justified packing (first code in the high bits)
};

// Bytes of the state block each coding needs; 0 for a coding this decoder does not know.
size_t VoiceStateSize(int coding);

// The work areas of a sound unit: frames longer than the input area are not decoded, and
// the output area holds this many samples.
constexpr size_t kVoiceWorkAreaBytes = 40960;
constexpr size_t kVoiceOutputSamples = kVoiceWorkAreaBytes / 2;

// Results of the two calls.
enum : int {
    kVoiceOk = 0,
    kVoiceBadState = -1,    // null pointers, unknown coding, or a block never reset
    kVoiceTooLong = -2,     // the samples would not fit the output
    kVoiceBadFrame = -3,    // too short for its coding (a DVI4 frame without its block header)
};

// Prepares `state` (VoiceStateSize(coding) bytes, any alignment, contents ignored) for `coding`.
// The block holds the whole state of the coding, adaptive ones included (nothing is kept
// elsewhere): a copy of a block decodes on from where the block stood.
int VoiceDecReset(void* state, int coding);
// Marks the block as not reset; it must be reset before it decodes again.
void VoiceDecRelease(void* state);

// Decodes *length input bytes into `output` (room for `outputCapacity` samples) and sets
// *length to the samples written. On failure nothing is written and *length is 0.
int VoiceDecodeFrame(void* state, const uint8_t* input, int16_t* output, uint16_t* length,
                     size_t outputCapacity = kVoiceOutputSamples);
