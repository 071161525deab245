// A converted file of real H.264, judged by ffprobe and ffmpeg.
#include "H264Units.h"
#include "QuillonConvert.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace {

// Each test gets its own scratch folder with a freshly encoded stream of 50 pictures. A failed
// assertion in SetUp keeps the test body from running, so the tests can rely on that number.
class RealH264 : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_units = EncodeTestStream(m_dir.Path(), 50);
        ASSERT_EQ(m_units.size(), 50u) << "could not encode the test stream with ffmpeg";
    }

    // The loop condition includes withAudio, so without sound the list stays empty and only
    // pictures are passed on. With sound there is one audio record for each picture.
    std::vector<Record> Records(bool withAudio) const
    {
        std::vector<Record> audio;
        for (size_t i = 0; withAudio && i < m_units.size(); ++i)
            audio.push_back(Audio(84, uint8_t(i)));
        return UnitRecords(m_units, audio);
    }

    TempDir m_dir;
    std::vector<AccessUnit> m_units;
};

} // namespace

TEST_F(RealH264, TheSplitFindsOneKeyFrameEachGroup)
{
    // With 50 units the key frames are expected at 0 and 25 and nowhere else.
    for (size_t i = 0; i < m_units.size(); ++i)
        EXPECT_EQ(m_units[i].key, i % 25 == 0) << "unit " << i;
}

TEST_F(RealH264, FfprobeSeesOneH264StreamWithEveryFrame)
{
    // Both passes use the same file names, so the second conversion also has to replace an
    // existing output completely.
    for (bool withAudio : {false, true}) {
        Bytes input = BuildInput(25, 176, 144, Records(withAudio));
        WriteFile(m_dir / "rec.h264", input);
        const auto out = m_dir / "rec.avi";
        const ConvertResult r = ConvertRecording(m_dir / "rec.h264", out);
        ASSERT_TRUE(r.Ok()) << r.message;
        EXPECT_EQ(r.videoChunks, 50u);

        // With -count_frames ffprobe decodes the stream, so the 50 is the number of pictures that
        // could be read and not a figure from the header.
        const CommandRun probe = RunCommand("ffprobe -v error -count_frames -select_streams v "
                                            "-show_entries stream=codec_name,width,height,nb_read_frames,r_frame_rate "
                                            "-of csv=p=0 " + Quote(out));
        EXPECT_EQ(probe.status, 0) << probe.output;
        EXPECT_EQ(probe.output, "h264,176,144,25/1,50\n") << "with audio: " << withAudio;

        // The whole file, pictures and sound, with the decoders its headers name.
        const CommandRun decode = RunCommand("ffmpeg -nostdin -v error -i " + Quote(out) + " -f null -");
        // ffmpeg can finish with status 0 although it reported decoding errors, so its output has
        // to be empty as well.
        EXPECT_EQ(decode.status, 0);
        EXPECT_EQ(decode.output, "") << "with audio: " << withAudio;
    }
}

TEST_F(RealH264, OnlyRealKeyFramesAreIndexedAsKeyFrames)
{
    WriteFile(m_dir / "rec.h264", BuildInput(25, 176, 144, Records(false)));
    ASSERT_TRUE(ConvertRecording(m_dir / "rec.h264", m_dir / "rec.avi").Ok());
    const CommandRun probe = RunCommand("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 " +
                                        Quote(m_dir / "rec.avi"));
    ASSERT_EQ(probe.status, 0) << probe.output;
    std::string expected;
    // One line for each packet: "K_" for units 0 and 25, "__" for the other 48. An index that
    // marked each picture as a key frame would fail here.
    for (size_t i = 0; i < m_units.size(); ++i)
        expected += i % 25 == 0 ? "K_\n" : "__\n";
    EXPECT_EQ(probe.output, expected);
}
