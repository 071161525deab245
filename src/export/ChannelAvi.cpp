/*
 * Writes coded pictures and PCM sound to an AVI file, and goes on in numbered files when one is
 * full or the kind of video changes. Both put calls share one path that closes a full file, opens
 * the next and repeats the chunk there. The list of files also supplies the next part number, and
 * its last entry is the file being written while a record is open.
 */
#include "ChannelAvi.h"

#include "ExportJob.h"
#include "OutputRemoval.h"

#include <cstdio>

CChannelAvi::CChannelAvi(const std::string& path, int64_t sizeLimit) : m_path(path), m_sizeLimit(sizeLimit) {}

CChannelAvi::~CChannelAvi()
{
    if (m_out)
        AVI_release_output(m_out);
}

bool CChannelAvi::Open(const VideoDescription& video)
{
    m_video = video;
    return OpenPart();
}

// Reads the thread's last error code and reason, so call it before another writer call can replace
// them. It returns false for callers to pass on.
bool CChannelAvi::Fail(const std::string& path)
{
    m_error = std::string(AVI_error_text(AVI_last_error)) + ": " + path;
    if (*AVI_system_reason())
        m_error += std::string(" (") + AVI_system_reason() + ")";
    return false;
}

bool CChannelAvi::OpenPart()
{
    // With two files listed the next is part 3; a part dropped for having no picture gives its
    // number back.
    const int part = int(m_files.size()) + 1;
    const std::string path = part == 1 ? m_path : ContinuationName(m_path, part);
    m_out = AVI_open_output(path.c_str());
    if (!m_out)
        return Fail(path);
    m_files.push_back(path);
    m_out->size_limit = m_sizeLimit;
    AVI_describe_video(m_out, m_video.width, m_video.height, m_video.fps, m_video.fourcc);
    AVI_describe_audio(m_out, 1, 1, 8000, 16);
    return true;
}

bool CChannelAvi::Describe(const VideoDescription& video)
{
    if (!m_out || video == m_video)
        return m_out != nullptr;
    m_video = video;
    // Nothing has been written yet, so the stream can simply be described anew in the same file.
    if (m_out->index_count == 0) {
        AVI_describe_video(m_out, video.width, video.height, video.fps, video.fourcc);
        return true;
    }
    return Finish() && OpenPart();
}

template <typename PutFn> bool CChannelAvi::Put(PutFn put)
{
    if (!m_out)
        return false;
    if (put(m_out) == 0)
        return true;
    // A full file that holds something is finished and the channel goes on in the next one;
    // a chunk that no file could take, or any other failure, ends the channel.
    if (AVI_last_error != AVI_ERR_SIZELIMIT || m_out->index_count == 0)
        return Fail(m_files.back());
    if (!Finish() || !OpenPart())
        return false;
    // The chunk is tried once more, now on the new record; a second refusal is final.
    return put(m_out) == 0 || Fail(m_files.back());
}

bool CChannelAvi::PutVideo(const uint8_t* data, uint32_t length, bool keyFrame)
{
    return Put([&](AVI_output* out) { return AVI_put_video_frame(out, data, length, keyFrame); });
}

bool CChannelAvi::PutAudio(const uint8_t* data, uint32_t length)
{
    return Put([&](AVI_output* out) { return AVI_put_audio_data(out, data, length); });
}

bool CChannelAvi::Finish()
{
    if (!m_out)
        return m_error.empty();
    // The member is cleared before the release, so neither a second Finish nor the destructor can
    // free the record twice.
    AVI_output* out = m_out;
    m_out = nullptr;
    int pictures = 0;
    const bool closed = AVI_release_output(out, &pictures) == 0;
    if (pictures == 0) {
        // A file without a picture stands for nothing: it goes, whatever its closing said.
        RemovePlainFile(m_files.back());
        m_files.pop_back();
        return true;
    }
    return closed || Fail(m_files.back());
}
