/*
 * Builds a mosaic video from a day's recordings, walking a clock of evenly spaced ticks over the
 * requested range. ExportMosaic runs one Mosaic object; its Setup must succeed before the main
 * loop in Run, since that fixes the tile size, the filter graphs and the output stream. At each
 * tick Advance brings the channels' tiles up to the present, feeding sound to the stream on the
 * way, and Emit pushes one picture per grid place into the tiler. Drain pairs what comes out with
 * its tick and hands it to Composed, which adds the optional band and passes the picture to the
 * encoder stream.
 */
#include "MosaicExport.h"

#include "ExportJob.h"
#include "FilterGraph.h"
#include "ImageEncode.h"
#include "OutputRemoval.h"
#include "PictureFacts.h"
#include "PlaybackMaths.h"
#include "ReencodedStream.h"
#include "SecondFixes.h"
#include "VideoUnitDecoder.h"

#include "CxFileReader.h"
#include "DayVideo.h"
#include "DiskVideo.h"
#include "GpsTrack.h"
#include "VoiceStates.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace {
// A picture older than this is not shown any more: the channel has a gap or has ended.
constexpr int64_t kStaleMs = 1000;
// How long the last GPS fix read stays on the band: with a fix at 10000 ms, tick 12000 still shows
// it and tick 12040 does not.
constexpr int64_t kBandFixMs = 2000;

// Owns one AVFrame for its whole life. Copying is deleted because two owners would free the same
// frame twice; that also leaves a Tile neither copyable nor movable.
struct FramePtr {
    AVFrame* f = av_frame_alloc();
    FramePtr() = default;
    FramePtr(const FramePtr&) = delete;
    FramePtr& operator=(const FramePtr&) = delete;
    ~FramePtr() { av_frame_free(&f); }
};

// One channel's place in the day: its recordings one after the other, its latest picture.
struct Tile {
    int row = 0;
    size_t entry = 0;                  // index into the day's recordings
    // Borrowed from the day's entry, not owned. Setting it to null is how the loops learn that the
    // channel has nothing more to read.
    CxFileReader* reader = nullptr;    // null once the channel has ended
    int64_t entryMs = 0;               // the recording's start in ms of the day
    std::unique_ptr<CVideoUnitDecoder> decoder;
    // Holding the next picture undecoded lets Live see how long the gap after the current one is,
    // and lets Run find where to jump when nothing is on show.
    std::unique_ptr<CxMemUnit> pending;   // a picture unit read ahead of the present
    int64_t pendingMs = 0;
    FramePtr picture;                  // tile-sized
    // Half the lowest value, so that it can be subtracted from a tick without overflow. A GPS fix
    // read before the first picture copies it into m_fixMs, where it counts as long out of date.
    int64_t pictureMs = std::numeric_limits<int64_t>::min() / 2;
    std::string vehicle;
    std::string label;
};

// Recordings of one day may hold different numbers of channels, so a row beyond this entry's
// readers gives null, as does a null entry.
CxFileReader* ReaderOf(const CDiskVideo* entry, int row)
{
    if (!entry || row < 0 || size_t(row) >= entry->readers.size())
        return nullptr;
    return entry->readers[size_t(row)];
}

// State of one export, used for a single Run. The request, stop flag, progress callback and day
// are held by reference and must outlive it.
class Mosaic {
public:
    Mosaic(CDayVideo& day, const MosaicRequest& request, const std::atomic<bool>& stop,
           const std::function<void(int)>& progress)
        : m_day(day), m_req(request), m_stop(stop), m_progress(progress)
    {
    }
    ~Mosaic() { sws_freeContext(m_sws); }

    bool Run(std::string* error);

private:
    bool Setup(std::string* error);
    bool Begin(Tile& t, size_t entry);
    void NextRecording(Tile& t);
    bool Advance(Tile& t, int64_t untilMs, std::string* error);
    bool Decode(Tile& t, CxMemUnit& unit, std::string* error);
    bool Sound(Tile& t, CxMemUnit& unit, std::string* error);
    bool Emit(int64_t tickMs, std::string* error);
    bool Drain(std::string* error);
    bool Composed(AVFrame* frame, int64_t tickMs, std::string* error);
    int64_t PictureMs(const Tile& t, const FrameHead& head) const;
    bool Live(const Tile& t, int64_t ms) const;

    CDayVideo& m_day;
    const MosaicRequest& m_req;
    const std::atomic<bool>& m_stop;
    const std::function<void(int)>& m_progress;

    // A deque because its emplace_back leaves existing elements in place; a vector would need to
    // move Tiles, which they do not allow.
    std::deque<Tile> m_tiles;         // one per channel of the day
    int m_columns = 1;
    int m_tileW = 0, m_tileH = 0;
    double m_fps = 25;
    int64_t m_stepMs = 40;            // one picture of the mosaic
    int m_soundRow = -1;
    int64_t m_midnight = 0;           // the day's 00:00:00 as an instant
    std::string m_font;
    FramePtr m_black;
    FramePtr m_out;
    FramePtr m_banded;
    // One scaler shared by the tiles, made on the first picture whose size differs from the
    // tile's.
    SwsContext* m_sws = nullptr;
    CFilterGraph m_tiler;
    CFilterGraph m_band;
    // Declared before m_stream, which is given a raw pointer to it: members are destroyed in
    // reverse order, so the stream goes first.
    std::unique_ptr<CMediaMuxer> m_muxer;
    std::unique_ptr<CReencodedStream> m_stream;
    VoiceStates m_voices;
    std::vector<int16_t> m_pcm = std::vector<int16_t>(kVoiceOutputSamples);
    TrackPoint m_fix;
    int64_t m_fixMs = std::numeric_limits<int64_t>::min() / 2;
    int64_t m_pushed = 0;
    // Real times in push order. The tiler's own time stamps count rounds and do not follow jumps,
    // so this queue is what ties a finished picture to its moment of the day.
    std::deque<int64_t> m_ticks;      // times of the pictures inside the tiler
    bool m_gap = false;
};

// A picture stays on its tile until the channel's next one; a channel that ends or pauses
// keeps its last picture for one frame of the mosaic, then its tile turns black.
bool Mosaic::Live(const Tile& t, int64_t ms) const
{
    if (!t.picture.f->data[0] || t.pictureMs > ms)
        return false;
    const int64_t held = ms - t.pictureMs;
    // A next picture within kStaleMs means the channel goes on. With 40 ms steps, a picture at
    // 5000 followed by one at 5800 is held up to tick 5760; followed by one at 7000 it shows at
    // tick 5000 and is black from 5040.
    const bool goesOn = t.reader && t.pending && t.pendingMs - t.pictureMs <= kStaleMs;
    return goesOn ? held < kStaleMs : held < m_stepMs;
}

int64_t Mosaic::PictureMs(const Tile& t, const FrameHead& head) const
{
    // Compared before subtracting, so a time stamp earlier than the recording's start counts as
    // the start itself and the picture never lands before entryMs.
    const int64_t since = head.timestamp > t.reader->startTime ? int64_t(head.timestamp - t.reader->startTime) : 0;
    return t.entryMs + since;
}

// Takes the first recording from index `entry` on that has a reader for this row, skipping those
// without one. It does not position the reader: the caller must seek unless that was already done.
// When none is left the reader becomes null and the result is false.
bool Mosaic::Begin(Tile& t, size_t entry)
{
    for (size_t i = entry; i < m_day.entries.size(); ++i) {
        if (CxFileReader* r = ReaderOf(m_day.entries[i], t.row)) {
            t.entry = i;
            t.reader = r;
            t.entryMs = int64_t(m_day.entries[i]->StartSecondOfDay()) * 1000;
            t.vehicle = r->GetVehicleName();
            t.decoder = std::make_unique<CVideoUnitDecoder>();
            // A recording whose decoder cannot be created is still read through, so its sound and
            // fixes are kept; Decode then passes over its pictures.
            if (!t.decoder->Create(r->GetVideoCodec(), 0, r->GetWidth(), r->GetHeight(), r->GetFrameRate()))
                t.decoder.reset();
            return true;
        }
    }
    t.reader = nullptr;
    return false;
}

// Advance calls this once the reader has no more units, and by then the pending picture has been
// used up, so nothing of the old recording carries over. The new reader is rewound because its
// position is not known here.
void Mosaic::NextRecording(Tile& t)
{
    if (Begin(t, t.entry + 1))
        t.reader->SeekToSecond(0);
}

bool Mosaic::Setup(std::string* error)
{
    m_font = BurnFontPath();
    if (m_font.empty()) {
        *error = "no font for the channel labels (install fonts-dejavu-core)";
        return false;
    }
    // The cameras of the range: four channels tile 2×2 on a day that has eight at another hour.
    const int channels = std::max(1, RangeChannelCount(m_day, m_req.startSecond, m_req.endSecond));
    m_columns = MosaicColumns(channels);

    // Every row starts at the range's start, or at the next recording after a gap.
    CDiskVideo* at = nullptr;
    // A requested recording is matched by its own start instead of by time of day, as another
    // recording may cover the same second.
    for (CDiskVideo* e : m_day.entries)
        if (m_req.firstRecording != 0 && e->startTime == m_req.firstRecording &&
            e->StartSecondOfDay() == m_req.startSecond) {
            at = e;
            for (CxFileReader* r : e->readers)
                if (r)
                    r->SeekToSecond(0);
        }
    if (!at)
        at = m_day.SeekToTimeOfDay(m_req.startSecond);
    // Stays at the number of entries when nothing covers or follows the start; then no tile gets a
    // reader, the tile size stays 0 and Setup fails with kNoPicturesError.
    size_t first = m_day.entries.size();
    for (size_t i = 0; i < m_day.entries.size(); ++i) {
        if (m_day.entries[i] == at || (!at && m_day.entries[i]->StartSecondOfDay() > m_req.startSecond)) {
            first = i;
            break;
        }
    }
    if (!at && first < m_day.entries.size())
        for (CxFileReader* r : m_day.entries[first]->readers)
            if (r)   // a camera whose file did not open keeps an empty place
                r->SeekToSecond(0);
    // Subtracting the first recording's second of day from its start gives midnight, so midnight
    // plus a tick's second is the instant used for the band's time and for looking up fixes.
    if (!m_day.entries.empty())
        m_midnight = m_day.entries.front()->startTime - m_day.entries.front()->StartSecondOfDay();

    for (int row = 0; row < channels; ++row)
        m_tiles.emplace_back();
    for (int row = 0; row < channels; ++row) {
        Tile& t = m_tiles[size_t(row)];
        t.row = row;
        // The readers of recording `first` are already positioned at the range's start. A row that
        // had to take a later recording begins that one from its beginning.
        if (Begin(t, first) && t.entry != first)
            t.reader->SeekToSecond(0);
        // The first channel with a reader sets the size and rate for the whole mosaic. Clearing
        // the lowest bit makes the sizes even, 705 becoming 704, because 4:2:0 colour planes are
        // half as wide and high and the encoder refuses odd sizes.
        if (t.reader && m_tileW == 0) {
            m_tileW = t.reader->GetWidth() & ~1;
            m_tileH = t.reader->GetHeight() & ~1;
            m_fps = t.reader->GetFrameRate() > 0 ? t.reader->GetFrameRate() : 25;
        }
        // Looks through the later recordings too, so a channel whose first recording is silent can
        // still be the sound channel. The lowest such row wins; -1 means the file gets no sound.
        for (size_t i = first; m_soundRow < 0 && i < m_day.entries.size(); ++i)
            if (CxFileReader* r = ReaderOf(m_day.entries[i], row); r && r->HasAudio())
                m_soundRow = row;
    }
    if (m_tileW <= 0 || m_tileH <= 0) {
        *error = kNoPicturesError;
        return false;
    }
    // Done after the tiles have begun, since the vehicle name comes from the reader. A channel
    // without a recording is labelled with its number alone.
    for (Tile& t : m_tiles) {
        PictureFacts label;
        label.channel = t.row + 1;
        label.vehicle = t.vehicle;
        t.label = FactsChannelText(label);
    }

    m_black.f->format = AV_PIX_FMT_YUV420P;
    m_black.f->width = m_tileW;
    m_black.f->height = m_tileH;
    if (av_frame_get_buffer(m_black.f, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // Limited-range black is 16 in the brightness plane and 128 in both colour planes. Filled row
    // by row because linesize may be wider than the picture.
    for (int p = 0; p < 3; ++p) {
        const int rows = p ? m_tileH / 2 : m_tileH;
        for (int y = 0; y < rows; ++y)
            std::fill_n(m_black.f->data[p] + size_t(y) * size_t(m_black.f->linesize[p]), p ? m_tileW / 2 : m_tileW,
                        uint8_t(p ? 128 : 16));
    }

    const int tiles = m_columns * m_columns;
    std::string graph;
    std::string stack;
    std::string layout;
    for (int i = 0; i < tiles; ++i) {
        const std::string n = std::to_string(i);
        graph += "[in" + n + "]" + LabelFilters(m_tileW, m_tileH, m_font) + "[t" + n + "];";
        stack += "[t" + n + "]";
        // Offsets are column times width and row times height: a 2×2 grid of 704x576 tiles gives
        // "0_0|704_0|0_576|704_576".
        layout += (i ? "|" : "") + std::to_string(i % m_columns * m_tileW) + "_" + std::to_string(i / m_columns * m_tileH);
    }
    // xstack needs at least two inputs, so a single channel goes straight from its label filter to
    // the output.
    if (tiles == 1)
        graph = "[in0]" + LabelFilters(m_tileW, m_tileH, m_font) + "[out]";
    else
        graph += stack + "xstack=inputs=" + std::to_string(tiles) + ":layout=" + layout + "[out]";
    const std::vector<std::pair<int, int>> sizes(size_t(tiles), {m_tileW, m_tileH});
    if (!m_tiler.Open(graph, sizes, error))
        return false;
    const int w = m_tileW * m_columns, h = m_tileH * m_columns;
    if (m_req.overlay && !m_band.Open("[in0]" + BandFilters(w, h, m_font) + "[out]", {{w, h}}, error))
        return false;

    m_muxer = std::make_unique<CMediaMuxer>();
    if (!m_muxer->Open(m_req.path, m_req.format == ExportFormat::Mkv ? MediaContainer::Mkv : MediaContainer::Mp4)) {
        *error = m_muxer->Error();
        return false;
    }
    m_stream = std::make_unique<CReencodedStream>(m_muxer.get(), m_soundRow >= 0);
    return m_stream->Open(w, h, m_fps, error);
}

// Replaces the tile's picture with what this unit decodes to; if the decoder gives several
// pictures the last one stays. A unit that yields none leaves the earlier picture in place and is
// not an error.
bool Mosaic::Decode(Tile& t, CxMemUnit& unit, std::string* error)
{
    if (!t.decoder)
        return true;
    // The callback cannot return a failure to Decode, so it records it here and later calls for
    // the same unit do nothing.
    bool ok = true;
    t.decoder->Decode(unit.Payload(), unit.Held(), [&](const YuvPlanes& planes) {
        FramePtr source;
        if (!ok || !FillPictureFrame(planes, AV_PIX_FMT_YUV420P, source.f)) {
            ok = false;
            return;
        }
        av_frame_unref(t.picture.f);
        if (planes.width == m_tileW && planes.height == m_tileH) {
            av_frame_move_ref(t.picture.f, source.f);
            return;
        }
        // Channels of another size are scaled to the tile.
        m_sws = sws_getCachedContext(m_sws, planes.width, planes.height, AV_PIX_FMT_YUV420P, m_tileW, m_tileH,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // The unref above also cleared format and size, which av_frame_get_buffer needs. A new
        // buffer is taken for each scaled picture, so frames still held by the tiler are not
        // written over.
        t.picture.f->format = AV_PIX_FMT_YUV420P;
        t.picture.f->width = m_tileW;
        t.picture.f->height = m_tileH;
        if (!m_sws || av_frame_get_buffer(t.picture.f, 0) < 0) {
            ok = false;
            return;
        }
        sws_scale(m_sws, source.f->data, source.f->linesize, 0, planes.height, t.picture.f->data,
                  t.picture.f->linesize);
    });
    if (!ok)
        *error = "out of memory";
    return ok;
}

bool Mosaic::Sound(Tile& t, CxMemUnit& unit, std::string* error)
{
    if (t.row != m_soundRow || unit.Held() > kVoiceWorkAreaBytes)
        return true;
    // Goes in as the number of bytes held and comes back as the number of samples decoded. The
    // size check above drops oversized units before this narrowing.
    uint16_t samples = uint16_t(unit.Held());
    void* state = m_voices.ForAudioFormat(t.reader->GetAudioFormat());
    if (VoiceDecodeFrame(state, unit.Payload(), m_pcm.data(), &samples, m_pcm.size()) != kVoiceOk || samples == 0)
        return true;   // a frame the decoder rejects is dropped
    return m_stream->PutAudio(m_pcm.data(), samples, error);
}

// Reads the channel on until its next picture lies after `untilMs`, decoding every picture up
// to there; sound and fixes come along in the order they were recorded.
bool Mosaic::Advance(Tile& t, int64_t untilMs, std::string* error)
{
    // Each turn either decodes the pending picture or reads one more unit. Because it reads until
    // a picture beyond `untilMs` turns up, sound lying before that picture is delivered too.
    while (t.reader && !m_stop) {
        if (t.pending) {
            if (t.pendingMs > untilMs)
                return true;
            std::unique_ptr<CxMemUnit> unit = std::move(t.pending);
            if (!Decode(t, *unit, error))
                return false;
            t.pictureMs = t.pendingMs;
            continue;
        }
        CxMemUnit* raw = nullptr;
        if (!t.reader->StepFrame(0, &raw, 0)) {
            NextRecording(t);
            continue;
        }
        // Takes ownership at once, so units that are skipped or used up in this turn are freed on
        // every path.
        std::unique_ptr<CxMemUnit> unit(raw);
        if (!unit || unit->Held() == 0)
            continue;
        const FrameHead& head = *unit->Head();
        if (head.Kind() == kKindVideo) {
            t.pendingMs = PictureMs(t, head);
            // The end second is exclusive. Dropping the reader leaves the last picture to be held
            // for one step by Live.
            if (t.pendingMs >= int64_t(m_req.endSecond) * 1000) {
                t.reader = nullptr;   // the range is over for this channel
                return true;
            }
            t.pending = std::move(unit);
        } else if (head.Kind() == kKindAudio) {
            if (!Sound(t, *unit, error))
                return false;
        } else if (head.Kind() == kKindGps && t.row == 0) {
            TrackPoint fix;
            if (TrackPointOfUnit(unit->Payload(), unit->Held(), &fix)) {
                m_fix = fix;
                // Fixes are taken from the first channel and dated by the latest picture decoded
                // there.
                m_fixMs = t.pictureMs;
            }
        }
    }
    return true;
}

bool Mosaic::Composed(AVFrame* frame, int64_t tickMs, std::string* error)
{
    AVFrame* picture = frame;
    if (m_req.overlay) {
        const int64_t second = tickMs / 1000;
        const bool fresh = tickMs - m_fixMs <= kBandFixMs && m_fixMs <= tickMs;
        // Fixes read ahead take precedence and are looked up by second, even if that gives none;
        // otherwise the last fix read serves while it is fresh.
        const TrackPoint* fix = m_req.fixes ? m_req.fixes->At(m_midnight + second) : fresh ? &m_fix : nullptr;
        PictureFacts facts = MakePictureFacts(m_midnight + second, fix,
                                              m_tiles.empty() ? std::string() : m_tiles[0].vehicle, 0);
        // The band text travels as metadata on the frame itself, so it must be set before the
        // push.
        av_dict_set(&frame->metadata, kBandKey, FactsBandText(facts).c_str(), 0);
        std::string failed;
        if (!m_band.Push(0, frame) || !m_band.Pull(m_banded.f, &failed)) {
            *error = failed.empty() ? std::string("the picture filters failed") : failed;
            return false;
        }
        picture = m_banded.f;
    }
    const bool ok = m_stream->PutPicture(picture, tickMs, error);
    // Releases the banded picture before the next pull; without the overlay the frame is empty and
    // this does nothing.
    av_frame_unref(m_banded.f);
    return ok;
}

bool Mosaic::Emit(int64_t tickMs, std::string* error)
{
    const int tiles = m_columns * m_columns;
    // The tiler needs a picture on each input, so places beyond the last channel, such as the last
    // four of a 3×3 grid with five channels, get black with an empty label.
    for (int i = 0; i < tiles; ++i) {
        AVFrame* f = m_black.f;
        const Tile* t = size_t(i) < m_tiles.size() ? &m_tiles[size_t(i)] : nullptr;
        if (t && Live(*t, tickMs))
            f = t->picture.f;
        // The inputs of one round share a time stamp so the tiler matches them, and it grows by a
        // fixed amount even where the ticks jump. The label is set anew for each push because the
        // black frame serves several tiles.
        f->pts = m_pushed * 1000;
        av_dict_set(&f->metadata, kLabelKey, t ? t->label.c_str() : "", 0);
        if (!m_tiler.Push(size_t(i), f)) {
            *error = "the picture filters failed";
            return false;
        }
    }
    ++m_pushed;
    m_ticks.push_back(tickMs);
    // The gap is reported to the stream before Drain gives it further pictures.
    if (m_gap) {
        m_stream->Continue();
        m_gap = false;
    }
    return Drain(error);
}

// Codes what the tiler gives out: one picture per tick pushed (a picture the tiler repeats at
// the end of its inputs has no tick and is not coded).
bool Mosaic::Drain(std::string* error)
{
    bool ok = true;
    while (ok && m_tiler.Pull(m_out.f)) {
        if (!m_ticks.empty()) {
            const int64_t at = m_ticks.front();
            m_ticks.pop_front();
            ok = Composed(m_out.f, at, error);
        }
        av_frame_unref(m_out.f);
    }
    return ok;
}

bool Mosaic::Run(std::string* error)
{
    if (!Setup(error))
        return false;
    // Whole milliseconds: 25 pictures a second give 40, 30 give 33. At least 1, or the tick would
    // never move on.
    const int64_t step = std::max<int64_t>(1, std::llround(1000.0 / m_fps));
    m_stepMs = step;
    const int64_t endMs = int64_t(m_req.endSecond) * 1000;
    int64_t tick = int64_t(m_req.startSecond) * 1000;
    bool ok = true;
    bool started = false;
    while (ok && !m_stop && tick < endMs) {
        for (Tile& t : m_tiles)
            if (!(ok = Advance(t, tick, error)))
                break;
        if (!ok)
            break;
        bool live = false;
        for (const Tile& t : m_tiles)
            live = live || Live(t, tick);
        if (!live) {
            // Nothing to show: jump to the next picture of any channel, closing the gap.
            int64_t next = std::numeric_limits<int64_t>::max();
            for (const Tile& t : m_tiles)
                if (t.reader && t.pending)
                    next = std::min(next, t.pendingMs);
            if (next == std::numeric_limits<int64_t>::max() || next >= endMs)
                break;
            // After a full Advance the pending pictures lie beyond the tick. From tick 10000 with
            // a 40 ms step, a next picture at 10010 leads to 10040 and one at 15000 leads to
            // 15000.
            tick = std::max(tick + step, next);
            // Empty time before the first picture is not a gap in the output, as nothing has been
            // coded yet.
            m_gap = started;
            continue;
        }
        started = true;
        ok = Emit(tick, error);
        if (m_progress)
            m_progress(int(tick / 1000));
        tick += step;
    }
    // The pictures still inside the tiler, in their order.
    if (ok) {
        // Ending each input lets the tiler give out what it holds.
        for (size_t i = 0; i < size_t(m_columns * m_columns); ++i)
            m_tiler.Push(i, nullptr);
        ok = Drain(error);
    }
    // Finish stands first so that it also runs after a failure or a stop; Close has to follow it.
    ok = m_stream->Finish(error) && ok;
    if (!started && ok) {
        *error = kNoPicturesError;
        ok = false;
    }
    const bool closed = m_muxer->Close();
    if (ok && !closed) {
        *error = m_muxer->Error();
        ok = false;
    }
    // Removal comes after Close, and a stopped export keeps its file.
    if (!ok && !m_stop && m_muxer->Written())
        RemovePlainFile(m_req.path);
    return ok;
}
} // namespace

// The player's layout number counts from 0, so layout 1 means two tiles across.
int MosaicColumns(int channels)
{
    return LayoutForChannels(channels) + 1;
}

// Blocks until the export ends; `stop` is polled between units and ticks, and `progress` is called
// from this same thread.
bool ExportMosaic(CDayVideo& day, const MosaicRequest& request, const std::atomic<bool>& stop,
                  const std::function<void(int second)>& progress, std::string* error)
{
    Mosaic mosaic(day, request, stop, progress);
    return mosaic.Run(error);
}
