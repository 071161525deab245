// The sound of a converted file, decoded by ffmpeg from the AVI, against the voice decoder's
// own decoding of the recording's audio records.
#include "H264Units.h"
#include "QuillonConvert.h"

#include "MediaSynth.h"
#include "VoiceStates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace qtest;
using testsupport::Stderr;

namespace {

// One audio coding to test. The name becomes part of the test's name through the generator at the
// end of the file.
struct SoundCase {
    const char* name;
    media::AudioCoding coding;
    const char* codec;   // as ffprobe names it
};

class QuillonSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(QuillonSound, FfmpegHearsWhatTheVoiceDecoderHears)
{
    const SoundCase& c = GetParam();
    TempDir dir;
    const std::vector<AccessUnit> units = EncodeTestStream(dir.Path(), 50);
    ASSERT_EQ(units.size(), 50u) << "could not encode the test stream with ffmpeg";
    // Two seconds of a 440 Hz tone in 50 frames, so 40 ms a frame. That gives one audio frame for
    // each of the 50 pictures, which also last 2 seconds at 25 a second.
    const std::vector<std::vector<uint8_t>> frames = media::EncodeAudio(2.0, 440.0, c.coding, 40, true);
    ASSERT_EQ(frames.size(), 50u) << media::LastError();

    std::vector<Record> audio(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        audio[i].type = 0x21;
        audio[i].payload = frames[i];
    }
    Bytes input = BuildInput(25, 320, 240, UnitRecords(units, audio));
    const int audioFormat = media::AudioFormatByte(c.coding);
    // BuildInput is not told the coding, so the header byte is set here, before the file is
    // written. The same value selects the reference decoder below, which keeps both sides on one
    // coding.
    input[38] = uint8_t(audioFormat);
    WriteFile(dir / "in.h264", input);
    const ConvertResult r = ConvertRecording(dir / "in.h264", dir / "out.avi");
    ASSERT_TRUE(r.Ok()) << r.message;

    std::vector<int16_t> expected;
    VoiceStates voices;
    // One state serves all frames, in recording order. ADPCM predicts from earlier samples, so a
    // fresh state for each frame would give a different sound.
    void* state = voices.ForAudioFormat(audioFormat);
    std::vector<int16_t> pcm(kVoiceOutputSamples);
    for (const auto& f : frames) {
        // n goes in as the number of coded bytes and comes back as the number of decoded samples,
        // so it has to be set again for each frame.
        uint16_t n = uint16_t(f.size());
        ASSERT_EQ(VoiceDecodeFrame(state, f.data(), pcm.data(), &n), kVoiceOk);
        // The buffer keeps its full size between frames; only the first n samples belong to this
        // one.
        expected.insert(expected.end(), pcm.begin(), pcm.begin() + n);
    }

    const std::string avi = (dir / "out.avi").string();
    EXPECT_EQ(RunCommand("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 '" + avi + "'",
                         Stderr::Shown)
                  .output,
              std::string(c.codec) + "\n");
    // ffmpeg is asked for raw 16-bit mono at 8000 Hz without a header, the same form as the
    // reference samples, so the two can be compared directly.
    const CommandRun decode =
        RunCommand("ffmpeg -nostdin -v error -i '" + avi + "' -map 0:a -f s16le -ac 1 -ar 8000 -", Stderr::Shown);
    ASSERT_EQ(decode.status, 0);
    const std::string& raw = decode.output;
    // Two bytes make one sample. The bytes are little-endian and are copied as they are, which
    // matches the memory layout of a little-endian host.
    std::vector<int16_t> heard(raw.size() / 2);
    std::memcpy(heard.data(), raw.data(), heard.size() * 2);
    // The lengths are compared first, so lost or extra sound is reported as such. The samples must
    // then match exactly, with no tolerance.
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected);
    // The sound is timed as it was recorded: its last packet ends at 2 s.
    const std::string packets = RunCommand("ffprobe -v error -select_streams a -show_entries "
                                           "packet=pts_time,duration_time -of csv=p=0 '" + avi + "'",
                                           Stderr::Shown)
                                    .output;
    // Starting two characters before the end skips the final newline, so the search finds the one
    // before the last line. For "a\nb\n" it finds index 1 and the line begins at 2. With a single
    // line nothing is found and the text is taken from 0; with no output, the sscanf check below
    // fails.
    const size_t last = packets.find_last_of('\n', packets.size() - 2);
    const std::string line = packets.substr(last == std::string::npos ? 0 : last + 1);
    double pts = 0, duration = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration), 2) << packets;
    // The tolerance is a little more than one 40 ms frame.
    EXPECT_NEAR(pts + duration, 2.0, 0.05) << line;
}

INSTANTIATE_TEST_SUITE_P(Codings, QuillonSound,
                         ::testing::Values(SoundCase{"g726_16", media::AudioCoding::G726_16, "adpcm_g726"},
                                           SoundCase{"g726_40", media::AudioCoding::G726_40, "adpcm_g726"},
                                           SoundCase{"mulaw", media::AudioCoding::MuLaw, "pcm_mulaw"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
