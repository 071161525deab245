// Reading speed and unit memory of the recording readers.
//   formats_bench write FILE        a 1 GiB six-channel 6.00 recording (~20 KB pictures)
//   formats_bench read FILE         every unit of every channel through StepFrame(0): MB/s
//   formats_bench rss FILE          resident memory added while 200 units are held: MB
//   formats_bench repair FILE       seconds to rebuild every channel's index in place
#include "CxFileReader.h"
#include "FrameRecords.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kChannels = 6;
constexpr uint64_t kTarget = 1ull << 30;
// Index slots reserved per channel; at one key frame a second they cover an hour.
constexpr uint32_t kIndexEntries = 3600;

// Copies the value in the machine's own byte order to any offset, aligned or not. The buffer must
// already reach at + sizeof v.
template <typename T> void Put(std::vector<uint8_t>& b, size_t at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }

// Writes the head with an empty index area, then the records, and goes back to fill in the index
// once the records' offsets are known.
int Write(const std::string& path)
{
    const uint64_t indexAt = 48 + 8 * kChannels;
    // With six channels the index starts at 96 and takes 6 * 3600 * 8 = 172800 bytes; a further
    // 43200 bytes stay zero, which puts the first record at 216096.
    const uint64_t recordsAt = indexAt + uint64_t(kChannels) * kIndexEntries * 8 + 43200;
    std::vector<uint8_t> head(recordsAt, 0);
    Put<uint32_t>(head, 0, kFileMagic);
    Put<uint32_t>(head, 4, 0x600);
    std::memcpy(head.data() + 8, "BENCH", 5);
    head[41] = 4;
    head[42] = kChannels;
    for (int c = 0; c < kChannels; ++c) {
        size_t e = 48 + 8 * size_t(c);
        head[e] = uint8_t(c + 1);
        head[e + 1] = 25;
        head[e + 2] = 1;
        Put<uint16_t>(head, e + 4, 704);
        Put<uint16_t>(head, e + 6, 576);
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    std::vector<uint8_t> payload(24000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 131 + 7);
    std::vector<std::vector<IndexEntry>> index(kChannels);
    uint64_t pos = recordsAt;
    const uint64_t t0 = 1700000000000ull;
    // The size is tested only between rounds of all channels, so the file ends a little past
    // kTarget and each channel has the same number of pictures.
    for (uint64_t frame = 0; pos < kTarget; ++frame) {
        for (int c = 1; c <= kChannels; ++c) {
            bool key = frame % 25 == 0;
            uint32_t size = uint32_t(16000 + (frame * 7919 + uint64_t(c) * 104729) % 8000);  // ~20 KB
            if (key)
                size += 4000;
            // Frames are 40 ms apart, so frame 25 is stamped one second after t0. The channel
            // number sits in the low bits of the type: 0x11 for channel 1.
            FrameHead h{kRecordMagic, kRecordMagic2, uint8_t(0x10 | c), uint8_t(key ? 1 : 0), size,
                        t0 + frame * 40};
            // An entry pairs the milliseconds since the first frame with the offset of the
            // record's head, so it must be taken before pos moves on. The cap keeps a channel's
            // entries inside its own block.
            if (key && index[size_t(c - 1)].size() < kIndexEntries)
                index[size_t(c - 1)].push_back(IndexEntry{uint32_t(frame * 40), uint32_t(pos)});
            uint8_t raw[24];
            UnmapHead(HeadForm::Bytes24, h, raw);
            out.write(reinterpret_cast<const char*>(raw), 24);
            out.write(reinterpret_cast<const char*>(payload.data()), size);
            pos += 24 + size;
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        // Each channel's block is 3600 * 8 = 28800 bytes, so channel 2 starts at 96 + 28800 =
        // 28896. Slots without an entry keep the zeros written with the head.
        out.seekp(std::streamoff(indexAt + uint64_t(c) * kIndexEntries * 8));
        out.write(reinterpret_cast<const char*>(index[size_t(c)].data()), std::streamsize(index[size_t(c)].size() * 8));
    }
    // Closed before the test, so that a failure while flushing the last bytes also gives 1.
    out.close();
    return out ? 0 : 1;
}

// Steps one reader per channel to the end and prints seconds, file size, units and payload bytes,
// leaving the rate to be worked out from them. Opening the readers is not timed.
int Read(const std::string& path)
{
    std::vector<std::unique_ptr<CxFileReader>> readers;
    for (int c = 1; c <= kChannels; ++c) {
        readers.emplace_back(CreateFileReader(0, path, c));
        if (!readers.back()) {
            std::fprintf(stderr, "formats_bench: cannot open channel %d of %s\n", c, path.c_str());
            return 1;
        }
    }
    auto start = std::chrono::steady_clock::now();
    uint64_t units = 0, bytes = 0;
    // Round robin, as playback steps its panes.
    for (bool any = true; any;) {
        // The loop ends after a full round in which no reader gave a unit, so a channel that runs
        // out early does not stop the others.
        any = false;
        for (auto& r : readers) {
            CxMemUnit* u = nullptr;
            if (r->StepFrame(0, &u, 0) && u) {
                ++units;
                bytes += u->length;
                any = true;
            }
            // The caller owns the unit; when none was given this deletes null, which does nothing.
            delete u;
        }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t size = readers.front()->fileSize;
    std::printf("%.3f %llu %llu %llu\n", s, (unsigned long long)size, (unsigned long long)units,
                (unsigned long long)bytes);
    return 0;
}

// Linux only: skips the VmRSS: label and reads the number after it, as std::stol passes over the
// blanks and stops at the unit. Gives 0 when the line is not found.
long ResidentKb()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Prints the resident memory added, the sum of the units' Held() in the same 1024 * 1024 measure,
// and how many units were held, which is below 200 when the file runs out first.
int Rss(const std::string& path)
{
    std::unique_ptr<CxFileReader> r(CreateFileReader(0, path, 1));
    if (!r)
        return 1;
    std::vector<CxMemUnit*> held;
    // Reserved before the first reading, so the list does not reallocate between the two readings.
    held.reserve(200);
    long before = ResidentKb();
    uint64_t payload = 0;
    while (held.size() < 200) {
        CxMemUnit* u = nullptr;
        if (!r->StepFrame(0, &u, 0) || !u)
            break;
        payload += u->Held();
        held.push_back(u);
    }
    // Read while the units are still held; after the deletes below, the growth could no longer be
    // seen.
    long after = ResidentKb();
    std::printf("%.2f %.2f %zu\n", (after - before) / 1024.0, double(payload) / (1024.0 * 1024.0), held.size());
    for (CxMemUnit* u : held)
        delete u;
    return 0;
}
// Opens the file with a first argument of 1 and channel 0, unlike the reading modes. The file is
// changed in place, so a repeated run starts from the index the previous one left.
int Repair(const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CxFileReader> r(CreateFileReader(1, path, 0));
    if (!r) {
        std::fprintf(stderr, "formats_bench: cannot open %s for repair\n", path.c_str());
        return 1;
    }
    repairStopFlag = 0;
    r->RepairIndex();
    // Destroyed before the clock is read, so the work of closing the reader counts as well.
    r.reset();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", s);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means a wrong call; the modes themselves return 1 when they fail.
    if (argc != 3) {
        std::fprintf(stderr, "usage: formats_bench write|read|rss|repair FILE\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "write")
        return Write(argv[2]);
    if (mode == "read")
        return Read(argv[2]);
    if (mode == "rss")
        return Rss(argv[2]);
    if (mode == "repair")
        return Repair(argv[2]);
    std::fprintf(stderr, "formats_bench: unknown mode %s\n", argv[1]);
    return 2;
}
