/*
 * Wraps one libavcodec context, one packet and one frame that are reused for every unit. Open
 * comes first; after that the caller alternates Feed, which copies a unit into the packet and
 * sends it, with Take, repeated until it stops returning Picture. A unit the decoder has no room
 * for stays in the packet, marked by pendingInput, and Take sends it later. The plane and size
 * getters read the shared frame, so they answer only for the latest picture.
 */
#include "AvVideoDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

// These calls accept null pointers, so a decoder that was never opened, or whose Open failed
// halfway, is released the same way.
CAvVideoDecoder::~CAvVideoDecoder()
{
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

// Call it once per object: the three pointers are overwritten without freeing what they held.
// After a failure the parts already made stay until the destructor.
bool CAvVideoDecoder::Open(Codec codec, int sliceThreads)
{
    const AVCodec* decoder = avcodec_find_decoder(codec == Codec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    if (!decoder)
        return false;
    context = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!context || !packet || !frame)
        return false;
    // Each picture must come out on the call that feeds its unit: no frame threads (they hold
    // pictures back) and no reordering delay (recordings carry no B-frames). Slice threads
    // return each picture whole.
    context->thread_count = std::clamp(sliceThreads, 1, 16);
    context->thread_type = FF_THREAD_SLICE;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    return avcodec_open2(context, decoder, nullptr) == 0;
}

// Does nothing before Open, and the choice is not remembered for later.
void CAvVideoDecoder::SetLoopFilter(LoopFilter filter)
{
    if (!context)
        return;
    context->skip_loop_filter = filter == LoopFilter::SkipAll            ? AVDISCARD_ALL
                                : filter == LoopFilter::SkipNonReference ? AVDISCARD_NONREF
                                                                         : AVDISCARD_DEFAULT;
}

bool CAvVideoDecoder::Feed(const uint8_t* data, size_t length)
{
    // A packet's size is an int and the padding is added to it, so the limit leaves room for both.
    if (!context || !data || length == 0 || length > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    av_packet_unref(packet);
    // The decoder reads a little past the end of its input: it gets a padded copy.
    if (av_new_packet(packet, int(length)) < 0)
        return false;
    std::copy(data, data + length, packet->data);
    int ret = avcodec_send_packet(context, packet);
    // Take has to run before the next Feed, because that call reuses the packet in which this unit
    // waits.
    if (ret == AVERROR(EAGAIN)) {
        // The caller left pictures undrained; the unit waits until Take frees room.
        pendingInput = true;
        return true;
    }
    av_packet_unref(packet);
    return ret == 0;
}

CAvVideoDecoder::Result CAvVideoDecoder::Take()
{
    hasPicture = false;
    if (!context)
        return Result::Ended;
    for (;;) {
        av_frame_unref(frame);
        int ret = avcodec_receive_frame(context, frame);
        // A received picture means there is room again, so the waiting unit is sent and the
        // picture is still returned. On EAGAIN the receive is tried once more, as the unit just
        // sent may complete a picture itself.
        if (pendingInput && (ret == 0 || ret == AVERROR(EAGAIN))) {
            pendingInput = false;
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            if (ret != 0)
                continue;
        }
        if (ret == AVERROR(EAGAIN))
            return Result::NeedInput;
        // A decoding error other than the end counts as NeedInput, so the caller goes on with the
        // next unit.
        if (ret != 0)
            return ret == AVERROR_EOF ? Result::Ended : Result::NeedInput;
        // YUVJ420P has the same plane layout as YUV420P and differs in its value range; a picture
        // in another format is skipped and the loop asks for the next.
        if ((frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) && frame->width > 0 &&
            frame->height > 0 && frame->data[0] && frame->data[1] && frame->data[2]) {
            hasPicture = true;
            return Result::Picture;
        }
    }
}

const uint8_t* CAvVideoDecoder::Plane(int i) const
{
    return hasPicture && i >= 0 && i < 3 ? frame->data[i] : nullptr;
}

// Rows may be padded, so step through a plane by this and not by Width.
int CAvVideoDecoder::Stride(int i) const
{
    return hasPicture && i >= 0 && i < 3 ? frame->linesize[i] : 0;
}

int CAvVideoDecoder::Width() const
{
    return hasPicture ? frame->width : 0;
}

int CAvVideoDecoder::Height() const
{
    return hasPicture ? frame->height : 0;
}
