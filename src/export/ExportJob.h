// The export job: writes the channels of one day over a time-of-day range to AVI files, one
// row (channel position) after the other, on a thread of its own. It needs no window: the
// Convert dialog turns the listener's calls into its posted messages, the command line prints them.
#pragma once

#include "ExportFormat.h"
#include "PictureAdjust.h"
#include "PackedDateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDayVideo;

// The messages the Convert dialog posts to itself for the listener's calls.
constexpr unsigned kMsgExportChannelDone = 0x8401;   // wParam row, lParam 100
constexpr unsigned kMsgExportProgress = 0x8402;      // wParam row, lParam percentage
constexpr unsigned kMsgExportFinished = 0x8403;

// Called on the export thread, never while the caller of Start/Stop holds anything of the job.
class IExportListener {
public:
    virtual ~IExportListener() = default;
    // Percentage of the whole day (first start to last end) reached by the row, 0 to 100,
    // once per video frame written.
    virtual void Progress(int row, int percent) = 0;
    // The row's channel is over. ok: every file is complete, the row shows 100. Not ok: the
    // channel ended early (file not creatable, write failed, disk full), a file of its camera
    // could not be read, or the range held no picture of it (no file is left then); the row
    // keeps its last percentage and shows `error`. Not called for a row that a Stop cut short.
    virtual void ChannelDone(int row, bool ok, const std::string& error) = 0;
    // Every row is over; not called after a Stop.
    virtual void Finished() = 0;
};

// Why a row ended without a file.
constexpr const char* kNoPicturesError = "no pictures in the chosen range";

// "%d%02d%02d_%02d%02d%02d_CH%d.AVI": the day's date, the start time, row + 1.
std::string ExportFileName(PackedDate date, int startSecond, int row);
// folder + separator + name, every doubled separator reduced to one.
std::string ExportPath(const std::string& folder, const std::string& name);
// The file a channel continues in once its file is full: part 2 of "X_CH1.AVI" is "X_CH1_2.AVI".
std::string ContinuationName(const std::string& name, int part);
// Removes what an earlier export into the same folder left under this file's names: its
// continuation files (NAME_2.EXT, NAME_3.EXT, …) and the subtitle files of it and of those
// (NAME.srt, NAME_2.srt, …). Only these exact names go; every other file stays.
void RemoveEarlierOutput(const std::string& path);
// (position - firstStart) x 100 / (lastEnd - firstStart), truncated, kept within 0..100;
// 0 for a day whose first start equals its last end (the row shows 100 when done).
int ExportPercent(int position, int firstStart, int lastEnd);

// The channel positions the range's recordings hold: the most of any recording of the day that
// overlaps [startSecond, endSecond]; the day's most when none does. Rows and the mosaic's tiles
// stand for these cameras, not for those of another hour of the day.
int RangeChannelCount(const CDayVideo& day, int startSecond, int endSecond);

class CExportJob {
public:
    explicit CExportJob(IExportListener* listener = nullptr);
    // Stops and joins a running export.
    ~CExportJob();
    CExportJob(const CExportJob&) = delete;
    CExportJob& operator=(const CExportJob&) = delete;

    // Starts exporting the range from startSecond to endSecond (seconds of day) of `day` into
    // `folder`, row r into rowNames[r]. The end rule: before each unit is read the row's position
    // (its recording's start + the reader's current second) is compared with endSecond, and the
    // row ends once it has reached it; so the unit that first carries the position to endSecond
    // is the last one written, and the pictures of second endSecond - 1 are all in the file.
    // To export the whole second S, end at S + 1; start = end writes at most that first unit. What the job needs of the day (paths, start times, lengths) is copied
    // here and the job opens readers of its own, so the day's recordings may go on playing.
    // False when an export is still running, the range is reversed, or no thread starts.
    bool Start(const CDayVideo& day, int startSecond, int endSecond, const std::string& folder,
               const std::vector<std::string>& rowNames);
    // Asks the thread to stop after the frame it is writing and waits for it. The file being
    // written is finished with what it holds.
    void Stop();
    // Only asks; returns at once (also from the job's own listener calls).
    void RequestStop() { m_stop = true; }
    // Waits for the thread to end on its own.
    void Wait();
    bool Running() const;

    // The files a row wrote (full paths, continuation files after the first), once the
    // thread has ended.
    std::vector<std::string> FilesOf(int row) const;

    // The container of the files (AVI unless set; row names in its form, ExportNameFor) and
    // whether each file gets its ".srt" subtitles; taken at Start.
    void SetFormat(ExportFormat format, bool subtitles)
    {
        m_format = format;
        m_subtitles = subtitles;
    }

    // MP4 / Matroska only: the facts burned into the pictures (CBurnedVideo), and all channels
    // tiled into one file instead of a file per channel (then rowNames holds that file's name
    // alone, and the job reports it as row 0); taken at Start.
    void SetEvidence(bool overlay, bool mosaic)
    {
        m_overlay = overlay;
        m_mosaic = mosaic;
    }

    // MP4 / Matroska only: channel n's pictures (row n, or its tile of the mosaic) get adjust[n]
    // (the picture adjustment of the pane that shows that channel) and are coded again; neutral
    // or missing entries leave that channel's pictures as recorded. Taken at Start.
    void SetPictureAdjust(std::vector<PictureAdjust> adjust) { m_adjust = std::move(adjust); }

    // A recording's own export: when the range starts at this recording's start (its startTime),
    // every row begins in it, not in the end of a recording before it that ends on the same
    // second. 0 for none (a range of the day keeps the day's first recording covering the start);
    // taken at Start.
    void SetFirstRecording(int64_t startTime) { m_firstRecording = startTime; }

    // Lowers the 2,000,000,000-byte file limit so that tests reach it with small files.
    void SetSizeLimitForTests(int64_t bytes) { m_sizeLimit = bytes; }

private:
    struct Run;
    void RunExport(Run& run);

    IExportListener* m_listener;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_done{true};   // the thread has left RunExport
    std::thread m_thread;
    std::unique_ptr<Run> m_run;
    int64_t m_sizeLimit;
    ExportFormat m_format = ExportFormat::Avi;
    bool m_subtitles = false;
    bool m_overlay = false;
    bool m_mosaic = false;
    std::vector<PictureAdjust> m_adjust;
    int64_t m_firstRecording = 0;
};
