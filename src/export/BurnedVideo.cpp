/*
 * Decodes each coded unit, optionally adjusts its luma and draws a band of facts, and codes the
 * result again into the muxer's file. Describe must succeed first, because it makes the decoder
 * that PutVideo needs. The filter graph and the encoder wait for the first decoded picture, whose
 * size sets them up. After that each picture runs from decoder to frame, luma table, filter graph
 * and encoder within one PutVideo call.
 */
#include "BurnedVideo.h"

#include "ImageEncode.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

CBurnedVideo::CBurnedVideo(CMediaMuxer* muxer, bool audio, bool band, const LumaTable* table)
    : m_stream(muxer, audio), m_withBand(band), m_adjust(table != nullptr)
{
    if (table)
        m_table = *table;
    m_in = av_frame_alloc();
    m_out = av_frame_alloc();
}

CBurnedVideo::~CBurnedVideo()
{
    av_frame_free(&m_in);
    av_frame_free(&m_out);
}

bool CBurnedVideo::Describe(const VideoDescription& video, std::string* error)
{
    // The same kind of video keeps its decoder and the reference pictures in it; after a failed
    // Create there is no decoder, so the next call tries again.
    if (m_decoder && video == m_video)
        return true;
    m_video = video;
    m_decoder = std::make_unique<CVideoUnitDecoder>();
    const int codec = std::string(video.fourcc) == "HEVC" ? 1 : 0;
    if (!m_decoder->Create(codec, 0, video.width, video.height, int(video.fps))) {
        m_decoder.reset();
        *error = "the picture decoder cannot be made";
        return false;
    }
    return true;
}

bool CBurnedVideo::Start(int width, int height, double fps, std::string* error)
{
    const std::string font = m_withBand ? BurnFontPath() : std::string();
    if (m_withBand && font.empty()) {
        *error = "no font for the burned-in text (install fonts-dejavu-core)";
        return false;
    }
    // H.264 in 4:2:0 takes even sizes only: an odd picture loses its last column or row, as
    // the mosaic's tiles do.
    const int w = width & ~1, h = height & ~1;
    if (w <= 0 || h <= 0) {
        *error = "the picture is too small to code";
        return false;
    }
    // A 353x288 picture gives "crop=352:288:0:0,", which cuts the last column before the band is
    // drawn.
    const std::string crop =
        w != width || h != height ? "crop=" + std::to_string(w) + ":" + std::to_string(h) + ":0:0," : std::string();
    // The uncropped size is kept, because PutVideo compares it with later decoded pictures, which
    // are uncropped too.
    m_sourceWidth = width;
    m_sourceHeight = height;
    const std::string filters = m_withBand ? BandFilters(w, h, font) : std::string("null");
    return m_band.Open("[in0]" + crop + filters + "[out]", {{width, height}}, error) &&
           m_stream.Open(w, h, fps, error);
}

bool CBurnedVideo::PutVideo(const uint8_t* data, uint32_t length, int64_t timeMs, const PictureFacts& facts,
                            std::string* error)
{
    if (!m_in || !m_out) {
        *error = "out of memory";
        return false;
    }
    if (!m_decoder) {
        *error = "the picture decoder cannot be made";
        return false;
    }
    bool ok = true;
    // A unit that yields no picture (damaged, or before the first key frame) adds none.
    m_decoder->Decode(data, length, [&](const YuvPlanes& planes) {
        // Once a picture has failed, further pictures of the same unit are skipped, so the first
        // error text stays.
        if (!ok)
            return;
        if (!m_stream.IsOpen())
            ok = Start(planes.width, planes.height, m_video.fps, error);
        else if (planes.width != m_sourceWidth || planes.height != m_sourceHeight) {
            *error = "the picture size changed within a recording";
            ok = false;
        }
        if (!ok)
            return;
        av_frame_unref(m_in);
        if (!FillPictureFrame(planes, AV_PIX_FMT_YUV420P, m_in)) {
            *error = "out of memory";
            ok = false;
            return;
        }
        // Only plane 0, the brightness, is changed, and before the graph runs, so the band's own
        // text keeps its levels.
        if (m_adjust)
            ApplyLumaTable(m_table, m_in->data[0], m_in->width, m_in->height, m_in->linesize[0]);
        m_in->pts = timeMs;
        // The facts travel as metadata on the frame, so they must be set before the push; flag 0
        // replaces an earlier value.
        av_dict_set(&m_in->metadata, kBandKey, FactsBandText(facts).c_str(), 0);
        if (!m_band.Push(0, m_in)) {
            *error = "the picture filters failed";
            ok = false;
            return;
        }
        std::string failed;
        // Takes out whatever the graph has ready; each picture gets this unit's time, not one from
        // the graph.
        while (ok && m_band.Pull(m_out, &failed)) {
            ok = m_stream.PutPicture(m_out, timeMs, error);
            av_frame_unref(m_out);
        }
        // A graph that fails drops the picture: the row fails rather than say done.
        if (ok && !failed.empty()) {
            *error = failed;
            ok = false;
        }
    });
    return ok;
}
