// Raw GPS payloads as recorders store them, and a track that drives along city streets.
#include "MediaSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace media {
namespace {

// Places a text in a fixed field, always leaving its terminating zero inside the field.
void PutText(std::vector<uint8_t>& raw, size_t at, size_t field, const char* text)
{
    size_t n = std::min(std::strlen(text), field - 1);
    std::memcpy(raw.data() + at, text, n);
}

// DDMM.MMMM (degreeDigits = 2) or DDDMM.MMMM (3), rounded to the last digit shown.
std::string DegreesMinutes(double degrees, int degreeDigits)
{
    const long long tenThousandths = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const long long deg = tenThousandths / 600000, rest = tenThousandths % 600000;
    char text[48];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, deg, rest / 10000,
                  rest % 10000);
    return text;
}

// Small deterministic generator (the standard distributions differ between libraries).
struct Random {
    uint64_t state;
    explicit Random(int seed) : state(0x9E3779B97F4A7C15ull ^ uint64_t(seed) * 0xBF58476D1CE4E5B9ull) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    int Between(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

} // namespace

std::vector<uint8_t> GpsPayload(const GpsFix& fix)
{
    std::vector<uint8_t> raw(kRawGpsSize, 0);
    std::tm t{};
    gmtime_r(&fix.time, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    PutText(raw, 0, 7, text);
    std::snprintf(text, sizeof text, "%02d%02d%02d.00", t.tm_hour, t.tm_min, t.tm_sec);
    PutText(raw, 7, 10, text);
    raw[17] = fix.valid ? 'A' : 'V';
    PutText(raw, 18, 10, DegreesMinutes(fix.latitude, 2).c_str());
    raw[28] = fix.latitude < 0 ? 'S' : 'N';
    PutText(raw, 29, 11, DegreesMinutes(fix.longitude, 3).c_str());
    raw[40] = fix.longitude < 0 ? 'W' : 'E';
    std::snprintf(text, sizeof text, "%.1f", std::fmin(std::fmax(fix.speed, 0.0), 999.9));
    PutText(raw, 41, 6, text);
    double dir = std::fmod(std::fmod(fix.direction, 360.0) + 360.0, 360.0);
    if (dir >= 359.95) dir = 0;
    std::snprintf(text, sizeof text, "%.1f", dir);
    PutText(raw, 47, 6, text);
    return raw;
}

std::vector<uint8_t> GpsPayload(std::time_t time, double latitude, double longitude, double speed,
                                double direction, bool valid)
{
    return GpsPayload(GpsFix{time, latitude, longitude, speed, direction, valid});
}

std::vector<GpsFix> RoadTrack(std::time_t start, int seconds, int seed, double latitude,
                              double longitude)
{
    // The vehicle cruises along a street, slows down for a corner, turns by a right angle over
    // a few seconds and now and then waits at a light; the streets run a few degrees off north.
    constexpr double kMetresPerDegree = 111320.0;
    Random rnd(seed);
    const double gridAngle = 8.0;
    double heading = gridAngle + 90.0 * rnd.Between(0, 3);
    double speed = 0;
    double target = rnd.Between(30, 60);
    int runLeft = rnd.Between(15, 40), turnLeft = 0, waitLeft = 0;
    double turnStep = 0;

    std::vector<GpsFix> track;
    track.reserve(size_t(std::max(0, seconds)));
    // Each fix reports the speed and course of the second that led to it.
    for (int s = 0; s < seconds; ++s) {
        track.push_back(GpsFix{start + s, latitude, longitude, speed, heading, true});
        if (waitLeft > 0) {
            speed = 0;
            if (--waitLeft == 0) target = rnd.Between(30, 60);
        } else if (turnLeft > 0) {
            heading += turnStep;
            speed += (18.0 - speed) * 0.5;
            if (--turnLeft == 0) {
                runLeft = rnd.Between(15, 40);
                target = rnd.Between(30, 60);
            }
        } else {
            const double want = runLeft <= 4 ? 20.0 : target;
            speed += std::fmax(-8.0, std::fmin(5.0, want - speed));
            if (--runLeft <= 0) {
                if (rnd.Between(0, 4) == 0) {
                    waitLeft = rnd.Between(4, 9);
                    runLeft = rnd.Between(10, 30);
                } else {
                    turnLeft = 4;
                    turnStep = (rnd.Between(0, 1) ? 90.0 : -90.0) / turnLeft;
                }
            }
        }
        heading = std::fmod(heading + 360.0, 360.0);
        const double metres = speed / 3.6;
        const double rad = heading * M_PI / 180.0;
        latitude += metres * std::cos(rad) / kMetresPerDegree;
        longitude += metres * std::sin(rad) / (kMetresPerDegree * std::cos(latitude * M_PI / 180.0));
    }
    return track;
}

} // namespace media
