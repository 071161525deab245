// Whole recordings made of synthesised media: the files of one recording period of any version,
// with moving pictures per channel, a tone, a GPS track, and the names the disk search recognises.
#pragma once

#include "MediaSynth.h"
#include "RecordingWriter.h"

#include <ctime>
#include <string>
#include <vector>

namespace sample {

// A wall-clock date and time as the recorder writes it into file names.
struct Civil {
    int year = 2026, month = 12, day = 14;
    int hour = 9, minute = 0, second = 0;
};

struct Spec {
    uint32_t version = 0x600;
    int channels = 1;                  // 1 to 8 (versions below 5.00 write channel 1 alone)
    int seconds = 30;
    media::VideoCodec codec = media::VideoCodec::H264;   // H.265 only in 8.00 files
    int width = 352;
    int height = 288;
    int fps = 25;
    int bitrate = 0;                   // bits a second per channel; 0 = the coder's own
    media::Detail detail = media::Detail::Flat;
    bool audio = true;                 // a tone on channel 1
    media::AudioCoding audioCoding = media::AudioCoding::G726_16;
    bool gps = true;
    int trackSeed = 0;
    double trackLatitude = 22.54;      // where the GPS track starts
    double trackLongitude = 114.05;
    Civil start;
    int utcOffsetHours = 8;            // the recorder's clock; GPS times are UTC
    std::string vehicle = "VIDORRA-01";
    std::vector<AlarmEntry> alarms;    // 5.02, 5.03, 6.00
    int nameTag = 0;                   // last name field: 0 normal; 1 to 13 marks a per-channel alarm
    std::string family;                // name prefix: "" = H264 / H265 by codec, or "ZEB", "QOR"
};

// One file holding all channels (versions 5.00 to 6.00) or one file per channel, in channel order.
bool IsSingleFile(uint32_t version);

struct File {
    std::string name;                  // as the disk search recognises it
    fixture::Recording recording;
};

// The files of the recording; empty when the coders fail (media::LastError() says why).
std::vector<File> Build(const Spec& spec);

// The video specs Build codes, so that a caller can code several recordings' clips in parallel
// before building them (media::EncodeVideo caches each).
std::vector<media::VideoSpec> ClipsOf(const Spec& spec);

// The recording's first second in UTC (the recorder's clock runs utcOffsetHours ahead).
std::time_t UtcStart(const Spec& spec);

// The recording's GPS track (empty without GPS).
std::vector<media::GpsFix> TrackOf(const Spec& spec);

// A short recording with a GPS track and no sound: 64x64 pictures, 5 a second.
Spec GpsSpec(uint32_t version, const Civil& start, int seconds, int trackSeed);

// The file name of one file of the recording: channel 0 names the file holding all channels.
std::string FileName(const Spec& spec, int channel);

// Parses "5.02", "0x502", "502" or "8" into a header version word; 0 when not a known version.
uint32_t ParseVersion(const std::string& text);

} // namespace sample
