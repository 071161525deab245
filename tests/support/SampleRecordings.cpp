// Recordings of synthesised media, laid out and named the way recorders write them.
#include "SampleRecordings.h"

#include <cstdio>
#include <cstdlib>

namespace sample {
namespace {

// Each word holds the major number in the high byte and the minor in the low one, so 0x502 is
// 5.02. A word missing here makes Valid refuse the spec and ParseVersion return 0.
constexpr uint32_t kVersions[] = {0x101, 0x102, 0x300, 0x400, 0x401, 0x402, 0x500,
                                  0x501, 0x502, 0x503, 0x510, 0x600, 0x700, 0x800};

bool Known(uint32_t v)
{
    for (uint32_t k : kVersions)
        if (k == v) return true;
    return false;
}

bool OldVersion(uint32_t v) { return v < 0x500; }

// A multi-channel spec of an old version is not refused: its count drops to 1. ClipsOf and Build
// both ask here, so clips and files stay in step.
int ChannelsOf(const Spec& s) { return OldVersion(s.version) ? 1 : s.channels; }

// The sound frame of versions 7.00 and 8.00 lasts 40 ms; the others 20 ms (the playback's
// sound segment is 640 or 320 bytes of samples accordingly).
int AudioFrameMs(uint32_t version) { return version >= 0x700 ? 40 : 20; }

// Picture size and bitrate are not checked here: Encode refuses bad ones, and Build then returns
// no files.
bool Valid(const Spec& s)
{
    return Known(s.version) && s.channels >= 1 && s.channels <= 8 && s.seconds >= 1 &&
           s.seconds <= 3600 && s.fps >= 1 && s.fps <= 60 && s.nameTag >= 0 && s.nameTag <= 99 &&
           (s.codec == media::VideoCodec::H264 || s.version == 0x800);
}

fixture::Channel ChannelEntry(const Spec& s, int number)
{
    fixture::Channel c;
    c.number = uint8_t(number);
    c.frameRate = uint8_t(s.fps);
    c.present = 1;
    c.width = uint16_t(s.width);
    c.height = uint16_t(s.height);
    // Only channel 1 announces sound, which matches the mixes Build makes.
    c.audio = s.audio && number == 1 ? 1 : 0;
    return c;
}

fixture::Recording Header(const Spec& s)
{
    fixture::Recording r;
    r.version = s.version;
    r.vehicle = s.vehicle;
    const int format = media::AudioFormatByte(s.audioCoding);
    // A negative result cannot go into the unsigned byte, so 1 is written in its place.
    r.audioFormat = uint8_t(format < 0 ? 1 : format);
    r.videoCodec = s.codec == media::VideoCodec::H265 ? 1 : 0;
    // Build appends one entry per channel, so the list has to start empty.
    r.channels.clear();
    // Where the oldest versions keep their index.
    r.headerIndex = s.version == 0x101;
    r.trailer = s.version == 0x102 || s.version == 0x300;
    return r;
}

} // namespace

bool IsSingleFile(uint32_t version) { return version >= 0x500 && version < 0x700; }

std::vector<media::VideoSpec> ClipsOf(const Spec& s)
{
    std::vector<media::VideoSpec> clips;
    if (!Valid(s)) return clips;
    // The channel number doubles as the picture pattern, so channel 3 shows a 3 in a tint of its
    // own. The 0 after it leaves the key frame distance at one second: 30 s at 25 a second gives
    // 751 pictures, and the last, index 750, is a multiple of 25.
    for (int c = 1; c <= ChannelsOf(s); ++c)
        // One picture more than the seconds hold, so the last key frame lands on the last
        // second and the index spans the whole recording.
        clips.push_back(
            media::VideoSpec{s.codec, s.width, s.height, s.fps, s.seconds * s.fps + 1, c, 0,
                             s.bitrate, s.detail});
    return clips;
}

std::string FileName(const Spec& s, int channel)
{
    const bool hevc = s.codec == media::VideoCodec::H265;
    std::string family = s.family.empty() ? (hevc ? "H265" : "H264") : s.family;
    // The three-letter families put the date one place earlier and end in ".h264", so that
    // every name has the 30 characters the search asks for.
    const char* extension = family.size() == 3 ? ".h264" : (hevc ? ".265" : ".264");
    // Room for two characters and the terminator, so the channel must fit one hex digit: 10 gives
    // "CA".
    char tag[3];
    if (channel == 0) std::snprintf(tag, sizeof tag, "N0");
    else std::snprintf(tag, sizeof tag, "C%X", channel & 0x0F);
    char name[64];
    // With the default spec, channel 1 gives H264_20261214_090000_C1_00.264, which is
    // 4+1+8+1+6+1+2+1+2+4 = 30 characters.
    std::snprintf(name, sizeof name, "%s_%04d%02d%02d_%02d%02d%02d_%s_%02d%s", family.c_str(),
                  s.start.year, s.start.month, s.start.day, s.start.hour, s.start.minute,
                  s.start.second, tag, s.nameTag, extension);
    return name;
}

std::time_t UtcStart(const Spec& s)
{
    std::tm t{};
    t.tm_year = s.start.year - 1900;
    t.tm_mon = s.start.month - 1;
    t.tm_mday = s.start.day;
    t.tm_hour = s.start.hour;
    t.tm_min = s.start.minute;
    t.tm_sec = s.start.second;
    // timegm reads the fields as UTC whatever TZ says, and the offset is then taken off: 09:00 on
    // a recorder 8 hours ahead is 01:00 UTC.
    return timegm(&t) - std::time_t(s.utcOffsetHours) * 3600;
}

Spec GpsSpec(uint32_t version, const Civil& start, int seconds, int trackSeed)
{
    // Fields not set below keep the defaults of Spec, such as one channel, H.264 and the clock
    // offset of 8 hours.
    Spec s;
    s.version = version;
    s.seconds = seconds;
    s.width = 64;
    s.height = 64;
    s.fps = 5;
    s.audio = false;
    s.gps = true;
    s.trackSeed = trackSeed;
    s.start = start;
    return s;
}

std::vector<media::GpsFix> TrackOf(const Spec& s)
{
    if (!s.gps) return {};
    return media::RoadTrack(UtcStart(s), s.seconds, s.trackSeed, s.trackLatitude, s.trackLongitude);
}

std::vector<File> Build(const Spec& s)
{
    if (!Valid(s)) return {};
    // Milliseconds since midnight on the recorder's clock, without the date: 09:00:00 gives
    // 32400000.
    const uint64_t startMs =
        uint64_t(s.start.hour * 3600 + s.start.minute * 60 + s.start.second) * 1000;
    const int channels = ChannelsOf(s);

    // These point into EncodeVideo's cache, whose entries are not removed, so they outlive the
    // loop that collects them.
    std::vector<const std::vector<media::AccessUnit>*> units;
    for (const media::VideoSpec& clip : ClipsOf(s)) {
        const auto& u = media::EncodeVideo(clip);
        // A valid spec has at least two pictures, so an empty list can only mean that coding
        // failed.
        if (u.empty()) return {};
        units.push_back(&u);
    }
    // Declared out here because each mix holds a pointer to it until Interleave has run.
    std::vector<std::vector<uint8_t>> audio;
    if (s.audio) {
        audio = media::EncodeAudio(s.seconds, 440.0, s.audioCoding, AudioFrameMs(s.version));
        if (audio.empty()) return {};
    }
    std::vector<std::vector<uint8_t>> gps;
    for (const media::GpsFix& fix : TrackOf(s)) gps.push_back(media::GpsPayload(fix));

    std::vector<File> files;
    if (IsSingleFile(s.version)) {
        File f{FileName(s, 0), Header(s)};
        media::Mix mix;
        mix.startMs = startMs;
        for (int c = 1; c <= channels; ++c) {
            f.recording.channels.push_back(ChannelEntry(s, c));
            // Channels count from 1, units from 0.
            mix.video.push_back(media::ChannelVideo{uint8_t(c), units[size_t(c - 1)], s.fps});
        }
        mix.audio = s.audio ? &audio : nullptr;
        mix.audioChannel = 1;
        mix.audioFrameMs = AudioFrameMs(s.version);
        mix.gps = gps;
        mix.gpsChannel = 0;
        // Alarms go only into the layout with a single file; the per-channel branch below leaves
        // them out.
        f.recording.alarms = s.alarms;
        f.recording.records = media::Interleave(mix);
        files.push_back(std::move(f));
        return files;
    }
    for (int c = 1; c <= channels; ++c) {
        // The header is made afresh for each file, which then lists just its own channel.
        File f{FileName(s, c), Header(s)};
        f.recording.channels.push_back(ChannelEntry(s, c));
        media::Mix mix;
        mix.startMs = startMs;
        mix.video.push_back(media::ChannelVideo{uint8_t(c), units[size_t(c - 1)], s.fps});
        mix.audio = s.audio && c == 1 ? &audio : nullptr;
        mix.audioChannel = uint8_t(c);
        mix.audioFrameMs = AudioFrameMs(s.version);
        mix.gps = gps;               // every file of the set carries the track
        mix.gpsChannel = 0;
        f.recording.records = media::Interleave(mix);
        files.push_back(std::move(f));
    }
    return files;
}

uint32_t ParseVersion(const std::string& text)
{
    if (text.empty()) return 0;
    uint32_t v = 0;
    const size_t dot = text.find('.');
    // rfind from position 0 tests the prefix alone. The digits after it are read as hex.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        v = uint32_t(std::strtoul(text.c_str() + 2, nullptr, 16));
    } else if (dot != std::string::npos) {
        const uint32_t major = uint32_t(std::strtoul(text.substr(0, dot).c_str(), nullptr, 10));
        // The minor part is read as hex, so "5.10" gives 0x510. "5.2" and "5.02" both give 0x502.
        const uint32_t minor = uint32_t(std::strtoul(text.substr(dot + 1).c_str(), nullptr, 16));
        v = major << 8 | minor;
        if (v == 0x120) v = 0x101;   // "1.20" is the name of the 0x101 / 0x102 family
    } else {
        // Without a dot the digits are the version word itself: "502" gives 0x502.
        v = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
        if (v < 0x10) v <<= 8;       // "8" = 8.00
    }
    // Text that is no number parses as 0, which is not in the table, so it also ends as 0.
    return Known(v) ? v : 0;
}

} // namespace sample
