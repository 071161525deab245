/*
 * Feeds access units to either an H.264 or an H.265 decoder and hands each picture to a callback
 * as plane pointers with their sizes. Create sets at most one of the two handles, and Decode and
 * SetLoopFilter choose their path by which one is set. Both decode loops stop after the same
 * number of calls, whatever the decoder answers.
 */
#include "VideoUnitDecoder.h"

namespace {
YuvPlanes PlanesOf(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int strideY,
                   int strideUV)
{
    YuvPlanes p;
    p.y = y;
    p.u = u;
    p.v = v;
    p.width = width;
    p.height = height;
    p.strideY = strideY;
    p.strideUV = strideUV;
    // Rounded up, so that an odd size keeps a chroma sample for its last column or row: width 5
    // gives 3, not 2.
    p.chromaWidth = (width + 1) / 2;
    p.chromaHeight = (height + 1) / 2;
    return p;
}

// More calls than any unit could need: a decoder that keeps saying "again" is cut off.
constexpr int kMaxCallsPerUnit = 4096;
} // namespace

CVideoUnitDecoder::~CVideoUnitDecoder()
{
    Destroy();
}

void CVideoUnitDecoder::Destroy()
{
    if (h264)
        H264DecDestroy(h264);
    if (hevc)
        HevcDecDelete(hevc);
    h264 = nullptr;
    hevc = nullptr;
    // A new decoder filters everywhere. If an old 2 stayed here, SetLoopFilter(2) would return
    // early and never reach that decoder.
    loopFilter = 0;
}

void CVideoUnitDecoder::SetLoopFilter(int skip)
{
    if (skip == loopFilter)
        return;
    loopFilter = skip;
    if (h264)
        H264DecSetLoopFilter(h264, skip);
    if (hevc)
        HevcDecSetLoopFilter(hevc, skip);
}

bool CVideoUnitDecoder::Create(int videoCodec, int channel, int width, int height, int frameRate, int threads)
{
    if (h264 || hevc)
        return false;
    if (videoCodec != 0) {
        HevcDecInitParam param = MakeHevcDecInitParam(channel, width, height);
        param.threadType = threads > 1 ? threads : 0;
        if (HevcDecCreate(&hevc, &param) == 0 && hevc)
            return true;
        // IsCreated and Decode go by the pointer, so a failed attempt must leave it null.
        hevc = nullptr;
        return false;
    }
    H264DecAttr attr = MakeH264DecAttr(width, frameRate);
    attr.sliceThreads = threads;
    h264 = H264DecCreate(&attr);
    return h264 != nullptr;
}

int CVideoUnitDecoder::Decode(const uint8_t* unit, size_t length,
                              const std::function<void(const YuvPlanes&)>& onPicture)
{
    // The length is cast to 32 bits below; a longer unit is refused here rather than cut short.
    if (!unit || length == 0 || length > UINT32_MAX)
        return 0;
    int pictures = 0;
    if (hevc) {
        HevcDecInput in;
        in.stream = unit;
        in.length = uint32_t(length);
        HevcDecOutput out;
        out.consumed = 0;
        out.status = kHevcCallAgain;
        for (int calls = 0; calls < kMaxCallsPerUnit; ++calls) {
            // A decoder error ends the unit: the next unit starts afresh.
            if (HevcDecDecode(hevc, &in, &out) != 0)
                break;
            if (out.status == kHevcInputUsed || out.status == kHevcNoMore)
                break;
            if (out.status == kHevcPicture) {
                ++pictures;
                onPicture(PlanesOf(out.planeY, out.planeU, out.planeV, out.width, out.height, out.strideY,
                                   out.strideUV));
            }
            // Limited to what is left, so the unsigned length cannot wrap: with 10 bytes left and
            // 12 reported, the step is 10 and the length becomes 0.
            const uint32_t step = out.consumed <= in.length ? out.consumed : in.length;
            in.stream += step;
            in.length -= step;
            // Set again before each call, so that an output the decoder leaves alone is not taken
            // for the previous picture.
            out.consumed = 0;
            out.status = kHevcCallAgain;
        }
        return pictures;
    }
    if (!h264)
        return 0;
    H264DecPicture pic{};
    int r = H264DecFrame(h264, unit, uint32_t(length), 0, &pic, 0);
    // Starts at 1 because the call above counts towards the limit. Results other than 0, -1 and -2
    // bring no picture, only another drain call.
    for (int calls = 1; r != -1 && r != -2 && calls < kMaxCallsPerUnit; ++calls) {
        if (r == 0) {
            ++pictures;
            onPicture(PlanesOf(pic.planeY, pic.planeU, pic.planeV, pic.width, pic.height, pic.strideY, pic.strideUV));
        }
        pic = H264DecPicture{};
        r = H264DecFrame(h264, nullptr, 0, 0, &pic, 0);
    }
    return pictures;
}
