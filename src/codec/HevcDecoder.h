// The HEVC decoder calls: create with init parameters, decode from an input record into an
// output record until the input is used up, delete.
//
//   HevcDecInput in{unit, length};
//   HevcDecOutput out{};  out.status = 3;
//   HevcDecDecode(h, &in, &out);
//   while (out.status != 1 && out.status != 2) {
//       if (out.status == 0) show(out);
//       in.stream += out.consumed;  in.length -= out.consumed;
//       out.consumed = 0;  out.status = 3;
//       HevcDecDecode(h, &in, &out);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

using HevcAllocFn = void* (*)(size_t size);
using HevcReleaseFn = void (*)(void* block);
using HevcLogFn = void (*)(const char* text);

// Init parameters: fourteen words in this order.
struct HevcDecInitParam {
    int32_t channelId = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t maxRefPictures = 4;
    int32_t maxVpsCount = 2;
    int32_t maxSpsCount = 4;
    int32_t maxPpsCount = 16;
    int32_t bitDepth = 8;
    int32_t threadType = 0;       // above 1: that many threads for the rows of one picture
    int32_t outputOrder = 1;
    int32_t reserved = 0;
    HevcAllocFn allocate = nullptr;   // where the decoder's own record is made (plain heap when null)
    HevcReleaseFn release = nullptr;  // its counterpart; ignores null
    HevcLogFn log = nullptr;          // never called with anything worth showing
};

struct HevcDecInput {
    const uint8_t* stream = nullptr;
    uint32_t length = 0;              // bytes remaining at `stream`
    uint64_t timestamp = 0;
    int32_t decodeMode = 0;
    int32_t reserved = 0;
};

// Status values of HevcDecOutput.
enum : int32_t {
    kHevcPicture = 0,     // a picture is in the record
    kHevcInputUsed = 1,   // the input is used up: stop
    kHevcNoMore = 2,      // the decoder takes no more input: stop
    kHevcCallAgain = 3,   // advance by `consumed` and call again
};

// Output record. Before every call the caller sets `consumed` 0 and `status` 3. The planes are
// the decoder's own 8-bit 4:2:0 planes, valid until the next call on the handle; rows are
// `strideY` / `strideUV` bytes apart. The size is the picture's own, whatever the init said.
struct HevcDecOutput {
    int32_t reserved0 = 0;
    uint32_t consumed = 0;
    int32_t reserved8[3] = {};
    int32_t status = kHevcCallAgain;
    int32_t width = 0;
    int32_t height = 0;
    int32_t strideY = 0;
    int32_t strideUV = 0;
    uint8_t* planeY = nullptr;
    uint8_t* planeU = nullptr;
    uint8_t* planeV = nullptr;
    uint8_t reserved[160] = {};
};

struct CxHevcHandle;

// The init parameters for a channel (0-based) of `width` x `height`, plain heap allocation.
HevcDecInitParam MakeHevcDecInitParam(int channel, int width, int height);

// 0 and *handle set on success; -1 (and *handle null) when the decoder cannot be made.
int HevcDecCreate(CxHevcHandle** handle, const HevcDecInitParam* param);
// 0 when the call was carried out (the result is in `output`), -1 on bad arguments.
int HevcDecDecode(CxHevcHandle* handle, const HevcDecInput* input, HevcDecOutput* output);
void HevcDecDelete(CxHevcHandle* handle);
// Deblocking from the next unit on: 0 everywhere, 1 left out on pictures nothing refers to,
// 2 left out everywhere.
void HevcDecSetLoopFilter(CxHevcHandle* handle, int skip);
