// One channel of the playing recording: binds the recording's reader for the channel, keeps
// the queue of units waiting to be decoded, the channel's picture decoder and the draw thread
// that decodes them, the copy of the last picture (repaints, snapshots) and the channel's last
// time stamp. Pictures go to the channel's video sink.
#pragma once

#include "ChannelFacts.h"
#include "LoadShedding.h"
#include "CxEvent.h"
#include "CxMutex.h"
#include "FrameRecords.h"
#include "PictureAdjust.h"
#include "PlaybackMaths.h"
#include "ReverseCache.h"
#include "VideoUnitDecoder.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CDiskVideo;
class CPlaybackListener;
class CVideoSink;
class CxFileReader;

class CPlaybackChannel {
public:
    // `masterTimestamp` is the engine's: the master channel's draw thread writes it.
    CPlaybackChannel(int channel, std::atomic<uint64_t>& masterTimestamp, CPlaybackListener& listener);
    ~CPlaybackChannel();
    CPlaybackChannel(const CPlaybackChannel&) = delete;
    CPlaybackChannel& operator=(const CPlaybackChannel&) = delete;

    // Where the pictures go; null shows them nowhere. Set while the channel is closed.
    void SetSink(CVideoSink* sink) { m_sink = sink; }
    CVideoSink* Sink() const { return m_sink; }

    // ---- binding ----
    // Binds the recording's reader for this channel and learns its facts; false (nothing
    // bound) when the recording has no reader here.
    bool Bind(CDiskVideo* recording, const AlarmEntry* range);
    // Decoder, sink and buffers made; false with `failure` set to the text to show
    // ("CreateDecoder failed!!!", "CreateDDraw failed!!!"), or empty for a silent failure.
    bool StartDecoding(std::string* failure, const std::string& decoderFailed, const std::string& sinkFailed);
    // Threads each picture of this channel is decoded on, from the next decoder made on.
    void SetDecodeThreads(int threads) { m_decodeThreads = threads; }
    // Starts the draw thread; false when it cannot be started.
    bool StartDrawThread();
    // Ends the draw thread, frees the decoder and the buffers, closes the sink.
    void StopDecoding();
    // StopDecoding and forgets the recording.
    void CloseChannel();
    bool IsDecoding() const { return !m_stopFlag.load(); }

    CxFileReader* Reader() const;
    // The recording's first reader that opened (the design's "first reader").
    CxFileReader* FirstReader() const;
    const ChannelFacts& Facts() const { return m_facts; }
    PortFacts ElectionFacts() const;
    bool HasRecording() const { return entry != nullptr; }

    // ---- the unit queue (about one second of video) ----
    bool QueueHasRoom();
    void PushUnit(CxMemUnit* unit);
    CxMemUnit* PopUnit();
    void ClearQueue();
    size_t QueuedUnits();
    // Time stamp of the oldest queued unit; 0 when the queue is empty.
    uint64_t FrontTimestamp();

    // ---- decoding ----
    // Paused, the pictures decoded to reach a moment are kept for steps back; playing on lets them go.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused.load(); }
    // Decodes one unit now, on the caller's thread (first picture, frame steps).
    void DecodeNow(CxMemUnit* unit);
    // Decodes `units` in order from a fresh decoder and shows only the last picture (a step
    // back to a picture that is not a key frame). Takes the units. `end` is the time stamp of
    // the unit after them (0: none known); while paused, the run's pictures are kept up to it.
    void DecodeRun(std::vector<CxMemUnit*>& units, uint64_t end = 0);
    // Shows the last picture again from its copy (a repaint). False when there is none.
    bool ShowKept();
    // A picture was decoded since decoding started.
    bool HasPicture();
    // Writes the last picture to `path` in the format its name asks for (.bmp, .png, .jpg;
    // BMP for any other name). False when no picture was decoded yet or the file cannot be written.
    // `stamp`, when given, gets that picture's own time stamp (taken with the picture).
    bool SaveSnapshot(const std::string& path, uint64_t* stamp = nullptr);
    // A packed copy of the last picture and its own time stamp (a snapshot taken apart from
    // saving it). False when no picture was decoded yet.
    bool CopyKeptPicture(PackedPicture* out, uint64_t* stamp);
    // Pictures handed to the sink since decoding started.
    uint64_t PicturesShown() const { return m_shown.load(); }
    // Pictures the draw thread decoded and showed while playing (no repaints, seeks or steps).
    uint64_t PicturesPlayed() const { return m_played.load(); }

    // ---- shedding under load (the draw thread at normal speed; see LoadShedding.h) ----
    // What the draw thread leaves out from its next unit on. Seeks, frame steps and snapshots
    // never shed: they decode through DecodeNow and DecodeRun, which restore full decoding.
    void SetShedPolicy(const ShedPolicy& policy);
    // How far (ms) the newest queued unit lies ahead of the time the pane stands at; 0 when
    // nothing waits.
    int64_t BacklogMs();
    // Pictures a second the pane showed over the last second while it passed pictures over
    // (going back: while it shows fewer than every picture); 0 while it shows every picture.
    int ReducedFps() const { return InReverse() ? m_reverseFps.load() : m_reducedFps.load(); }
    // The draw thread passed pictures over and its decoder waits for a key frame: decoding a
    // later picture alone would show it from stale references.
    bool WaitsForKeyFrame() const { return m_skipToKey.load(); }
    // Test seam: work added to every unit the draw thread decodes, as a slower processor takes.
    void SetDecodeCost(std::function<void()> cost);

    // ---- playing backwards ----
    // Starts going back from the picture shown, on `clock`: the draw thread decodes the runs
    // the read thread hands over, each into a group of at most `groupLimit` pictures, and shows
    // them latest first as the clock reaches them. Called with the unit queue empty.
    void BeginReverse(const CReverseClock* clock, int groupLimit);
    // Stops going back. With `keepPictures` (a step while paused) the groups holding every
    // picture stay for steps back; else everything kept for going back is let go.
    void EndReverse(bool keepPictures);
    bool InReverse() const { return m_reverseClock.load() != nullptr; }
    // A run of units in coded order from a key frame, ending before `end` (the time stamp of
    // the run handed over before it): the next group back.
    void PushReverseRun(std::vector<CxMemUnit*>&& run, uint64_t end);
    // Runs handed over and not yet decoded: the read thread keeps two ahead.
    int ReverseRunsAhead() const { return m_runsHeld.load(); }
    // No earlier run will come: the channel's start, or nothing before could be read.
    void EndReverseRuns() { m_runsEnded = true; }
    bool ReverseRunsEnded() const { return m_runsEnded.load(); }
    // Going back, the earliest picture there was has been shown.
    bool ReverseFinished() const { return m_reverseFinished.load(); }
    // Shows the last kept picture stamped at or before `limit` when a kept group holds every
    // picture around it (steps back while paused). False when none does.
    bool ShowKeptUpTo(uint64_t limit);
    // A kept picture is on the screen: the reader and the decoder stand elsewhere, and playing
    // forward must first decode up to it again.
    bool OutOfLine() const { return m_outOfLine.load(); }
    void MarkInLine() { m_outOfLine = false; }
    // Read thread: the next run back is read from before this time stamp.
    uint64_t reverseReadBefore = 0;

    // ---- the design's pane fields ----
    const int channel;
    CDiskVideo* entry = nullptr;
    std::optional<AlarmEntry> alarmRange;
    std::atomic<uint64_t> lastTimestamp{0};
    // Time stamp of the last picture shown (decoded to be seen, not passed over on the way to
    // another); what the position shown to the user follows.
    std::atomic<uint64_t> shownTimestamp{0};
    // Time stamp of the last picture the read thread queued at a fast or reverse speed.
    std::atomic<uint64_t> pushedTimestamp{0};
    std::atomic<bool> isMaster{false};
    bool largeAudioFrames = false;
    // Key-frame steps in a file without an index go second by second: the second last reached.
    int keySecond = 0;

private:
    void DrawThreadMain();
    // Bytes of `unit` the decoder may take; 0 when it must not be decoded at all.
    uint32_t DecodableLength(const CxMemUnit* unit) const;
    // Decodes one unit and shows its pictures (or keeps them in `keep`); caller holds m_drawLock.
    bool DecodeAndShow(CxMemUnit* unit, bool show, CPictureGroup* keep = nullptr);
    // Decodes one unit of a group going back into `keep` (null: decoded only as a reference);
    // the channel's time does not move. Caller holds m_drawLock.
    void DecodeInto(CxMemUnit* unit, CPictureGroup* keep);
    // Hands one picture to the sink and keeps its copy for repaints and snapshots.
    void Present(const YuvPlanes& pic, uint64_t stamp);
    // A kept picture shown: its time becomes the channel's.
    void ShowDecoded(const DecodedPicture& picture);
    // One turn of the draw thread going back: the picture the clock has reached is shown and one
    // unit of the group before is decoded. Caller holds m_drawLock. Milliseconds to wait after.
    uint32_t ReverseTick();
    void StartAheadRun();
    void DecodeAheadUnit();
    void ClearReverseRuns();
    // The draw thread's unit: decoded and shown, or passed over as the shed policy says.
    void PlayUnit(CxMemUnit* unit);
    // The pane stands at the unit's moment without showing it.
    void PassOver(uint64_t stamp);
    // Decoding outside the draw thread starts from full decoding (caller holds m_drawLock).
    void StopShedding();
    void CountForRate(bool shown);
    // The unit's time is the channel's time (and the master's when this channel paces).
    void TakeTime(uint64_t stamp);
    bool MakeDecoder();
    void FreeBuffers();

    std::atomic<uint64_t>& m_masterTimestamp;
    CPlaybackListener& m_listener;
    CVideoSink* m_sink = nullptr;
    bool m_sinkOpen = false;
    ChannelFacts m_facts;

    std::deque<CxMemUnit*> m_unitQueue;
    CxMutex m_queueLock;
    CxEvent m_wakeEvent;
    std::thread m_drawThread;
    std::atomic<bool> m_stopFlag{true};
    std::atomic<bool> m_paused{false};
    CxMemUnit* m_currentUnit = nullptr;
    CxMutex m_drawLock;      // serialises decoding and showing: draw thread, repaint, frame steps
    CVideoUnitDecoder m_decoder;
    std::atomic<int> m_decodeThreads{1};

    std::vector<uint8_t> m_planeY, m_planeU, m_planeV;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    bool m_havePicture = false;
    uint64_t m_pictureStamp = 0;   // the time stamp of the picture in the plane copies
    CxMutex m_planeLock;     // the plane copies; taken after m_drawLock
    std::atomic<uint64_t> m_shown{0};

    // Going back (and steps back while paused). The groups and the run being decoded belong to
    // whoever holds m_drawLock; the runs waiting to m_queueLock.
    std::atomic<const CReverseClock*> m_reverseClock{nullptr};
    struct ReverseRun {
        std::vector<CxMemUnit*> units;
        uint64_t end = 0;
    };
    std::deque<ReverseRun> m_runs;
    ReverseRun m_decoding;          // the run being decoded into m_ahead
    size_t m_decodeAt = 0;
    int m_stride = 1;               // every m_stride-th picture of the run is kept
    bool m_keyOnly = false;         // only the run's key frame is decoded
    int m_keyOnlyGroups = 0;        // groups still decoded key frame only after falling behind
    int m_groupsShown = 0;          // since going back began
    int m_groupLimit = kReverseGroupPictures;
    CPictureGroup m_showing;        // the group on the screen (paused: the last run decoded)
    CPictureGroup m_ahead;          // the group before it, decoded ahead
    bool m_aheadReady = false;
    int m_aheadFps = 0;             // what m_ahead shows per second when not every picture
    uint64_t m_reverseShown = 0;
    std::atomic<int> m_runsHeld{0};  // runs handed over, not yet decoded to the end
    std::atomic<bool> m_runsEnded{false};
    std::atomic<bool> m_reverseFinished{false};
    std::atomic<int> m_reverseFps{0};
    std::atomic<bool> m_outOfLine{false};
    std::atomic<uint64_t> m_played{0};

    CxMutex m_policyLock;
    ShedPolicy m_policy;               // under m_policyLock
    std::function<void()> m_decodeCost;  // under m_drawLock
    std::atomic<bool> m_skipToKey{false};
    int m_inGroup = 0;                 // pictures decoded since the last key frame (draw thread)
    int64_t m_rateWindowStartMs = -1;  // the draw thread's count of the current second
    int m_rateShown = 0;
    int m_ratePassed = 0;
    std::atomic<int> m_reducedFps{0};
};
