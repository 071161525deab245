// One exported channel with its facts burned in: every coded unit is decoded, the band of facts
// (date, local time, speed, position, camera and vehicle) is drawn across the bottom of the
// picture with libavfilter, and the picture is coded again as H.264 at the time of its unit.
#pragma once

#ifdef VIDORRA_NO_FFMPEG
#include "BurnedVideoAbsent.h"
#else

#include "ChannelAvi.h"
#include "FilterGraph.h"
#include "PictureFacts.h"
#include "ReencodedStream.h"
#include "VideoUnitDecoder.h"

#include <cstdint>
#include <memory>
#include <string>

class CBurnedVideo {
public:
    // `muxer` is open and outlives this; `audio`: the file has a sound stream.
    CBurnedVideo(CMediaMuxer* muxer, bool audio);
    ~CBurnedVideo();
    CBurnedVideo(const CBurnedVideo&) = delete;
    CBurnedVideo& operator=(const CBurnedVideo&) = delete;

    // The units that follow are of this kind (a new decoder when it changes).
    bool Describe(const VideoDescription& video, std::string* error);
    // The next picture begins another recording.
    void Continue() { m_stream.Continue(); }
    bool PutVideo(const uint8_t* data, uint32_t length, int64_t timeMs, const PictureFacts& facts, std::string* error);
    bool PutAudio(const int16_t* samples, size_t count, std::string* error)
    {
        return m_stream.PutAudio(samples, count, error);
    }
    bool Finish(std::string* error) { return m_stream.Finish(error); }

private:
    bool Start(int width, int height, double fps, std::string* error);

    VideoDescription m_video;
    std::unique_ptr<CVideoUnitDecoder> m_decoder;
    CFilterGraph m_band;
    CReencodedStream m_stream;
    struct AVFrame* m_in = nullptr;
    struct AVFrame* m_out = nullptr;
    int m_sourceWidth = 0;    // the decoded pictures' size (the coded one is rounded down to even)
    int m_sourceHeight = 0;
};

#endif
