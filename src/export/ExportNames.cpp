// The export's file names and its progress arithmetic.
#include "ExportJob.h"

#include <algorithm>
#include <cstdio>

std::string ExportFileName(PackedDate date, int startSecond, int row)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d%02d%02d_%02d%02d%02d_CH%d.AVI", PackedYear(date), PackedMonth(date),
                  PackedDay(date), startSecond / 3600, startSecond / 60 % 60, startSecond % 60, row + 1);
    return buf;
}

std::string ExportPath(const std::string& folder, const std::string& name)
{
    const std::string joined = folder + "/" + name;
    std::string path;
    for (char c : joined)
        if (!(c == '/' && !path.empty() && path.back() == '/'))
            path += c;
    return path;
}

std::string ContinuationName(const std::string& name, int part)
{
    const std::string suffix = "_" + std::to_string(part);
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

int ExportPercent(int position, int firstStart, int lastEnd)
{
    if (lastEnd == firstStart)
        return 0;
    const int64_t percent = (int64_t(position) - firstStart) * 100 / (int64_t(lastEnd) - firstStart);
    return int(std::clamp<int64_t>(percent, 0, 100));
}
