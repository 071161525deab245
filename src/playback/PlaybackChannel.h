// One channel of the playing recording: binds the recording's reader for the channel, keeps
// the queue of units waiting to be decoded, the channel's picture decoder and the draw thread
// that decodes them, the copy of the last picture (repaints, snapshots) and the channel's last
// time stamp. Pictures go to the channel's video sink.
#pragma once

#include "ChannelFacts.h"
#include "CxEvent.h"
#include "CxMutex.h"
#include "FrameRecords.h"
#include "PictureAdjust.h"
#include "PlaybackMaths.h"
#include "VideoUnitDecoder.h"

#include <atomic>
#include <cstdint>
#include <deque>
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
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused.load(); }
    // Decodes one unit now, on the caller's thread (first picture, frame steps).
    void DecodeNow(CxMemUnit* unit);
    // Decodes `units` in order from a fresh decoder and shows only the last picture (a step
    // back to a picture that is not a key frame). Takes the units.
    void DecodeRun(std::vector<CxMemUnit*>& units);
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
    // Decodes one unit and shows its pictures; caller holds m_drawLock.
    bool DecodeAndShow(CxMemUnit* unit, bool show);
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

    std::vector<uint8_t> m_planeY, m_planeU, m_planeV;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    bool m_havePicture = false;
    uint64_t m_pictureStamp = 0;   // the time stamp of the picture in the plane copies
    CxMutex m_planeLock;     // the plane copies; taken after m_drawLock
    std::atomic<uint64_t> m_shown{0};
};
