// MP4 and Matroska output of one exported channel, written with libavformat: the coded
// pictures are copied unchanged (H.264 or H.265, parameter sets taken from the first key
// picture), each at its own time stamp, and the 8000 Hz mono sound is stored as 16-bit PCM in
// Matroska and coded to AAC in MP4 (MP4 players rarely play PCM).
//
// Calling order as the AVI writer's: open, describe, any mix of puts, close. The file's header
// is written when the first key picture arrives; pictures before it cannot be decoded and are
// not written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class MediaContainer { Mp4, Mkv };

struct MuxerVideo {
    int width = 0;
    int height = 0;
    double fps = 0;       // nominal rate: the length given to each picture (25 when 0)
    bool hevc = false;
};

class CMediaMuxer {
public:
    CMediaMuxer();
    // Closes an open file (its outcome lost: call Close to learn it).
    ~CMediaMuxer();
    CMediaMuxer(const CMediaMuxer&) = delete;
    CMediaMuxer& operator=(const CMediaMuxer&) = delete;

    // Creates or truncates the file. False with Error() set when it cannot be created.
    bool Open(const std::string& path, MediaContainer container);
    // Before the first picture. `audio`: the file gets a sound stream.
    void Describe(const MuxerVideo& video, bool audio);

    // One coded picture (Annex B) with its own time in ms. Times go forward from the picture
    // before; one that does not is placed one picture length after it.
    bool PutVideo(const uint8_t* data, uint32_t length, bool keyFrame, int64_t timeMs);
    // The next picture starts another recording: it follows the last one by one picture length,
    // whatever its own time, so a gap between recordings leaves no gap in the file.
    void Continue();
    // 16-bit PCM samples, 8000 Hz mono, following the samples before.
    bool PutAudio(const int16_t* samples, size_t count);

    // Writes what is buffered and the file's index. False when the file is not complete. A file
    // that never got a key picture is removed (Written() tells).
    bool Close();
    bool Written() const { return m_started; }

    const std::string& Error() const { return m_error; }
    // Pictures written so far, and the time in the file (ms) of the last one (-1 before any).
    int64_t VideoFrames() const { return m_frames; }
    int64_t LastVideoMs() const { return m_lastPts; }

private:
    struct Av;
    bool Fail(const std::string& what, int averror = 0);
    bool Start(const uint8_t* keyUnit, uint32_t length);
    bool EncodeAudio(bool flush);
    bool WritePacket(void* packet);

    std::unique_ptr<Av> m_av;
    std::string m_path;
    MediaContainer m_container = MediaContainer::Mkv;
    MuxerVideo m_video;
    bool m_audio = false;
    bool m_started = false;   // header written
    bool m_failed = false;
    std::string m_error;
    int64_t m_frames = 0;
    int64_t m_lastPts = -1;
    int64_t m_offset = 0;      // added to a unit's time to place it in the file
    bool m_continue = true;    // the next picture's time is not related to the last one
    int64_t m_audioSamples = 0;
};

// Parameter sets of an Annex B key unit (H.264 SPS/PPS, H.265 VPS/SPS/PPS) with their start
// codes, in the order they appear: the codec's extradata.
std::string ParameterSets(const uint8_t* data, size_t length, bool hevc);

// libav's text for an error code.
std::string AvErrorText(int averror);
