// Coded pictures for test recordings: a drawn picture per frame, coded with libx264 / libx265 in
// one thread, no B-frames and no look-ahead, so the output is deterministic and low-delay.
#include "MediaSynth.h"
#include "SynthInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace media {
namespace {

// Black and white of limited-range video, where luma runs from 16 to 235.
constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;
// The top 16 rows of a picture hold its index as 16 blocks side by side, one bit each with the
// highest at the left. DrawPicture writes the strip and ReadFrameNumber reads it, so both depend
// on these two values.
constexpr int kStripRows = 16;
constexpr int kStripBits = 16;

void FillRect(uint8_t* plane, int stride, int planeW, int planeH, int x, int y, int w, int h,
              uint8_t value)
{
    // The rectangle is clipped to the plane, so callers may pass one that sticks out: in a plane
    // 64 wide, x 60 with w 10 fills columns 60 to 63. One that lies wholly outside draws nothing.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(planeW, x + w), y1 = std::min(planeH, y + h);
    for (int row = y0; row < y1; ++row)
        if (x1 > x0) std::memset(plane + size_t(row) * stride + x0, value, size_t(x1 - x0));
}

// Seven-segment digit: segments a b c d e f g as bits 0..6.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void DrawDigit(uint8_t* luma, int width, int height, int x, int y, int h, int digit, uint8_t value)
{
    // A digit is half as wide as it is high: 72 rows give 36 columns and bars 9 thick. Bars are at
    // least 2 thick, so small digits stay visible.
    int w = h / 2, t = std::max(2, h / 8);
    // For example, 1 has the bits 0x06, which are b and c, the two bars on the right.
    uint8_t s = kSegments[digit % 10];
    auto bar = [&](int bx, int by, int bw, int bh) { FillRect(luma, width, width, height, bx, by, bw, bh, value); };
    if (s & 0x01) bar(x, y, w, t);                        // a: top
    if (s & 0x02) bar(x + w - t, y, t, h / 2);            // b: upper right
    // h - h / 2 gives the lower half the spare row of an odd height.
    if (s & 0x04) bar(x + w - t, y + h / 2, t, h - h / 2);// c: lower right
    if (s & 0x08) bar(x, y + h - t, w, t);                // d: bottom
    if (s & 0x10) bar(x, y + h / 2, t, h - h / 2);        // e: lower left
    if (s & 0x20) bar(x, y, t, h / 2);                    // f: upper left
    if (s & 0x40) bar(x, y + h / 2 - t / 2, w, t);        // g: middle
}

// Codes the whole clip in one call and returns the units in picture order, or an empty list with
// the last error set. EncodeVideo calls it once per distinct spec.
std::vector<AccessUnit> Encode(const VideoSpec& spec)
{
    // Width and height must be even because the chroma planes have half the size in both
    // directions.
    if (spec.width < 16 || spec.height < 16 || spec.width % 2 || spec.height % 2 || spec.fps < 1 ||
        spec.fps > 120 || spec.frames < 0 || spec.pattern < 0 || spec.pattern > 15 || spec.gop < 0 ||
        spec.bitrate < 0) {
        SetLastError("EncodeVideo: unsupported picture size, rate, count or pattern");
        return {};
    }
    const bool hevc = spec.codec == VideoCodec::H265;
    const char* name = hevc ? "libx265" : "libx264";
    // The encoder is looked up by name, not by codec id, because the private options set below
    // belong to these two libraries.
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        SetLastError(std::string("EncodeVideo: encoder ") + name + " not available");
        return {};
    }
    // The encoders report their settings at the info level; tests want a quiet log.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);

    // Without a given distance there is one key frame a second: at 25 pictures a second these are
    // 0, 25, 50 and so on.
    const int gop = spec.gop > 0 ? spec.gop : spec.fps;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!ctx || !frame || !packet) {
        SetLastError("EncodeVideo: out of memory");
        return {};
    }
    ctx->width = spec.width;
    ctx->height = spec.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick lasts one picture, so the picture index can serve as the time stamp.
    ctx->time_base = AVRational{1, spec.fps};
    ctx->framerate = AVRational{spec.fps, 1};
    ctx->gop_size = gop;
    // The same value as smallest and largest distance, with scene cut detection off in the
    // parameters, puts key frames at fixed places.
    ctx->keyint_min = gop;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    // With a peak rate equal to the mean and a buffer of one second's bits, the size of the stream
    // stays close to the rate asked for. At 0 the encoder keeps its own rate control.
    if (spec.bitrate > 0) {
        ctx->bit_rate = spec.bitrate;
        ctx->rc_max_rate = spec.bitrate;
        ctx->rc_buffer_size = spec.bitrate;
    }
    // The private options must be set before avcodec_open2, which is where the encoder reads them.
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    const std::string g = std::to_string(gop);
    if (hevc) {
        // Closed GOPs (IDR) with the parameter sets in front of each, so every key unit starts
        // a decodable stream.
        std::string params = "pools=none:frame-threads=1:bframes=0:rc-lookahead=0:scenecut=0:"
                             "open-gop=0:repeat-headers=1:info=0:log-level=error:keyint=" + g +
                             ":min-keyint=" + g;
        av_opt_set(ctx->priv_data, "x265-params", params.c_str(), 0);
    } else {
        // The zerolatency tune turns sliced threads on, and sliced-threads=0 turns them off again.
        // repeat-headers=1 puts the parameter sets in front of each key frame, so decoding can
        // start there.
        std::string params = "threads=1:sliced-threads=0:bframes=0:rc-lookahead=0:scenecut=0:"
                             "repeat-headers=1:keyint=" + g + ":min-keyint=" + g;
        av_opt_set(ctx->priv_data, "x264-params", params.c_str(), 0);
    }
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        SetLastError(std::string("EncodeVideo: ") + name + " refused the settings");
        return {};
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = spec.width;
    frame->height = spec.height;
    // The buffer's size follows from the format, width and height, so those are set first.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        SetLastError("EncodeVideo: out of memory");
        return {};
    }

    std::vector<AccessUnit> units;
    units.reserve(size_t(spec.frames));
    bool failed = false;
    // Takes out the packets that are ready. EAGAIN means the encoder wants another picture and EOF
    // that it is flushed; both end the loop normally. Other errors go into the failed flag, which
    // the picture loop checks.
    auto drain = [&]() {
        for (;;) {
            int r = avcodec_receive_packet(ctx.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) { failed = true; return; }
            AccessUnit u;
            // The bytes are copied because the one packet is used again for the next unit.
            u.bytes.assign(packet->data, packet->data + packet->size);
            u.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            units.push_back(std::move(u));
            av_packet_unref(packet.get());
        }
    };
    const int cw = spec.width / 2, ch = spec.height / 2;
    for (int i = 0; i < spec.frames && !failed; ++i) {
        // The encoder may still hold the buffer of the picture sent before. This call gives the
        // frame a buffer of its own in that case, so the copy below does not change a picture
        // already handed over.
        if (av_frame_make_writable(frame.get()) < 0) { failed = true; break; }
        std::vector<uint8_t> pic = DrawPicture(spec.width, spec.height, spec.pattern, i);
        if (spec.detail == Detail::Noise) AddDetail(pic, spec.width, spec.height, spec.pattern, i);
        const uint8_t* src[3] = {pic.data(), pic.data() + size_t(spec.width) * spec.height,
                                 pic.data() + size_t(spec.width) * spec.height + size_t(cw) * ch};
        const int widths[3] = {spec.width, cw, cw}, heights[3] = {spec.height, ch, ch};
        // The drawn planes are packed without gaps, but rows of the frame may be padded to
        // linesize, so the copy goes row by row.
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < heights[p]; ++row)
                std::memcpy(frame->data[p] + size_t(row) * frame->linesize[p],
                            src[p] + size_t(row) * widths[p], size_t(widths[p]));
        frame->pts = i;
        if (avcodec_send_frame(ctx.get(), frame.get()) < 0) { failed = true; break; }
        drain();
    }
    // A null frame tells the encoder that no more pictures come, and the last drain collects what
    // it still held.
    if (!failed && avcodec_send_frame(ctx.get(), nullptr) >= 0) drain();
    // Without B-frames the units come in picture order, so a matching count lets callers take unit
    // i as picture i.
    if (failed || int(units.size()) != spec.frames) {
        SetLastError(std::string("EncodeVideo: ") + name + " did not code one unit per picture");
        return {};
    }
    return units;
}

} // namespace

namespace {
// Puts the tints on a circle of radius 48 around neutral grey (128, 128), 45 degrees apart.
// Pattern 2 lies at 90 degrees and gives u 128, v 176. After 8 the circle repeats, so 9 has the
// tint of 1.
void PatternTint(int pattern, uint8_t* u, uint8_t* v)
{
    const double angle = pattern * 2.0 * M_PI / 8.0;
    *u = uint8_t(128 + std::lround(48 * std::cos(angle)));
    *v = uint8_t(128 + std::lround(48 * std::sin(angle)));
}
} // namespace

// Returns the pattern from 1 to 8 with the smallest squared distance; on a tie the lower number
// wins. As tints repeat after 8, a picture of pattern 9 reads as 1 and one of pattern 0 as 8.
int NearestPattern(int u, int v)
{
    int best = 0, bestDistance = 1 << 30;
    for (int p = 1; p <= 8; ++p) {
        uint8_t tu, tv;
        PatternTint(p, &tu, &tv);
        const int d = (u - tu) * (u - tu) + (v - tv) * (v - tv);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

int ReadPattern(const std::vector<uint8_t>& yuv, int width, int height)
{
    const int cw = width / 2, ch = height / 2;
    // 0 stands for no answer, since a real match is at least 1.
    if (width < 16 || height < 16 || yuv.size() < size_t(width) * height + 2 * size_t(cw) * ch)
        return 0;
    // The sample lies two chroma pixels in from the lower right corner. At 352x288 that is luma
    // row 284, while the box, the one shape that changes the tint, ends above row 163.
    const size_t at = size_t(ch - 2) * cw + size_t(cw - 2);
    const uint8_t* u = yuv.data() + size_t(width) * height;
    const uint8_t* v = u + size_t(cw) * ch;
    return NearestPattern(u[at], v[at]);
}

// The result depends on the arguments alone. The order of drawing matters: later shapes cover
// earlier ones, and the index strip comes last so that nothing hides it.
std::vector<uint8_t> DrawPicture(int width, int height, int pattern, int index)
{
    const int cw = width / 2, ch = height / 2;
    std::vector<uint8_t> pic(size_t(width) * height + 2 * size_t(cw) * ch);
    uint8_t* y = pic.data();
    uint8_t* u = y + size_t(width) * height;
    uint8_t* v = u + size_t(cw) * ch;

    // Background: a shade and a tint of their own for each pattern.
    const uint8_t shade = uint8_t(40 + (pattern * 37) % 160);
    uint8_t tintU, tintV;
    PatternTint(pattern, &tintU, &tintV);
    // The ink contrasts with the shade: pattern 1 has shade 77 and gets white, pattern 3 has 151
    // and gets black.
    const uint8_t ink = shade < 128 ? kWhite : kBlack;
    std::memset(y, shade, size_t(width) * height);
    std::memset(u, tintU, size_t(cw) * ch);
    std::memset(v, tintV, size_t(cw) * ch);

    // A bar moving down and a box moving right, at speeds that differ per pattern.
    const int area = height - kStripRows;
    const int barH = std::max(4, height / 24);
    // The bar moves two rows per picture and wraps. At height 288 it is 12 rows high and has 260
    // rows to move in, so it is back at the top after 130 pictures. max keeps the divisor above
    // zero in very low pictures.
    const int barY = kStripRows + (index * 2) % std::max(1, area - barH);
    FillRect(y, width, width, height, 0, barY, width, barH, uint8_t(255 - shade));
    const int boxW = std::max(8, width / 6), boxH = std::max(8, height / 5);
    // The box moves 3 to 6 pixels per picture depending on the pattern, and starts again at the
    // left before it would pass the right edge.
    const int boxX = (index * (3 + pattern % 4)) % std::max(1, width - boxW);
    const int boxY = kStripRows + area / 3;
    FillRect(y, width, width, height, boxX, boxY, boxW, boxH, ink);
    // Chroma coordinates are half the luma ones. Only u changes in the box; v keeps the
    // background's tint.
    FillRect(u, cw, cw, ch, boxX / 2, boxY / 2, boxW / 2, boxH / 2, uint8_t(255 - tintU));

    // The pattern's number in the lower left corner.
    const int digitH = std::max(8, height / 4);
    const int dx = std::max(2, width / 40), dy = height - digitH - std::max(2, height / 20);
    if (pattern >= 10) {
        DrawDigit(y, width, height, dx, dy, digitH, pattern / 10, ink);
        // The second digit starts three quarters of a digit height to the right. With a height of
        // 72 that is 54 columns, which leaves 18 free after the 36 of the first.
        DrawDigit(y, width, height, dx + digitH * 3 / 4, dy, digitH, pattern % 10, ink);
    } else {
        DrawDigit(y, width, height, dx, dy, digitH, pattern, ink);
    }

    // The frame index, so that a decoded picture says which frame it is.
    const int bw = width / kStripBits;
    // Black goes over the full width first, because 16 blocks of bw columns fall short of the edge
    // when the width is no multiple of 16.
    FillRect(y, width, width, height, 0, 0, width, kStripRows, kBlack);
    // The strip's 16 luma rows are 8 chroma rows, set to neutral grey.
    std::memset(u, 128, size_t(cw) * kStripRows / 2);
    std::memset(v, 128, size_t(cw) * kStripRows / 2);
    // Index 5 is binary 101 and lights blocks 13 and 15. Indexes above 65535 lose their upper
    // bits.
    for (int b = 0; b < kStripBits; ++b)
        if ((index >> (kStripBits - 1 - b)) & 1)
            FillRect(y, width, width, height, b * bw, 0, bw, kStripRows, kWhite);
    return pic;
}

void AddDetail(std::vector<uint8_t>& picture, int width, int height, int pattern, int index)
{
    // A fixed-seed hash, so a clip codes the same bytes on every run.
    auto hash = [](uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        return x ^ (x >> 16);
    };
    uint8_t* y = picture.data();
    const int scroll = index * 3;   // the road moves under the camera
    // Starting below the strip keeps the index readable, and with chroma left alone ReadPattern
    // still finds the tint.
    for (int row = kStripRows; row < height; ++row) {
        uint8_t* line = y + size_t(row) * width;
        for (int x = 0; x < width; ++x) {
            // The texture is the same for blocks two pixels wide and two rows high, and moves up
            // three rows per picture. The grain below differs for each pixel and picture, so it
            // cannot be predicted from the picture before.
            const uint32_t texture = hash(uint32_t((row + scroll) / 2) * 65599u + uint32_t(x / 2) +
                                          uint32_t(pattern) * 0x9e3779b9u);
            const uint32_t grain = hash(uint32_t(index) * 0x85ebca6bu ^ uint32_t(row * width + x));
            // The texture adds -12 to 12 and the grain -4 to 4, so a pixel moves by 16 at most
            // before clamping.
            const int value = line[x] + int(texture % 25) - 12 + int(grain % 9) - 4;
            line[x] = uint8_t(std::clamp(value, int(kBlack), int(kWhite)));
        }
    }
}

int ReadFrameNumber(const uint8_t* luma, int stride, int width, int height)
{
    if (!luma || width < kStripBits * 4 || height < kStripRows * 2) return -1;
    const int bw = width / kStripBits;
    int value = 0;
    for (int b = 0; b < kStripBits; ++b) {
        // Each block is sampled at its centre, away from edges blurred by coding: at width 352 the
        // blocks are 22 wide and the samples lie at columns 11, 33, 55 and so on in row 8.
        uint8_t s = luma[size_t(kStripRows / 2) * stride + size_t(b * bw + bw / 2)];
        // A level between the two limits is neither black nor white, so the whole number is given
        // up rather than guessed.
        if (s > 64 && s < 190) return -1;
        value = (value << 1) | (s >= 190 ? 1 : 0);
    }
    return value;
}

// The reference stays good until the program ends: entries are never erased, and a std::map does
// not move them when others are added.
const std::vector<AccessUnit>& EncodeVideo(const VideoSpec& spec)
{
    // Different specs may be coded on several threads at once; one spec is coded once.
    struct Entry {
        // A once_flag can be neither copied nor moved, which is why try_emplace builds the entry
        // in place.
        std::once_flag once;
        std::vector<AccessUnit> units;
    };
    using Key = std::tuple<int, int, int, int, int, int, int, int, int>;
    static std::mutex lock;
    static std::map<Key, Entry> cache;
    // The key takes the distance that will be used, so gop 0 and gop 25 at 25 pictures a second
    // share one entry.
    const int gop = spec.gop > 0 ? spec.gop : spec.fps;
    Key key{int(spec.codec), spec.width, spec.height, spec.fps, spec.frames, spec.pattern, gop,
            spec.bitrate, int(spec.detail)};
    Entry* entry;
    {
        // The lock covers only the lookup. Coding runs outside it, so threads with different specs
        // do not wait for each other.
        std::lock_guard<std::mutex> guard(lock);
        entry = &cache.try_emplace(key).first->second;
    }
    // A second thread with the same spec waits here until the first has finished. A failed clip is
    // kept too, as an empty list, and is not tried again.
    std::call_once(entry->once, [&] { entry->units = Encode(spec); });
    return entry->units;
}

const std::vector<AccessUnit>& EncodeVideo(VideoCodec codec, int width, int height, int fps,
                                           int frames, int pattern, int gop)
{
    // Shares its cache entry with an equal VideoSpec that has bitrate 0 and flat detail.
    return EncodeVideo(VideoSpec{codec, width, height, fps, frames, pattern, gop, 0, Detail::Flat});
}

std::vector<uint8_t> AnnexB(const std::vector<AccessUnit>& units)
{
    std::vector<uint8_t> out;
    // Nothing is put between the units, since each already carries its own start codes.
    for (const AccessUnit& u : units) out.insert(out.end(), u.bytes.begin(), u.bytes.end());
    return out;
}

} // namespace media
