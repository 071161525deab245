// G.726 ADPCM decoding at 16, 24, 32 and 40 kbit/s (2 to 5 bits a code), driven by the
// standard's quantizer tables, in the fixed-point form libavcodec uses, so that the two give
// the same samples. The state is plain data: it may live in any memory the caller gives.
#pragma once

#include <cstddef>
#include <cstdint>

struct G726State {
    struct Float11 {   // a value as sign, exponent and 6-bit mantissa
        int16_t mant;
        uint8_t exp;
        uint8_t sign;
    };
    int32_t bits;       // bits a code
    int32_t a[2];       // pole predictor coefficients
    int32_t b[6];       // zero predictor coefficients
    int32_t pk[2];      // signs of the last partial signal estimates
    Float11 sr[2];      // last reconstructed signals
    Float11 dq[6];      // last quantized differences
    int32_t ap, yu, yl, y, dms, dml, td, se, sez;
};

// Starts a stream of `bits`-bit codes (2 to 5); false for another width.
bool G726Reset(G726State* state, int bits);
// Decodes `samples` codes from `in` into 16-bit samples. lowBitsFirst: each byte's first code
// sits in its low bits (RFC 3551 packing); otherwise in its high bits (left-justified).
void G726Decode(G726State* state, const uint8_t* in, size_t samples, bool lowBitsFirst, int16_t* out);
