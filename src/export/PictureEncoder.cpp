/*
 * Codes pictures to H.264 through libx264 and hands each packet to a callback as soon as it is
 * ready. Open must succeed first; Put then takes one picture at a time and Flush brings out what
 * the encoder still holds, both collecting packets through Drain. Time is counted in pictures, so
 * a packet's time stamp is the index of the picture it codes and the caller gives it a real time.
 */
#include "PictureEncoder.h"

#include "MediaMuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cmath>

// Both calls accept null, so an encoder that was never opened or only half opened is released the
// same way.
CPictureEncoder::~CPictureEncoder()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_ctx);
}

bool CPictureEncoder::Open(int width, int height, double fps, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = "no H.264 encoder (libx264) in this FFmpeg";
        return false;
    }
    if (width <= 0 || height <= 0 || width % 2 || height % 2) {
        *error = "the picture size " + std::to_string(width) + "x" + std::to_string(height) + " cannot be coded";
        return false;
    }
    // The encoder reports its settings and statistics at the info level: not for our users.
    if (av_log_get_level() > AV_LOG_WARNING)
        av_log_set_level(AV_LOG_WARNING);
    // Rounded to a whole rate, 29.97 to 30; a rate of 0 or one above 240 falls back to 25.
    const int rate = fps > 0 && fps <= 240 ? int(std::lround(fps)) : 25;
    m_ctx = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_ctx || !m_packet) {
        *error = "out of memory";
        return false;
    }
    m_ctx->width = width;
    m_ctx->height = height;
    m_ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One time unit is one picture, which lets Put use a plain counter as the time stamp.
    m_ctx->time_base = AVRational{1, rate};
    m_ctx->framerate = AVRational{rate, 1};
    m_ctx->gop_size = rate;
    m_ctx->keyint_min = rate;
    m_ctx->max_b_frames = 0;
    av_opt_set(m_ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(m_ctx->priv_data, "crf", "20", 0);
    // Key frames exactly once a second, whatever the pictures do.
    av_opt_set(m_ctx->priv_data, "x264-params", "scenecut=0:bframes=0", 0);
    const int e = avcodec_open2(m_ctx, codec, nullptr);
    if (e < 0) {
        *error = "cannot open the H.264 encoder: " + AvErrorText(e);
        return false;
    }
    return true;
}

// Takes packets until the encoder has none ready. The data belongs to m_packet and is valid only
// during the sink call. A sink that returns false ends the loop with `error` left as it is, so the
// sink must report its own reason.
bool CPictureEncoder::Drain(const Sink& sink, std::string* error)
{
    int e;
    while ((e = avcodec_receive_packet(m_ctx, m_packet)) >= 0) {
        const bool ok = sink(m_packet->data, size_t(m_packet->size), (m_packet->flags & AV_PKT_FLAG_KEY) != 0,
                             m_packet->pts);
        av_packet_unref(m_packet);
        if (!ok)
            return false;
    }
    // EAGAIN means the encoder wants another picture and EOF that it has been emptied; both are
    // normal ends.
    if (e != AVERROR(EAGAIN) && e != AVERROR_EOF) {
        *error = "the H.264 encoder failed: " + AvErrorText(e);
        return false;
    }
    return true;
}

bool CPictureEncoder::Put(AVFrame* frame, const Sink& sink, std::string* error)
{
    if (!m_ctx) {
        *error = "the H.264 encoder is not open";
        return false;
    }
    // Overwrites the caller's time stamp, whatever clock it came from, so the frame is changed by
    // this call.
    frame->pts = m_next++;
    // A decoded frame may carry the picture type of its source, which libx264 would take as an
    // order and so upset the key frame rhythm.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int e = avcodec_send_frame(m_ctx, frame);
    if (e < 0) {
        *error = "the H.264 encoder refused a picture: " + AvErrorText(e);
        return false;
    }
    return Drain(sink, error);
}

bool CPictureEncoder::Flush(const Sink& sink, std::string* error)
{
    if (!m_ctx)
        return true;
    // A null frame starts the draining. EOF here means it had already been started, which is
    // accepted; after this the encoder takes no more pictures.
    const int e = avcodec_send_frame(m_ctx, nullptr);
    if (e < 0 && e != AVERROR_EOF) {
        *error = "the H.264 encoder cannot finish: " + AvErrorText(e);
        return false;
    }
    return Drain(sink, error);
}
