/*
 * Expands G.726 ADPCM codes of 2 to 5 bits into 16-bit samples. G726Reset prepares a state for one
 * code width; G726Decode then unpacks codes from the bytes and passes each to DecodeOne. There the
 * code gives a difference that is added to the predicted signal, and the result adapts the
 * predictor and the scale used for the next code. Each sample thus depends on those before it, so
 * a stream needs its own state and its codes in order.
 */
#include "G726.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace {

// Per width: the inverse quantizer's log values, the scale factor's multipliers W and the
// speed control's F, each by code (sign bit included).
struct Tables {
    // Each array has one entry per code, and a code shares its values with its bitwise complement:
    // codes 0 and 15 of the 4-bit tables match.
    const int16_t* iquant;
    const int16_t* w;
    const uint8_t* f;
};

constexpr int16_t kIquant16[] = {116, 365, 365, 116};
constexpr int16_t kW16[] = {-22, 439, 439, -22};
constexpr uint8_t kF16[] = {0, 7, 7, 0};

// INT16_MIN keeps the sum in InverseQuantize negative at every scale, which makes the difference
// 0.
constexpr int16_t kIquant24[] = {INT16_MIN, 135, 273, 373, 373, 273, 135, INT16_MIN};
constexpr int16_t kW24[] = {-4, 30, 137, 582, 582, 137, 30, -4};
constexpr uint8_t kF24[] = {0, 1, 2, 7, 7, 2, 1, 0};

constexpr int16_t kIquant32[] = {INT16_MIN, 4, 135, 213, 273, 323, 373, 425,
                                 425,       373, 323, 273, 213, 135, 4,  INT16_MIN};
constexpr int16_t kW32[] = {-12, 18, 41, 64, 112, 198, 355, 1122, 1122, 355, 198, 112, 64, 41, 18, -12};
constexpr uint8_t kF32[] = {0, 0, 0, 1, 1, 1, 3, 7, 7, 3, 1, 1, 1, 0, 0, 0};

constexpr int16_t kIquant40[] = {INT16_MIN, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429,
                                 459,       488, 514, 539, 566, 566, 539, 514, 488, 459, 429,
                                 395,       358, 318, 274, 224, 169, 104, 28,  -66, INT16_MIN};
constexpr int16_t kW40[] = {14,  14,  24,  39,  40,  41,  58,  100, 141, 179, 219, 280, 358, 440, 529, 696,
                            696, 529, 440, 358, 280, 219, 179, 141, 100, 58,  41,  40,  39,  24,  14,  14};
constexpr uint8_t kF40[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6,
                            6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

constexpr Tables kTables[4] = {
    {kIquant16, kW16, kF16}, {kIquant24, kW24, kF24}, {kIquant32, kW32, kF32}, {kIquant40, kW40, kF40}};

using Float11 = G726State::Float11;

inline int Sign(int v) { return v < 0 ? -1 : 1; }

// floor(log2(v)) for 0 < v < 65536; 0 for 0.
inline int Log2(unsigned v) { return v ? 31 - std::countl_zero(v) : 0; }

inline Float11 ToFloat(int i)
{
    // The value is mant * 2^exp / 64, with mant from 32 to 63. For 100, exp is 7 and mant is 6400
    // >> 7 = 50; 0 is held as mant 32 with exp 0.
    Float11 f;
    f.sign = i < 0;
    const unsigned m = unsigned(i < 0 ? -i : i);
    f.exp = uint8_t(Log2(m) + (m != 0));
    f.mant = int16_t(m ? (m << 6) >> f.exp : 1 << 5);
    return f;
}

// A product of two such values, kept in 16 signed bits (it wraps at the extremes, as
// libavcodec's does).
inline int Multiply(const Float11& x, const Float11& y)
{
    // (res << exp) >> 19 is res << (exp - 19) or res >> (19 - exp), without a branch.
    const int64_t product = int64_t((x.mant * y.mant + 0x30) >> 4) << (x.exp + y.exp);
    const int res = int(product >> 19);
    const int negative = -int(x.sign ^ y.sign);   // 0 or -1
    return int16_t((res ^ negative) - negative);
}

// The magnitude is kept in 16 signed bits: at the largest scales it wraps, as libavcodec's does.
inline int InverseQuantize(const G726State& s, const Tables& t, int code)
{
    // Adds in the log domain, 128 steps to a doubling, then converts back. 4-bit code 7 just after
    // a reset gives 425 + 136 = 561: exponent 4, fraction 49, so (177 << 4) >> 7 = 22.
    const int dql = t.iquant[code] + (s.y >> 2);
    const int dex = (dql >> 7) & 0xF;
    const int dqt = (1 << 7) + (dql & 0x7F);
    return dql < 0 ? 0 : int16_t((dqt << dex) >> 7);
}

int16_t DecodeOne(G726State& s, const Tables& t, int code)
{
    const int sign = code >> (s.bits - 1);
    int dq = InverseQuantize(s, t, code);

    // Transition detection: a tone that stops resets the predictor.
    const int ylint = s.yl >> 15;
    const int ylfrac = (s.yl >> 10) & 0x1F;
    const int thr2 = ylint > 9 ? 0x1F << 10 : (0x20 + ylfrac) << ylint;
    // Compares the magnitude, so it must come before the sign is applied; s.td is still the
    // previous code's.
    const bool tr = s.td == 1 && dq > ((3 * thr2) >> 2);

    if (sign)
        dq = -dq;
    const int reconstructed = int16_t(s.se + dq);

    // Predictor coefficients.
    const int pk0 = (s.sez + dq) ? Sign(s.sez + dq) : 0;
    const int dq0 = dq ? Sign(dq) : 0;
    if (tr) {
        s.a[0] = s.a[1] = 0;
        std::fill(std::begin(s.b), std::end(s.b), 0);
    } else {
        // Uses the old a[0], so a[1] is updated first; a[0] is then limited by the new a[1]. With
        // a[1] at 12288, a[0] stays within 3072 either way.
        const int fa1 = std::clamp((-s.a[0] * s.pk[0] * pk0) >> 5, -256, 255);
        s.a[1] += 128 * pk0 * s.pk[1] + fa1 - (s.a[1] >> 7);
        s.a[1] = std::clamp(s.a[1], -12288, 12288);
        s.a[0] += 64 * 3 * pk0 * s.pk[0] - (s.a[0] >> 8);
        s.a[0] = std::clamp(s.a[0], -(15360 - s.a[1]), 15360 - s.a[1]);
        for (int i = 0; i < 6; ++i)
            s.b[i] += 128 * dq0 * (1 - 2 * s.dq[i].sign) - (s.b[i] >> 8);
    }

    // Delay lines.
    s.pk[1] = s.pk[0];
    s.pk[0] = pk0 ? pk0 : 1;
    s.sr[1] = s.sr[0];
    s.sr[0] = ToFloat(reconstructed);
    for (int i = 5; i > 0; --i)
        s.dq[i] = s.dq[i - 1];
    s.dq[0] = ToFloat(dq);
    s.dq[0].sign = uint8_t(sign);   // the code's sign, also for a difference of 0

    s.td = s.a[1] < -11776;

    // Speed control.
    s.dms += (t.f[code] << 4) + ((-s.dms) >> 5);
    s.dml += (t.f[code] << 4) + ((-s.dml) >> 7);
    if (tr) {
        s.ap = 256;
    } else {
        // Decays toward 0, or with the added 0x20 settles near 512, where 1/16 of it equals the
        // addition.
        s.ap += (-s.ap) >> 4;
        if (s.y <= 1535 || s.td || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
            s.ap += 0x20;
    }

    // Scale factor.
    s.yu = std::clamp(s.y + t.w[code] + ((-s.y) >> 5), 544, 5120);
    s.yl += s.yu + ((-s.yl) >> 6);
    // The weight runs from 0, the slow scale yl alone, to 64, the fast scale yu alone; yl carries
    // 6 more fraction bits.
    const int al = s.ap >= 256 ? 1 << 6 : s.ap >> 2;
    s.y = (s.yl + (s.yu - (s.yl >> 6)) * al) >> 6;

    // Signal estimate for the next code.
    int se = 0;
    for (int i = 0; i < 6; ++i)
        se += Multiply(ToFloat(s.b[i] >> 2), s.dq[i]);
    // Taken between the loops, as sez must hold only the part from the six differences.
    s.sez = se >> 1;
    for (int i = 0; i < 2; ++i)
        se += Multiply(ToFloat(s.a[i] >> 2), s.sr[i]);
    s.se = se >> 1;

    return int16_t(std::clamp(reconstructed * 4, -0xFFFF, 0xFFFF));
}

} // namespace

bool G726Reset(G726State* s, int bits)
{
    if (!s || bits < 2 || bits > 5)
        return false;
    std::memset(s, 0, sizeof *s);
    s->bits = bits;
    for (int i = 0; i < 2; ++i) {
        s->sr[i].mant = 1 << 5;
        s->pk[i] = 1;
    }
    // The same form ToFloat gives 0, so the delay lines start as silence.
    for (int i = 0; i < 6; ++i)
        s->dq[i].mant = 1 << 5;
    s->yu = 544;
    s->yl = 34816;
    s->y = 544;
    return true;
}

// Needs a state that G726Reset accepted. Bits left over at the end are dropped, so a call should
// end on a whole byte, such as 8 samples of 3 bits.
void G726Decode(G726State* s, const uint8_t* in, size_t samples, bool lowBitsFirst, int16_t* out)
{
    const Tables& t = kTables[s->bits - 2];
    const unsigned bits = unsigned(s->bits);
    const unsigned mask = (1u << bits) - 1;
    uint32_t acc = 0;      // bits not yet used
    unsigned have = 0;     // how many
    for (size_t n = 0; n < samples; ++n) {
        // A code has at most 5 bits, so one more byte is enough. With 4 bits, byte 0x2B gives 11
        // then 2 when low bits come first, otherwise 2 then 11.
        if (have < bits) {
            acc = lowBitsFirst ? acc | uint32_t(*in++) << have : acc << 8 | *in++;
            have += 8;
        }
        int code;
        if (lowBitsFirst) {
            code = int(acc & mask);
            acc >>= bits;
        } else {
            code = int((acc >> (have - bits)) & mask);
        }
        have -= bits;
        out[n] = DecodeOne(*s, t, code);
    }
}
