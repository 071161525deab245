#include "RecordingSupport.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string ScratchFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp ? tmp : "/tmp") + "/vidorra-playback-" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

void RemoveScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder(), ec);
}

std::unique_ptr<TestRecording> MakeRecording(const sample::Spec& spec, const std::string& name,
                                             const std::function<void(fixture::Recording&)>& alter)
{
    auto rec = std::make_unique<TestRecording>();
    rec->folder = ScratchFolder() + "/" + name;
    std::filesystem::create_directories(rec->folder);
    std::vector<sample::File> files = sample::Build(spec);
    if (files.empty())
        return nullptr;
    for (sample::File& f : files) {
        if (alter)
            alter(f.recording);
    }
    for (const sample::File& f : files)
        if (!fixture::Write(rec->folder + "/" + f.name, f.recording))
            return nullptr;
    rec->target = FindPlayTarget(rec->folder, rec->catalogue);
    if (!rec->target.recording)
        return nullptr;
    return rec;
}
