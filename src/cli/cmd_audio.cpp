// vidorra-cli audio FILE [--channel N] --out SOUND.wav
// Decodes every sound unit of the channel with the coding the file's audio format selects and
// writes 8000 Hz mono 16-bit PCM.
#include "Commands.h"
#include "OutputFile.h"
#include "ReaderOpen.h"
#include "VoiceStates.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Appends the low byte first, the order WAV files use, whatever the machine's own byte order:
// 0x1F40 becomes 40 1F.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

constexpr uint32_t kSampleRate = 8000;
constexpr size_t kWavHeaderSize = 44;
// The RIFF sizes are 32-bit: sound beyond them is not taken.
constexpr size_t kMaxDataBytes = 0xFFFFFFFFu - (kWavHeaderSize - 8);

} // namespace

// Collects the samples behind an empty header, then fills the header in once the data size is
// known. A unit that cannot be decoded is counted and skipped; the command fails only when there
// is no sound unit, when none could be decoded, or when the file cannot be opened or written.
int CmdAudio(const AudioOptions& options)
{
    const std::string& out = options.out;
    OpenedReader opened;
    if (int rc = OpenReader("audio", options.file, options.channel, &opened))
        return rc;
    CxFileReader& reader = *opened.reader;
    const int audioFormat = reader.GetAudioFormat();
    auto states = std::make_unique<VoiceStates>();
    // The same state is passed for every unit of the channel, so `states` has to live until the
    // loop has ended.
    void* state = states->ForAudioFormat(audioFormat);

    // Reserves the header's 44 bytes, so the samples can be appended directly after them.
    std::vector<uint8_t> wav(kWavHeaderSize, 0);
    std::vector<int16_t> samples(kVoiceOutputSamples);
    long units = 0, dropped = 0;
    reader.SeekToFirstFrame();
    for (;;) {
        CxMemUnit* raw = nullptr;
        if (!reader.StepFrame(0, &raw, 0))
            break;
        // Takes ownership at once, so the unit is freed on every way out of this pass, including
        // the `continue` for units that are not sound.
        std::unique_ptr<CxMemUnit> unit(raw);
        if (unit->Head()->Kind() != kKindAudio)
            continue;
        ++units;
        const uint32_t length = unit->Held();
        // Frames longer than the work area are not decoded at all.
        uint16_t count = uint16_t(length);
        // Tests the full length, since `count` holds only its low 16 bits. `count` goes in as the
        // number of bytes and is read afterwards as the number of samples.
        if (length > kVoiceWorkAreaBytes ||
            VoiceDecodeFrame(state, unit->Payload(), samples.data(), &count, samples.size()) != kVoiceOk) {
            ++dropped;
            continue;
        }
        // Stops before the unit that would pass the limit; the sound gathered so far is still
        // written.
        if (wav.size() - kWavHeaderSize + size_t(count) * 2 > kMaxDataBytes)
            break;
        for (uint16_t i = 0; i < count; ++i)
            Put16(wav, uint16_t(samples[i]));
    }
    if (units == 0) {
        std::fprintf(stderr, "vidorra-cli audio: %s: no sound in this channel\n", opened.path.c_str());
        return 1;
    }
    if (dropped == units) {
        std::fprintf(stderr, "vidorra-cli audio: %s: none of the %ld sound units could be decoded\n",
                     opened.path.c_str(), units);
        return 1;
    }

    std::vector<uint8_t> head;
    const uint32_t dataBytes = uint32_t(wav.size() - kWavHeaderSize);
    PutTag(head, "RIFF");
    // The RIFF size leaves out the first 8 bytes: one second of sound has 16000 data bytes and
    // gives 16036.
    Put32(head, uint32_t(kWavHeaderSize - 8) + dataBytes);
    PutTag(head, "WAVE");
    PutTag(head, "fmt ");
    Put32(head, 16);
    Put16(head, 1);                 // PCM
    Put16(head, 1);                 // mono
    Put32(head, kSampleRate);
    Put32(head, kSampleRate * 2);   // bytes per second
    Put16(head, 2);                 // block alignment
    Put16(head, 16);                // bits per sample
    PutTag(head, "data");
    Put32(head, dataBytes);
    // The fields above add up to exactly kWavHeaderSize, so this covers the reserved bytes and no
    // sample.
    std::copy(head.begin(), head.end(), wav.begin());

    std::string why;
    if (!WriteWholeFile(out, wav.data(), wav.size(), &why)) {
        std::fprintf(stderr, "vidorra-cli audio: %s: cannot be written: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s: %ld sound units, %ld not decodable, %u samples (coding %d)\n", out.c_str(), units, dropped,
                dataBytes / 2, VoiceCodingForAudioFormat(audioFormat));
    return 0;
}
