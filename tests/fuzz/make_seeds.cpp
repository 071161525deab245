// vidorra-fuzz-seeds DIR: writes the fuzz targets' seed corpus into DIR/NAME/ from the fixture
// writer's media: small recordings of every version (whole, cut short, with stray bytes, with an
// index trailer), coded sound frames of every coding, coded pictures of both codecs, recorder
// file names, GPS payloads and language documents. Small sizes keep the checked-in corpus small.
#include "MediaSynth.h"
#include "RecordingWriter.h"
#include "SampleRecordings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// main sets this before it calls a writer, because Put resolves each target folder against it.
fs::path g_root;
// Counts writes, not distinct files. The text overload of Put passes through the byte overload, so
// a seed is counted once.
int g_written = 0;

// A rerun replaces seeds of the same name, but leaves files in the folder whose names are no
// longer generated.
void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    // Truncating matters on a rerun: without it a shorter seed would keep the tail of the longer
    // one it replaces.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ++g_written;
}

void Put(const std::string& target, const std::string& name, const std::string& text)
{
    // The explicit vector selects the byte overload; passing the text itself would call this
    // function again without end.
    Put(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Appends the low 16 bits of v, low byte first: 300 (0x012C) becomes 2C 01. Higher bits are
// dropped, so a length must stay below 65536.
void Word(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

sample::Spec SmallSpec(uint32_t version)
{
    sample::Spec s;
    s.version = version;
    // Two channels where one file holds several, in two of those versions (their index tables
    // make the files large).
    s.channels = version == 0x500 || version == 0x600 ? 2 : 1;
    s.seconds = 2;
    s.width = 32;
    s.height = 32;
    s.fps = 3;
    return s;
}

// Stops at the first version that yields no files and returns false; seeds written up to then stay
// on disk.
bool Recordings()
{
    static const char* const kVersions[] = {"1.20", "3.00", "4.00", "4.01", "4.02", "5.00", "5.01",
                                            "5.02", "5.03", "5.10", "6.00", "7.00", "8.00"};
    for (const char* v : kVersions) {
        const uint32_t version = sample::ParseVersion(v);
        const std::vector<sample::File> files = sample::Build(SmallSpec(version));
        if (files.empty())
            return false;
        // This copy is the base for the damaged variants. Each variant copies it again, so that
        // one change never leaks into another.
        fixture::Recording rec = files[0].recording;
        const std::string tag = std::string("v") + v;
        const std::vector<uint8_t> whole = fixture::Build(rec);
        Put("reader", tag + "-whole", whole);
        // Damaged forms, in one version of each family: cut inside the last records, and stray
        // bytes before a record.
        fixture::Recording cut = rec;
        // Keeps four fifths, rounded up: 1003 bytes are cut to 1003 - 200 = 803.
        cut.truncateTo = whole.size() - whole.size() / 5;
        const bool damaged = version == 0x120 || version == 0x300 || version == 0x402 || version == 0x500 ||
                             version >= 0x700;
        if (damaged)
            Put("reader", tag + "-cut", fixture::Build(cut));
        // With more than three records the middle one has records on both sides: of 4, the stray
        // bytes go before index 2.
        if (damaged && rec.records.size() > 3) {
            fixture::Recording stray = rec;
            stray.records[rec.records.size() / 2].strayBefore = {0x11, 0x22, 0x33, 0x44, 0x55};
            Put("reader", tag + "-stray", fixture::Build(stray));
        }
        // Versions below 4.00 give the quillon target a whole and a cut seed, 4.xx a whole one,
        // and 5.00 and later none.
        if (version < 0x400) {
            fixture::Recording trailer = rec;
            trailer.trailer = true;
            Put("reader", tag + "-trailer", fixture::Build(trailer));
            Put("quillon", tag, whole);
            Put("quillon", tag + "-cut", fixture::Build(cut));
        } else if (version < 0x500) {
            Put("quillon", tag, whole);
        }
        // SmallSpec has one or two channels, so at least one of these three numbers lies outside
        // the recording. That is harmless here, since a name is made without building a file.
        for (int channel = 0; channel <= 2; ++channel)
            Put("names", tag + "-" + std::to_string(channel), sample::FileName(SmallSpec(version), channel));
    }
    sample::Spec alarm = SmallSpec(0x502);
    alarm.nameTag = 3;
    alarm.family = "ZEB";
    Put("names", "alarm-tag", sample::FileName(alarm, 1));
    return true;
}

// A voice seed starts with a byte that picks the coding, followed by the frames. Pick 2 is left
// out of the table because the hand-made DVI4 seed below uses it.
bool Sound()
{
    const struct {
        const char* name;
        uint8_t pick;
        media::AudioCoding coding;
    } kCodings[] = {{"alaw", 0, media::AudioCoding::ALaw},
                    {"mulaw", 1, media::AudioCoding::MuLaw},
                    {"g726-16", 3, media::AudioCoding::G726_16},
                    {"g726-40", 4, media::AudioCoding::G726_40}};
    for (const auto& c : kCodings) {
        const auto frames = media::EncodeAudio(0.12, 440, c.coding, 40, true);
        if (frames.empty())
            return false;
        std::vector<uint8_t> seed{c.pick};
        for (const auto& f : frames) {
            // Frame layout: two size bytes, a zero byte, then the data. A 160-byte frame starts A0
            // 00 00; the size does not count the zero byte.
            Word(seed, f.size());
            seed.push_back(0);
            seed.insert(seed.end(), f.begin(), f.end());
        }
        Put("voice", c.name, seed);
    }
    // DVI4 blocks: a 4-byte block head (predicted sample, step index, reserved) and nibbles.
    std::vector<uint8_t> dvi{2};
    for (int block = 0; block < 3; ++block) {
        // The size covers the 4-byte head and 40 data bytes, so it is 44, written 2C 00. Those 40
        // bytes hold 80 nibbles.
        Word(dvi, 4 + 40);
        dvi.push_back(0);
        // The step index is 0, 9 and 18 in the three blocks, so each starts decoding from a
        // different step.
        const uint8_t head[4] = {0x10, 0x00, uint8_t(block * 9), 0};
        dvi.insert(dvi.end(), head, head + 4);
        // The pattern wraps at 256: for i + block = 12, 23 * 12 = 276 is stored as 20. Adding
        // block shifts the data from one block to the next.
        for (int i = 0; i < 40; ++i)
            dvi.push_back(uint8_t(0x17 * (i + block)));
    }
    Put("voice", "dvi4", dvi);
    return true;
}

bool Pictures()
{
    for (int hevc = 0; hevc < 2; ++hevc) {
        const auto& units = media::EncodeVideo(hevc ? media::VideoCodec::H265 : media::VideoCodec::H264, 32, 32, 4, 3);
        if (units.empty())
            return false;
        std::vector<uint8_t> seed{uint8_t(hevc)};   // size choice 0: the units' own 32 x 32
        for (const auto& u : units) {
            // Unlike a sound frame, a unit has no zero byte between its size and its data.
            Word(seed, u.bytes.size());
            seed.insert(seed.end(), u.bytes.begin(), u.bytes.end());
        }
        Put("video_unit", hevc ? "h265" : "h264", seed);
    }
    return true;
}

void Gps()
{
    const auto track = media::RoadTrack(1797235200, 3, 0);
    for (size_t i = 0; i < track.size(); ++i)
        Put("gps", "raw-" + std::to_string(i), media::GpsPayload(track[i]));
    // Negative degrees on both axes cover the southern and western hemispheres.
    Put("gps", "south-west", media::GpsPayload(1797235200, -33.86, -70.65, 42.5, 271.0));
    Put("gps", "void", media::GpsPayload(1797235200, 22.5, 114.0, 0, 0, false));
}

void Xml(const fs::path& languages)
{
    Put("xml", "forms", std::string("<r><FORM_DATA><FORM_MAIN><TYPE_NORMAL>Normal</TYPE_NORMAL><TYPE_ALARM/>"
                                    "</FORM_MAIN></FORM_DATA></r>"));
    // The id value has outer and doubled spaces, which a parser must normalise to "1 2" for an ID
    // attribute. Inside CDATA, &g; is plain text and must not be expanded.
    Put("xml", "declarations",
        std::string("<?xml version='1.0'?><!DOCTYPE r [<!ENTITY % p 'x&#65;'><!ENTITY g \"%p;&amp;\">"
                    "<!ATTLIST r id ID #IMPLIED k (a|b) 'a' f CDATA #FIXED 'v'>]><r id=' 1  2 '>&g;"
                    "<![CDATA[&g;]]><c/>t</r>"));
    // Nested entities grow on expansion: l1 is 4 copies of l0 and l2 is 3 of l1, so l2 becomes 12
    // * 3 = 36 characters, once in an attribute and once in text.
    Put("xml", "entities",
        std::string("<!DOCTYPE r [<!ENTITY l0 'lol'><!ENTITY l1 '&l0;&l0;&l0;&l0;'><!ENTITY l2 '&l1;&l1;&l1;'>]>"
                    "<r a='&l2;'>&l2;</r>"));
    // A language file that is absent or empty is passed over without failing the run; the final
    // count is then lower.
    for (const char* name : {"eng.lng", "chs.lng"}) {
        std::ifstream in(languages / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty())
            Put("xml", name, text);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vidorra-fuzz-seeds OUT_DIR LANGUAGE_DIR\n");
        return 2;
    }
    g_root = argv[1];
    // The || chain stops at the first failing step, so no later step runs before LastError is
    // read.
    if (!Recordings() || !Sound() || !Pictures()) {
        std::fprintf(stderr, "vidorra-fuzz-seeds: the media coders failed: %s\n", media::LastError().c_str());
        return 1;
    }
    Gps();
    Xml(argv[2]);
    std::printf("%d seeds written under %s\n", g_written, g_root.c_str());
    return 0;
}
