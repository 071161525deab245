/*
 * Turns a path into an opened recording by running the disk search over a folder and walking the
 * sorted days. For a file, the search covers its parent folder and the walk skips recordings that
 * do not include it.
 */
#include "PlayTarget.h"

#include "DiskSearch.h"

#include <algorithm>
#include <filesystem>

PlayTarget FindPlayTarget(const std::string& path, Catalogue& catalogue)
{
    namespace fs = std::filesystem;
    PlayTarget t;
    std::error_code ec;
    const bool isFolder = fs::is_directory(path, ec);
    if (!isFolder && !fs::is_regular_file(path, ec)) {
        t.error = "no such file or folder: " + path;
        return t;
    }
    const fs::path file = isFolder ? fs::path() : fs::absolute(path, ec);
    SearchParams params;
    params.folder = isFolder ? path : file.parent_path().string();
    CDiskSearch search(params, catalogue);
    search.Search(params.folder);
    // Sorting comes before the walk because the first recording that opens is returned.
    SortDays(catalogue);
    for (CDayVideo* day : catalogue) {
        day->SortEntries();
        for (CDiskVideo* v : day->entries) {
            if (!isFolder) {
                const auto& files = v->channelFiles;
                // A recording matches through its own path or any of its channel files. Comparing
                // with equivalent() lets different spellings of one path match.
                const bool mine = fs::equivalent(v->filePath.empty() ? fs::path("/nonexistent") : fs::path(v->filePath),
                                                 file, ec) ||
                                  std::any_of(files.begin(), files.end(), [&](const std::string& f) {
                                      std::error_code e;
                                      return fs::equivalent(f, file, e);
                                  });
                if (!mine)
                    continue;
            }
            v->LoadDetails();
            // A recording whose readers do not open is passed over, so a folder can still yield a
            // later one.
            if (!v->OpenReaders())
                continue;
            t.day = day;
            t.recording = v;
            return t;
        }
    }
    t.error = isFolder ? "no playable recording in " + path
                       : "not a recording the search recognises by name: " + path;
    return t;
}
