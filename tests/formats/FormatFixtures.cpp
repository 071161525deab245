/*
 * Builds synthetic recordings in memory, puts them on disk and reads them back through the reader
 * factory. The record builders fill payloads from a formula, so the same arguments give the same
 * bytes on every run. Plain strings such records into a timed sequence, WriteAndOpen saves a
 * recording and hands its path to Open, and ReadHeads then steps the resulting reader forward.
 */
#include "FormatFixtures.h"

#include "PlatformFile.h"

#include <cstring>
#include <fstream>

namespace fx {

// Arithmetic wraps at 256: seed 250 gives 250, 1, 8.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

fixture::Record Video(uint8_t channel, bool key, uint64_t time, size_t size)
{
    fixture::Record r;
    r.kind = kKindVideo;
    r.channel = channel;
    r.key = key ? 1 : 0;
    r.time = time;
    r.payload = Bytes(size, uint8_t(time));
    return r;
}

fixture::Record Audio(uint8_t channel, uint64_t time, size_t size)
{
    fixture::Record r = Other(kKindAudio, channel, time, size);
    return r;
}

fixture::Record Other(uint8_t kind, uint8_t channel, uint64_t time, size_t size)
{
    fixture::Record r;
    r.kind = kind;
    r.channel = channel;
    r.time = time;
    r.payload = Bytes(size, uint8_t(kind * 31 + time));
    return r;
}

// The zero fill leaves a zero byte after each text field: a six-character date takes bytes 0 to 5
// and the clock starts at 7. The last field ends at byte 51 of 53.
fixture::Record Gps(uint8_t channel, uint64_t time, const char* date, const char* clock)
{
    fixture::Record r = Other(kKindGps, channel, time, 0);
    r.payload.assign(53, 0);
    std::memcpy(&r.payload[0], date, std::strlen(date));
    std::memcpy(&r.payload[7], clock, std::strlen(clock));
    r.payload[17] = 'A';
    std::memcpy(&r.payload[18], "3150.1234", 9);
    r.payload[28] = 'N';
    std::memcpy(&r.payload[29], "11720.5678", 10);
    r.payload[40] = 'E';
    std::memcpy(&r.payload[41], "42.5", 4);
    std::memcpy(&r.payload[47], "270.0", 5);
    return r;
}

fixture::Recording Plain(uint32_t version, int channels, int seconds)
{
    fixture::Recording rec = fixture::WithChannels(version, channels);
    const uint64_t t0 = 1000000;
    for (int s = 0; s < seconds; ++s) {
        for (int f = 0; f < 5; ++f) {
            // Second 2, picture 3 gives 1000000 + 2000 + 600 = 1002600.
            uint64_t t = t0 + uint64_t(s) * 1000 + uint64_t(f) * 200;
            for (int c = 1; c <= channels; ++c) {
                // The size differs by channel (65 bytes for channel 1, 66 for channel 2), as the
                // payload seed depends on time alone.
                rec.records.push_back(Video(uint8_t(c), f == 0, t, 64 + size_t(c)));
                if (f == 0)
                    rec.records.push_back(Audio(uint8_t(c), t));
            }
        }
    }
    return rec;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(os::PathFromUtf8(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(os::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::unique_ptr<CxFileReader> Open(const std::string& path, int channel, int writable, std::string* className)
{
    const char* name = nullptr;
    std::unique_ptr<CxFileReader> r(CreateFileReader(writable, path, channel, &name));
    if (className)
        *className = r && name ? name : "";
    return r;
}

std::unique_ptr<CxFileReader> WriteAndOpen(const std::string& path, const fixture::Recording& rec, int channel,
                                           std::string* className)
{
    // On a failed write className keeps its old value.
    if (!fixture::Write(path, rec))
        return nullptr;
    return Open(path, channel, 0, className);
}

std::vector<FrameHead> ReadHeads(CxFileReader& r, size_t max)
{
    std::vector<FrameHead> heads;
    while (heads.size() < max) {
        CxMemUnit* u = nullptr;
        if (!r.StepFrame(0, &u, 0) || !u)
            break;
        // The head is copied out before the unit holding it is deleted.
        heads.push_back(*u->Head());
        delete u;
    }
    return heads;
}

} // namespace fx
