#include "QuillonConvert.h"

#include "PlatformFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace {

constexpr uint32_t kMagic = 0x55667788;
constexpr uint32_t kMagic2 = 0x11223344;
constexpr uint8_t kKindVideo = 1;
constexpr uint8_t kKindAudio = 2;
constexpr uint32_t kAudioFrameHead = 4;

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;


// The path in UTF-8: path::string() would throw on Windows for a name outside the ANSI code page.
std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string bytes = path.u8string();
    return std::string(bytes.begin(), bytes.end());
}

File OpenForReading(const std::filesystem::path& path)
{
    return File(os::OpenStream(Utf8(path), "rb"));
}

ConvertResult Fail(ConvertStatus status, const std::string& what, const std::filesystem::path& path,
                   const std::string& why)
{
    ConvertResult r;
    r.status = status;
    r.file = Utf8(path);
    r.reason = why;
    r.message = what + " \"" + r.file + "\": " + why;
    return r;
}

std::string Reason(int error) { return std::strerror(error); }

// The recorders' audio codings, by the header's audio format byte (offset 38).
enum class Sound { G726_16, G726_40, MuLaw, Other };

Sound SoundOf(uint8_t audioFormat)
{
    switch (audioFormat) {
    case 0: return Sound::G726_16;   // RFC 3551 packing: the first code in the low bits
    case 5: return Sound::MuLaw;
    case 6: return Sound::G726_40;   // left-justified: the first code in the high bits
    default: return Sound::Other;
    }
}

// What the audio stream says of its chunks: players decode G.726 with the codes left-justified,
// so the 16 kbit/s codes are stored in that order (RepackCodes), and the stream's rate is
// the coded byte rate.
AviAudioFormat AudioFormatOf(Sound sound)
{
    AviAudioFormat f;
    switch (sound) {
    case Sound::G726_16: break;
    case Sound::G726_40:
        f.bytesPerSecond = 5000;
        f.bitsPerSample = 5;
        break;
    case Sound::MuLaw:
        std::memset(f.handler, 0, sizeof f.handler);
        f.formatTag = 0x07;
        f.bytesPerSecond = 8000;
        f.bitsPerSample = 8;
        break;
    case Sound::Other:
        // A coding without a WAVE form that decodes as the recorder meant: marked unknown,
        // rather than as a coding it is not.
        std::memset(f.handler, 0, sizeof f.handler);
        f.formatTag = 0;
        f.bytesPerSecond = 8000;
        f.bitsPerSample = 4;
        break;
    }
    return f;
}

// 2-bit codes from the low bits first to the high bits first, byte by byte.
void RepackCodes(uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        bytes[i] = uint8_t((b & 0x03) << 6 | (b & 0x0C) << 2 | (b & 0x30) >> 2 | (b & 0xC0) >> 6);
    }
}

} // namespace

ConvertResult ConvertRecording(const std::filesystem::path& input, const std::filesystem::path& output,
                               uint64_t sizeLimit)
{
    File in = OpenForReading(input);
    if (!in)
        return Fail(ConvertStatus::InputNotOpened, "Cannot open the input file", input, os::LastErrorText());

    uint8_t header[kQuillonHeaderSize];
    const size_t got = std::fread(header, 1, sizeof header, in.get());
    if (got < sizeof header) {
        if (std::ferror(in.get()))
            return Fail(ConvertStatus::InputReadFailed, "Cannot read the input file", input, Reason(errno));
        return Fail(ConvertStatus::InputTooShort, "Not a recording", input,
                    "the file holds " + std::to_string(got) + " bytes, fewer than its 100-byte header");
    }

    // Opening the output truncates it; were it the input, the recording would be lost.
    std::error_code ec;
    if (std::filesystem::equivalent(input, output, ec))
        return Fail(ConvertStatus::SameFile, "Cannot write the output file", output,
                    "it is the input file itself");

    AviFileWriter writer;
    writer.Init();
    const Sound sound = SoundOf(header[38]);
    writer.SetAudioFormat(AudioFormatOf(sound));
    writer.SetSizeLimit(sizeLimit);
    if (!writer.Open(output))
        return Fail(ConvertStatus::OutputNotOpened, "Cannot create the output file", output, os::LastErrorText());

    const uint8_t framesPerSecond = header[37];
    const uint16_t width = U16(header + 40);
    const uint16_t height = U16(header + 42);
    ConvertResult result;
    if (!writer.SetVideo(framesPerSecond, width, height))
        result = Fail(ConvertStatus::OutputWriteFailed, "Cannot write the output file", output,
                      Reason(writer.Error()));

    // The length field is 16 bits, so one buffer holds any payload.
    std::vector<uint8_t> payload(0xFFFF);
    uint8_t head[kQuillonRecordHeadSize];
    size_t have = result.Ok() ? std::fread(head, 1, sizeof head, in.get()) : 0;
    while (have == sizeof head) {
        if (U32(head) != kMagic || U32(head + 4) != kMagic2) {
            // Not a head: try again one byte further on.
            std::memmove(head, head + 1, sizeof head - 1);
            if (std::fread(head + sizeof head - 1, 1, 1, in.get()) != 1)
                break;
            continue;
        }
        const uint8_t kind = head[8] >> 4;
        const bool key = head[9] == 1;
        const uint16_t declared = U16(head + 10);
        const size_t n = std::fread(payload.data(), 1, declared, in.get());
        if (n < declared)
            result.lastRecordCut = true;

        bool written = true;
        if (kind == kKindVideo)
            written = writer.WriteVideoChunk(payload.data(), uint32_t(n), key);
        else if (kind == kKindAudio && n >= kAudioFrameHead) {
            if (sound == Sound::G726_16)
                RepackCodes(payload.data() + kAudioFrameHead, n - kAudioFrameHead);
            written = writer.WriteAudioChunk(payload.data() + kAudioFrameHead, uint32_t(n - kAudioFrameHead));
        }
        if (!written) {
            if (writer.Full())
                result = Fail(ConvertStatus::OutputTooLarge, "Output file incomplete", output,
                              "an AVI file cannot hold more than 4 GB; the rest of the recording was not converted");
            else
                result = Fail(ConvertStatus::OutputWriteFailed, "Cannot write the output file", output,
                              Reason(writer.Error()));
            break;
        }
        have = std::fread(head, 1, sizeof head, in.get());
    }
    if (result.Ok() && std::ferror(in.get()))
        result = Fail(ConvertStatus::InputReadFailed, "Cannot read the input file", input, Reason(errno));

    const bool cut = result.lastRecordCut;
    if (!writer.Finish() && result.Ok())
        result = Fail(ConvertStatus::OutputWriteFailed, "Cannot write the output file", output,
                      Reason(writer.Error()));
    result.lastRecordCut = cut;
    result.videoChunks = writer.VideoChunks();
    result.audioChunks = writer.AudioChunks();
    if (result.videoChunks == 0) {
        // Nothing the scan recognised is a picture: no file stands for the recording.
        // Only a plain file of ours goes: a device or anything else at that name stays.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(output, ec)))
            std::filesystem::remove(output, ec);
        if (result.Ok() || result.status == ConvertStatus::OutputTooLarge) {
            const ConvertResult none = Fail(ConvertStatus::NoVideo, "Nothing converted from", input,
                                            "no video record was found (is it a recording of the older formats?)");
            result.status = none.status;
            result.message = none.message;
            result.file = none.file;
            result.reason = none.reason;
        }
    }
    return result;
}
