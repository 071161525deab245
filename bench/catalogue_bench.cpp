// The disk search over a large folder tree.
//   catalogue_bench make TREE     writes 2,000 folders of 10 files each, 200 of them recordings
//   catalogue_bench search TREE   walks TREE as the search dialog does; prints "ms files recordings"
#include "Catalogue.h"
#include "DiskSearch.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
int Make(const std::string& root)
{
    namespace fs = std::filesystem;
    const std::string filler(200, 'x');
    int recordings = 0;
    for (int d = 0; d < 2000; ++d) {
        // Ten levels of two hundred folders: a tree with some depth, as memory cards have.
        const fs::path dir = fs::path(root) / ("g" + std::to_string(d % 10)) / ("d" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 10; ++f) {
            std::string name;
            if (f == 0 && d % 10 == 0) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "H264_2018%02d%02d_%02d%02d%02d_N0_01.264", 1 + d % 12, 1 + d % 28,
                              d % 24, d % 60, (d / 60) % 60);
                name = buf;
                ++recordings;
            } else {
                name = "clip_" + std::to_string(d) + "_" + std::to_string(f) + (f % 2 ? ".jpg" : ".dat");
            }
            std::ofstream(dir / name, std::ios::binary) << filler;
        }
    }
    std::printf("%d\n", recordings);
    return 0;
}

int Search(const std::string& root)
{
    Catalogue catalogue;
    SearchParams params;
    params.folder = root;
    const auto t0 = std::chrono::steady_clock::now();
    {
        CDiskSearch search(params, catalogue);
        search.Search(root);
    }
    const auto t1 = std::chrono::steady_clock::now();
    int recordings = 0;
    for (const CDayVideo* d : catalogue)
        recordings += int(d->entries.size());
    std::printf("%.3f %d\n", std::chrono::duration<double, std::milli>(t1 - t0).count(), recordings);
    DeleteCatalogue(catalogue);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "make")
        return Make(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "search")
        return Search(argv[2]);
    std::fprintf(stderr, "usage: catalogue_bench make|search TREE\n");
    return 2;
}
