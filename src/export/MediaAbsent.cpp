// A build without FFmpeg writes no MP4 or Matroska and no mosaic: these stand-ins refuse, so
// the export job reports the row as failed with the reason, and AVI export is untouched.
#include "MediaMuxer.h"
#include "MosaicExport.h"

namespace {
const char* const kNoMedia = "this build has no FFmpeg: MP4 and Matroska output";
} // namespace

struct CMediaMuxer::Av {};

CMediaMuxer::CMediaMuxer() = default;
CMediaMuxer::~CMediaMuxer() = default;

bool CMediaMuxer::Open(const std::string& path, MediaContainer container)
{
    m_path = path;
    m_container = container;
    m_error = kNoMedia;
    m_failed = true;
    return false;
}

void CMediaMuxer::Describe(const MuxerVideo& video, bool audio)
{
    m_video = video;
    m_audio = audio;
}

bool CMediaMuxer::PutVideo(const uint8_t*, uint32_t, bool, int64_t)
{
    m_error = kNoMedia;
    return false;
}

void CMediaMuxer::Continue() {}

bool CMediaMuxer::PutAudio(const int16_t*, size_t)
{
    m_error = kNoMedia;
    return false;
}

bool CMediaMuxer::Close() { return !m_failed; }

bool ExportMosaic(CDayVideo&, const MosaicRequest&, const std::atomic<bool>&, const std::function<void(int)>&,
                  std::string* error)
{
    *error = "this build has no FFmpeg: mosaic";
    return false;
}
