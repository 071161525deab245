// The demo folder's contents and how they are written.
#include "DemoFolder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <tuple>

namespace sample {
namespace {

Spec Make(uint32_t version, int channels, int seconds, Civil start)
{
    Spec s;
    s.version = version;
    s.channels = channels;
    s.seconds = seconds;
    s.start = start;
    s.trackSeed = (start.day * 100 + start.hour) * 100 + start.minute;   // each its own way
    return s;
}

// Cuts every index table of a file to nothing and, where the header keeps a duration, sets it
// to 0: what a recorder leaves when the power fails before it closes the file.
void LoseIndex(fixture::Recording& r)
{
    for (fixture::Channel& c : r.channels) c.index = std::vector<IndexEntry>{};
    r.headerDuration = 0;
}

// Each day is one drive per vehicle: a recording's track goes on from where the vehicle's
// previous recording of that day stopped (each heads its own way, by its own seed).
void ChainTracks(std::vector<DemoRecording>& all)
{
    std::vector<DemoRecording*> order;
    for (DemoRecording& d : all) order.push_back(&d);
    auto key = [](const DemoRecording* d) {
        const Civil& c = d->spec.start;
        return std::make_tuple(d->spec.vehicle, c.year, c.month, c.day, c.hour, c.minute, c.second);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const DemoRecording* a, const DemoRecording* b) { return key(a) < key(b); });
    for (size_t i = 1; i < order.size(); ++i) {
        const Spec& before = order[i - 1]->spec;
        Spec& s = order[i]->spec;
        if (before.vehicle != s.vehicle || before.start.day != s.start.day) continue;
        const std::vector<media::GpsFix> track = TrackOf(before);
        if (track.empty()) continue;
        s.trackLatitude = track.back().latitude;
        s.trackLongitude = track.back().longitude;
    }
}

} // namespace

std::vector<DemoRecording> DemoContents()
{
    using media::AudioCoding;
    using media::VideoCodec;
    std::vector<DemoRecording> all;
    const std::string card = "SD1/RECORD/";

    // 2026-12-14: a morning drive.
    {
        Spec s = Make(0x600, 4, 60, {2026, 12, 14, 8, 30, 0});
        all.push_back({card + "20261214", s, ""});
    }
    {
        Spec s = Make(0x502, 8, 45, {2026, 12, 14, 8, 35, 0});
        s.alarms = {AlarmEntry{10000, 18000, 8, 0}, AlarmEntry{30000, 36000, 6, 0}};
        all.push_back({card + "20261214", s, ""});
    }
    all.push_back({card + "20261214", Make(0x700, 4, 60, {2026, 12, 14, 9, 0, 0}), ""});
    {
        Spec s = Make(0x800, 4, 30, {2026, 12, 14, 9, 10, 0});
        s.codec = VideoCodec::H265;
        s.nameTag = 3;   // an alarm recording of a per-channel set
        all.push_back({card + "20261214", s, ""});
    }
    {
        // Pictures with the detail and bit rate of a recorder's own footage.
        Spec s = Make(0x600, 4, 20, {2026, 12, 14, 9, 20, 0});
        s.width = 704;
        s.height = 576;
        s.bitrate = 2'000'000;
        s.detail = media::Detail::Noise;
        all.push_back({card + "20261214", s, ""});
    }
    // The power failed before this one was closed: the day opens with it in Fix Files.
    all.push_back({card + "20261214", Make(0x700, 4, 30, {2026, 12, 14, 9, 30, 0}),
                   "index lost, header duration 0"});

    // 2026-12-13: an evening with single cameras, mu-law sound and two broken files.
    {
        Spec s = Make(0x600, 1, 120, {2026, 12, 13, 17, 45, 0});
        s.audioCoding = AudioCoding::MuLaw;
        all.push_back({card + "20261213", s, ""});
    }
    all.push_back({card + "20261213", Make(0x800, 1, 60, {2026, 12, 13, 18, 0, 0}), ""});
    all.push_back({card + "20261213", Make(0x700, 1, 90, {2026, 12, 13, 18, 5, 0}),
                   "index lost, header duration 0"});
    all.push_back({card + "20261213", Make(0x600, 4, 40, {2026, 12, 13, 18, 10, 0}),
                   "index tables lost"});

    // 2026-12-12: a second card, with larger pictures.
    {
        Spec s = Make(0x502, 4, 60, {2026, 12, 12, 12, 0, 0});
        s.width = 704;
        s.height = 576;
        s.alarms = {AlarmEntry{20000, 32000, 12, 0}};
        all.push_back({"SD2/20261212", s, ""});
    }
    all.push_back({"SD2/20261212", Make(0x700, 8, 30, {2026, 12, 12, 12, 30, 0}), ""});
    {
        Spec s = Make(0x600, 1, 30, {2026, 12, 12, 13, 0, 0});
        s.family = "ZEB";
        s.nameTag = 1;
        s.vehicle = "ZEB-7";
        all.push_back({"SD2/20261212", s, ""});
    }
    ChainTracks(all);
    return all;
}

bool WriteDemoFolder(const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    const std::vector<DemoRecording> contents = DemoContents();

    // Code every clip first, a few at a time (EncodeVideo keeps them).
    std::vector<media::VideoSpec> clips;
    for (const DemoRecording& d : contents)
        for (const media::VideoSpec& c : ClipsOf(d.spec)) clips.push_back(c);
    const size_t workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::future<void>> running;
    std::atomic<size_t> next{0};
    for (size_t w = 0; w < workers; ++w)
        running.push_back(std::async(std::launch::async, [&] {
            for (size_t i = next++; i < clips.size(); i = next++) media::EncodeVideo(clips[i]);
        }));
    for (auto& r : running) r.get();

    for (const DemoRecording& d : contents) {
        const fs::path dir = fs::path(folder) / d.folder;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
        std::vector<File> files = Build(d.spec);
        if (files.empty()) {
            error = "cannot make " + FileName(d.spec, 0) + ": " + media::LastError();
            return false;
        }
        for (File& f : files) {
            if (!d.damage.empty()) LoseIndex(f.recording);
            const fs::path path = dir / f.name;
            if (!fixture::Write(path.string(), f.recording)) {
                error = "cannot write " + path.string();
                return false;
            }
        }
    }
    return true;
}

} // namespace sample
