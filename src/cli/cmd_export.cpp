// vidorra-cli export FOLDER --date YYYY-MM-DD --from HH:MM:SS --to HH:MM:SS --out DIR [--format avi|mp4|mkv] [--subtitles]
// Finds the day in FOLDER and exports every channel position of it over the range into DIR,
// one AVI per channel, as the Convert dialog does. Progress goes to stderr (a live bar on a
// terminal, plain lines otherwise); one JSON line per channel goes to stdout; exit 1 when a
// channel failed.
#include "Commands.h"
#include "DayRange.h"
#include "Json.h"

#include "Catalogue.h"
#include "DiskSearch.h"
#include "ExportJob.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {
constexpr const char* kUsage = "usage: vidorra-cli export FOLDER --date YYYY-MM-DD --from HH:MM:SS --to HH:MM:SS --out DIR"
                                " [--format avi|mp4|mkv] [--subtitles]\n";

class CliListener : public IExportListener {
public:
    CliListener(const std::string& folder, const std::vector<std::string>& names, bool terminal)
        : m_folder(folder), m_names(names), m_percent(names.size(), 0), m_terminal(terminal)
    {
    }

    void Progress(int row, int percent) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int before = m_percent[size_t(row)];
        m_percent[size_t(row)] = percent;
        if (m_terminal)
            DrawBar(row, percent);
        else if (percent != before)
            std::fprintf(stderr, "channel %d: %d%%\n", row + 1, percent);
    }

    void ChannelDone(int row, bool ok, const std::string& error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_terminal)
            std::fputc('\n', stderr);
        if (ok)
            std::fprintf(stderr, "channel %d: done\n", row + 1);
        else
            std::fprintf(stderr, "channel %d: failed: %s\n", row + 1, error.c_str());
        m_failed = m_failed || !ok;
        m_done.push_back(Done{row, ok, error});
    }

    void Finished() override {}

    // One line per channel, once the job has ended (the files are known then).
    void PrintResults(const CExportJob& job) const
    {
        for (const Done& d : m_done) {
            const std::vector<std::string> files = job.FilesOf(d.row);
            Json j;
            j.BeginObject();
            j.Field("row", d.row);
            j.Key("file").Utf8(files.empty() ? ExportPath(m_folder, m_names[size_t(d.row)]) : files.front());
            j.Field("progress", d.ok ? 100 : m_percent[size_t(d.row)]);
            j.Field("ok", d.ok);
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
    struct Done {
        int row;
        bool ok;
        std::string error;
    };

    void DrawBar(int row, int percent)
    {
        const int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\rchannel %d [%s%s] %3d%%", row + 1, std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(width - filled), ' ').c_str(), percent);
        std::fflush(stderr);
    }

    std::string m_folder;
    std::vector<std::string> m_names;
    std::vector<int> m_percent;
    bool m_terminal;
    bool m_failed = false;
    std::vector<Done> m_done;
    std::mutex m_mutex;
};
} // namespace

int CmdExport(const Args& args)
{
    const std::vector<std::string> pos = Positionals(args, {"--date", "--from", "--to", "--out", "--format"});
    std::string date, from, to, out;
    if (pos.size() != 1 || pos[0].empty() || !OptionValue(args, "--date", &date) ||
        !OptionValue(args, "--from", &from) || !OptionValue(args, "--to", &to) || !OptionValue(args, "--out", &out)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string formatText = "avi";
    ExportFormat format = ExportFormat::Avi;
    if (OptionValue(args, "--format", &formatText) && !ParseExportFormat(formatText, &format)) {
        std::fprintf(stderr, "vidorra-cli export: bad --format '%s' (want avi, mp4 or mkv)\n", formatText.c_str());
        return 2;
    }
    const bool subtitles = HasFlag(args, "--subtitles");
    PackedDate day = 0;
    int start = 0, end = 0;
    if (!ParseDay(date, &day)) {
        std::fprintf(stderr, "vidorra-cli export: bad --date '%s' (want YYYY-MM-DD)\n", date.c_str());
        return 2;
    }
    if (!ParseSecondOfDay(from, &start) || !ParseSecondOfDay(to, &end)) {
        std::fprintf(stderr, "vidorra-cli export: bad --from or --to (want HH:MM:SS)\n");
        return 2;
    }
    if (end < start) {
        std::fprintf(stderr, "vidorra-cli export: --to %s is before --from %s\n", to.c_str(), from.c_str());
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(out, ec)) {
        std::fprintf(stderr, "vidorra-cli export: output folder '%s' does not exist\n", out.c_str());
        return 2;
    }

    SearchParams params;
    params.folder = pos[0];
    params.allTime = true;
    Catalogue catalogue;
    {
        CDiskSearch search(params, catalogue);
        search.Search(params.folder);
    }
    CDayVideo* found = FindDay(catalogue, day);
    if (!found) {
        std::fprintf(stderr, "vidorra-cli export: no recordings of %s in '%s'\n", date.c_str(), params.folder.c_str());
        DeleteCatalogue(catalogue);
        return 1;
    }
    found->SortEntries();
    // The channel count of a recording comes with its details, as the main window loads them.
    for (CDiskVideo* e : found->entries)
        e->LoadDetails();

    std::vector<std::string> names;
    for (int r = 0; r < found->MaxChannelCount(); ++r)
        names.push_back(ExportNameFor(ExportFileName(day, start, r), format));
    if (names.empty()) {
        std::fprintf(stderr, "vidorra-cli export: no recording of %s could be opened\n", date.c_str());
        DeleteCatalogue(catalogue);
        return 1;
    }

    CliListener listener(out, names, ::isatty(2) == 1);
    int result = 0;
    {
        CExportJob job(&listener);
        job.SetFormat(format, subtitles);
        if (!job.Start(*found, start, end, out, names)) {
            std::fprintf(stderr, "vidorra-cli export: the export could not start\n");
            result = 1;
        } else {
            job.Wait();
            listener.PrintResults(job);
            result = listener.Failed() ? 1 : 0;
        }
    }
    DeleteCatalogue(catalogue);
    return result;
}
