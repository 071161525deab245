/*
 * Puts together converter inputs in memory and moves them to and from disk. BuildInput lays a
 * header and then the records end to end, taking type, key and payload from Video, Audio or a
 * test's own changes to them. Payloads are patterns computed from a seed, so equal arguments give
 * equal bytes and a test can rebuild what it expects.
 */
#include "QuillonInput.h"

#include <fstream>
#include <iterator>

namespace qtest {

namespace {
// Appends the low n bytes of v, lowest first; higher bytes are dropped.
void Le(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

Bytes BuildInput(uint8_t framesPerSecond, uint16_t width, uint16_t height, const std::vector<Record>& records)
{
    Bytes b(100, 0);
    b[0] = 0x00;   // the version word; the converter does not look at it
    b[1] = 0x03;
    b[37] = framesPerSecond;
    b[40] = uint8_t(width);
    b[41] = uint8_t(width >> 8);
    b[42] = uint8_t(height);
    b[43] = uint8_t(height >> 8);
    uint64_t time = 1000;
    for (const Record& r : records) {
        b.insert(b.end(), r.strayBefore.begin(), r.strayBefore.end());
        // The head is 4 + 4 + 1 + 1 + 2 + 8 = 20 bytes, and its first eight read 88 77 66 55 44 33
        // 22 11 in the file.
        Le(b, 0x55667788, 4);
        Le(b, 0x11223344, 4);
        b.push_back(r.type);
        b.push_back(r.key);
        Le(b, r.lengthField ? *r.lengthField : r.payload.size(), 2);
        Le(b, time, 8);
        time += 40;
        b.insert(b.end(), r.payload.begin(), r.payload.end());
    }
    return b;
}

Record Video(size_t size, bool key, uint8_t seed)
{
    Record r;
    r.type = 0x11;
    r.key = key ? 1 : 0;
    for (size_t i = 0; i < size; ++i)
        r.payload.push_back(uint8_t(seed + 3 * i));
    return r;
}

Record Audio(size_t size, uint8_t seed)
{
    Record r;
    r.type = 0x21;
    for (size_t i = 0; i < size; ++i)
        r.payload.push_back(uint8_t(seed + 5 * i));
    // Shorter payloads have no room for the frame head and keep the bare pattern. For size 84 the
    // third byte is (84 - 4) / 2 = 40.
    if (size >= 4) {
        r.payload[0] = 0x00;
        r.payload[1] = 0x01;
        r.payload[2] = uint8_t((size - 4) / 2);
        r.payload[3] = 0x00;
    }
    return r;
}

// A file that cannot be opened reads as empty.
Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace qtest
