/*
 * Builds sample files, writes them to a folder under the process's scratch folder, then finds them
 * again through FindPlayTarget, so tests get recordings by the same search as the player.
 */
#include "RecordingSupport.h"

#include "Scratch.h"

#include <filesystem>
#include <map>

std::string ScratchFolder()
{
    static const std::string folder = testsupport::FreshDir("playback");
    return folder;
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
    // The target points at entries of rec's own catalogue, so both pointers last only as long as
    // rec.
    rec->target = FindPlayTarget(rec->folder, rec->catalogue);
    if (!rec->target.recording)
        return nullptr;
    return rec;
}

sample::Spec PlaybackSpec(int channels, int seconds, bool audio)
{
    sample::Spec s;
    s.version = 0x600;
    s.channels = channels;
    s.seconds = seconds;
    s.audio = audio;
    return s;
}

TestRecording* SharedRecording(const std::string& name, const sample::Spec& spec)
{
    // The map owns the recordings until the program exits; callers must not delete them.
    static std::map<std::string, std::unique_ptr<TestRecording>> made;
    auto& slot = made[name];
    // The name alone is the key: a later call with another spec gets the first recording. A failed
    // build leaves null, so the next call tries again.
    if (!slot)
        slot = MakeRecording(spec, name);
    return slot.get();
}
