// The H.264 decoder calls: create with an attribute record, feed one access unit and drain
// the pictures it completes, destroy.
//
//   CxH264Handle* h = H264DecCreate(&attr);
//   int r = H264DecFrame(h, unit, length, 0, &picture, 0);
//   while (r != -1 && r != -2) {
//       if (r == 0) show(picture);
//       r = H264DecFrame(h, nullptr, 0, 0, &picture, 0);
//   }
#pragma once

#include <cstdint>

// Attribute record: eight words in this order.
struct H264DecAttr {
    int32_t pictureFormat = 0;
    int32_t streamInputType = 0;
    int32_t widthInMacroblocks = 0;
    int32_t heightInMacroblocks = 0;
    int32_t bufferCount = 0;
    int32_t workMode = 1;
    void* userData = nullptr;
    int32_t reserved = 0;
    // Our own addition: threads for the slices of one picture (0 or 1: one thread).
    int32_t sliceThreads = 1;
};

// Picture record, zeroed by the caller. The planes are the decoder's own 8-bit 4:2:0 planes,
// valid until the next call on the handle; rows are `strideY` / `strideUV` bytes apart, which
// may be more than the width. The size is the picture's own, whatever the attribute record said.
struct H264DecPicture {
    uint8_t* planeY;
    uint8_t* planeU;
    uint8_t* planeV;
    int32_t width;
    int32_t height;
    int32_t strideY;
    int32_t strideUV;
    uint8_t reserved[48];
};

struct CxH264Handle;

// The macroblock table a channel's picture width selects.
void H264MacroblockSize(int width, int* widthInMacroblocks, int* heightInMacroblocks);
// The attribute record for a channel of `width` with `bufferCount` buffers.
H264DecAttr MakeH264DecAttr(int width, int bufferCount);

// Null when the decoder cannot be made.
CxH264Handle* H264DecCreate(const H264DecAttr* attr);
// 0: a picture is in `picture`. -1: the decoder wants the next unit. -2: the decoder can
// take no more input. Other values are not returned. Pass stream null to drain.
int H264DecFrame(CxH264Handle* handle, const uint8_t* stream, uint32_t length, uint64_t timestamp,
                 H264DecPicture* picture, uint32_t flags);
void H264DecDestroy(CxH264Handle* handle);
// Deblocking from the next unit on: 0 everywhere, 1 left out on pictures nothing refers to,
// 2 left out everywhere (a faster, blockier picture).
void H264DecSetLoopFilter(CxH264Handle* handle, int skip);
