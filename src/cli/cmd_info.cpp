// vidorra-cli info FILE [--channel N]: what a reader knows about one channel of a recording,
// as one JSON object.
#include "Commands.h"
#include "Json.h"
#include "PlatformFile.h"
#include "ReaderOpen.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {
// The header's version word (the second 32-bit word of every recording).
uint32_t VersionWord(const std::string& path)
{
    // Opens the file a second time by path, apart from the reader, so the reader's position is not
    // disturbed.
    std::ifstream f(os::PathFromUtf8(path), std::ios::binary);
    uint8_t b[8] = {};
    f.read(reinterpret_cast<char*>(b), sizeof b);
    uint32_t v = 0;
    // A file shorter than 8 bytes sets the stream's fail state, and the version is then reported
    // as 0 instead of a half-read word.
    if (f)
        std::memcpy(&v, b + 4, 4);
    return v;
}

// Prints the struct's fields as they stand, so they can be compared with what the reader's own
// getters gave further up in the same object.
void FileInfoObject(Json& j, const FileInfo& fi)
{
    j.BeginObject();
    // The length is bounded by the array, since a name that fills it would have no terminating
    // zero.
    j.Field("name", std::string_view(fi.name, strnlen(fi.name, sizeof fi.name)));
    j.Field("duration", uint32_t(fi.duration));
    j.Field("headerValue32", uint32_t(fi.headerValue32));
    j.Field("frameRate", unsigned(fi.frameRate));
    j.Field("width", unsigned(fi.width));
    j.Field("height", unsigned(fi.height));
    j.Field("audioFormat", uint32_t(fi.audioFormat));
    j.Field("channelCount", uint32_t(fi.channelCount));
    j.Field("presentChannels", uint32_t(fi.presentChannels));
    j.Field("largeAudioFrames", uint32_t(fi.largeAudioFrames));
    j.Field("videoCodec", uint32_t(fi.videoCodec));
    j.EndObject();
}
} // namespace

// Nothing is printed on stdout here until the whole object is built; when the reader cannot be
// opened, the code OpenReader gave becomes the exit code.
int CmdInfo(const InfoOptions& options)
{
    OpenedReader o;
    if (int rc = OpenReader("info", options.file, options.channel, &o))
        return rc;
    CxFileReader& r = *o.reader;

    Json j;
    j.BeginObject();
    j.Field("version", VersionWord(o.path));
    j.Field("reader", o.className);
    j.Field("channel", r.channel);
    int count = r.GetChannelCount();
    j.Field("channelCount", count);
    j.Key("channelNumbers").BeginArray();
    for (int i = 0; i < count; ++i)
        j.Value(r.GetChannelNumber(i));
    j.EndArray();
    j.Field("duration", r.GetDuration());
    j.Field("frameRate", r.GetFrameRate());
    j.Field("frameInterval", r.GetFrameInterval());
    j.Field("width", r.GetWidth());
    j.Field("height", r.GetHeight());
    j.Field("audioFormat", r.GetAudioFormat());
    j.Field("hasAudio", r.HasAudio());
    j.Field("videoCodec", r.GetVideoCodec());
    j.Field("deviceType", r.GetDeviceType());
    j.Field("vehicleName", r.GetVehicleName());
    j.Field("firstChannelHidden", r.firstChannelHidden != 0);
    j.Field("startTime", static_cast<unsigned long long>(r.startTime));
    j.Field("currentSecond", r.GetCurrentSecond());
    // Each index entry becomes a pair, time first and then offset, in the order the reader holds
    // them.
    j.Key("index").BeginArray();
    for (const IndexEntry& e : r.index.Entries())
        j.BeginArray().Value(e.time).Value(e.offset).EndArray();
    j.EndArray();
    j.Field("alarmTableLoaded", r.alarmTableLoaded != 0);
    j.Key("alarms").BeginArray();
    // Without a table the array stays empty. The first entry whose start or end is 0 closes the
    // list, so entries behind it are not printed even if they are filled.
    for (int i = 0; r.alarmTable && i < kAlarmTableEntries; ++i) {
        const AlarmEntry& a = r.alarmTable[i];
        if (a.start == 0 || a.end == 0)
            break;
        j.BeginArray().Value(a.start).Value(a.end).Value(unsigned(a.seconds)).EndArray();
    }
    j.EndArray();
    // Zeroed first, so that a field GetFileInfo leaves alone prints as 0 and not as stray memory.
    FileInfo fi{};
    r.GetFileInfo(&fi);
    j.Key("fileInfo");
    FileInfoObject(j, fi);
    j.EndObject();
    std::printf("%s\n", j.Str().c_str());
    return 0;
}
