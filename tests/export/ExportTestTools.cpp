/*
 * Examines exported files from outside: two helpers pick values out of raw bytes, and the others
 * run ffprobe or ffmpeg and turn the printed text into numbers, strings or samples. ProbeFile
 * collects the basic facts about the streams, and FirstPicture uses it for the picture size.
 * VideoEntries is ProbeEntries narrowed to the first video stream. Paths pass through Quote before
 * they join a command line. Where a tool prints nothing, the result is empty, 0 or -1, so callers
 * compare values and need no error path.
 */
#include "ExportTestTools.h"

#include "CommandRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace exporttest {

using testsupport::OutputOf;
using testsupport::Quote;

uint32_t Le32(const std::vector<uint8_t>& b, size_t o)
{
    // An offset too close to the end gives a fixed marker instead of a read past the buffer, so a
    // comparison in a test fails visibly.
    if (o + 4 > b.size())
        return 0xDEADBEEFu;
    // The lowest byte comes first: 10 02 00 00 reads as 0x210, which is 528.
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

std::string Code(const std::vector<uint8_t>& b, size_t o)
{
    // All four bytes must lie inside the buffer; otherwise the empty result matches no
    // four-character code.
    if (o + 4 > b.size())
        return "";
    return std::string(reinterpret_cast<const char*>(b.data() + o), 4);
}

namespace {
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}
} // namespace

namespace {
// key=value lines of one stream's entries.
std::string Entry(const std::string& lines, const std::string& key)
{
    std::istringstream in(lines);
    std::string line;
    // The comparison covers the line's start and the "=", so "width" does not match
    // "coded_width=64". For "width=64" it returns what follows the sixth character, "64". The
    // first match wins, and a missing key gives an empty string.
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "";
}
} // namespace

Probe ProbeFile(const std::string& path)
{
    Probe p;
    const std::string file = " " + Quote(path) + " 2>/dev/null";
    const std::string indexes = OutputOf("ffprobe -v error -show_entries stream=index -of csv=p=0" + file);
    // ffprobe prints one index on each line, so the number of newlines is the number of streams.
    for (char c : indexes)
        p.streams += c == '\n';
    // Counting frames makes ffprobe decode the whole stream, so the number reflects pictures that
    // can be read.
    const std::string v = OutputOf("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,nb_read_frames -of default=nw=1" + file);
    p.videoCodec = Entry(v, "codec_name");
    p.width = std::atoi(Entry(v, "width").c_str());
    p.height = std::atoi(Entry(v, "height").c_str());
    const std::string frames = Entry(v, "nb_read_frames");
    // -1 means that ffprobe gave no number at all, for instance because there is no video stream.
    // Width and height become 0 in that case, since atoi gets an empty string.
    p.videoFrames = frames.empty() ? -1 : std::atoi(frames.c_str());
    const std::string a = OutputOf("ffprobe -v error -select_streams a:0 -show_entries "
                                "stream=codec_name,sample_rate,channels -of default=nw=1" + file);
    p.audioCodec = Entry(a, "codec_name");
    p.audioRate = std::atoi(Entry(a, "sample_rate").c_str());
    p.audioChannels = std::atoi(Entry(a, "channels").c_str());
    return p;
}

std::string DecodeErrors(const std::string& path)
{
    // The null output writes no media to standard output and 2>&1 brings in the messages, so an
    // empty result means that ffmpeg reported no error.
    return OutputOf("ffmpeg -nostdin -v error -i " + Quote(path) + " -f null - 2>&1");
}

std::string FirstVideoPacketAfterSeek(const std::string& path, double seconds)
{
    char interval[64];
    // Builds ffprobe's interval syntax, where "%%" prints one percent sign: 1.5 seconds gives
    // "1.500%+#1", which seeks to that time and reads a single packet.
    std::snprintf(interval, sizeof interval, "%.3f%%+#1", seconds);
    return Trim(OutputOf("ffprobe -v error -select_streams v:0 -read_intervals " + std::string(interval) +
                      " -show_entries packet=dts_time,flags -of csv=p=0 " + Quote(path) + " 2>/dev/null"));
}

std::vector<int16_t> DecodedAudio(const std::string& path)
{
    const std::string raw = OutputOf("ffmpeg -nostdin -v error -i " + Quote(path) +
                                  " -map 0:a:0 -f s16le -ac 1 -ar 8000 - 2>/dev/null");
    // Two bytes make one sample; an odd byte at the end is dropped, and the copy below uses the
    // same rounded size.
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

int VideoPackets(const std::string& path)
{
    // Packets are counted without decoding, so this can differ from the frame count in ProbeFile
    // when some packets do not decode.
    const std::string out = OutputOf("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                  "stream=nb_read_packets -of csv=p=0 " + Quote(path) + " 2>/dev/null");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

std::vector<uint8_t> FirstPicture(const std::string& path, int* width, int* height)
{
    // The size comes from a separate probe and is stored through both pointers, so neither may be
    // null. In yuv420p a picture takes width * height * 3 / 2 bytes for even sizes: 64 x 64 gives
    // 6144.
    const Probe p = ProbeFile(path);
    *width = p.width;
    *height = p.height;
    const std::string raw =
        OutputOf("ffmpeg -v error -i " + Quote(path) + " -frames:v 1 -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

std::string ProbeEntries(const std::string& path, const std::string& entries, const std::string& streams)
{
    // streams is inserted as it stands, without quoting, because it holds whole options such as
    // "-select_streams v:0".
    return OutputOf("ffprobe -v error " + streams + " -show_entries " + entries + " -of csv=p=0 " + Quote(path));
}

std::string VideoEntries(const std::string& path, const std::string& entries)
{
    return ProbeEntries(path, entries, "-select_streams v:0");
}

} // namespace exporttest
