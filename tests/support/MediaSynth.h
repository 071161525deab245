// Test media made at run time: coded pictures (libx264 / libx265 through libavcodec), coded sound
// frames behind the recorders' 4-byte frame head, raw GPS payloads along a road, and the
// time-ordered record list that a recording file is written from.
#pragma once

#include "RecordingWriter.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace media {

// ---- video ---------------------------------------------------------------------------------

enum class VideoCodec { H264, H265 };

struct AccessUnit {
    std::vector<uint8_t> bytes;  // Annex B; every key unit starts with its parameter sets
    bool key = false;
};

// What the pictures look like: the flat test card, or the test card under a moving texture and
// temporal noise, which costs a coder and a decoder what real road footage costs them.
enum class Detail { Flat, Noise };

struct VideoSpec {
    VideoCodec codec = VideoCodec::H264;
    int width = 352;
    int height = 288;
    int fps = 25;
    int frames = 25;
    int pattern = 1;   // the channel number: sets the shade and the digit drawn (0 to 15)
    int gop = 0;       // pictures from one key frame to the next; 0 = fps (one key frame a second)
    int bitrate = 0;   // bits a second (average, held within a one-second buffer); 0 = the coder's own
    Detail detail = Detail::Flat;
};

// One access unit per picture, in order; no B-frames, so a decoder returns each picture on the
// call that feeds its unit, and decoding may start at any key unit. Deterministic for a given
// encoder version. Cached per spec for the life of the process (the reference stays valid).
// Empty when the encoder is missing or refuses the spec (LastError() says why).
const std::vector<AccessUnit>& EncodeVideo(const VideoSpec& spec);
const std::vector<AccessUnit>& EncodeVideo(VideoCodec codec, int width, int height, int fps,
                                           int frames, int pattern = 1, int gop = 0);

// Concatenated units: what `ffmpeg -f h264|hevc -i -` reads.
std::vector<uint8_t> AnnexB(const std::vector<AccessUnit>& units);

// DrawPicture under detail: a texture that scrolls a little each picture and noise that differs
// per picture. The top 16 rows (the frame number) stay clean.
void AddDetail(std::vector<uint8_t>& picture, int width, int height, int pattern, int index);

// The picture coded as frame `index` (YUV 4:2:0 planar: Y, then U, then V; even sizes).
// A box moves across and a bar moves down at different speeds, the background has the pattern's
// shade and tint, the pattern's digit sits in the lower left corner, and the top 16 rows carry
// the frame index as 16 black/white blocks (most significant first).
std::vector<uint8_t> DrawPicture(int width, int height, int pattern, int index);
// Reads the frame index back from a decoded luma plane; -1 when the strip is not readable.
int ReadFrameNumber(const uint8_t* luma, int stride, int width, int height);
// The pattern (1 to 8) whose background tint is nearest to the chroma (u, v); the tint alone
// tells the eight apart, whatever the bar and the box do to the brightness.
int NearestPattern(int u, int v);
// The pattern of a decoded picture (YUV 4:2:0 planar, tightly packed, even sizes), read from
// its lower right corner, where only background is drawn; 0 when the picture is too small.
int ReadPattern(const std::vector<uint8_t>& yuv, int width, int height);

// ---- sound ---------------------------------------------------------------------------------

enum class AudioCoding {
    G726_16,   // G.726 16 kbit/s, RFC 3551 packing (first sample in the low bits)
    G726_40,   // G.726 40 kbit/s, left-justified packing (first sample in the high bits)
    MuLaw,     // G.711 mu-law
    ALaw,      // G.711 A-law
};

// The header's audio-format byte under which playback decodes this coding; -1 when none does.
int AudioFormatByte(AudioCoding coding);

// 8000 Hz mono samples of a tone (amplitude a quarter of full scale), the input EncodeAudio codes.
std::vector<int16_t> ToneSamples(double seconds, double toneHz);

// The tone coded into frames of frameMs milliseconds (a multiple of 10; the last frame is
// filled with silence). With frameHead each frame starts with 00 01 LL 00, LL being the
// payload length in 16-bit words (at most 255). Empty when the encoder fails.
std::vector<std::vector<uint8_t>> EncodeAudio(double seconds, double toneHz,
                                              AudioCoding coding = AudioCoding::G726_16,
                                              int frameMs = 40, bool frameHead = true);

// ---- GPS -----------------------------------------------------------------------------------

struct GpsFix {
    std::time_t time = 0;    // UTC
    double latitude = 0;     // degrees, negative = south
    double longitude = 0;    // degrees, negative = west
    double speed = 0;        // km/h
    double direction = 0;    // degrees clockwise from north
    bool valid = true;       // status 'A'; false writes 'V'
};

// The raw 53-byte payload of a GPS record: DDMMYY, HHMMSS.00, status, DDMM.MMMM, N/S,
// DDDMM.MMMM, E/W, speed and direction texts.
std::vector<uint8_t> GpsPayload(const GpsFix& fix);
std::vector<uint8_t> GpsPayload(std::time_t time, double latitude, double longitude,
                                double speed, double direction, bool valid = true);

// One fix a second of a vehicle driving a city grid (straight runs, turns, changing speed),
// starting at the given place. The same seed gives the same track.
std::vector<GpsFix> RoadTrack(std::time_t start, int seconds, int seed = 0,
                              double latitude = 22.54, double longitude = 114.05);

// ---- records -------------------------------------------------------------------------------

struct ChannelVideo {
    uint8_t channel = 1;                            // channel nibble of its records
    const std::vector<AccessUnit>* units = nullptr;
    int fps = 25;
};

struct Mix {
    uint64_t startMs = 0;                           // time stamp of the first picture
    std::vector<ChannelVideo> video;
    const std::vector<std::vector<uint8_t>>* audio = nullptr;
    uint8_t audioChannel = 1;
    int audioFrameMs = 40;                          // one audio record per frame, from startMs
    std::vector<std::vector<uint8_t>> gps;          // one payload per second, from startMs
    uint8_t gpsChannel = 0;
};

// The records in time order: picture i of a channel at startMs + i * 1000 / fps (key flag from
// its unit), audio frame j at startMs + j * audioFrameMs, GPS payload k at startMs + k * 1000.
// At equal times pictures come first (channels in the given order), then audio, then GPS.
std::vector<fixture::Record> Interleave(const Mix& mix);

// Why the last EncodeVideo / EncodeAudio came back empty.
std::string LastError();

} // namespace media
