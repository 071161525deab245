// The AVI output of one exported channel: the row's file and, once that is full, the files it
// continues in (…_CH1_2.AVI, …_CH1_3.AVI, …), so that a long range loses no frame.
#pragma once

#include "AviWriter.h"

#include <cstdint>
#include <string>
#include <vector>

struct VideoDescription {
    int width = 0;
    int height = 0;
    double fps = 0;
    const char* fourcc = "H264";

    bool operator==(const VideoDescription& o) const
    {
        return width == o.width && height == o.height && fps == o.fps && std::string(fourcc) == o.fourcc;
    }
};

class CChannelAvi {
public:
    CChannelAvi(const std::string& path, int64_t sizeLimit);
    // Finishes an open file (its outcome lost: call Finish to learn it).
    ~CChannelAvi();
    CChannelAvi(const CChannelAvi&) = delete;
    CChannelAvi& operator=(const CChannelAvi&) = delete;

    // Creates the first file; the audio stream is always 8000 Hz mono 16-bit PCM.
    bool Open(const VideoDescription& video);
    // A recording of another codec, picture size or rate: one file holds one kind of video, so
    // a file that holds frames is finished and the channel goes on in the next file.
    bool Describe(const VideoDescription& video);
    // False when the chunk could not be written, in this file or a fresh continuation file.
    bool PutVideo(const uint8_t* data, uint32_t length, bool keyFrame);
    bool PutAudio(const uint8_t* data, uint32_t length);
    // Finishes the file being written; false when it could not be completed. A file that
    // holds no picture is removed (and leaves Files()).
    bool Finish();

    // What went wrong, for the row to show.
    const std::string& Error() const { return m_error; }
    // Every file created, in order.
    const std::vector<std::string>& Files() const { return m_files; }

private:
    bool OpenPart();
    bool Fail(const std::string& path);
    template <typename PutFn> bool Put(PutFn put);

    std::string m_path;
    int64_t m_sizeLimit;
    VideoDescription m_video;
    AVI_output* m_out = nullptr;
    std::vector<std::string> m_files;
    std::string m_error;
};
