// Conversions that cannot succeed say so, and say which file and why; nothing the user did not
// ask to change is changed.
#include "QuillonConvert.h"
#include "QuillonInput.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace {
// Both parts are plain substring searches, so the message has to spell the path exactly as
// p.string() gives it and hold the reason word for word, case included.
bool Mentions(const ConvertResult& r, const std::filesystem::path& p, const char* why)
{
    return r.message.find(p.string()) != std::string::npos && r.message.find(why) != std::string::npos;
}
} // namespace

TEST(ConvertErrors, MissingInput)
{
    TempDir dir;
    const ConvertResult r = ConvertRecording(dir / "none.h264", dir / "out.avi");
    EXPECT_EQ(r.status, ConvertStatus::InputNotOpened);
#ifdef _WIN32
    // The system's own words: "cannot find the file" on Windows, "File not found" under Wine.
    EXPECT_TRUE(Mentions(r, dir / "none.h264", "not find") || Mentions(r, dir / "none.h264", "not found"))
        << r.message;
#else
    EXPECT_TRUE(Mentions(r, dir / "none.h264", "No such file")) << r.message;
#endif
    EXPECT_FALSE(std::filesystem::exists(dir / "out.avi"));
}

TEST(ConvertErrors, InputShorterThanItsHeaderCreatesNoOutput)
{
    TempDir dir;
    // All three sizes lie below the 100-byte header, and 99 is the longest input that is still too
    // short. An empty file counts as too short, not as one that could not be opened.
    for (size_t size : {0, 1, 99}) {
        WriteFile(dir / "short.h264", Bytes(size, 0x88));
        const ConvertResult r = ConvertRecording(dir / "short.h264", dir / "out.avi");
        EXPECT_EQ(r.status, ConvertStatus::InputTooShort) << size;
        EXPECT_TRUE(Mentions(r, dir / "short.h264", "100-byte header")) << r.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.avi"));
    }
}

TEST(ConvertErrors, InputThatIsAFolder)
{
    TempDir dir;
    // The status for a folder is left open on purpose of portability: only the failure itself and
    // the absence of an output are fixed here.
    const ConvertResult r = ConvertRecording(dir.Path(), dir / "out.avi");
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "out.avi"));
}

TEST(ConvertErrors, OutputNotWritable)
{
    TempDir dir;
    // The input is a valid recording, so the failure can only come from the output path.
    WriteFile(dir / "in.h264", BuildInput(25, 352, 288, {Video(10, true)}));
    std::filesystem::create_directory(dir / "taken");
    // Two ways to fail at creation: the parent folder does not exist, or the name already belongs
    // to a folder.
    const std::filesystem::path outputs[] = {dir / "no-such-folder" / "out.avi", dir / "taken"};
    for (const auto& out : outputs) {
        const ConvertResult r = ConvertRecording(dir / "in.h264", out);
        EXPECT_EQ(r.status, ConvertStatus::OutputNotOpened) << out;
        EXPECT_TRUE(Mentions(r, out, "Cannot create the output file")) << r.message;
    }
}

TEST(ConvertErrors, OutputThatIsTheInputLeavesTheRecordingAlone)
{
    TempDir dir;
    const Bytes input = BuildInput(25, 352, 288, {Video(10, true)});
    WriteFile(dir / "in.h264", input);
    std::filesystem::create_directory(dir / "sub");
    // The second path reaches the same file through sub/.., so comparing the path texts would not
    // notice it. The folder sub has to exist for that path to resolve on POSIX.
    const std::filesystem::path sameFile[] = {dir / "in.h264", dir / "sub" / ".." / "in.h264"};
    for (const auto& out : sameFile) {
        const ConvertResult r = ConvertRecording(dir / "in.h264", out);
        EXPECT_EQ(r.status, ConvertStatus::SameFile) << out;
        // The status alone would not show a recording that was truncated before the check, so the
        // bytes are compared as well.
        EXPECT_EQ(ReadFile(dir / "in.h264"), input);
    }
}

TEST(ConvertErrors, WriteFailureIsReported)
{
    // /dev/full can be opened like a normal file, but each write to it fails with "No space left
    // on device". That gets past the opening step and reaches the write error.
    if (!std::filesystem::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    WriteFile(dir / "in.h264", BuildInput(25, 352, 288, {Video(10, true)}));
    const ConvertResult r = ConvertRecording(dir / "in.h264", "/dev/full");
    EXPECT_EQ(r.status, ConvertStatus::OutputWriteFailed);
    EXPECT_NE(r.message.find("No space left"), std::string::npos) << r.message;
}
