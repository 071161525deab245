// The output of one exported channel in the format chosen: AVI (the row's file and its
// continuation files at the size limit), MP4 or Matroska (one file, continued in the next when
// the video's codec, size or rate changes between recordings), each with an optional ".srt"
// beside every file it writes. With the overlay on, MP4 and Matroska pictures are decoded, get
// the band of facts burned in and are coded again (CBurnedVideo).
#pragma once

#include "BurnedVideo.h"
#include "ChannelAvi.h"
#include "ExportFormat.h"
#include "GpsTrack.h"
#include "MediaMuxer.h"
#include "PictureFacts.h"
#include "SecondFixes.h"
#include "Subtitles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CChannelOutput {
public:
    CChannelOutput(ExportFormat format, const std::string& path, int64_t sizeLimit, bool subtitles);
    // Finishes an open file (its outcome lost: call Finish to learn it).
    ~CChannelOutput();
    CChannelOutput(const CChannelOutput&) = delete;
    CChannelOutput& operator=(const CChannelOutput&) = delete;

    // Burns the facts into the pictures of MP4 and Matroska files, labelled as camera `channel`;
    // before Open.
    void SetOverlay(int channel);
    // The fixes read ahead for the band (not owned; outlives this): a picture's band shows the
    // fix of its own second. Without them the band shows the latest fix read.
    void SetFixes(const CSecondFixes* fixes) { m_fixes = fixes; }
    // The facts the band of a picture recorded at `localSecond` shows.
    PictureFacts BandFacts(int64_t localSecond) const;
    // The vehicle the following pictures come from (for the band).
    void SetVehicle(const std::string& name) { m_vehicle = name; }

    // Creates the first file; `audio`: MP4 and Matroska files get a sound stream.
    bool Open(const VideoDescription& video, bool audio);
    // Another recording begins: its pictures follow on without a gap; a recording of another
    // kind of video goes on in a new file.
    bool Describe(const VideoDescription& video);
    // One picture with its own time stamp (ms) and the second of the recorder's local clock
    // it was recorded at (for the subtitles).
    bool PutVideo(const uint8_t* data, uint32_t length, bool keyFrame, int64_t timeMs, int64_t localSecond);
    // 16-bit PCM, 8000 Hz mono.
    bool PutAudio(const uint8_t* data, uint32_t length);
    // A GPS fix (for the subtitles).
    void PutFix(const TrackPoint& point);
    bool Finish();

    const std::string& Error() const { return m_error; }
    // Every video file created, in order.
    const std::vector<std::string>& Files() const;

private:
    bool OpenMedia();
    bool FinishMedia();
    bool WriteSubtitles(const std::string& videoPath);
    bool DescribeBurned(const VideoDescription& video);

    ExportFormat m_format;
    std::string m_path;
    bool m_subtitles;
    bool m_audio = false;
    VideoDescription m_video;
    std::unique_ptr<CChannelAvi> m_avi;
    std::unique_ptr<CMediaMuxer> m_media;
    std::vector<std::string> m_files;   // MP4 / Matroska
    std::string m_error;
    CSrtTrack m_srt;
    size_t m_srtPart = 0;               // AVI: the file the cues belong to
    int64_t m_aviFrames = 0;            // AVI: pictures in that file
    // The overlay: the band's camera, vehicle and latest fix (with the local second it came in).
    bool m_overlay = false;
    int m_channel = 1;
    std::string m_vehicle;
    std::unique_ptr<CBurnedVideo> m_burn;
    TrackPoint m_fix;
    int64_t m_fixSecond = -1;
    const CSecondFixes* m_fixes = nullptr;
    int64_t m_lastLocal = 0;
};
