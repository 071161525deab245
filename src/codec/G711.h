// G.711 expansion: one 8-bit A-law or µ-law code to a 16-bit linear sample, by the standard's
// segment rule (the same samples libavcodec's pcm_alaw and pcm_mulaw give).
#pragma once

#include <cstdint>

int16_t ALawToLinear(uint8_t code);
int16_t MuLawToLinear(uint8_t code);
