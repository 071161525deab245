// The AVI layout quillon writes, byte for byte, and how the scan reads damaged inputs.
#include "QuillonConvert.h"
#include "QuillonInput.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qtest;

namespace {

// Expected file images are written field by field at the offsets of the layout table, so a
// mistake in the writer's field order cannot hide behind the same mistake here.
class Image {
public:
    // The image starts as zeros, so a field or pad byte that no call fills in is expected to be
    // zero in the output.
    explicit Image(size_t size) : m_bytes(size, 0) {}
    Image& Tag(size_t at, const char* t)
    {
        // Asking at() for the last of the four bytes makes a tag that runs past the image throw;
        // stepping back 3 then gives the place to copy to. The literal's closing null is not
        // copied.
        std::memcpy(&m_bytes.at(at + 3) - 3, t, 4);
        return *this;
    }
    Image& U32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.at(at + i) = uint8_t(v >> (8 * i));
        return *this;
    }
    Image& U16(size_t at, uint16_t v)
    {
        m_bytes.at(at) = uint8_t(v);
        m_bytes.at(at + 1) = uint8_t(v >> 8);
        return *this;
    }
    // Checks the last byte's position in the same way as Tag, so n must be at least 1.
    Image& Put(size_t at, const uint8_t* p, size_t n)
    {
        std::memcpy(&m_bytes.at(at + n - 1) - (n - 1), p, n);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// moviSize counts from the movi tag at 320 to the end of the last chunk, and riffSize is the file
// size less 8. In the worked example these are 736 - 320 = 416 and 792 - 8 = 784.
struct Counts {
    uint32_t f, w, h, videoChunks, audioBytes, moviSize, riffSize;
};

// The 324-byte header for the given values.
void PutHeader(Image& img, const Counts& c)
{
    // A list's size counts from its type tag to its end: hdrl runs from 20 to 312, hence 292. The
    // video strl runs from 96 to 212, hence 116, and the audio one from 220 to 312, hence 92.
    img.Tag(0, "RIFF").U32(4, c.riffSize).Tag(8, "AVI ").Tag(12, "LIST").U32(16, 292).Tag(20, "hdrl");
    // Offset 32 holds microseconds per frame, 40000 for 25 frames a second. A rate of zero must
    // not reach the division, so it gives zero.
    img.Tag(24, "avih").U32(28, 56).U32(32, c.f ? 1000000 / c.f : 0).U32(36, 0xFFFFFFFF).U32(40, 0);
    img.U32(44, 0x910).U32(48, c.videoChunks).U32(52, 0).U32(56, 2).U32(60, 1000000).U32(64, c.w).U32(68, c.h);
    img.Tag(88, "LIST").U32(92, 116).Tag(96, "strl").Tag(100, "strh").U32(104, 56).Tag(108, "vids");
    // Rate over scale is the frame rate: 25000 / 1000 = 25.
    img.Tag(112, "h264").U32(116, 0).U16(120, 0).U16(122, 0).U32(124, 0).U32(128, 1000).U32(132, c.f * 1000);
    img.U32(136, 0).U32(140, c.videoChunks).U32(144, c.w * c.h * 3).U32(148, 0xFFFFFFFF).U32(152, c.w * c.h);
    img.U16(156, 0).U16(158, 0).U16(160, uint16_t(c.w)).U16(162, uint16_t(c.h));
    img.Tag(164, "strf").U32(168, 40).U32(172, 40).U32(176, c.w).U32(180, c.h).U16(184, 1).U16(186, 24);
    img.Tag(188, "h264").U32(192, c.w * c.h);
    img.Tag(212, "LIST").U32(216, 92).Tag(220, "strl").Tag(224, "strh").U32(228, 56).Tag(232, "auds");
    // G.726 at 16 kbit/s: 2000 bytes a second, one byte a block, two bits a code.
    img.Tag(236, "G726").U32(240, 0).U16(244, 0).U16(246, 0).U32(248, 0).U32(252, 1).U32(256, 2000);
    img.U32(260, 0).U32(264, c.audioBytes).U32(268, 409600).U32(272, 0xFFFFFFFF).U32(276, 1);
    img.Tag(288, "strf").U32(292, 16).U16(296, 0x45).U16(298, 1).U32(300, 8000).U32(304, 2000);
    img.U16(308, 1).U16(310, 2);
    img.Tag(312, "LIST").U32(316, c.moviSize).Tag(320, "movi");
}

// The size field holds the payload's own length. An odd payload's pad byte is not counted in it;
// the caller leaves room by placing the next chunk one byte further on.
void PutChunk(Image& img, size_t at, const char* tag, const Bytes& payload)
{
    img.Tag(at, tag).U32(at + 4, uint32_t(payload.size()));
    if (!payload.empty())
        img.Put(at + 8, payload.data(), payload.size());
}

// The tag is fixed because the index lists video chunks alone. The offset is that of the chunk's
// tag, counted from the start of the file, and flag 0x10 marks a key frame.
void PutIndexEntry(Image& img, size_t at, uint32_t flags, uint32_t offset, uint32_t length)
{
    img.Tag(at, "00dc").U32(at + 4, flags).U32(at + 8, offset).U32(at + 12, length);
}

Bytes Tail(const Bytes& b, size_t from) { return Bytes(b.begin() + long(from), b.end()); }

// The sound of an audio record as its chunk holds it: the frame head dropped, and the 2-bit
// codes of each byte in the left-justified order (first code in the high bits).
Bytes Sound(const Bytes& payload)
{
    Bytes out = Tail(payload, 4);
    // The four codes swap ends while the bits inside each code keep their order: 0x1B, codes 0 1 2
    // 3 from the top, becomes 0xE4, codes 3 2 1 0.
    for (uint8_t& b : out)
        b = uint8_t((b & 0x03) << 6 | (b & 0x0C) << 2 | (b & 0x30) >> 2 | (b & 0xC0) >> 6);
    return out;
}

// The five records of the worked example, with their expected file image.
std::vector<Record> WorkedRecords()
{
    return {Video(100, true, 10), Audio(84, 20), Video(51, false, 30), Audio(84, 40), Video(60, false, 50)};
}

// Each chunk takes 8 bytes of head plus its payload: 324 + 108 = 432, + 88 = 520, + 60 with the
// pad = 580, + 88 = 668, + 68 = 736. The index adds 8 + 3 * 16 and ends at 792. The 160 audio
// bytes are two payloads of 84 without their 4-byte heads.
Bytes WorkedImage(const std::vector<Record>& r)
{
    Image img(792);
    PutHeader(img, {25, 704, 576, 3, 160, 416, 784});
    PutChunk(img, 324, "00dc", r[0].payload);
    PutChunk(img, 432, "01wb", Sound(r[1].payload));
    PutChunk(img, 520, "00dc", r[2].payload);   // 51 bytes and a zero pad byte
    PutChunk(img, 580, "01wb", Sound(r[3].payload));
    PutChunk(img, 668, "00dc", r[4].payload);
    img.Tag(736, "idx1").U32(740, 48);
    PutIndexEntry(img, 744, 0x10, 324, 100);
    PutIndexEntry(img, 760, 0, 520, 51);
    PutIndexEntry(img, 776, 0, 668, 60);
    return img.bytes();
}

class Converter : public ::testing::Test {
protected:
    // Each call writes the same two paths, so Output shows the latest conversion that produced a
    // file. A test that looks for a missing output has to remove the earlier one first.
    ConvertResult Convert(const Bytes& input, uint64_t limit = AviFileWriter::kMaxFileSize)
    {
        WriteFile(m_dir / "in.h264", input);
        return ConvertRecording(m_dir / "in.h264", m_dir / "out.avi", limit);
    }
    Bytes Output() { return ReadFile(m_dir / "out.avi"); }

    TempDir m_dir;
};

} // namespace

TEST_F(Converter, WorkedExampleGivesTheTabledFile)
{
    const auto records = WorkedRecords();
    const ConvertResult r = Convert(BuildInput(25, 704, 576, records));
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(r.videoChunks, 3u);
    EXPECT_EQ(r.audioChunks, 2u);
    EXPECT_FALSE(r.lastRecordCut);
    const Bytes out = Output();
    ASSERT_EQ(out.size(), 792u);
    EXPECT_EQ(out, WorkedImage(records));
}

TEST_F(Converter, StrayBytesBeforeAHeadAreSkippedOneAtATime)
{
    // One stray byte, and runs that hold a partial magic, which only a one-byte step can get past.
    const std::vector<Bytes> strays = {{0xAB}, {0x88, 0x77, 0x66}, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22}};
    for (const Bytes& stray : strays) {
        auto records = WorkedRecords();
        records[2].strayBefore = stray;
        const ConvertResult r = Convert(BuildInput(25, 704, 576, records));
        ASSERT_TRUE(r.Ok()) << r.message;
        // The expected image comes from the untouched records, so the stray bytes must leave no
        // trace in chunks, sizes or index.
        EXPECT_EQ(Output(), WorkedImage(WorkedRecords())) << "stray run of " << stray.size();
    }
}

TEST_F(Converter, TrailingBytesShorterThanAHeadEndTheScan)
{
    auto input = BuildInput(25, 704, 576, WorkedRecords());
    // Ten bytes: the full eight-byte magic, a type and a key flag, but not the twenty a head
    // needs. Reading them as a record would run past the end of the input.
    input.insert(input.end(), {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x11, 1});
    const ConvertResult r = Convert(input);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(Output(), WorkedImage(WorkedRecords()));
}

// Nothing recognised as a picture: a failure that says so, and no file.
TEST_F(Converter, InputWithoutAVideoRecordFailsAndLeavesNoFile)
{
    Bytes noHeads = BuildInput(25, 704, 576, {});
    noHeads.insert(noHeads.end(), 4000, 0x5A);   // records of a form the scan does not know
    const struct {
        const char* what;
        Bytes input;
    } cases[] = {
        {"header only", BuildInput(25, 704, 576, {})},
        {"audio only", BuildInput(25, 704, 576, {Audio(84, 20), Audio(84, 40)})},
        {"no record heads", noHeads},
    };
    for (const auto& c : cases) {
        // The cases share one output path, and a file left there earlier would spoil the check
        // that none was made.
        std::filesystem::remove(m_dir / "out.avi");
        const ConvertResult r = Convert(c.input);
        EXPECT_EQ(r.status, ConvertStatus::NoVideo) << c.what;
        EXPECT_NE(r.message.find("no video record"), std::string::npos) << c.what << ": " << r.message;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.avi")) << c.what;
    }
}

TEST_F(Converter, FrameRateZeroGivesZeroTimingFields)
{
    const ConvertResult r = Convert(BuildInput(0, 352, 288, {Video(10, true)}));
    ASSERT_TRUE(r.Ok()) << r.message;
    const Bytes out = Output();
    ASSERT_GE(out.size(), 324u);
    Image img(out.size());
    // Behind the header stand one chunk and an index of 8 + 16 bytes. Taking those, and the 320
    // bytes ahead of movi, from the file size leaves moviSize: 366 - 8 - 16 - 320 = 22.
    PutHeader(img, {0, 352, 288, 1, 0, uint32_t(out.size() - 8 - 16 - 320), uint32_t(out.size() - 8)});
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 324, img.bytes().begin()));
    EXPECT_EQ(out[32], 0);    // microseconds per frame
    EXPECT_EQ(out[132], 0);   // rate
}

TEST_F(Converter, AudioRecordsShorterThanTheirFrameHeadAreSkipped)
{
    std::vector<Record> records = {Video(100, true, 10)};
    // Sizes below the 4-byte frame head give no chunk, while exactly 4 gives one without sound, so
    // the limit is tested from both sides.
    for (size_t size : {0, 1, 3})
        records.push_back(Audio(size));
    records.push_back(Audio(4));   // the head alone: an empty chunk
    const ConvertResult r = Convert(BuildInput(25, 704, 576, records));
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(r.audioChunks, 1u);
    const Bytes out = Output();
    // Header, video chunk of 8 + 100, the empty audio chunk's head, then the index head and its
    // single entry: 464 bytes.
    ASSERT_EQ(out.size(), 324u + 108 + 8 + 8 + 16);
    EXPECT_EQ(Bytes(out.begin() + 432, out.begin() + 440), (Bytes{'0', '1', 'w', 'b', 0, 0, 0, 0}));
}

TEST_F(Converter, ARecordCutByTheEndIsWrittenWithTheBytesThatExist)
{
    struct Case {
        Record last;
        uint16_t declared;
        const char* tag;
        size_t written;   // chunk length in the output
    };
    // The audio record has 30 bytes left of 84 declared; without its frame head, 26 of them reach
    // the chunk.
    const Case cases[] = {
        {Video(37, true, 9), 200, "00dc", 37},
        {Audio(30, 9), 84, "01wb", 26},
    };
    for (const Case& c : cases) {
        Record last = c.last;
        last.lengthField = c.declared;
        const ConvertResult r = Convert(BuildInput(25, 704, 576, {Video(100, true, 10), last}));
        ASSERT_TRUE(r.Ok()) << r.message;
        EXPECT_TRUE(r.lastRecordCut);
        const Bytes out = Output();
        Image img(out.size());
        const bool video = std::string(c.tag) == "00dc";
        // The 37 video bytes take a pad byte, which puts the index at 432 + 8 + 38 = 478. The 26
        // audio bytes are even and need none, so there it starts at 466.
        const size_t padded = c.written + (video ? c.written % 2 : 0);
        const size_t idx = 432 + 8 + padded;
        // The cut record gets an index entry if it is video; a cut audio record adds to the audio
        // byte count instead.
        const uint32_t entries = video ? 2 : 1;
        ASSERT_EQ(out.size(), idx + 8 + 16 * entries) << c.tag;
        PutHeader(img, {25, 704, 576, entries, video ? 0u : uint32_t(c.written), uint32_t(idx - 320),
                        uint32_t(out.size() - 8)});
        PutChunk(img, 324, "00dc", Video(100, true, 10).payload);
        PutChunk(img, 432, c.tag, video ? last.payload : Sound(last.payload));
        img.Tag(idx, "idx1").U32(idx + 4, 16 * entries);
        PutIndexEntry(img, idx + 8, 0x10, 324, 100);
        if (video)
            PutIndexEntry(img, idx + 24, 0x10, 432, uint32_t(c.written));
        EXPECT_EQ(out, img.bytes()) << c.tag;
    }
}

TEST_F(Converter, RecordsOfOtherKindsAndEveryChannelAreHandledByKind)
{
    auto records = WorkedRecords();
    records[0].type = 0x13;   // video of channel 3
    records[1].type = 0x2F;   // audio of channel 15
    Record gps = Video(53, false, 7);
    gps.type = 0x40;
    // The record of another kind goes between the first sound and the second picture. The expected
    // image is still the plain one, so its 53 bytes have to be stepped over without ending the
    // scan.
    records.insert(records.begin() + 2, gps);
    const ConvertResult r = Convert(BuildInput(25, 704, 576, records));
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(Output(), WorkedImage(WorkedRecords()));
}

TEST_F(Converter, AFileAtItsSizeLimitIsFinishedWithWhatFitsAndReportedIncomplete)
{
    // With room for the first three chunks and an index of two entries, the fourth is refused.
    const ConvertResult r = Convert(BuildInput(25, 704, 576, WorkedRecords()), 580 + 8 + 32);
    EXPECT_EQ(r.status, ConvertStatus::OutputTooLarge);
    EXPECT_NE(r.message.find("4 GB"), std::string::npos) << r.message;
    // Unlike an input without video, this failure leaves a file behind, and it has to be complete
    // in itself.
    const Bytes out = Output();
    ASSERT_EQ(out.size(), 580u + 8 + 32);
    const Bytes full = WorkedImage(WorkedRecords());
    Image img(out.size());
    // The header's counts describe what was kept: two pictures, 80 bytes of sound and a movi list
    // of 580 - 320 = 260 bytes.
    PutHeader(img, {25, 704, 576, 2, 80, 580 - 320, uint32_t(out.size() - 8)});
    // The chunks that fit are the same bytes as in the unlimited file, so they are copied from its
    // image; the header and index differ and are written anew.
    img.Put(324, full.data() + 324, 580 - 324);
    img.Tag(580, "idx1").U32(584, 32);
    PutIndexEntry(img, 588, 0x10, 324, 100);
    PutIndexEntry(img, 604, 0, 520, 51);
    EXPECT_EQ(out, img.bytes());
}
