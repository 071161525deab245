// vidorra-fixtures: writes the demo folder, or one recording of any version, from synthesised
// media.
//   vidorra-fixtures demo DIR
//   vidorra-fixtures file VERSION OUT [--channels N] [--seconds S] [--codec h264|h265]
//                         [--width W --height H] [--fps F] [--no-audio] [--no-gps]
//                         [--bitrate B[k|M]] [--detail flat|noise]
// --bitrate and --detail noise make footage that costs what a recorder's does (the test card under
// a moving texture and grain, coded at the given rate), for load tests and benchmarks.
// OUT is a file name, or a folder (existing, or ending in "/") that receives the files under
// the names the disk search recognises. A per-channel recording of several channels written to
// a file name puts channel n into NAME_Cn.EXT. The written paths are printed one per line.
#include "DemoFolder.h"
#include "SampleRecordings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: vidorra-fixtures demo DIR\n"
                 "       vidorra-fixtures file VERSION OUT [--channels N] [--seconds S]\n"
                 "                             [--codec h264|h265] [--width W --height H] [--fps F]\n"
                 "                             [--no-audio] [--no-gps]\n"
                 "                             [--bitrate B[k|M]] [--detail flat|noise]\n"
                 "VERSION: 1.20 3.00 4.00 4.01 4.02 5.00 5.01 5.02 5.03 5.10 6.00 7.00 8.00\n");
    return 2;
}

bool Number(const char* text, int lo, int hi, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// "4M", "500k" or a plain number of bits a second; from 16 kbit/s to 100 Mbit/s.
bool BitRate(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno || end == text) return false;
    double scale = 1;
    if (*end == 'k' || *end == 'K') scale = 1e3, ++end;
    else if (*end == 'm' || *end == 'M') scale = 1e6, ++end;
    if (*end) return false;
    const double bits = value * scale;
    if (!(bits >= 16e3 && bits <= 100e6)) return false;
    out = int(bits);
    return true;
}

int Demo(const std::string& dir)
{
    std::string error;
    if (!sample::WriteDemoFolder(dir, error)) {
        std::fprintf(stderr, "vidorra-fixtures: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", dir.c_str());
    return 0;
}

int File(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 4) return Usage();
    sample::Spec spec;
    spec.version = sample::ParseVersion(argv[2]);
    if (!spec.version) {
        std::fprintf(stderr, "vidorra-fixtures: unknown version \"%s\"\n", argv[2]);
        return 2;
    }
    const std::string out = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string opt = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (opt == "--no-audio") { spec.audio = false; continue; }
        if (opt == "--no-gps") { spec.gps = false; continue; }
        if (!value) return Usage();
        ++i;
        if (opt == "--channels") ok = Number(value, 1, 8, spec.channels);
        else if (opt == "--seconds") ok = Number(value, 1, 3600, spec.seconds);
        else if (opt == "--width") ok = Number(value, 16, 4096, spec.width) && spec.width % 2 == 0;
        else if (opt == "--height") ok = Number(value, 16, 4096, spec.height) && spec.height % 2 == 0;
        else if (opt == "--fps") ok = Number(value, 1, 60, spec.fps);
        else if (opt == "--bitrate") ok = BitRate(value, spec.bitrate);
        else if (opt == "--detail") {
            if (!std::strcmp(value, "flat")) spec.detail = media::Detail::Flat;
            else if (!std::strcmp(value, "noise")) spec.detail = media::Detail::Noise;
            else ok = false;
        } else if (opt == "--codec") {
            if (!std::strcmp(value, "h264")) spec.codec = media::VideoCodec::H264;
            else if (!std::strcmp(value, "h265")) spec.codec = media::VideoCodec::H265;
            else ok = false;
        } else {
            return Usage();
        }
        if (!ok) {
            std::fprintf(stderr, "vidorra-fixtures: bad value \"%s\" for %s\n", value, opt.c_str());
            return 2;
        }
    }
    if (spec.codec == media::VideoCodec::H265 && spec.version != 0x800) {
        std::fprintf(stderr, "vidorra-fixtures: H.265 pictures exist in 8.00 files only\n");
        return 2;
    }
    std::vector<sample::File> files = sample::Build(spec);
    if (files.empty()) {
        std::fprintf(stderr, "vidorra-fixtures: cannot make the recording: %s\n",
                     media::LastError().c_str());
        return 1;
    }
    std::error_code ec;
    const bool toFolder = fs::is_directory(out, ec) || out.back() == '/';
    if (toFolder) fs::create_directories(out, ec);
    for (size_t i = 0; i < files.size(); ++i) {
        fs::path path;
        if (toFolder) {
            path = fs::path(out) / files[i].name;
        } else if (files.size() == 1) {
            path = out;
        } else {
            const fs::path p(out);
            path = p.parent_path() / (p.stem().string() + "_C" + std::to_string(i + 1) +
                                      p.extension().string());
        }
        if (!fixture::Write(path.string(), files[i].recording)) {
            std::fprintf(stderr, "vidorra-fixtures: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "demo")) return Demo(argv[2]);
    if (argc >= 2 && !std::strcmp(argv[1], "file")) return File(argc, argv);
    return Usage();
}
