/*
 * Encodes a short test pattern with ffmpeg and cuts the Annex B result into access units, which
 * can then be wrapped as video records with audio between them. The cut first finds the start
 * codes, then groups the NAL units behind them by type. Start codes stay in the output, while
 * bytes ahead of the first one are dropped. A failed encoder run gives an empty list, so callers
 * have to check for that.
 */
#include "H264Units.h"

#include <cstdio>

namespace qtest {

namespace {

struct Nal {
    size_t start;   // first byte of its start code
    size_t body;    // first byte after the start code
};

// Finds each 00 00 01 and counts one zero before it as part of the start code. For 00 00 00 01 67
// the match is at 1, giving start 0 and body 4.
std::vector<Nal> FindNals(const Bytes& b)
{
    std::vector<Nal> nals;
    for (size_t i = 0; i + 3 <= b.size(); ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            const size_t start = (i > 0 && b[i - 1] == 0) ? i - 1 : i;
            nals.push_back({start, i + 3});
            i += 2;
        }
    }
    return nals;
}

} // namespace

std::vector<AccessUnit> SplitAccessUnits(const Bytes& b)
{
    std::vector<AccessUnit> units;
    const std::vector<Nal> nals = FindNals(b);
    bool haveSlice = false;
    for (size_t n = 0; n < nals.size(); ++n) {
        const size_t end = n + 1 < nals.size() ? nals[n + 1].start : b.size();
        // A start code with nothing behind it has no type byte to read.
        if (nals[n].body >= end)
            continue;
        const int type = b[nals[n].body] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // A picture's first slice has first_mb_in_slice 0, coded as a single 1 bit.
        const bool firstSlice = slice && nals[n].body + 1 < end && (b[nals[n].body + 1] & 0x80);
        const bool opensUnit = (type >= 6 && type <= 9) || (type >= 14 && type <= 18) || firstSlice;
        // Parameter sets and SEI come before their picture, so a new unit opens only once the
        // current one has a slice. Types 7, 8, 6, 5, 1 give two units: the first four together,
        // then the 1, if it is a first slice.
        if (units.empty() || (haveSlice && opensUnit)) {
            units.emplace_back();
            haveSlice = false;
        }
        AccessUnit& u = units.back();
        u.bytes.insert(u.bytes.end(), b.begin() + long(nals[n].start), b.begin() + long(end));
        haveSlice |= slice;
        u.key |= type == 5;
    }
    return units;
}

std::vector<AccessUnit> EncodeTestStream(const std::filesystem::path& folder, int frames)
{
    const auto file = folder / "x.h264";
    const CommandRun r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v " +
                             std::to_string(frames) +
                             " -c:v libx264 -bf 0 -g 25 -threads 1 -f h264 " + Quote(file));
    if (r.status != 0)
        return {};
    return SplitAccessUnits(ReadFile(file));
}

std::vector<Record> UnitRecords(const std::vector<AccessUnit>& units, const std::vector<Record>& audio)
{
    std::vector<Record> records;
    for (size_t i = 0; i < units.size(); ++i) {
        Record v;
        v.type = 0x11;
        v.key = units[i].key ? 1 : 0;
        v.payload = units[i].bytes;
        records.push_back(v);
        if (i < audio.size())
            records.push_back(audio[i]);
    }
    return records;
}

} // namespace qtest
