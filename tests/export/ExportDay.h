// Days for the export tests: recordings written from synthesised media into a scratch folder
// and placed into a CDayVideo as the disk search would place them, with their details loaded.
#pragma once

#include "DayVideo.h"
#include "DiskVideo.h"
#include "ExportJob.h"
#include "SampleRecordings.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace exporttest {

constexpr PackedDate kDay = MakePackedDate(2026, 12, 14);

// A spec for that day starting at hh:mm:ss, small pictures, no GPS.
sample::Spec SpecAt(int hour, int minute, int second, int seconds, int channels = 1, int fps = 5);

// Writes the recording's files into `dir` (after `tweak` edits them) and appends the recording
// to `day`; null when the media could not be made.
CDiskVideo* AddRecording(CDayVideo& day, const std::string& dir, const sample::Spec& spec,
                         const std::function<void(fixture::Recording&)>& tweak = {});

// Writes a recording of one file per camera (spec.version 7.00 or 8.00) as AddRecording does,
// but the files of the cameras in `damaged` get a header no reader accepts and those in
// `missing` are not written at all. Null when the media could not be made.
CDiskVideo* AddChannelSet(CDayVideo& day, const std::string& dir, const sample::Spec& spec,
                          const std::vector<int>& damaged, const std::vector<int>& missing);
// Writes the files of such a set into `dir` without placing them; false on failure.
bool WriteChannelSet(const std::string& dir, const sample::Spec& spec, const std::vector<int>& damaged,
                     const std::vector<int>& missing, std::vector<std::string>* paths = nullptr);

// What a reader of the recording's row-th channel hands out: video units with a payload, and
// units that carry their head alone.
struct Delivered {
    int video = 0;
    int headOnly = 0;
};
Delivered CountDelivered(CDiskVideo& entry, int row);

// What a listener heard, in order.
struct Heard {
    std::vector<std::vector<int>> progress;   // per row
    struct Done {
        int row;
        bool ok;
        std::string error;
    };
    std::vector<Done> done;
    int finished = 0;
};

class RecordingListener : public IExportListener {
public:
    explicit RecordingListener(int rows) { m_heard.progress.resize(size_t(rows)); }
    void Progress(int row, int percent) override;
    void ChannelDone(int row, bool ok, const std::string& error) override;
    void Finished() override;
    Heard Get() const;

    // Called (on the export thread) after every progress report.
    std::function<void(int row, size_t count)> onProgress;

private:
    mutable std::mutex m_mutex;
    Heard m_heard;
};

// Row names as the dialog makes them.
std::vector<std::string> RowNames(int rows, int startSecond);

} // namespace exporttest
