// The four voice decoder states a player or an export keeps, and which of them a recording's
// audio format selects.
#pragma once

#include "VoiceDecoder.h"

#include <cstdint>

// The coding that decodes a recording whose header names `audioFormat`:
// 0 -> G.726 16 kbit/s, 5 -> mu-law, 6 -> G.726 40 kbit/s, anything else -> DVI4.
int VoiceCodingForAudioFormat(int audioFormat);

struct VoiceStates {
    alignas(16) uint8_t stateA[128];   // coding 4
    alignas(16) uint8_t stateB[128];   // coding 39
    alignas(16) uint8_t stateC[8];     // coding 2
    alignas(16) uint8_t stateD[16];    // coding 3

    VoiceStates() { ResetAll(); }
    ~VoiceStates();
    VoiceStates(const VoiceStates&) = delete;
    VoiceStates& operator=(const VoiceStates&) = delete;
    // Resets C with 2, A with 4, B with 39 and D with 3, in that order.
    void ResetAll();
    // The state that decodes a recording of `audioFormat`.
    void* ForAudioFormat(int audioFormat);
};
