/*
 * Offers HEVC decoding through records: an init record creates the handle, and each decode call
 * reads an input record and fills an output record with a status. The CAvVideoDecoder inside the
 * handle does the decoding and holds the planes handed out. The handle may live in memory from the
 * caller's allocator, so it is built and torn down by hand and remembers the release function that
 * matches its block.
 */
#include "HevcDecoder.h"

#include "AvVideoDecoder.h"

#include <cstdlib>
#include <new>

struct CxHevcHandle {
    CAvVideoDecoder decoder;
    HevcReleaseFn release = nullptr;
};

namespace {
void* HeapAllocate(size_t size)
{
    return std::malloc(size);
}

void HeapRelease(void* block)
{
    std::free(block);
}

void NoLog(const char*) {}
} // namespace

HevcDecInitParam MakeHevcDecInitParam(int channel, int width, int height)
{
    HevcDecInitParam p;
    // The argument counts channels from 0 and the record from 1: channel 0 is stored as 1.
    p.channelId = channel + 1;
    p.maxWidth = width;
    p.maxHeight = height;
    p.allocate = HeapAllocate;
    p.release = HeapRelease;
    p.log = NoLog;
    return p;
}

int HevcDecCreate(CxHevcHandle** handle, const HevcDecInitParam* param)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    if (!param)
        return -1;
    // The handle's own record comes from the caller's allocator when one is given (released
    // with the matching function); libavcodec keeps its buffers to itself.
    HevcAllocFn allocate = param->allocate && param->release ? param->allocate : HeapAllocate;
    // The two functions are taken as a pair or not at all. With only one given, both fall back to
    // malloc and free, so a block is not handed to the release function of another heap.
    HevcReleaseFn release = param->allocate && param->release ? param->release : HeapRelease;
    void* block = allocate(sizeof(CxHevcHandle));
    if (!block)
        return -1;
    auto* h = new (block) CxHevcHandle;
    // Must be set before Open, because the failure path below goes through HevcDecDelete, which
    // calls it.
    h->release = release;
    if (!h->decoder.Open(CAvVideoDecoder::Codec::Hevc, param->threadType)) {
        HevcDecDelete(h);
        return -1;
    }
    *handle = h;
    return 0;
}

int HevcDecDecode(CxHevcHandle* handle, const HevcDecInput* input, HevcDecOutput* output)
{
    if (!handle || !input || !output)
        return -1;
    // The whole remaining input is one access unit: it is taken in one go, and the calls that
    // follow (with nothing left) hand out the pictures it completed.
    uint32_t consumed = 0;
    if (input->stream && input->length > 0) {
        handle->decoder.Feed(input->stream, input->length);
        consumed = input->length;
    }
    // Set whatever Take returns, so the caller can advance its input in every case. A 500-byte
    // unit reports 500 at once; the next call, with length 0, reports 0.
    output->consumed = consumed;
    switch (handle->decoder.Take()) {
    case CAvVideoDecoder::Result::Picture: break;
    case CAvVideoDecoder::Result::NeedInput: output->status = kHevcInputUsed; return 0;
    case CAvVideoDecoder::Result::Ended: output->status = kHevcNoMore; return 0;
    }
    const CAvVideoDecoder& d = handle->decoder;
    output->status = kHevcPicture;
    output->width = d.Width();
    output->height = d.Height();
    output->strideY = d.Stride(0);
    output->strideUV = d.Stride(1);
    output->planeY = const_cast<uint8_t*>(d.Plane(0));
    output->planeU = const_cast<uint8_t*>(d.Plane(1));
    output->planeV = const_cast<uint8_t*>(d.Plane(2));
    return 0;
}

void HevcDecDelete(CxHevcHandle* handle)
{
    if (!handle)
        return;
    // Copied out first: the field dies with the object, and the block can be given back only after
    // the destructor has run.
    HevcReleaseFn release = handle->release;
    handle->~CxHevcHandle();
    release(handle);
}

void HevcDecSetLoopFilter(CxHevcHandle* handle, int skip)
{
    if (handle)
        handle->decoder.SetLoopFilter(skip >= 2   ? CAvVideoDecoder::LoopFilter::SkipAll
                                      : skip == 1 ? CAvVideoDecoder::LoopFilter::SkipNonReference
                                                  : CAvVideoDecoder::LoopFilter::Full);
}
