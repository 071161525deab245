/*
 * Takes one channel's recorded units from a queue to the screen. Bind copies the reader's facts,
 * StartDecoding makes the decoder and opens the sink, and StartDrawThread starts the loop that,
 * playing forwards, pops units and decodes them or passes them over. New pictures go through
 * Present, which keeps a copy for repaints and snapshots before the sink gets them. The draw
 * thread and callers of DecodeNow or DecodeRun share one decoder and take turns under m_drawLock.
 * The queue, the plane copies and the shed policy have their own locks, so they stay reachable
 * while a picture is being decoded.
 */
#include "PlaybackChannel.h"

#include "CxFileReader.h"
#include "DiskVideo.h"
#include "ImageEncode.h"
#include "PlaybackListener.h"
#include "VideoSink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace {
// Row-by-row copy of one plane into a tightly packed one.
void CopyPlane(uint8_t* dst, const uint8_t* src, int width, int height, int stride)
{
    // Source rows start `stride` bytes apart, packed ones `width` apart: with width 4 and stride
    // 8, row 1 goes from offset 8 to offset 4.
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + size_t(row) * size_t(width), src + size_t(row) * size_t(stride), size_t(width));
}
} // namespace

CPlaybackChannel::CPlaybackChannel(int ch, std::atomic<uint64_t>& masterTimestamp, CPlaybackListener& listener)
    : channel(ch), m_masterTimestamp(masterTimestamp), m_listener(listener)
{
}

CPlaybackChannel::~CPlaybackChannel()
{
    // The draw thread must be joined before the members go: destroying a std::thread that is still
    // joinable ends the program.
    StopDecoding();
}

CxFileReader* CPlaybackChannel::Reader() const
{
    if (!entry || channel < 0 || size_t(channel) >= entry->readers.size())
        return nullptr;
    return entry->readers[size_t(channel)];
}

CxFileReader* CPlaybackChannel::FirstReader() const
{
    if (!entry)
        return nullptr;
    // The first camera's file may be the one that did not open.
    for (CxFileReader* r : entry->readers)
        if (r)
            return r;
    return nullptr;
}

PortFacts CPlaybackChannel::ElectionFacts() const
{
    PortFacts p;
    p.hasRecording = entry != nullptr && Reader() != nullptr;
    p.hasAudio = m_facts.hasAudio;
    p.audioFormat = m_facts.audioFormat;
    p.frameInterval = m_facts.frameInterval;
    p.frameRate = m_facts.frameRate;
    return p;
}

// ---- binding ---------------------------------------------------------------------------------

bool CPlaybackChannel::Bind(CDiskVideo* recording, const AlarmEntry* range)
{
    // Everything is checked before a field changes, so a refused recording leaves an earlier
    // binding as it was.
    if (!recording || channel < 0 || size_t(channel) >= recording->readers.size() ||
        !recording->readers[size_t(channel)])
        return false;
    // Reader and FirstReader look things up through `entry`, so it has to be set before they are
    // called below.
    entry = recording;
    alarmRange.reset();
    if (range)
        alarmRange = *range;
    CxFileReader* reader = Reader();
    FileInfo info{};
    reader->GetFileInfo(&info);
    m_facts = ChannelFacts{};
    m_facts.videoCodec = reader->GetVideoCodec();
    m_facts.width = reader->GetWidth();
    m_facts.height = reader->GetHeight();
    m_facts.frameRate = reader->GetFrameRate();
    m_facts.frameInterval = reader->GetFrameInterval();
    m_facts.hasAudio = reader->HasAudio();
    m_facts.audioFormat = reader->GetAudioFormat();
    m_facts.largeAudioFrames = info.largeAudioFrames > 0;
    CxFileReader* first = FirstReader();
    m_facts.firstChannelHidden = first && first->firstChannelHidden != 0;
    largeAudioFrames = m_facts.largeAudioFrames;
    lastTimestamp = 0;
    shownTimestamp = 0;
    pushedTimestamp = 0;
    return true;
}

bool CPlaybackChannel::MakeDecoder()
{
    m_decoder.Destroy();
    const int buffers = Reader() ? m_facts.frameRate : 25;
    return m_decoder.Create(m_facts.videoCodec, channel, m_facts.width, m_facts.height, buffers,
                            m_decodeThreads.load());
}

bool CPlaybackChannel::StartDecoding(std::string* failure, const std::string& decoderFailed,
                                     const std::string& sinkFailed)
{
    // A restart begins from a stopped channel. This also deletes whatever is still queued, so
    // units for the new start are pushed after this call.
    StopDecoding();
    failure->clear();
    if (!entry)
        return false;
    if (!MakeDecoder()) {
        *failure = decoderFailed;
        return false;
    }
    // If the sink refuses, m_sinkOpen stays false, and a later StopDecoding will not close a sink
    // that was never opened.
    if (m_sink && !m_sink->OpenSink(channel, m_facts)) {
        m_decoder.Destroy();
        *failure = sinkFailed;
        return false;
    }
    m_sinkOpen = m_sink != nullptr;
    {
        CxLockGuard g(m_planeLock);
        m_pictureWidth = m_pictureHeight = 0;
        m_havePicture = false;
    }
    m_shown = 0;
    m_played = 0;
    m_skipToKey = false;
    m_inGroup = 0;
    m_rateWindowStartMs = -1;
    m_reducedFps = 0;
    SetShedPolicy(ShedPolicy{});
    return true;
}

bool CPlaybackChannel::StartDrawThread()
{
    m_wakeEvent.Reset();
    // Cleared before the thread exists: the loop tests the flag first and would otherwise end at
    // once.
    m_stopFlag = false;
    try {
        m_drawThread = std::thread(&CPlaybackChannel::DrawThreadMain, this);
    } catch (...) {
        // std::thread throws when the system cannot start one; StopDecoding then undoes what
        // StartDecoding made, sink included.
        m_stopFlag = true;
        StopDecoding();
        return false;
    }
    return true;
}

void CPlaybackChannel::StopDecoding()
{
    // The flag goes up before the event is set, so a thread woken by it finds the flag and leaves
    // its loop. The caller must not hold m_drawLock: the thread may need it to finish its turn,
    // and the join would then wait forever.
    m_stopFlag = true;
    m_wakeEvent.Set();
    if (m_drawThread.joinable())
        m_drawThread.join();
    // Only after the join: from here the draw thread can no longer be using a unit, the decoder or
    // the planes.
    ClearQueue();
    EndReverse(false);
    {
        CxLockGuard g(m_drawLock);
        delete m_currentUnit;
        m_currentUnit = nullptr;
        m_decoder.Destroy();
    }
    FreeBuffers();
    // The flag makes a second StopDecoding harmless to the sink: CloseChannel followed by the
    // destructor closes it once.
    if (m_sinkOpen && m_sink)
        m_sink->CloseSink();
    m_sinkOpen = false;
    m_paused = false;
    m_wakeEvent.Reset();
}

void CPlaybackChannel::CloseChannel()
{
    // Stopping comes first because the draw thread reads the facts and `entry` cleared below.
    StopDecoding();
    isMaster = false;
    lastTimestamp = 0;
    shownTimestamp = 0;
    pushedTimestamp = 0;
    entry = nullptr;
    alarmRange.reset();
    largeAudioFrames = false;
    m_facts = ChannelFacts{};
}

void CPlaybackChannel::FreeBuffers()
{
    CxLockGuard g(m_planeLock);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_planeY);
    std::vector<uint8_t>().swap(m_planeU);
    std::vector<uint8_t>().swap(m_planeV);
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    m_havePicture = false;
}

// ---- the queue -------------------------------------------------------------------------------

bool CPlaybackChannel::QueueHasRoom()
{
    if (!entry)
        return false;
    // A reader that reports no frame rate still gets a second's worth at 25 frames.
    const int bound = Reader() && m_facts.frameRate > 0 ? m_facts.frameRate : 25;
    // At 25 frames a second there is room while 24 units wait and none at 25. PushUnit does not
    // check this bound itself, so the pushing thread has to ask first.
    CxLockGuard g(m_queueLock);
    return m_unitQueue.size() < size_t(bound);
}

void CPlaybackChannel::PushUnit(CxMemUnit* unit)
{
    {
        // The queue owns the unit from here on, until PopUnit hands it to its caller or ClearQueue
        // deletes it.
        CxLockGuard g(m_queueLock);
        m_unitQueue.push_back(unit);
    }
    m_wakeEvent.Set();
}

CxMemUnit* CPlaybackChannel::PopUnit()
{
    CxLockGuard g(m_queueLock);
    if (m_unitQueue.empty())
        return nullptr;
    CxMemUnit* unit = m_unitQueue.front();
    m_unitQueue.pop_front();
    return unit;
}

void CPlaybackChannel::ClearQueue()
{
    std::deque<CxMemUnit*> dropped;
    {
        // The units are only swapped out under the lock and deleted after it, so other users of
        // the queue do not wait for the freeing.
        CxLockGuard g(m_queueLock);
        dropped.swap(m_unitQueue);
    }
    for (CxMemUnit* u : dropped)
        delete u;
}

size_t CPlaybackChannel::QueuedUnits()
{
    CxLockGuard g(m_queueLock);
    return m_unitQueue.size();
}

uint64_t CPlaybackChannel::FrontTimestamp()
{
    CxLockGuard g(m_queueLock);
    return m_unitQueue.empty() ? 0 : m_unitQueue.front()->Head()->timestamp;
}

// ---- decoding --------------------------------------------------------------------------------

void CPlaybackChannel::TakeTime(uint64_t stamp)
{
    // Each channel keeps its own time, but only the master moves the shared clock.
    lastTimestamp = stamp;
    if (isMaster.load())
        m_masterTimestamp = stamp;
}

uint32_t CPlaybackChannel::DecodableLength(const CxMemUnit* unit) const
{
    if (!unit)
        return 0;
    // Decode only what the unit really holds: an over-long record holds its head alone.
    // The head is packed: its length is copied out, never bound to a reference.
    const uint32_t length = std::min(uint32_t{unit->Head()->length}, unit->Held());
    // A payload larger than three bytes per pixel is refused, for 640 x 480 anything above 921600
    // bytes. A width or height of zero or less makes the limit 0, so every unit is refused.
    const size_t workBytes = size_t(std::max(m_facts.width, 0)) * size_t(std::max(m_facts.height, 0)) * 3;
    if (length == 0 || length > kMaxPayload || length > workBytes || !m_decoder.IsCreated())
        return 0;
    return length;
}

void CPlaybackChannel::DecodeInto(CxMemUnit* unit, CPictureGroup* keep)
{
    const uint32_t length = DecodableLength(unit);
    if (length == 0)
        return;
    const uint64_t stamp = unit->Head()->timestamp;
    if (channel == 0 && m_facts.firstChannelHidden) {
        // Nothing of it is seen; its moments still count going back.
        if (keep) {
            DecodedPicture moment;
            moment.stamp = stamp;
            keep->Add(std::move(moment));
        }
        return;
    }
    // Decoded even when `keep` is null, because later pictures of the group may refer to this one.
    // A picture that CopyFrom cannot copy is left out of the group.
    m_decoder.Decode(unit->Payload(), length, [&](const YuvPlanes& pic) {
        DecodedPicture kept;
        if (keep && kept.CopyFrom(pic, stamp))
            keep->Add(std::move(kept));
    });
}

bool CPlaybackChannel::DecodeAndShow(CxMemUnit* unit, bool show, CPictureGroup* keep)
{
    // A refused unit returns false before the time is touched. True means only that the unit was
    // taken, not that a picture came out of it.
    const uint32_t length = DecodableLength(unit);
    if (length == 0)
        return false;
    const uint64_t stamp = unit->Head()->timestamp;
    // The time moves before decoding, so it advances even when the decoder delivers no picture for
    // this unit.
    TakeTime(stamp);
    // The first channel of some recorders is hidden: its units pass unseen, but their time counts.
    if (channel == 0 && m_facts.firstChannelHidden) {
        if (show)
            shownTimestamp = stamp;
        return true;
    }
    m_decoder.Decode(unit->Payload(), length, [&](const YuvPlanes& pic) {
        // Keeping comes before the test of `show`: DecodeRun wants the pictures on the way to its
        // target kept, though they are not shown.
        if (keep) {
            DecodedPicture kept;
            if (kept.CopyFrom(pic, stamp))
                keep->Add(std::move(kept));
        }
        if (!show)
            return;
        // A pane hidden behind a maximised one still stands at this moment.
        if (m_sink && !m_sink->IsVisible()) {
            shownTimestamp = stamp;
            return;
        }
        Present(pic, stamp);
    });
    return true;
}

void CPlaybackChannel::Present(const YuvPlanes& pic, uint64_t stamp)
{
    // A stride shorter than its row would make the copy below read past the row's own bytes, so
    // such a picture is dropped whole.
    if (!pic.y || !pic.u || !pic.v || pic.width <= 0 || pic.height <= 0 || pic.strideY < pic.width ||
        pic.strideUV < pic.width / 2)
        return;
    {
        CxLockGuard g(m_planeLock);
        const size_t lumaBytes = size_t(pic.width) * size_t(pic.height);
        const size_t chromaBytes = size_t(pic.width / 2) * size_t(pic.height / 2);
        try {
            // Memory is taken again only when the size changes. 128 is neutral chroma.
            if (m_planeY.size() != lumaBytes || m_planeU.size() != chromaBytes) {
                m_planeY.assign(lumaBytes, 0);
                m_planeU.assign(chromaBytes, 128);
                m_planeV.assign(chromaBytes, 128);
            }
        } catch (const std::bad_alloc&) {
            // All three are emptied together: the size test above looks at Y and U only, so if V
            // alone had failed, the next picture would pass the test and be copied into a V plane
            // that is too small.
            m_planeY.clear();
            m_planeU.clear();
            m_planeV.clear();
            m_pictureWidth = m_pictureHeight = 0;
            m_havePicture = false;
            return;
        }
        CopyPlane(m_planeY.data(), pic.y, pic.width, pic.height, pic.strideY);
        CopyPlane(m_planeU.data(), pic.u, pic.width / 2, pic.height / 2, pic.strideUV);
        CopyPlane(m_planeV.data(), pic.v, pic.width / 2, pic.height / 2, pic.strideUV);
        m_pictureWidth = pic.width;
        m_pictureHeight = pic.height;
        m_pictureStamp = stamp;
        m_havePicture = true;
    }
    // The plane lock is released by now, so a snapshot need not wait for the sink. The sink and
    // the listener are called on whichever thread decodes, with m_drawLock held.
    if (m_sink)
        m_sink->ShowPicture(pic, stamp);
    shownTimestamp = stamp;
    ++m_shown;
    m_listener.OnPictureShown(channel, stamp);
}

void CPlaybackChannel::ShowDecoded(const DecodedPicture& picture)
{
    TakeTime(picture.stamp);
    // Set even when the picture turns out hidden, since the channel's time has moved away from the
    // decoder's position either way.
    m_outOfLine = true;
    if (picture.y.empty() || (m_sink && !m_sink->IsVisible())) {
        // A hidden channel (or pane): its time counts all the same.
        shownTimestamp = picture.stamp;
        return;
    }
    Present(picture.Planes(), picture.stamp);
}

void CPlaybackChannel::DecodeNow(CxMemUnit* unit)
{
    CxLockGuard g(m_drawLock);
    delete m_currentUnit;
    // The unit now belongs to the channel and is freed when the next one replaces it or decoding
    // stops. Null is accepted: nothing is decoded then.
    m_currentUnit = unit;
    StopShedding();
    // Only a key frame ends a wait left by shedding; after any other unit m_skipToKey stands as it
    // was.
    if (unit && unit->Head()->keyFrame == 1) {
        m_skipToKey = false;
        m_inGroup = 0;
    }
    DecodeAndShow(unit, true);
}

void CPlaybackChannel::DecodeRun(std::vector<CxMemUnit*>& units, uint64_t end)
{
    CxLockGuard g(m_drawLock);
    // A fresh decoder: the run starts at a key frame and nothing before it may count.
    if (!units.empty()) {
        MakeDecoder();
        StopShedding();
        m_skipToKey = false;
        // The draw thread goes on counting from here: after a run of 7 units, a policy of 6
        // pictures per group passes over the next unit unless it is a key frame.
        m_inGroup = int(units.size());
    }
    // Paused, the run's pictures stay for steps back (going back keeps its own).
    CPictureGroup* keep = m_paused.load() && !InReverse() ? &m_showing : nullptr;
    if (keep) {
        m_showing.Clear();
        m_ahead.Clear();
        m_aheadReady = false;
    }
    for (size_t i = 0; i < units.size(); ++i) {
        // Only the last unit is shown. The others are freed at once; the last is spared because
        // its time stamp is read below and it becomes the current unit.
        DecodeAndShow(units[i], i + 1 == units.size(), keep);
        if (i + 1 < units.size())
            delete units[i];
    }
    if (!units.empty()) {
        if (keep && !m_showing.Empty()) {
            m_showing.KeepLast(size_t(m_groupLimit));
            const uint64_t last = units.back()->Head()->timestamp;
            // The end must lie after the last picture: with a last stamp of 5000, an `end` of 0 or
            // 5000 becomes 5001.
            m_showing.SetEnd(end > last ? end : last + 1);
        }
        delete m_currentUnit;
        m_currentUnit = units.back();
        m_outOfLine = false;
    }
    // Every unit has been freed or taken over, so the caller's vector must not keep the pointers.
    units.clear();
}

void CPlaybackChannel::SetPaused(bool paused)
{
    // Set before waiting for m_drawLock: the draw thread tests the flag again once it has that
    // lock, so it takes no further unit after the one in hand.
    m_paused = paused;
    if (!paused && !InReverse()) {
        // Playing on forwards: the pictures kept for steps back are not needed any more.
        CxLockGuard g(m_drawLock);
        // Asked again under the lock: going back may have begun while this thread waited, and the
        // groups would then be in use.
        if (!InReverse()) {
            m_showing.Release();
            m_ahead.Release();
            m_aheadReady = false;
        }
    }
}

bool CPlaybackChannel::ShowKept()
{
    // The draw lock is taken before the plane lock, the order in which decoding reaches Present;
    // the reverse order could deadlock.
    CxLockGuard d(m_drawLock);
    CxLockGuard g(m_planeLock);
    if (!m_havePicture || !m_sink || m_pictureWidth <= 0 || m_pictureHeight <= 0)
        return false;
    // These planes only point into the kept copies, so the plane lock stays held until the sink
    // returns.
    const YuvPlanes planes =
        PackedPlanes(m_planeY.data(), m_planeU.data(), m_planeV.data(), m_pictureWidth, m_pictureHeight);
    m_sink->ShowPicture(planes, lastTimestamp.load());
    // PlayUnit compares m_shown before and after its decode under m_drawLock, which is held here
    // too, so a repaint is not mistaken for a played picture.
    ++m_shown;
    return true;
}

bool CPlaybackChannel::HasPicture()
{
    CxLockGuard g(m_planeLock);
    return m_havePicture;
}

void CPlaybackChannel::DrawThreadMain()
{
    while (!m_stopFlag.load()) {
        bool empty;
        {
            // Only a hint, as the queue may be cleared before the pop below; PopUnit then returns
            // null and nothing is played.
            CxLockGuard g(m_queueLock);
            empty = m_unitQueue.empty();
        }
        if (InReverse() && !m_paused.load()) {
            uint32_t wait;
            {
                CxLockGuard g(m_drawLock);
                // Both conditions are tested again under the lock, since a pause or the end of
                // going back may have come in between.
                wait = InReverse() && !m_paused.load() ? ReverseTick() : 1;
            }
            m_wakeEvent.Wait(wait);
            continue;
        }
        if (m_paused.load() || empty) {
            // Woken early by a new unit or by stopping.
            m_wakeEvent.Wait(1);
            continue;
        }
        {
            CxLockGuard g(m_drawLock);
            // Paused meanwhile (a frame step owns the pictures now): take nothing.
            if (m_paused.load())
                continue;
            delete m_currentUnit;
            m_currentUnit = PopUnit();
            if (m_currentUnit)
                PlayUnit(m_currentUnit);
        }
        m_wakeEvent.Wait(0);
    }
}

// ---- shedding under load ---------------------------------------------------------------------

namespace {
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void CPlaybackChannel::SetShedPolicy(const ShedPolicy& policy)
{
    // A lock of its own, held just for the copy, lets the policy be changed without waiting for a
    // decode to finish.
    CxLockGuard g(m_policyLock);
    m_policy = policy;
}

void CPlaybackChannel::SetDecodeCost(std::function<void()> cost)
{
    // PlayUnit calls this function under m_drawLock, so it cannot be replaced in the middle of a
    // call.
    CxLockGuard g(m_drawLock);
    m_decodeCost = std::move(cost);
}

int64_t CPlaybackChannel::BacklogMs()
{
    uint64_t newest = 0;
    {
        CxLockGuard g(m_queueLock);
        if (m_unitQueue.empty())
            return 0;
        newest = m_unitQueue.back()->Head()->timestamp;
    }
    const uint64_t at = lastTimestamp.load();
    // The stamps are unsigned, so a pane already past the newest unit must give 0 and not a huge
    // number: newest 1400 at time 1000 gives 400, newest 1000 at 1040 gives 0.
    return newest > at ? int64_t(newest - at) : 0;
}

void CPlaybackChannel::StopShedding()
{
    // m_skipToKey is left alone: full filtering does not bring back the references a passed-over
    // picture would have given.
    m_decoder.SetLoopFilter(0);
    m_rateWindowStartMs = -1;
    m_reducedFps = 0;
}

void CPlaybackChannel::PassOver(uint64_t stamp)
{
    // The pane keeps time with the others; its picture waits for the next key frame.
    TakeTime(stamp);
    shownTimestamp = stamp;
}

void CPlaybackChannel::CountForRate(bool shown)
{
    const int64_t now = SteadyMs();
    // The first unit after a reset opens the window, so the time spent seeking or paused before it
    // does not lower the rate.
    if (m_rateWindowStartMs < 0 || now < m_rateWindowStartMs) {
        m_rateWindowStartMs = now;
        m_rateShown = m_ratePassed = 0;
    }
    ++(shown ? m_rateShown : m_ratePassed);
    const int64_t span = now - m_rateWindowStartMs;
    if (span < 1000)
        return;
    // Rounded to the nearest whole rate: 6 shown and 19 passed in 1040 ms gives 6520 / 1040, so 6.
    // While pictures are passed over the result is at least 1, because 0 stands for the full rate.
    m_reducedFps = m_ratePassed == 0 ? 0 : std::max(1, int((m_rateShown * 1000 + span / 2) / span));
    m_rateWindowStartMs = now;
    m_rateShown = m_ratePassed = 0;
}

void CPlaybackChannel::PlayUnit(CxMemUnit* unit)
{
    const uint64_t stamp = unit->Head()->timestamp;
    ShedPolicy policy;
    {
        CxLockGuard g(m_policyLock);
        policy = m_policy;
    }
    // Every picture but a key frame refers to the one before it: once one is passed over, the
    // rest of its group must be too.
    bool pass = false;
    // A key frame is decoded however late it is, and this is where passing over ends and the group
    // count starts again.
    if (unit->Head()->keyFrame == 1) {
        m_skipToKey = false;
        m_inGroup = 0;
    } else if (m_skipToKey.load()) {
        pass = true;
    } else {
        // The key frame counts as the first picture: with 18 per group, it and the 17 after it are
        // decoded and the nineteenth is passed over.
        const bool groupDone = policy.picturesPerGroup > 0 && m_inGroup >= policy.picturesPerGroup;
        // The unit in hand is already off the queue and the time is still that of the unit before.
        // With a 40 ms interval the limit is 120 ms, so time 1000 and a newest queued stamp of
        // 1160 mean late. With nothing queued behind it, a unit is not late.
        const bool late = policy.dropLate && BacklogMs() > ShedLadder::LateLimitMs(m_facts.frameInterval);
        pass = groupDone || late;
        m_skipToKey = pass;
    }
    if (pass) {
        PassOver(stamp);
        CountForRate(false);
        return;
    }
    m_decoder.SetLoopFilter(policy.loopFilterSkip);
    // A unit may give no picture, or the pane may be hidden; comparing the count shows whether one
    // really reached Present.
    const uint64_t shownBefore = m_shown.load();
    DecodeAndShow(unit, true);
    if (m_decodeCost)
        m_decodeCost();
    ++m_inGroup;
    if (m_shown.load() != shownBefore)
        ++m_played;
    CountForRate(true);
}

// ---- snapshot --------------------------------------------------------------------------------

bool CPlaybackChannel::CopyKeptPicture(PackedPicture* out, uint64_t* stamp)
{
    if (!out)
        return false;
    // Only the plane lock is taken, so a copy can be made while the next picture is being decoded,
    // and picture and stamp belong together.
    CxLockGuard g(m_planeLock);
    if (!entry || !m_havePicture || m_pictureWidth <= 0 || m_pictureHeight <= 0 || m_planeY.empty())
        return false;
    try {
        out->width = m_pictureWidth;
        out->height = m_pictureHeight;
        out->y = m_planeY;
        out->u = m_planeU;
        out->v = m_planeV;
    } catch (const std::bad_alloc&) {
        // `out` may be partly filled by now; its contents count only when true is returned.
        return false;
    }
    if (stamp)
        *stamp = m_pictureStamp;
    return true;
}

bool CPlaybackChannel::SaveSnapshot(const std::string& path, uint64_t* stamp)
{
    // Declared outside the block so that the file is written after the lock is released: a slow
    // disk does not hold up the draw thread in Present. Encoding stays inside, since it reads the
    // kept planes directly.
    std::vector<uint8_t> bytes;
    {
        CxLockGuard g(m_planeLock);
        // Before the first picture there is nothing to save: an image of the empty planes
        // would look like a black picture from the camera.
        if (!entry || !m_havePicture || m_pictureWidth <= 0 || m_pictureHeight <= 0 || m_planeY.empty())
            return false;
        ImageKind kind = ImageKindForPath(path);
        if (kind == ImageKind::Unknown)
            kind = ImageKind::Bmp;
        const YuvPlanes planes =
            PackedPlanes(m_planeY.data(), m_planeU.data(), m_planeV.data(), m_pictureWidth, m_pictureHeight);
        try {
            bytes = EncodePicture(planes, kind);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Set before the file is written, so the caller gets the stamp even when writing fails and
        // false comes back.
        if (stamp)
            *stamp = m_pictureStamp;
    }
    return WriteImageFile(path, bytes);
}
