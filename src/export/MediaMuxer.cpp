/*
 * Writes coded H.264 or H.265 pictures and 8000 Hz mono sound to an MP4 or Matroska file through
 * libavformat. Open only creates the file; PutVideo has Start make the streams and the header at
 * the first key picture, whose parameter sets the header needs. Picture times are the caller's
 * plus a running offset, while sound is timed by counting samples. Both leave through WritePacket
 * and share one packet, so calls must not overlap. After a failure further puts are refused; Close
 * flushes the sound, finishes the file and releases everything.
 */
#include "MediaMuxer.h"

#include "OutputRemoval.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr int kAudioRate = 8000;
constexpr AVRational kMs = {1, 1000};
constexpr AVRational kSample = {1, kAudioRate};

// Start code lengths and NAL positions of an Annex B stream.
struct Nal {
    size_t begin;   // the start code
    size_t payload; // the first byte after it
    // One past the last byte: the next start code, or the end of the data.
    size_t end;
};

// Bytes before the first start code are skipped. 00 00 00 01 67 AA 00 00 01 68 gives two units:
// begin 0, payload 4, end 6, and begin 6, payload 9, end 10.
std::vector<Nal> SplitAnnexB(const uint8_t* d, size_t n)
{
    std::vector<Nal> nals;
    size_t i = 0;
    auto startCodeAt = [&](size_t k) -> size_t {
        if (k + 3 <= n && d[k] == 0 && d[k + 1] == 0 && d[k + 2] == 1)
            return 3;
        // Scanning forward meets a four-byte code at its first zero, so that zero does not end up
        // in the unit before.
        if (k + 4 <= n && d[k] == 0 && d[k + 1] == 0 && d[k + 2] == 0 && d[k + 3] == 1)
            return 4;
        return 0;
    };
    while (i < n) {
        const size_t sc = startCodeAt(i);
        if (sc == 0) {
            ++i;
            continue;
        }
        Nal nal{i, i + sc, n};
        size_t k = nal.payload;
        while (k < n && startCodeAt(k) == 0)
            ++k;
        nal.end = k;
        nals.push_back(nal);
        // Continues on the next start code itself. The payload lies past i, so the loop moves on
        // even when a unit is empty.
        i = k;
    }
    return nals;
}
} // namespace

std::string AvErrorText(int e)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    // A code libav does not know still yields a generic text, so the result is usable in a
    // message.
    av_strerror(e, buf, sizeof buf);
    return buf;
}

std::string ParameterSets(const uint8_t* data, size_t length, bool hevc)
{
    std::string sets;
    if (!data)
        return sets;
    for (const Nal& nal : SplitAnnexB(data, length)) {
        // Two start codes in a row leave a unit without a header byte to read.
        if (nal.payload >= nal.end)
            continue;
        const uint8_t h = data[nal.payload];
        // H.264 keeps the type in the low five bits: 0x67 is 7 (SPS), 0x68 is 8 (PPS). H.265 keeps
        // it in the six bits above the lowest: 0x40 is 32 (VPS), 0x42 is 33, 0x44 is 34.
        const int type = hevc ? (h >> 1) & 0x3F : h & 0x1F;
        const bool isSet = hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
        if (isSet)
            sets.append(reinterpret_cast<const char*>(data + nal.begin), nal.end - nal.begin);
    }
    return sets;
}

// Holds the libav objects so that the header needs no FFmpeg includes. The two streams belong to
// `format` and go with it; the rest is released separately.
struct CMediaMuxer::Av {
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    AVCodecContext* aac = nullptr;   // MP4's sound coder
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<float> pending;      // samples waiting for a whole AAC frame

    ~Av()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&aac);
        if (format) {
            // avformat_free_context does not close the file, so this must come first. After Close
            // the pointer is already null.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

CMediaMuxer::CMediaMuxer() = default;

CMediaMuxer::~CMediaMuxer()
{
    // m_av is null after a failed Open or an earlier Close, so a file is not finished twice.
    if (m_av)
        Close();
}

// Returns false so that callers can fail in one statement. The text reads "what: libav's reason:
// path", without the reason when averror is 0; a later failure replaces an earlier text.
bool CMediaMuxer::Fail(const std::string& what, int averror)
{
    m_failed = true;
    m_error = what + (averror ? ": " + AvErrorText(averror) : std::string()) + ": " + m_path;
    return false;
}

bool CMediaMuxer::Open(const std::string& path, MediaContainer container)
{
    m_av = std::make_unique<Av>();
    m_path = path;
    m_container = container;
    const char* name = container == MediaContainer::Mp4 ? "mp4" : "matroska";
    int e = avformat_alloc_output_context2(&m_av->format, nullptr, name, nullptr);
    if (e < 0 || !m_av->format) {
        // Without m_av the puts refuse, and Close just returns false without touching the path.
        m_av.reset();
        return Fail("cannot make the output", e);
    }
    // Through the file protocol alone: a name with a colon is a file name, never a protocol.
    e = avio_open(&m_av->format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
    m_av->packet = av_packet_alloc();
    if (e < 0 || !m_av->packet) {
        m_av.reset();
        return Fail("cannot create the file", e);
    }
    return true;
}

void CMediaMuxer::Describe(const MuxerVideo& video, bool audio)
{
    // Once the header is written the streams are fixed, so a later description is ignored.
    if (!m_started) {
        m_video = video;
        m_audio = audio;
    }
}

// Runs from PutVideo on the first key picture. m_started is set last, so after a failure in here
// Close skips the trailer and removes the file.
bool CMediaMuxer::Start(const uint8_t* keyUnit, uint32_t length)
{
    Av& av = *m_av;
    av.video = avformat_new_stream(av.format, nullptr);
    if (!av.video)
        return Fail("out of memory");
    AVCodecParameters* vp = av.video->codecpar;
    vp->codec_type = AVMEDIA_TYPE_VIDEO;
    vp->codec_id = m_video.hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    vp->width = m_video.width;
    vp->height = m_video.height;
    const std::string sets = ParameterSets(keyUnit, length, m_video.hevc);
    if (!sets.empty()) {
        // Allocated by libav because the stream's parameters free it. The zeroed padding lets bit
        // readers run past the end and is not counted in extradata_size.
        vp->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!vp->extradata)
            return Fail("out of memory");
        std::memcpy(vp->extradata, sets.data(), sets.size());
        vp->extradata_size = int(sets.size());
    }
    // Only a request: avformat_write_header may choose another time base, which is why packets are
    // rescaled before writing.
    av.video->time_base = kMs;
    // A rate of 12.5 becomes 25/2; with 0 the stream names no rate.
    if (m_video.fps > 0)
        av.video->avg_frame_rate = av_d2q(m_video.fps, 1000);

    if (m_audio) {
        av.audio = avformat_new_stream(av.format, nullptr);
        if (!av.audio)
            return Fail("out of memory");
        if (m_container == MediaContainer::Mp4) {
            // Asking by name gets FFmpeg's own coder, which takes the planar float samples set
            // below.
            const AVCodec* coder = avcodec_find_encoder_by_name("aac");
            av.aac = coder ? avcodec_alloc_context3(coder) : nullptr;
            if (!av.aac)
                return Fail("no AAC coder");
            av.aac->sample_rate = kAudioRate;
            av.aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&av.aac->ch_layout, 1);
            av.aac->bit_rate = 32000;
            av.aac->time_base = kSample;
            // MP4 keeps the coder's setup in the file header rather than in the packets, and the
            // flag works only if set before avcodec_open2.
            if (av.format->oformat->flags & AVFMT_GLOBALHEADER)
                av.aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            int e = avcodec_open2(av.aac, coder, nullptr);
            if (e < 0)
                return Fail("cannot open the AAC coder", e);
            // Must follow the opening, which is when the coder produces the setup data copied
            // here.
            e = avcodec_parameters_from_context(av.audio->codecpar, av.aac);
            av.frame = av_frame_alloc();
            if (e < 0 || !av.frame)
                return Fail("cannot set up the sound stream", e);
        } else {
            AVCodecParameters* ap = av.audio->codecpar;
            ap->codec_type = AVMEDIA_TYPE_AUDIO;
            ap->codec_id = AV_CODEC_ID_PCM_S16LE;
            ap->sample_rate = kAudioRate;
            av_channel_layout_default(&ap->ch_layout, 1);
            ap->bits_per_coded_sample = 16;
            // One mono sample is two bytes, which makes the rate 8000 × 16 = 128000 bits per
            // second.
            ap->block_align = 2;
            ap->bit_rate = kAudioRate * 16;
        }
        av.audio->time_base = kSample;
    }
    const int e = avformat_write_header(av.format, nullptr);
    if (e < 0)
        return Fail("cannot write the file's header", e);
    m_started = true;
    return true;
}

// Takes void* because the header does not declare AVPacket. The muxer may hold packets back to
// order sound and pictures by time; it takes over the data, and the packet comes back blank for
// reuse.
bool CMediaMuxer::WritePacket(void* p)
{
    AVPacket* packet = static_cast<AVPacket*>(p);
    const int e = av_interleaved_write_frame(m_av->format, packet);
    av_packet_unref(packet);
    return e >= 0 || Fail("cannot write to the file", e);
}

bool CMediaMuxer::PutVideo(const uint8_t* data, uint32_t length, bool keyFrame, int64_t timeMs)
{
    if (!m_av || m_failed)
        return false;
    if (!m_started) {
        if (!keyFrame)
            return true;   // nothing decodes before the first key picture
        if (!Start(data, length))
            return false;
    }
    // Rounded to whole milliseconds: 25 pictures per second give 40, 30 give 33, and an unknown
    // rate counts as 25.
    const int64_t step = int64_t(1000.0 / (m_video.fps > 0 ? m_video.fps : 25.0) + 0.5);
    if (m_continue) {
        // The first picture lands at 0 whatever its time. Later, with the last at 960, a step of
        // 40 and a new recording at 5000, the offset becomes 1000 - 5000 = -4000 and the picture
        // lands at 1000.
        m_offset = (m_lastPts < 0 ? 0 : m_lastPts + step) - timeMs;
        m_continue = false;
    }
    int64_t pts = timeMs + m_offset;
    if (pts <= m_lastPts) {
        // A clock that stepped back: keep the order, and let the pictures after it follow on.
        pts = m_lastPts + step;
        // With offset -4000 and the last picture at 1000, a time of 4990 would land at 990. It
        // goes to 1040 instead and the offset becomes -3950, so 5030 then follows at 1080.
        m_offset = pts - timeMs;
    }
    AVPacket* packet = m_av->packet;
    const int e = av_new_packet(packet, int(length));
    if (e < 0)
        return Fail("out of memory", e);
    std::memcpy(packet->data, data, length);
    // One time serves for decoding and display, which fits streams whose pictures arrive in
    // display order.
    packet->pts = packet->dts = pts;
    packet->duration = step;
    packet->flags = keyFrame ? AV_PKT_FLAG_KEY : 0;
    packet->stream_index = m_av->video->index;
    packet->time_base = kMs;
    // From milliseconds to the unit the header settled on; m_lastPts stays in milliseconds.
    av_packet_rescale_ts(packet, kMs, m_av->video->time_base);
    if (!WritePacket(packet))
        return false;
    m_lastPts = pts;
    ++m_frames;
    return true;
}

void CMediaMuxer::Continue()
{
    // Takes effect at the next picture written, so repeated calls before it count as one. Sound is
    // not shifted: it goes on from its sample count.
    m_continue = true;
}

bool CMediaMuxer::PutAudio(const int16_t* samples, size_t count)
{
    if (!m_av || m_failed)
        return false;
    // Sound before the first picture has nothing to go with; the streams start together.
    if (!m_started || !m_av->audio || count == 0)
        return true;
    Av& av = *m_av;
    // MP4 sound is collected as floats (-32768 becomes -1.0, 16384 becomes 0.5) until a whole AAC
    // frame is there; Matroska sound goes out at once.
    if (av.aac) {
        for (size_t i = 0; i < count; ++i)
            av.pending.push_back(float(samples[i]) / 32768.0f);
        return EncodeAudio(false);
    }
    AVPacket* packet = av.packet;
    const int e = av_new_packet(packet, int(count * 2));
    if (e < 0)
        return Fail("out of memory", e);
    for (size_t i = 0; i < count; ++i) {
        // Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
        packet->data[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        packet->data[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    // Sound time is the number of samples before this block, so 8000 samples further on is one
    // second later.
    packet->pts = packet->dts = m_audioSamples;
    packet->duration = int64_t(count);
    packet->flags = AV_PKT_FLAG_KEY;
    packet->stream_index = av.audio->index;
    av_packet_rescale_ts(packet, kSample, av.audio->time_base);
    m_audioSamples += int64_t(count);
    return WritePacket(packet);
}

bool CMediaMuxer::EncodeAudio(bool flush)
{
    Av& av = *m_av;
    const size_t frameSize = size_t(av.aac->frame_size > 0 ? av.aac->frame_size : 1024);
    size_t used = 0;
    // With 2500 samples waiting and frames of 1024, a normal call codes two frames and leaves 452.
    // A flush codes those 452 as a short last frame.
    while (av.pending.size() - used >= frameSize || (flush && av.pending.size() > used)) {
        const size_t n = std::min(frameSize, av.pending.size() - used);
        // The coder may still hold the previous buffer, so each round gets a new one. Unref also
        // clears the fields, which is why they are set again.
        av_frame_unref(av.frame);
        av.frame->nb_samples = int(n);
        av.frame->format = AV_SAMPLE_FMT_FLTP;
        av.frame->sample_rate = kAudioRate;
        av_channel_layout_default(&av.frame->ch_layout, 1);
        int e = av_frame_get_buffer(av.frame, 0);
        if (e < 0)
            return Fail("out of memory", e);
        std::memcpy(av.frame->data[0], av.pending.data() + used, n * sizeof(float));
        av.frame->pts = m_audioSamples;
        m_audioSamples += int64_t(n);
        used += n;
        e = avcodec_send_frame(av.aac, av.frame);
        if (e < 0)
            return Fail("cannot code the sound", e);
        // One frame in can give no packet or several, so the coder is emptied until it asks for
        // more input.
        while ((e = avcodec_receive_packet(av.aac, av.packet)) >= 0) {
            av.packet->stream_index = av.audio->index;
            av_packet_rescale_ts(av.packet, av.aac->time_base, av.audio->time_base);
            if (!WritePacket(av.packet))
                return false;
        }
        if (e != AVERROR(EAGAIN) && e != AVERROR_EOF)
            return Fail("cannot code the sound", e);
    }
    // Removed once after the loop, so the remaining samples move only one time.
    av.pending.erase(av.pending.begin(), av.pending.begin() + std::ptrdiff_t(used));
    if (!flush)
        return true;
    // A null frame tells the coder to hand out what it still holds. It takes no more sound
    // afterwards, so flushing belongs to Close alone.
    int e = avcodec_send_frame(av.aac, nullptr);
    while (e >= 0 && (e = avcodec_receive_packet(av.aac, av.packet)) >= 0) {
        av.packet->stream_index = av.audio->index;
        av_packet_rescale_ts(av.packet, av.aac->time_base, av.audio->time_base);
        if (!WritePacket(av.packet))
            return false;
    }
    // Only the end mark means that everything came out.
    return e == AVERROR_EOF || Fail("cannot finish the sound", e);
}

bool CMediaMuxer::Close()
{
    if (!m_av)
        return !m_failed;
    // An earlier failure skips the sound flush, but a started file still gets its trailer and is
    // closed.
    bool ok = !m_failed;
    if (m_started) {
        if (ok && m_av->aac)
            ok = EncodeAudio(true);
        const int e = av_write_trailer(m_av->format);
        if (e < 0)
            ok = Fail("cannot finish the file", e) && false;
    }
    // Closing flushes the last buffered bytes, so a full disk may show only here. It also nulls
    // pb, which keeps ~Av from closing it again.
    int e = avio_closep(&m_av->format->pb);
    if (e < 0)
        ok = Fail("cannot close the file", e) && false;
    m_av.reset();
    // Without a picture there is no stream to describe and no file players would open: none is left.
    if (!m_started)
        RemovePlainFile(m_path);
    // A file removed for lack of a key picture still returns true if nothing failed; Written()
    // tells the difference.
    return ok;
}
