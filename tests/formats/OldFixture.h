// Helpers for the tests of the 1.20, 3.00 and 4.x readers: a folder of recordings, record lists,
// and reading back what the readers hand out.
#pragma once

#include "CxFileReader.h"
#include "RecordingWriter.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace oldfx {

using fixture::Record;
using fixture::Recording;

inline Record Video(uint64_t ms, bool key, size_t bytes = 40)
{
    Record r;
    r.kind = kKindVideo;
    r.key = key ? 1 : 0;
    r.time = ms;
    r.payload.assign(bytes, uint8_t(0xA0 + (ms / 40) % 16));
    return r;
}

inline Record Audio(uint64_t ms, size_t bytes = 24)
{
    Record r;
    r.kind = kKindAudio;
    r.time = ms;
    r.payload.assign(bytes, 0x55);
    return r;
}

inline Record Gps(uint64_t ms)
{
    Record r;
    r.kind = kKindGps;
    r.time = ms;
    std::string raw(53, '\0');
    raw.replace(0, 6, "150316");
    raw.replace(7, 6, "235959");
    raw[17] = 'A';
    raw.replace(18, 9, "3150.1234");
    raw[28] = 'N';
    raw.replace(29, 10, "11720.5678");
    raw[40] = 'E';
    raw.replace(41, 4, "12.5");
    raw.replace(47, 3, "270");
    r.payload.assign(raw.begin(), raw.end());
    return r;
}

// `seconds` seconds of footage: each second a key picture, `pictures - 1` further pictures and
// one audio block; a closing audio record keeps the last picture away from the end of the file.
inline std::vector<Record> Footage(int seconds, int pictures = 5, uint64_t t0 = 1000000)
{
    std::vector<Record> out;
    for (int s = 0; s < seconds; ++s) {
        for (int p = 0; p < pictures; ++p) {
            uint64_t t = t0 + uint64_t(s) * 1000 + uint64_t(p) * (1000 / pictures);
            out.push_back(Video(t, p == 0));
            if (p == 0)
                out.push_back(Audio(t));
        }
    }
    out.push_back(Audio(t0 + uint64_t(seconds) * 1000));
    return out;
}

inline Recording Old(uint32_t version, std::vector<Record> records)
{
    Recording r;
    r.version = version;
    r.records = std::move(records);
    r.channels[0].frameRate = 5;
    r.channels[0].width = 320;
    r.channels[0].height = 240;
    r.audioFormat = 2;
    return r;
}

// A scratch folder that recordings are written into; in memory when the system has it:
// repairs flush their file, and the damage tests repair hundreds of files.
class RecordingDir : public testsupport::TempDir {
public:
    RecordingDir() : TempDir("old", testsupport::MemoryBackedRoot()) {}

    std::string Write(const std::string& name, const Recording& rec) const
    {
        std::string p = File(name);
        EXPECT_TRUE(fixture::Write(p, rec));
        return p;
    }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::string p = File(name);
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using ReaderPtr = std::unique_ptr<CxFileReader>;

inline ReaderPtr OpenReader(const std::string& path, int writable = 0, std::string* cls = nullptr)
{
    const char* name = nullptr;
    ReaderPtr r(CreateFileReader(writable, path, 0, &name));
    if (cls)
        *cls = name ? name : "";
    return r;
}

struct Frame {
    uint8_t type;
    uint8_t key;
    uint64_t time;
    uint32_t held;
    uint32_t offset;   // where the record's head was
};

// Every unit the reader returns from where it stands (at most `limit`).
inline std::vector<Frame> ReadAll(CxFileReader& r, size_t limit = 100000)
{
    std::vector<Frame> out;
    for (size_t i = 0; i < limit; ++i) {
        uint32_t at = r.GetOffset();
        CxMemUnit* u = nullptr;
        if (!r.ReadFrame(&u))
            break;
        std::unique_ptr<CxMemUnit> keep(u);
        out.push_back(Frame{u->Head()->type, u->Head()->keyFrame, u->Head()->timestamp, u->Held(), at});
    }
    return out;
}

// Head positions of the records as the writer lays them out from `base`.
inline std::vector<uint32_t> HeadPositions(const std::vector<Record>& records, uint32_t base, size_t headSize)
{
    std::vector<uint32_t> out;
    uint32_t at = base;
    for (const Record& r : records) {
        at += uint32_t(r.strayBefore.size());
        out.push_back(at);
        at += uint32_t(headSize + r.payload.size());
    }
    return out;
}

} // namespace oldfx
