/*
 * Gives one exported channel a single interface over two ways of writing: the AVI writer, or a
 * muxer for MP4 and Matroska with an optional decode, draw and encode stage. Whether the AVI
 * object exists decides the path in each call. Open comes first, then Describe, the put calls and
 * fixes in recording order, and Finish last. Subtitle cues gather per video file and are written
 * once that file is closed, so a change of file also starts a new set of cues.
 */
#include "ChannelOutput.h"

#include "ExportJob.h"
#include "OutputRemoval.h"
#include "PictureFacts.h"
#include "PlatformFile.h"

#include <cstdio>

namespace {
// A fix older than this (seconds of the recording) is no longer shown in the band.
constexpr int64_t kBandFixSeconds = 2;

// The close runs even after a short write, and its result counts because buffered bytes may reach
// the disk only then.
bool WriteText(const std::string& path, const std::string& text)
{
    std::FILE* f = os::OpenStream(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

MuxerVideo MuxerVideoOf(const VideoDescription& v)
{
    MuxerVideo m;
    m.width = v.width;
    m.height = v.height;
    m.fps = v.fps;
    m.hevc = std::string(v.fourcc) == "HEVC";
    return m;
}
} // namespace

// Matches without regard to ASCII case, so "Mp4" is accepted; on unknown text the output value
// stays untouched.
bool ParseExportFormat(const std::string& text, ExportFormat* format)
{
    std::string t;
    for (char c : text)
        t += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (t == "avi")
        *format = ExportFormat::Avi;
    else if (t == "mp4")
        *format = ExportFormat::Mp4;
    else if (t == "mkv")
        *format = ExportFormat::Mkv;
    else
        return false;
    return true;
}

// For MP4, "A_CH1.AVI" becomes "A_CH1.MP4"; a name without a dot just gets the extension added.
std::string ExportNameFor(const std::string& aviName, ExportFormat format)
{
    if (format == ExportFormat::Avi)
        return aviName;
    const std::string ext = format == ExportFormat::Mp4 ? ".MP4" : ".MKV";
    const size_t dot = aviName.find_last_of('.');
    return (dot == std::string::npos ? aviName : aviName.substr(0, dot)) + ext;
}

CChannelOutput::CChannelOutput(ExportFormat format, const std::string& path, int64_t sizeLimit, bool subtitles)
    : m_format(format), m_path(path), m_subtitles(subtitles)
{
    if (format == ExportFormat::Avi)
        m_avi = std::make_unique<CChannelAvi>(path, sizeLimit);
}

// Closes what is still open, but the outcome is lost; call Finish first to learn it.
CChannelOutput::~CChannelOutput()
{
    Finish();
}

// Has no effect for AVI, whose pictures pass through unchanged. Call it before Open, since the
// flag is read when a media file is opened.
void CChannelOutput::SetOverlay(int channel)
{
    m_overlay = m_format != ExportFormat::Avi;
    m_channel = channel;
}

void CChannelOutput::SetAdjust(const LumaTable& table)
{
    m_adjust = m_format != ExportFormat::Avi;
    m_table = table;
}

// With a whole track at hand the fix is looked up by second. Otherwise the last fix received is
// used while it is fresh: one from second 100 shows at 100 to 102, not at 103, nor at 99 if the
// time steps back.
PictureFacts CChannelOutput::BandFacts(int64_t localSecond) const
{
    if (m_fixes)
        return MakePictureFacts(localSecond, m_fixes->At(localSecond), m_vehicle, m_channel);
    const bool fresh = m_fixSecond >= 0 && localSecond - m_fixSecond <= kBandFixSeconds && localSecond >= m_fixSecond;
    return MakePictureFacts(localSecond, fresh ? &m_fix : nullptr, m_vehicle, m_channel);
}

const std::vector<std::string>& CChannelOutput::Files() const
{
    return m_avi ? m_avi->Files() : m_files;
}

bool CChannelOutput::Open(const VideoDescription& video, bool audio)
{
    m_video = video;
    m_audio = audio;
    // Continuation and subtitle files of an earlier run would pass for part of this one.
    RemoveEarlierOutput(m_path);
    if (m_avi) {
        const bool ok = m_avi->Open(video);
        if (!ok)
            m_error = m_avi->Error();
        return ok;
    }
    return OpenMedia();
}

// Opens the next MP4 or Matroska part. The path joins the list only after the muxer has opened, so
// a failed start leaves no entry behind.
bool CChannelOutput::OpenMedia()
{
    const size_t part = m_files.size() + 1;
    const std::string path = part == 1 ? m_path : ContinuationName(m_path, int(part));
    m_media = std::make_unique<CMediaMuxer>();
    if (!m_media->Open(path, m_format == ExportFormat::Mp4 ? MediaContainer::Mp4 : MediaContainer::Mkv)) {
        m_error = m_media->Error();
        m_media.reset();
        // Whatever the failed start left under the name (a header cut short) goes too.
        RemovePlainFile(path);
        return false;
    }
    m_files.push_back(path);
    m_media->Describe(MuxerVideoOf(m_video), m_audio);
    if (m_overlay || m_adjust) {
        // The burner holds a plain pointer to the muxer, so it must be gone before the muxer is;
        // FinishMedia keeps that order.
        m_burn = std::make_unique<CBurnedVideo>(m_media.get(), m_audio, m_overlay, m_adjust ? &m_table : nullptr);
        if (!m_burn->Describe(m_video, &m_error))
            return false;
    }
    return true;
}

// Closes the current part and decides whether it stays. Without an open muxer it does nothing and
// succeeds, so repeated calls are harmless.
bool CChannelOutput::FinishMedia()
{
    if (!m_media)
        return true;
    bool ok = true;
    if (m_burn) {
        std::string error;
        // The burner finishes before the muxer closes, as its last coded pictures still have to go
        // into the file.
        ok = m_burn->Finish(&error);
        if (!ok)
            m_error = error;
        m_burn.reset();
    }
    if (!m_media->Close() && ok) {
        ok = false;
        m_error = m_media->Error();
    }
    // Asked before the reset, because the answer goes with the muxer.
    const bool written = m_media->Written();
    m_media.reset();
    if ((!ok || !m_error.empty()) && written) {
        // A file cut short by a failed encoder, a failed write or a full disk is no evidence,
        // with or without the overlay: no file.
        RemovePlainFile(m_files.back());
        m_files.pop_back();
        m_srt = CSrtTrack();
        return false;
    }
    // The name was listed at opening although nothing was written, so the entry is taken back.
    if (!written) {
        // Nothing of the range was in this channel: no file, nothing lost.
        m_files.pop_back();
        m_srt = CSrtTrack();
        return ok;
    }
    return WriteSubtitles(m_files.back()) && ok;
}

bool CChannelOutput::WriteSubtitles(const std::string& videoPath)
{
    if (!m_subtitles)
        return true;
    // The text is taken and the track emptied at once, so the next file's cues start afresh even
    // if this write fails. The AVI frame count restarts too, since cue times run from the start of
    // each file.
    const std::string text = m_srt.Text();
    m_srt = CSrtTrack();
    m_aviFrames = 0;
    const std::string path = SubtitlePath(videoPath);
    if (WriteText(path, text))
        return true;
    // An earlier error is kept, as it is closer to the cause.
    if (m_error.empty())
        m_error = "cannot write the subtitles: " + path;
    return false;
}

bool CChannelOutput::Describe(const VideoDescription& video)
{
    if (m_avi) {
        m_video = video;
        const size_t before = m_avi->Files().size();
        const bool ok = m_avi->Describe(video);
        if (m_avi->Files().size() != before && !WriteSubtitles(m_avi->Files()[before - 1]))
            return false;
        if (!ok)
            m_error = m_avi->Error();
        return ok;
    }
    if (!m_media)
        return false;
    if (m_burn)
        return DescribeBurned(video);
    // Video of the same kind, or a file still without pictures, needs no new part; Continue tells
    // the muxer that another recording follows.
    if (video == m_video || m_media->VideoFrames() == 0) {
        m_video = video;
        m_media->Describe(MuxerVideoOf(video), m_audio);
        m_media->Continue();
        return true;
    }
    m_video = video;
    // The new description is stored first, because OpenMedia describes the next part from it.
    return FinishMedia() && OpenMedia();
}

bool CChannelOutput::DescribeBurned(const VideoDescription& video)
{
    // Pictures of the same kind follow on in the same file; another kind starts the next file.
    if (video == m_video) {
        m_burn->Continue();
        return true;
    }
    m_video = video;
    return FinishMedia() && OpenMedia();
}

bool CChannelOutput::PutVideo(const uint8_t* data, uint32_t length, bool keyFrame, int64_t timeMs, int64_t localSecond)
{
    int64_t fileMs = 0;
    if (m_avi) {
        // A higher count after the call means the writer moved to a new part. The finished part's
        // subtitles are then written before this frame is counted, which makes it frame 0 of the
        // new part.
        const size_t before = m_avi->Files().size();
        if (!m_avi->PutVideo(data, length, keyFrame)) {
            m_error = m_avi->Error();
            return false;
        }
        if (m_avi->Files().size() != before && !WriteSubtitles(m_avi->Files()[before - 1]))
            return false;
        const double fps = m_video.fps > 0 ? m_video.fps : 25.0;
        // AVI frames carry no times here, so the cue time comes from the frame's number: at 25 per
        // second the fourth frame, number 3, lies at 120 ms. An unknown rate counts as 25.
        fileMs = int64_t(double(m_aviFrames++) * 1000.0 / fps);
    } else if (m_burn) {
        // Remembered so that PutFix can date a fix by the last picture's second.
        m_lastLocal = localSecond;
        if (!m_burn->PutVideo(data, length, timeMs, BandFacts(localSecond), &m_error))
            return false;
        // No picture has reached the file yet, so there is no file time to hang a cue on.
        if (m_media->VideoFrames() == 0)
            return true;
        fileMs = m_media->LastVideoMs();
    } else {
        if (!m_media || !m_media->PutVideo(data, length, keyFrame, timeMs)) {
            if (m_media)
                m_error = m_media->Error();
            return false;
        }
        if (m_media->VideoFrames() == 0)
            return true;   // before the first key picture: not in the file
        fileMs = m_media->LastVideoMs();
    }
    if (m_subtitles)
        m_srt.Frame(fileMs, localSecond);
    return true;
}

bool CChannelOutput::PutAudio(const uint8_t* data, uint32_t length)
{
    if (m_avi) {
        const size_t before = m_avi->Files().size();
        const bool ok = m_avi->PutAudio(data, length);
        if (!ok)
            m_error = m_avi->Error();
        if (m_avi->Files().size() != before && !WriteSubtitles(m_avi->Files()[before - 1]))
            return false;
        return ok;
    }
    if (!m_media)
        return false;
    // The length is in bytes and the samples are 16-bit: 320 bytes make 160 samples, and an odd
    // last byte is left out.
    if (m_burn)
        return m_burn->PutAudio(reinterpret_cast<const int16_t*>(data), length / 2, &m_error);
    const bool ok = m_media->PutAudio(reinterpret_cast<const int16_t*>(data), length / 2);
    if (!ok)
        m_error = m_media->Error();
    return ok;
}

// The fix is dated by the last burned picture rather than by a time of its own; BandFacts measures
// its age from there.
void CChannelOutput::PutFix(const TrackPoint& point)
{
    m_fix = point;
    m_fixSecond = m_lastLocal;
    if (m_subtitles)
        m_srt.Fix(point);
}

bool CChannelOutput::Finish()
{
    if (m_avi) {
        if (m_avi->Files().empty())
            return m_error.empty();
        // Copied, because finishing may remove this entry from the list.
        const std::string last = m_avi->Files().back();
        const size_t before = m_avi->Files().size();
        // The destructor calls Finish again. With one file, the first call sets the mark to 1 and
        // the second finds it equal to the count, so the subtitles are not overwritten with an
        // empty track.
        const bool done = m_srtPart == before;   // already finished once
        bool ok = m_avi->Finish();
        if (!ok)
            m_error = m_avi->Error();
        if (m_avi->Files().size() < before) {
            // The file held no picture and is gone: so are its cues.
            m_srt = CSrtTrack();
            m_aviFrames = 0;
            m_srtPart = m_avi->Files().size();
            return ok;
        }
        if (!done) {
            m_srtPart = m_avi->Files().size();
            ok = WriteSubtitles(last) && ok;
        }
        return ok;
    }
    // An error noted earlier still makes the result false, even when this closing went well.
    return FinishMedia() && m_error.empty();
}
