/*
 * Writes synthetic recordings to disk, places them in a CDayVideo and records what readers and an
 * export make of them. A spec from SpecAt goes to AddRecording or AddChannelSet, which write the
 * files, enter the paths in a CDiskVideo, load its details and only then add it to the day.
 * WriteChannelSet is the file-writing half of AddChannelSet and also works alone. CountDelivered
 * reads an entry back, while RecordingListener gathers the export's callbacks under a mutex, so
 * another thread can fetch a copy with Get at any time.
 */
#include "ExportDay.h"

#include "CxFileReader.h"
#include "RecordingWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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
    // The version decides where the paths go: into filePath for a recording of one file, otherwise
    // into channelFiles, one for each file.
    const bool single = sample::IsSingleFile(spec.version);
    const std::string title = std::filesystem::path(files.front().name).stem().string();
    // Until AddEntry the entry belongs to this function, which is why a failed write deletes it.
    // Files written before the failure stay on disk.
    auto* entry = new CDiskVideo(&day, !single, true, title);
    for (sample::File& f : files) {
        // The edit comes before the write so that it ends up in the file. An empty function must
        // not be called, hence the test.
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
    // LoadDetails works from the entry's paths, so it comes after the loop that fills them in.
    entry->LoadDetails();
    day.AddEntry(entry);
    return entry;
}

bool WriteChannelSet(const std::string& dir, const sample::Spec& spec, const std::vector<int>& damaged,
                     const std::vector<int>& missing, std::vector<std::string>* paths)
{
    const std::vector<sample::File> files = sample::Build(spec);
    if (files.empty())
        return false;
    auto has = [](const std::vector<int>& list, int camera) {
        return std::find(list.begin(), list.end(), camera) != list.end();
    };
    for (size_t i = 0; i < files.size(); ++i) {
        // Cameras count from 1 while the files count from 0, so damaged = {2} hits files[1].
        const int camera = int(i) + 1;
        // This comes before the write, so a camera in both lists is missing and not damaged.
        if (has(missing, camera))
            continue;
        const std::string path = dir + "/" + files[i].name;
        if (!fixture::Write(path, files[i].recording))
            return false;
        if (has(damaged, camera)) {
            // The file stays as long as it was (a search still finds it); no reader accepts it.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            // Opening with in and out together does not truncate and starts at offset 0, so the
            // 128 bytes replace the beginning of the file and the rest stays.
            const std::string junk(128, '\xEE');
            f.write(junk.data(), std::streamsize(junk.size()));
        }
        // Damaged files are listed too; only the missing ones are left out.
        if (paths)
            paths->push_back(path);
    }
    return true;
}

CDiskVideo* AddChannelSet(CDayVideo& day, const std::string& dir, const sample::Spec& spec,
                          const std::vector<int>& damaged, const std::vector<int>& missing)
{
    std::vector<std::string> paths;
    // If each camera is missing, the write succeeds with no paths, and there is nothing to make an
    // entry of.
    if (!WriteChannelSet(dir, spec, damaged, missing, &paths) || paths.empty())
        return nullptr;
    // The title comes from the first file that was written: with camera 1 missing, that is camera
    // 2's.
    const std::string title = std::filesystem::path(paths.front()).stem().string();
    auto* entry = new CDiskVideo(&day, true, true, title);
    entry->channelFiles = paths;
    std::sort(entry->channelFiles.begin(), entry->channelFiles.end());
    entry->LoadDetails();
    day.AddEntry(entry);
    return entry;
}

Delivered CountDelivered(CDiskVideo& entry, int row)
{
    Delivered d;
    entry.OpenReaders();
    // A row beyond the readers, or one whose reader is null, counts as nothing delivered: both
    // numbers stay 0.
    if (size_t(row) < entry.readers.size() && entry.readers[size_t(row)]) {
        CxFileReader* reader = entry.readers[size_t(row)];
        CxMemUnit* unit = nullptr;
        // The caller owns each unit it is handed. The pointer is cleared after the delete, so a
        // step that supplies no unit cannot lead to a second delete.
        while (reader->StepFrame(0, &unit, 0)) {
            // Units of other kinds are deleted without being counted. A video unit counts under
            // video if it holds a payload, otherwise under headOnly.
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
    // The count is taken under the lock but the callback runs after it is released. The mutex is
    // not recursive, so a callback that calls Get would otherwise deadlock.
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The row is not checked; it must be below the number of rows given to the constructor.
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
    // A count and not a flag, so a test can tell a second notification from a single one.
    ++m_heard.finished;
}

Heard RecordingListener::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made while the lock is held, so the caller can examine it while the export goes
    // on reporting.
    return m_heard;
}

std::vector<std::string> RowNames(int rows, int startSecond)
{
    std::vector<std::string> names;
    // The names differ only by row, counted from 0; day and start second are the same for all.
    for (int r = 0; r < rows; ++r)
        names.push_back(ExportFileName(kDay, startSecond, r));
    return names;
}

} // namespace exporttest
