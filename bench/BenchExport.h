// The export benchmarks' timed run: the job started on the day's range and waited for.
#pragma once

#include "DayVideo.h"
#include "ExportJob.h"

#include <chrono>
#include <string>
#include <vector>

// Seconds the job took from its start until every row was written; negative when it did not
// start.
inline double TimedExport(CExportJob& job, CDayVideo& day, int from, int to, const std::string& out,
                          const std::vector<std::string>& names)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!job.Start(day, from, to, out, names))
        return -1;
    job.Wait();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
