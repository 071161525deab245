/*
 * Turns a planar picture into the bytes of an image file and writes such bytes to disk. The path's
 * extension picks the kind; EncodePicture checks the luma plane, then hands the picture to
 * SnapshotBmp or runs it as a single frame through a libavcodec encoder. For the encoder,
 * FillPictureFrame supplies converted RGB for PNG or the copied planes for JPEG. A failed encoding
 * comes back as an empty vector, which WriteImageFile refuses.
 */
#include "ImageEncode.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

bool EndsWith(const std::string& path, const char* ext)
{
    const std::string e(ext);
    if (path.size() < e.size())
        return false;
    // Only the path's characters are lowered, so `ext` must be given in lower case: "A.JPG"
    // matches ".jpg". The cast is needed because tolower is undefined for negative char values.
    return std::equal(e.begin(), e.end(), path.end() - e.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

bool FillPictureFrame(const YuvPlanes& p, int pixelFormat, AVFrame* frame)
{
    const AVPixelFormat format = AVPixelFormat(pixelFormat);
    frame->format = format;
    frame->width = p.width;
    frame->height = p.height;
    // Needs format, width and height set first, as they decide the buffer sizes. Rows may be
    // padded for alignment, so the copies below go row by row using linesize.
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    if (format == AV_PIX_FMT_RGB24) {
        const std::vector<uint8_t> rgb = SnapshotRgb(p);
        if (rgb.empty())
            return false;
        const size_t row = size_t(p.width) * 3;
        for (int y = 0; y < p.height; ++y)
            std::copy_n(rgb.data() + size_t(y) * row, row, frame->data[0] + size_t(y) * size_t(frame->linesize[0]));
        return true;
    }
    // 4:2:0: chroma of (x, y) is (x/2, y/2), held to the samples the planes have, as in the BMP.
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.y + size_t(y) * size_t(p.strideY), p.width, frame->data[0] + size_t(y) * size_t(frame->linesize[0]));
    const bool chroma = p.u && p.v && p.chromaWidth > 0 && p.chromaHeight > 0 && p.strideUV >= p.chromaWidth;
    // Rounded up, so an odd edge still gets chroma: a width of 5 needs 3 samples a row. If the
    // source holds only 2, x = 2 is held to index 1 and repeats the last one.
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        uint8_t* u = frame->data[1] + size_t(y) * size_t(frame->linesize[1]);
        uint8_t* v = frame->data[2] + size_t(y) * size_t(frame->linesize[2]);
        for (int x = 0; x < cw; ++x) {
            if (!chroma) {
                // 128 is the zero point of both chroma planes, so a picture without usable chroma
                // comes out grey.
                u[x] = v[x] = 128;
                continue;
            }
            const size_t c = size_t(std::min(y, p.chromaHeight - 1)) * size_t(p.strideUV) + size_t(std::min(x, p.chromaWidth - 1));
            u[x] = p.u[c];
            v[x] = p.v[c];
        }
    }
    return true;
}

namespace {

std::vector<uint8_t> Encode(const YuvPlanes& p, AVCodecID id, AVPixelFormat format)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (ctx && frame && packet) {
        ctx->width = p.width;
        ctx->height = p.height;
        ctx->pix_fmt = format;
        ctx->time_base = AVRational{1, 25};
        ctx->thread_count = 1;
        if (id == AV_CODEC_ID_MJPEG) {
            // Fixed high quality rather than a bit budget.
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            // With the qscale flag the encoder works at a fixed quantizer, here 2, expressed in
            // libavcodec's lambda units. The frame carries the same value in its quality field,
            // set below.
            ctx->global_quality = FF_QP2LAMBDA * 2;
            ctx->color_range = AVCOL_RANGE_JPEG;
        }
        if (avcodec_open2(ctx, codec, nullptr) == 0 && FillPictureFrame(p, format, frame)) {
            if (id == AV_CODEC_ID_MJPEG)
                frame->quality = ctx->global_quality;
            // The null frame marks the end of the input, so the encoder gives up its packet even
            // if it would otherwise wait for more frames.
            if (avcodec_send_frame(ctx, frame) == 0 && avcodec_send_frame(ctx, nullptr) == 0 &&
                avcodec_receive_packet(ctx, packet) == 0) {
                try {
                    // The bytes are copied because the packet is freed below. A failed allocation
                    // is caught here so that those frees still run.
                    out.assign(packet->data, packet->data + packet->size);
                } catch (const std::bad_alloc&) {
                    out.clear();
                }
            }
        }
    }
    // Every path after the allocations ends here. The three free functions accept pointers that
    // are still null, so a partly failed setup needs no separate handling.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

} // namespace

ImageKind ImageKindForPath(const std::string& path)
{
    if (EndsWith(path, ".bmp"))
        return ImageKind::Bmp;
    if (EndsWith(path, ".png"))
        return ImageKind::Png;
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
        return ImageKind::Jpeg;
    return ImageKind::Unknown;
}

std::vector<uint8_t> EncodePicture(const YuvPlanes& planes, ImageKind kind)
{
    if (!planes.y || planes.width <= 0 || planes.height <= 0 || planes.strideY < planes.width)
        return {};
    switch (kind) {
    case ImageKind::Bmp: return SnapshotBmp(planes);
    case ImageKind::Png: return Encode(planes, AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24);
    case ImageKind::Jpeg: return Encode(planes, AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P);
    case ImageKind::Unknown: break;
    }
    return {};
}

bool WriteImageFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Checked before opening, since opening truncates: a failed encoding leaves an existing file
    // as it was.
    if (bytes.empty())
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so an error that shows only then, such as a full disk,
    // still reaches the result.
    f.close();
    return bool(f);
}
