// Every reader through the factory: the input is a recording file. It is opened for channels 0
// and 1 and read the ways playback, export and the commands read it (units in order, steps to
// the next and previous key frame, seeks to seconds inside and outside the recording, shared
// audio), then its index is repaired (the input is a copy) and the repaired file read again.
#include "CxFileReader.h"
#include "FuzzSupport.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Reads up to `count` units with the given step; every unit handed out must be readable whole.
void Read(CxFileReader& r, int direction, int shared, int count)
{
    for (int i = 0; i < count; ++i) {
        CxMemUnit* raw = nullptr;
        const bool ok = r.StepFrame(direction, &raw, shared);
        std::unique_ptr<CxMemUnit> unit(raw);
        if (!ok || !unit)
            return;
        fuzz::Touch(unit->buffer, unit->length);
        (void)r.GetCurrentSecond();
    }
}

void Exercise(const std::string& path, int channel)
{
    std::unique_ptr<CxFileReader> r(CreateFileReader(0, path, channel));
    if (!r)
        return;
    FileInfo info{};
    r->GetFileInfo(&info);
    (void)r->GetVideoCodec();
    const int channels = r->GetChannelCount();
    for (int i = 0; i < channels && i < 16; ++i)
        (void)r->GetChannelNumber(i);
    (void)r->GetDeviceType();
    (void)r->GetAudioFormat();
    (void)r->HasAudio();
    (void)r->GetFrameInterval();
    (void)r->GetFrameRate();
    (void)r->GetWidth();
    (void)r->GetHeight();
    (void)r->GetVehicleName();

    Read(*r, 0, 0, 24);
    Read(*r, 1, 0, 8);
    Read(*r, -1, 0, 8);
    const int duration = r->GetDuration();
    for (int second : {duration / 2, 0, duration, duration + 1, INT_MAX}) {
        r->SeekToSecond(second < 0 ? 0 : second);
        Read(*r, 0, 0, 2);
        Read(*r, 1, 0, 2);
        Read(*r, -1, 0, 2);
    }
    r->SeekToFirstFrame();
    Read(*r, 0, 1, 8);
    const uint32_t offset = r->GetOffset();
    r->SeekToOffset(offset);
    Read(*r, 0, 0, 2);
    (void)r->IsEndOfFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFile file("reader");
    if (!fuzz::WriteWhole(file.Path(), data, size))
        std::abort();
    Exercise(file.Path(), 0);
    Exercise(file.Path(), 1);

    // The repair works on this copy in place; what it leaves must read as safely.
    std::unique_ptr<CxFileReader> repair(CreateFileReader(1, file.Path(), 0));
    if (repair) {
        repairStopFlag = 0;
        repair->RepairIndex();
        repair.reset();
        Exercise(file.Path(), 0);
    }
    return 0;
}
