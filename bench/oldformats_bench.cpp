// The worst case of the 1.20 duration scan: a file whose last 5 MiB hold no usable picture
// head (only noise and pictures stamped too late), so Open looks at every position.
//   oldformats_bench write FILE   writes such a file
//   oldformats_bench time FILE    prints the best Open time and the best time to read the
//                                 last 5 MiB, in milliseconds
#include "CxFileReader.h"
#include "FrameRecords.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t kTail = 5242880;
constexpr uint64_t kT0 = 1000000;
constexpr int kRounds = 15;

void PutHead(std::vector<uint8_t>& out, uint8_t type, uint8_t key, uint16_t length, uint64_t time)
{
    FrameHead h{kRecordMagic, kRecordMagic2, type, key, length, time};
    uint8_t raw[20];
    UnmapHead(HeadForm::Bytes20, h, raw);
    out.insert(out.end(), raw, raw + sizeof raw);
}

int Write(const char* path)
{
    std::vector<uint8_t> out(100, 0);
    const uint32_t words[2] = {kFileMagic, 0x101};
    std::memcpy(out.data(), words, sizeof words);
    out[37] = 25;
    PutHead(out, 1, 1, 1000, kT0);
    out.resize(out.size() + 1000, 0x42);
    // Noise with a picture head every 4 KiB, each stamped 5000 s after the first picture.
    std::mt19937 rng(1);
    const size_t end = out.size() + kTail + 4096;
    while (out.size() < end) {
        for (int i = 0; i < 4096 - 20; ++i)
            out.push_back(uint8_t(rng()));
        PutHead(out, 1, 0, 0, kT0 + 5000000);
    }
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int Time(const char* path)
{
    double bestOpen = 1e9, bestRead = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<CxFileReader> r(CreateFileReader(0, path, 0));
        auto t1 = std::chrono::steady_clock::now();
        if (!r || r->GetDuration() != 0) {
            std::fprintf(stderr, "%s: not the worst case\n", path);
            return 1;
        }
        bestOpen = std::min(bestOpen, Ms(t1 - t0));
    }
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        int fd = ::open(path, O_RDONLY);
        off_t size = ::lseek(fd, 0, SEEK_END);
        std::unique_ptr<uint8_t[]> buf(new uint8_t[kTail]);
        ssize_t got = ::pread(fd, buf.get(), kTail, size - off_t(kTail));
        ::close(fd);
        auto t1 = std::chrono::steady_clock::now();
        if (got != ssize_t(kTail))
            return 1;
        bestRead = std::min(bestRead, Ms(t1 - t0));
    }
    std::printf("%.3f %.3f\n", bestOpen, bestRead);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "time") == 0)
        return Time(argv[2]);
    std::fprintf(stderr, "usage: oldformats_bench write|time FILE\n");
    return 2;
}
