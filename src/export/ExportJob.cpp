#include "ExportJob.h"

#include "ChannelOutput.h"
#include "MosaicExport.h"
#include "SecondFixes.h"

#include "CxFileReader.h"
#include "DayVideo.h"
#include "DiskVideo.h"
#include "VoiceStates.h"

#include <algorithm>
#include <system_error>

struct CExportJob::Run {
    std::unique_ptr<CDayVideo> day;   // copies of the recordings, with the job's own readers
    int startSecond = 0;
    int endSecond = 0;
    std::string folder;
    std::vector<std::string> rowNames;
    std::vector<std::vector<std::string>> files;
    int64_t sizeLimit = kAviSizeLimit;
    ExportFormat format = ExportFormat::Avi;
    bool subtitles = false;
    bool overlay = false;
    bool mosaic = false;
    std::vector<PictureAdjust> adjust;
    int64_t firstRecording = 0;
};

namespace {
// What the export reads of a recording, without its readers: a playing recording keeps its
// own, and the two never step the same reader.
std::unique_ptr<CDayVideo> CopyDay(const CDayVideo& day)
{
    auto copy = std::make_unique<CDayVideo>(day.date);
    for (const CDiskVideo* e : day.entries) {
        auto* c = new CDiskVideo(copy.get(), e->isChannelSet, e->canBeAlarm, std::string());
        c->startTime = e->startTime;
        c->endTime = e->endTime;
        c->nameTag = e->nameTag;
        c->filePath = e->filePath;
        c->channelFiles = e->channelFiles;
        c->durationSec = e->durationSec;
        c->infoChannelCount = e->infoChannelCount;
        copy->AddEntry(c);
    }
    return copy;
}

CxFileReader* ReaderOf(const CDiskVideo* entry, int row)
{
    if (!entry || row < 0 || size_t(row) >= entry->readers.size())
        return nullptr;
    return entry->readers[size_t(row)];
}

// The recording a row's own export names, made current, when the range starts at its start.
CDiskVideo* RecordingStartingAt(CDayVideo& day, int startSecond, int64_t startTime)
{
    if (startTime == 0)
        return nullptr;
    for (size_t i = 0; i < day.entries.size(); ++i) {
        CDiskVideo* e = day.entries[i];
        if (e->startTime == startTime && e->StartSecondOfDay() == startSecond) {
            day.currentEntry = e;
            day.currentIndex = int(i);
            return e;
        }
    }
    return nullptr;
}

// Every row starts at the range's start. A start in a gap, or before the first recording,
// starts at the beginning of the next recording rather than wherever the previous row left
// the readers; a start after the last recording leaves nothing to export.
void SeekRowStart(CDayVideo& day, int startSecond, int64_t firstRecording)
{
    if (CDiskVideo* own = RecordingStartingAt(day, startSecond, firstRecording)) {
        for (CxFileReader* r : own->readers)
            if (r)
                r->SeekToSecond(0);
        return;
    }
    if (day.SeekToTimeOfDay(startSecond))
        return;
    for (size_t i = 0; i < day.entries.size(); ++i) {
        CDiskVideo* e = day.entries[i];
        if (e->StartSecondOfDay() > startSecond) {
            for (CxFileReader* r : e->readers)
                if (r)
                    r->SeekToSecond(0);
            day.currentEntry = e;
            day.currentIndex = int(i);
            return;
        }
    }
    day.currentEntry = nullptr;
    day.currentIndex = int(day.entries.size());
}

// Makes the next recording that has the row's channel current; false when none follows.
bool NextRecordingWith(CDayVideo& day, int row)
{
    for (size_t i = size_t(day.currentIndex) + 1; i < day.entries.size(); ++i) {
        if (ReaderOf(day.entries[i], row)) {
            day.currentEntry = day.entries[i];
            day.currentIndex = int(i);
            return true;
        }
    }
    return false;
}

// MP4 and Matroska files get a sound stream when a recording of the row has sound.
bool RowHasAudio(const CDayVideo& day, int row)
{
    for (const CDiskVideo* e : day.entries)
        if (CxFileReader* r = ReaderOf(e, row); r && r->HasAudio())
            return true;
    return false;
}

// Why the row cannot hold the whole range: the first recording within the range whose file
// of this position is missing or does not open; empty when every such file opened.
std::string RowReaderError(const CDayVideo& day, int row, int startSecond, int endSecond)
{
    for (const CDiskVideo* e : day.entries) {
        if (e->StartSecondOfDay() > endSecond || e->EndSecondOfDay() < startSecond)
            continue;
        std::string error = e->ReaderError(row);
        if (!error.empty())
            return error;
    }
    return std::string();
}

VideoDescription DescribeVideo(CxFileReader* reader)
{
    VideoDescription v;
    if (reader) {
        v.fourcc = reader->GetVideoCodec() ? "HEVC" : "H264";
        v.width = reader->GetWidth();
        v.height = reader->GetHeight();
        v.fps = double(reader->GetFrameRate());
    }
    return v;
}
} // namespace

int RangeChannelCount(const CDayVideo& day, int startSecond, int endSecond)
{
    int most = 0;
    bool any = false;
    for (const CDiskVideo* e : day.entries) {
        if (e->StartSecondOfDay() > endSecond || e->EndSecondOfDay() < startSecond)
            continue;
        // A recording that begins where the range ends adds nothing to it.
        if (e->StartSecondOfDay() == endSecond && endSecond > startSecond)
            continue;
        any = true;
        most = std::max(most, e->PositionCount());
    }
    return any ? most : day.MaxChannelCount();
}

CExportJob::CExportJob(IExportListener* listener) : m_listener(listener), m_sizeLimit(kAviSizeLimit) {}

CExportJob::~CExportJob()
{
    Stop();
}

bool CExportJob::Start(const CDayVideo& day, int startSecond, int endSecond, const std::string& folder,
                       const std::vector<std::string>& rowNames)
{
    if (Running())
        return false;
    Wait();
    if (endSecond < startSecond)
        return false;
    auto run = std::make_unique<Run>();
    run->day = CopyDay(day);
    run->startSecond = startSecond;
    run->endSecond = endSecond;
    run->folder = folder;
    run->rowNames = rowNames;
    run->files.resize(rowNames.size());
    run->sizeLimit = m_sizeLimit;
    run->format = m_format;
    run->subtitles = m_subtitles;
    run->overlay = m_overlay && m_format != ExportFormat::Avi;
    run->mosaic = m_mosaic && m_format != ExportFormat::Avi;
    if (m_format != ExportFormat::Avi)
        run->adjust = m_adjust;
    run->firstRecording = m_firstRecording;
    m_run = std::move(run);
    m_stop = false;
    m_done = false;
    try {
        m_thread = std::thread([this] {
            RunExport(*m_run);
            m_done = true;
        });
    } catch (const std::system_error&) {
        m_stop = true;
        m_done = true;
        return false;
    }
    return true;
}

void CExportJob::Stop()
{
    RequestStop();
    Wait();
}

void CExportJob::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CExportJob::Running() const
{
    return m_thread.joinable() && !m_done;
}

std::vector<std::string> CExportJob::FilesOf(int row) const
{
    if (m_thread.joinable() || !m_run || row < 0 || size_t(row) >= m_run->files.size())
        return {};
    return m_run->files[size_t(row)];
}

void CExportJob::RunExport(Run& run)
{
    CDayVideo& day = *run.day;
    // Lengths decide which recording covers a time; a day fresh from a search has none yet.
    for (CDiskVideo* e : day.entries)
        e->LoadDetails();
    day.OpenReaders();

    // Progress is measured over the whole day.
    const int firstStart = day.entries.empty() ? 0 : day.entries.front()->StartSecondOfDay();
    const int lastEnd = day.entries.empty() ? 0 : day.entries.back()->EndSecondOfDay();
    // The band shows the fix of its picture's second, which the recorder writes after that
    // second's first pictures: the range's fixes are read first.
    CSecondFixes fixes;
    if (run.overlay)
        fixes.Load(day, run.startSecond, run.endSecond);
    if (run.mosaic) {
        // Every channel in one file, reported as row 0.
        MosaicRequest request;
        request.startSecond = run.startSecond;
        request.endSecond = run.endSecond;
        request.path = ExportPath(run.folder, run.rowNames.empty() ? std::string() : run.rowNames.front());
        request.format = run.format;
        request.overlay = run.overlay;
        request.adjust = run.adjust;
        request.fixes = &fixes;
        request.firstRecording = run.firstRecording;
        std::string error;
        const bool ok = ExportMosaic(day, request, m_stop, [&](int second) {
            if (m_listener)
                m_listener->Progress(0, ExportPercent(second, firstStart, lastEnd));
        }, &error);
        if (!run.files.empty() && (ok || m_stop))
            run.files[0] = {request.path};
        if (!m_stop && m_listener) {
            m_listener->ChannelDone(0, ok, error);
            m_listener->Finished();
        }
        day.CloseReaders();
        return;
    }
    std::vector<int16_t> pcm(kVoiceOutputSamples);

    for (int row = 0; row < int(run.rowNames.size()) && !m_stop; ++row) {
        SeekRowStart(day, run.startSecond, run.firstRecording);
        CChannelOutput output(run.format, ExportPath(run.folder, run.rowNames[size_t(row)]), run.sizeLimit,
                              run.subtitles);
        if (run.overlay) {
            output.SetOverlay(row + 1);
            output.SetFixes(&fixes);
        }
        if (size_t(row) < run.adjust.size() && !run.adjust[size_t(row)].IsNeutral())
            output.SetAdjust(MakeLumaTable(run.adjust[size_t(row)]));
        bool ok = output.Open(DescribeVideo(ReaderOf(day.currentEntry, row)), RowHasAudio(day, row));
        // Each channel's sound decodes from a fresh state, so no file depends on another.
        VoiceStates voices;

        const CDiskVideo* startOf = nullptr;   // the recording whose start second is cached
        int entryStart = 0;
        int64_t pictures = 0;
        while (ok && !m_stop) {
            CxFileReader* reader = ReaderOf(day.currentEntry, row);
            if (!reader) {
                // This recording lacks the channel: it is a gap for this row, not its end.
                if (!day.currentEntry || !NextRecordingWith(day, row))
                    break;
                ok = output.Describe(DescribeVideo(ReaderOf(day.currentEntry, row)));
                continue;
            }
            if (startOf != day.currentEntry) {
                startOf = day.currentEntry;
                entryStart = startOf->StartSecondOfDay();
                output.SetVehicle(reader->GetVehicleName());
            }
            const int position = entryStart + reader->GetCurrentSecond();
            if (position >= run.endSecond)
                break;
            CxMemUnit* unit = nullptr;
            if (!reader->StepFrame(0, &unit, 0)) {
                // The recording ended: go on with the next one from its own beginning, so a
                // gap between recordings leaves no gap in the file.
                if (!NextRecordingWith(day, row))
                    break;
                ok = output.Describe(DescribeVideo(ReaderOf(day.currentEntry, row)));
                continue;
            }
            std::unique_ptr<CxMemUnit> held(unit);
            const CxFileReader* first = ReaderOf(day.currentEntry, 0);
            // Head-only units (records too long to hold) carry nothing to write.
            if ((first && first->firstChannelHidden) || !unit || unit->Held() == 0)
                continue;

            const FrameHead& head = *unit->Head();
            if (head.Kind() == kKindVideo) {
                ok = output.PutVideo(unit->Payload(), unit->Held(), head.keyFrame == 1, int64_t(head.timestamp),
                                     day.currentEntry->startTime + reader->GetCurrentSecond());
                if (ok)
                    ++pictures;
                if (ok && m_listener)
                    m_listener->Progress(row, ExportPercent(position, firstStart, lastEnd));
            } else if (head.Kind() == kKindAudio && unit->Held() <= kVoiceWorkAreaBytes) {
                uint16_t samples = uint16_t(unit->Held());
                void* state = voices.ForAudioFormat(reader->GetAudioFormat());
                // A frame the decoder rejects is dropped.
                if (VoiceDecodeFrame(state, unit->Payload(), pcm.data(), &samples, pcm.size()) == kVoiceOk &&
                    samples > 0)
                    ok = output.PutAudio(reinterpret_cast<const uint8_t*>(pcm.data()), uint32_t(samples) * 2);
            } else if (head.Kind() == kKindGps && (run.subtitles || run.overlay)) {
                TrackPoint fix;
                if (TrackPointOfUnit(unit->Payload(), unit->Held(), &fix))
                    output.PutFix(fix);
            }
        }

        // A file without a picture is removed when it is finished: nothing of the row is
        // reported done that is not in a file, and no file stands for a camera it does not hold.
        ok = output.Finish() && ok;
        std::string error = ok ? std::string() : output.Error();
        if (ok) {
            error = RowReaderError(day, row, run.startSecond, run.endSecond);
            if (error.empty() && pictures == 0)
                error = kNoPicturesError;
            ok = error.empty();
        }
        run.files[size_t(row)] = output.Files();
        if (!m_stop && m_listener)
            m_listener->ChannelDone(row, ok, error);
    }
    if (!m_stop && m_listener)
        m_listener->Finished();
    day.CloseReaders();
}
