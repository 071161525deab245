// vidorra-cli export FOLDER --date YYYY-MM-DD --from HH:MM:SS --to HH:MM:SS --out DIR [--format avi|mp4|mkv] [--subtitles]
//                   [--overlay] [--mosaic]
// Finds the day in FOLDER and exports every channel position of it over the range into DIR,
// one AVI per channel, as the Convert dialog does. Progress goes to stderr (a live bar on a
// terminal, plain lines otherwise); one JSON line per channel goes to stdout; exit 1 when a
// channel failed.
#include "Commands.h"
#include "DayRange.h"
#include "Json.h"
#include "PlatformFile.h"
#include "Progress.h"

#include "CatalogueLoad.h"
#include "ExportJob.h"
#include "MosaicExport.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {
// Receives the job's callbacks, shows them through CProgress and keeps each channel's outcome for
// the JSON lines. The callbacks change the shared state under m_mutex. PrintResults and Failed
// take no lock, so they must be called only after the job has been waited for.
class CliListener : public IExportListener {
public:
    // There is one percentage for each output name, so a row passed to the callbacks must be a
    // valid index into `names`.
    CliListener(const std::string& folder, const std::vector<std::string>& names)
        : m_folder(folder), m_names(names), m_percent(names.size(), 0), m_progress("export")
    {
    }

    void Progress(int row, int percent) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The earlier value is kept so that plain-line mode prints only when the percentage
        // changes; otherwise a log would fill with repeated lines. Rows count from 0, the channels
        // shown to the user from 1.
        const int before = m_percent[size_t(row)];
        m_percent[size_t(row)] = percent;
        if (m_progress.Mode() == ProgressMode::Bar)
            m_progress.Update(Overall(), BarLabel(row));
        else if (percent != before)
            m_progress.Line("channel " + std::to_string(row + 1) + ": " + std::to_string(percent) + "%");
    }

    void ChannelDone(int row, bool ok, const std::string& error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sets the row to 100 before redrawing, so the overall share does not stay short when the
        // last reported percentage was lower. A failed row keeps its last percentage, which
        // PrintResults then reports.
        if (ok && m_progress.Mode() == ProgressMode::Bar) {
            m_percent[size_t(row)] = 100;
            m_progress.Update(Overall(), BarLabel(row));
        }
        // A failure goes through Error, which is shown even with --quiet, while the success line
        // is not.
        if (ok)
            m_progress.Line("channel " + std::to_string(row + 1) + ": done");
        else
            m_progress.Error("channel " + std::to_string(row + 1) + ": failed: " + error);
        // Once set it stays set, so a single failed channel decides the exit code even when later
        // ones succeed.
        m_failed = m_failed || !ok;
        m_done.push_back(Done{row, ok, error});
    }

    // Ends the bar's line; without a drawn bar this does nothing.
    void Finished() override { m_progress.Finish(); }

    // One line per channel, once the job has ended (the files are known then).
    void PrintResults(const CExportJob& job) const
    {
        // The lines come in the order in which the channels ended, which is why each carries its
        // row.
        for (const Done& d : m_done) {
            const std::vector<std::string> files = job.FilesOf(d.row);
            Json j;
            j.BeginObject();
            j.Field("row", d.row);
            // When the job lists no file for the row, the path it was meant to have is reported
            // instead.
            j.Key("file").Utf8(files.empty() ? ExportPath(m_folder, m_names[size_t(d.row)]) : files.front());
            j.Field("progress", d.ok ? 100 : m_percent[size_t(d.row)]);
            j.Field("ok", d.ok);
            // "files" appears only when the channel was split over several files; "file" is always
            // there and names the first.
            if (files.size() > 1) {
                j.Key("files").BeginArray();
                for (const std::string& f : files)
                    j.Utf8(f);
                j.EndArray();
            }
            if (!d.ok)
                j.Key("error").Utf8(d.error);
            j.EndObject();
            std::printf("%s\n", j.Str().c_str());
        }
        std::fflush(stdout);
    }

    bool Failed() const { return m_failed; }

private:
    // The whole export's share done: the channels are exported one after the other.
    double Overall() const
    {
        // Every channel weighs the same whatever its length: four channels at 100, 50, 0 and 0
        // give 150 / 400 = 0.375. An empty list would divide by zero; CmdExport returns before
        // building the listener in that case.
        int sum = 0;
        for (int p : m_percent)
            sum += p;
        return sum / (100.0 * double(m_percent.size()));
    }

    // Row 1 of four gives "export channel 2/4".
    std::string BarLabel(int row) const
    {
        return "export channel " + std::to_string(row + 1) + "/" + std::to_string(m_percent.size());
    }

    struct Done {
        int row;
        bool ok;
        std::string error;
    };

    std::string m_folder;
    std::vector<std::string> m_names;
    std::vector<int> m_percent;
    CProgress m_progress;
    bool m_failed = false;
    std::vector<Done> m_done;
    std::mutex m_mutex;
};
} // namespace

// Checks all arguments before it touches the recordings: a bad argument returns 2, a failure after
// that returns 1. Then it loads the catalogue, finds the day, works out the output names and runs
// the job with a listener that reports on it.
int CmdExport(const ExportOptions& options)
{
    const std::string &date = options.date, &from = options.from, &to = options.to, &out = options.out;
    const std::string& formatText = options.format;
    ExportFormat format = ExportFormat::Avi;
    if (!ParseExportFormat(formatText, &format)) {
        std::fprintf(stderr, "vidorra-cli export: bad --format '%s' (want avi, mp4 or mkv)\n", formatText.c_str());
        return 2;
    }
    const bool subtitles = options.subtitles;
    // AVI is also the default format, so these two options need an explicit --format.
    if ((options.overlay || options.mosaic) && format == ExportFormat::Avi) {
        std::fprintf(stderr, "vidorra-cli export: --overlay and --mosaic need --format mp4 or mkv\n");
        return 2;
    }
#ifdef VIDORRA_NO_FFMPEG
    if (format != ExportFormat::Avi)
        return RefuseWithoutFfmpeg(options.mosaic    ? "export --mosaic"
                                   : options.overlay ? "export --overlay"
                                   : format == ExportFormat::Mp4 ? "export --format mp4"
                                                                 : "export --format mkv");
#endif
    PackedDate day = 0;
    int start = 0, end = 0;
    if (!ParseDay(date, &day)) {
        std::fprintf(stderr, "vidorra-cli export: bad --date '%s' (want YYYY-MM-DD)\n", date.c_str());
        return 2;
    }
    // ParseSecondOfDay takes only the full form, so "07:30" without seconds is refused here.
    if (!ParseSecondOfDay(from, &start) || !ParseSecondOfDay(to, &end)) {
        std::fprintf(stderr, "vidorra-cli export: bad --from or --to (want HH:MM:SS)\n");
        return 2;
    }
    // Equal times pass this check.
    if (end < start) {
        std::fprintf(stderr, "vidorra-cli export: --to %s is before --from %s\n", to.c_str(), from.c_str());
        return 2;
    }
    std::error_code ec;
    // The folder must exist already; it is not created here. With the error code overload, a path
    // that cannot be examined also counts as missing instead of throwing.
    if (!std::filesystem::is_directory(os::PathFromUtf8(out), ec)) {
        std::fprintf(stderr, "vidorra-cli export: output folder '%s' does not exist\n", out.c_str());
        return 2;
    }

    CatalogueRequest request;
    request.search.folder = options.folder;
    request.search.allTime = true;
    const OwnedCatalogue catalogue = LoadCatalogue(request);
    CDayVideo* found = catalogue.Find(day);
    if (!found) {
        std::fprintf(stderr, "vidorra-cli export: no recordings of %s in '%s'\n", date.c_str(),
                     request.search.folder.c_str());
        return 1;
    }
    // The channel count of a recording comes with its details, as the main window loads them.
    LoadDayDetails(*found);

    std::vector<std::string> names;
    // Each channel position gets its own name, built from the day, the start second and the
    // position. The loop depends on the details loaded above, and a count of zero leaves the list
    // empty.
    for (int r = 0; r < found->MaxChannelCount(); ++r)
        names.push_back(ExportNameFor(ExportFileName(day, start, r), format));
    if (names.empty()) {
        std::fprintf(stderr, "vidorra-cli export: no recording of %s could be opened\n", date.c_str());
        return 1;
    }
    if (options.mosaic)
        names = {MosaicFileName(day, start, format)};   // one file, reported as row 0

    // Built only after the mosaic has cut the names down to one, since the listener sizes its
    // percentages from them. It stands outside the block below because the job keeps using its
    // address and must be gone first.
    CliListener listener(out, names);
    int result = 0;
    {
        CExportJob job(&listener);
        job.SetFormat(format, subtitles);
        job.SetEvidence(options.overlay, options.mosaic);
        if (!job.Start(*found, start, end, out, names)) {
            std::fprintf(stderr, "vidorra-cli export: the export could not start\n");
            result = 1;
        } else {
            // Waiting comes before printing, since the results are read without a lock and the
            // file lists are complete only when the job has ended.
            job.Wait();
            listener.PrintResults(job);
            result = listener.Failed() ? 1 : 0;
        }
    }
    return result;
}
