#include "ExportDay.h"

#include "CxFileReader.h"
#include "RecordingWriter.h"

#include <filesystem>

namespace exporttest {

sample::Spec SpecAt(int hour, int minute, int second, int seconds, int channels, int fps)
{
    sample::Spec s;
    s.version = 0x600;
    s.channels = channels;
    s.seconds = seconds;
    s.width = 64;
    s.height = 64;
    s.fps = fps;
    s.gps = false;
    s.start = sample::Civil{2026, 12, 14, hour, minute, second};
    return s;
}

CDiskVideo* AddRecording(CDayVideo& day, const std::string& dir, const sample::Spec& spec,
                         const std::function<void(fixture::Recording&)>& tweak)
{
    std::vector<sample::File> files = sample::Build(spec);
    if (files.empty())
        return nullptr;
    const bool single = sample::IsSingleFile(spec.version);
    const std::string title = std::filesystem::path(files.front().name).stem().string();
    auto* entry = new CDiskVideo(&day, !single, true, title);
    for (sample::File& f : files) {
        if (tweak)
            tweak(f.recording);
        const std::string path = dir + "/" + f.name;
        if (!fixture::Write(path, f.recording)) {
            delete entry;
            return nullptr;
        }
        if (single)
            entry->filePath = path;
        else
            entry->channelFiles.push_back(path);
    }
    entry->LoadDetails();
    day.AddEntry(entry);
    return entry;
}

Delivered CountDelivered(CDiskVideo& entry, int row)
{
    Delivered d;
    entry.OpenReaders();
    if (size_t(row) < entry.readers.size()) {
        CxFileReader* reader = entry.readers[size_t(row)];
        CxMemUnit* unit = nullptr;
        while (reader->StepFrame(0, &unit, 0)) {
            if (unit && unit->Head()->Kind() == kKindVideo)
                ++(unit->Held() ? d.video : d.headOnly);
            delete unit;
            unit = nullptr;
        }
    }
    entry.CloseReaders();
    return d;
}

void RecordingListener::Progress(int row, int percent)
{
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heard.progress[size_t(row)].push_back(percent);
        count = m_heard.progress[size_t(row)].size();
    }
    if (onProgress)
        onProgress(row, count);
}

void RecordingListener::ChannelDone(int row, bool ok, const std::string& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heard.done.push_back(Heard::Done{row, ok, error});
}

void RecordingListener::Finished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_heard.finished;
}

Heard RecordingListener::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heard;
}

std::vector<std::string> RowNames(int rows, int startSecond)
{
    std::vector<std::string> names;
    for (int r = 0; r < rows; ++r)
        names.push_back(ExportFileName(kDay, startSecond, r));
    return names;
}

} // namespace exporttest
