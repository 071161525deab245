/*
 * Puts H.264 decoding by CAvVideoDecoder behind an opaque handle and plain integer results. A
 * caller makes an attribute record, creates a handle from it and passes units to H264DecFrame,
 * which feeds the decoder and then asks it for one picture per call. The handle owns the decoder,
 * and a picture record only points at the decoder's planes, so destroying the handle ends their
 * use.
 */
#include "H264Decoder.h"

#include "AvVideoDecoder.h"

#include <new>

struct CxH264Handle {
    CAvVideoDecoder decoder;
};

void H264MacroblockSize(int width, int* widthInMacroblocks, int* heightInMacroblocks)
{
    // Widths not listed below keep this default: 352 gives 40 x 32 macroblocks, while 1280 shares
    // the 96 x 68 entry with 960.
    int w = 40, h = 32;
    if (width == 704) {
        w = 80;
        h = 48;
    } else if (width == 960 || width == 1280) {
        w = 96;
        h = 68;
    } else if (width == 1920) {
        w = 120;
        h = 68;
    }
    *widthInMacroblocks = w;
    *heightInMacroblocks = h;
}

H264DecAttr MakeH264DecAttr(int width, int bufferCount)
{
    H264DecAttr attr;
    H264MacroblockSize(width, &attr.widthInMacroblocks, &attr.heightInMacroblocks);
    attr.bufferCount = bufferCount;
    return attr;
}

CxH264Handle* H264DecCreate(const H264DecAttr* attr)
{
    if (!attr)
        return nullptr;
    // The macroblock table only sizes the vendor decoder's buffers; libavcodec sizes its own
    // from the stream, so pictures of any size come out as they are.
    auto* handle = new (std::nothrow) CxH264Handle;
    // When opening fails the handle is deleted here, so the caller gets null and has nothing to
    // destroy.
    if (handle && !handle->decoder.Open(CAvVideoDecoder::Codec::H264, attr->sliceThreads)) {
        delete handle;
        handle = nullptr;
    }
    return handle;
}

int H264DecFrame(CxH264Handle* handle, const uint8_t* stream, uint32_t length, uint64_t, H264DecPicture* picture,
                 uint32_t)
{
    if (!handle || !picture)
        return -2;
    if (stream && length > 0)
        handle->decoder.Feed(stream, length);   // a refused unit still lets pictures out
    // Take runs even when nothing was fed, which is how a null stream drains pictures left from an
    // earlier unit. Without a picture the record is left untouched.
    switch (handle->decoder.Take()) {
    case CAvVideoDecoder::Result::Picture: break;
    case CAvVideoDecoder::Result::NeedInput: return -1;
    case CAvVideoDecoder::Result::Ended: return -2;
    }
    const CAvVideoDecoder& d = handle->decoder;
    picture->planeY = const_cast<uint8_t*>(d.Plane(0));
    picture->planeU = const_cast<uint8_t*>(d.Plane(1));
    picture->planeV = const_cast<uint8_t*>(d.Plane(2));
    picture->width = d.Width();
    picture->height = d.Height();
    picture->strideY = d.Stride(0);
    picture->strideUV = d.Stride(1);
    return 0;
}

void H264DecDestroy(CxH264Handle* handle)
{
    delete handle;
}

void H264DecSetLoopFilter(CxH264Handle* handle, int skip)
{
    if (handle)
        handle->decoder.SetLoopFilter(skip >= 2   ? CAvVideoDecoder::LoopFilter::SkipAll
                                      : skip == 1 ? CAvVideoDecoder::LoopFilter::SkipNonReference
                                                  : CAvVideoDecoder::LoopFilter::Full);
}
