// The export's file names and its progress arithmetic.
#include "ExportJob.h"
#include "MosaicExport.h"
#include "OutputRemoval.h"
#include "PathRules.h"
#include "PlatformFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

std::string ExportFileName(PackedDate date, int startSecond, int row)
{
    char buf[96];
    // A startSecond of 3725 gives 1, 62 % 60 = 2 and 5, so the time part reads "010205"; row 0
    // becomes CH1.
    std::snprintf(buf, sizeof buf, "%d%02d%02d_%02d%02d%02d_CH%d.AVI", PackedYear(date), PackedMonth(date),
                  PackedDay(date), startSecond / 3600, startSecond / 60 % 60, startSecond % 60, row + 1);
    return buf;
}

std::string ExportPath(const std::string& folder, const std::string& name)
{
    // The separator is added even when the folder already ends in one, as the collapse removes the
    // double.
    return os::CollapseSeparators(folder + os::JoinSeparator() + name);
}

std::string ContinuationName(const std::string& name, int part)
{
    const std::string suffix = "_" + std::to_string(part);
    const size_t dot = name.find_last_of('.');
    const size_t slash = os::LastSeparator(name);
    // A dot before the last separator belongs to a folder: "a.b/clip" has no extension and becomes
    // "a.b/clip_2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

namespace {
// "_2" … "_N" exactly: an underscore and a whole number of 2 or more without leading zeros.
bool IsPartSuffix(const std::string& s)
{
    if (s.size() < 2 || s[0] != '_' || s[1] == '0')
        return false;
    if (!std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Zero is ruled out as first digit above, so two or more digits mean at least 10; a single
    // digit must be 2 or more, which rejects "_1".
    return s.size() > 2 || s[1] >= '2';
}
} // namespace

void RemoveEarlierOutput(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file = os::PathFromUtf8(path);
    const std::string stem = os::Utf8FromPath(file.stem());
    const std::string ext = os::Utf8FromPath(file.extension());
    std::error_code ec;
    // A bare file name has an empty parent path, so the current folder is walked instead.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // Matches are collected first and removed after the walk, so the folder does not change under
    // the iterator.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = os::Utf8FromPath(it->path().filename());
        // The prefix alone is too loose: for "X_CH1.MP4" it also lets "X_CH10.MP4" through, whose
        // middle "0" IsPartSuffix then rejects.
        if (name.compare(0, stem.size(), stem) != 0 || it->is_directory(ec))
            continue;
        const std::string rest = name.substr(stem.size());
        for (const std::string& tail : {ext, std::string(".srt")}) {
            if (rest.size() < tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            const std::string middle = rest.substr(0, rest.size() - tail.size());
            // An empty middle with the video's own extension is the file at `path` itself, which
            // is not collected here.
            if ((middle.empty() && tail == ".srt") || IsPartSuffix(middle))
                doomed.push_back(it->path());
            break;
        }
    }
    for (const fs::path& p : doomed)
        RemovePlainFile(os::Utf8FromPath(p));
}

int ExportPercent(int position, int firstStart, int lastEnd)
{
    if (lastEnd == firstStart)
        return 0;
    // With a day from 3600 to 7200, position 5399 gives 179900 / 3600 = 49.
    const int64_t percent = (int64_t(position) - firstStart) * 100 / (int64_t(lastEnd) - firstStart);
    return int(std::clamp<int64_t>(percent, 0, 100));
}

std::string MosaicFileName(PackedDate date, int startSecond, ExportFormat format)
{
    const std::string channelName = ExportFileName(date, startSecond, 0);   // "…_CH1.AVI"
    const size_t tag = channelName.rfind("_CH");
    // Any format but Mkv, Avi included, gets the MP4 name.
    return ExportNameFor(channelName.substr(0, tag) + "_ALL.AVI", format == ExportFormat::Mkv ? format : ExportFormat::Mp4);
}
