// The catalogue model: titles, placing files, alarms, texts, covering and seeking by time of day.
#include "Catalogue.h"
#include "TestZones.h"
#include "TextRules.h"

#include <gtest/gtest.h>

namespace {

// The parameter is the zone name, so the tests run with the same expectations in a zone without
// daylight saving and in one with it. The catalogue holds plain pointers: TearDown frees them, and
// a recording returned by Place may be used until then.
class ModelTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { UseZone(GetParam()); }
    void TearDown() override { DeleteCatalogue(cat); }

    // Local standard time of the civil fields in the zone under test.
    long long Local(int y, int mo, int d, int h, int mi, int s) const
    {
        // The offset is the zone's standard one whatever the date. Berlin is one hour ahead of UTC
        // in standard time, so 10:30:20 gives 09:30:20 UTC in July as well as in January.
        return UtcSeconds(y, mo, d, h, mi, s) - StandardOffset(GetParam());
    }
    // Places a file the way the search would, with date and time cut out of the title. The title
    // needs at least three tokens, eight digits in the second and six in the third, because they
    // are indexed without a check. The result is looked up by start, so a file that joins an
    // earlier recording returns that recording.
    CDiskVideo* Place(const std::string& title, const std::string& path, bool channelSet, bool alarmable = true)
    {
        const auto t = ParseTitle(title);
        const std::vector<std::string> tok = Tokenize(title, '_');
        const PackedDate d = MakePackedDate(LeadingDecimal(tok[1].substr(0, 4)), LeadingDecimal(tok[1].substr(4, 2)),
                                            LeadingDecimal(tok[1].substr(6, 2)));
        const PackedTime tm = MakePackedTime(LeadingDecimal(tok[2].substr(0, 2)), LeadingDecimal(tok[2].substr(2, 2)),
                                             LeadingDecimal(tok[2].substr(4, 2)));
        PlaceFile(cat, title, path, d, tm, channelSet, alarmable);
        return t ? FindEntryByStart(cat, d, tm) : nullptr;
    }
    // `opened` has to be set, because ApplyDetails ignores a result whose file was not opened.
    static void SetLength(CDiskVideo* r, uint32_t seconds)
    {
        DiskDetails d;
        d.opened = true;
        d.durationSec = seconds;
        r->ApplyDetails(d);
    }

    Catalogue cat;
};

TEST_P(ModelTest, TitleGivesTagAndStartAsStandardTime)
{
    const auto winter = ParseTitle("H264_20180112_103020_N0_01");
    ASSERT_TRUE(winter);
    EXPECT_EQ(winter->nameTag, "01");
    EXPECT_EQ(winter->startTime, Local(2018, 1, 12, 10, 30, 20));

    // In summer the start is still the standard-time reading of the name (no daylight shift).
    const auto summer = ParseTitle("H264_20180712_103020_C1_05");
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->startTime, Local(2018, 7, 12, 10, 30, 20));

    // Out-of-range days roll over as mktime does.
    const auto rolled = ParseTitle("H264_20180231_100000_N0_01");
    ASSERT_TRUE(rolled);
    // February 2018 has 28 days, so day 31 is three days past its end: 3 March.
    EXPECT_EQ(rolled->startTime, Local(2018, 3, 3, 10, 0, 0));
}

TEST_P(ModelTest, TitlesThatMakeNoRecording)
{
    EXPECT_FALSE(ParseTitle("H264_20180112_103020_N0"));          // four tokens
    EXPECT_FALSE(ParseTitle("H264_20181312_103020_N0_01"));       // month 13
    EXPECT_FALSE(ParseTitle("H264_20180112_243020_N0_01"));       // hour 24
    EXPECT_FALSE(ParseTitle("H264_20180100_103020_N0_01"));       // day 0
    // Year 1970 or earlier: a recording without a start.
    const auto old = ParseTitle("__cam_1970xxxx_zz_a_tag");
    // Leading underscores give no empty tokens, so 1970xxxx is the second of five tokens and its
    // leading digits read as the year 1970. The title is still accepted because it has its five
    // tokens.
    ASSERT_TRUE(old);
    EXPECT_EQ(old->startTime, 0);
    EXPECT_EQ(old->nameTag, "tag");
}

TEST_P(ModelTest, ChannelFilesWithOneStartJoinInPathOrder)
{
    // The second channel is placed first, so the expected path order cannot come from the order of
    // arrival. `r` stays valid when the other file joins, as the recording is extended and not
    // replaced.
    CDiskVideo* r = Place("H264_20180712_103020_C2_01", "/b/H264_20180712_103020_C2_01.264", true);
    Place("H264_20180712_103020_C1_01", "/a/H264_20180712_103020_C1_01.264", true);
    ASSERT_EQ(cat.size(), 1u);
    ASSERT_EQ(cat[0]->entries.size(), 1u);
    EXPECT_EQ(r->channelFiles, (std::vector<std::string>{"/a/H264_20180712_103020_C1_01.264",
                                                          "/b/H264_20180712_103020_C2_01.264"}));
    EXPECT_EQ(r->ChannelCount(), 2);
    EXPECT_EQ(cat[0]->MaxChannelCount(), 2);
}

TEST_P(ModelTest, TwoSingleFilesWithOneStartKeepTheLastPath)
{
    // The two titles differ in the last token alone. The start decides that they are one
    // recording: the later path replaces the earlier, while the tag of the first file stays.
    CDiskVideo* r = Place("H264_20180112_103020_N0_01", "/x/first.264", false);
    Place("H264_20180112_103020_N0_02", "/y/second.264", false);
    ASSERT_EQ(cat[0]->entries.size(), 1u);
    EXPECT_EQ(r->filePath, "/y/second.264");
    EXPECT_EQ(r->nameTag, "01");
    // A channel file joining a single-file recording adds a path; the recording stays single.
    Place("H264_20180112_103020_C3_01", "/z/c3.264", true);
    EXPECT_FALSE(r->isChannelSet);
    EXPECT_EQ(r->channelFiles.size(), 1u);
    // A single recording takes its channel count from the file's details, not from the number of
    // joined paths. No details were applied here, so the count is 0 although one channel path is
    // held.
    EXPECT_EQ(r->ChannelCount(), 0);
}

TEST_P(ModelTest, DroppedTitleLeavesNoEmptyDay)
{
    // Date and time are valid and passed separately, so the two-token title alone causes the drop.
    // A day created for the file before the title was checked would remain in the catalogue with
    // no entries.
    PlaceFile(cat, "H264_20180112", "/p", MakePackedDate(2018, 1, 12), MakePackedTime(10, 30, 20), false, true);
    EXPECT_TRUE(cat.empty());
}

TEST_P(ModelTest, TextsFollowTheName)
{
    CDiskVideo* r = Place("H264_20180712_235950_N0_01", "/f.264", false);
    // 3725 seconds are 1 h 2 min 5 s. From 23:59:50, 10 seconds reach midnight and 3715 remain,
    // which gives the end 1:01:55. Hours are written without a leading zero.
    SetLength(r, 3725);
    EXPECT_EQ(r->DateText(), "2018-07-12");
    EXPECT_EQ(r->StartText(), "23:59:50");
    EXPECT_EQ(r->EndText(), "1:01:55");
    EXPECT_EQ(r->LengthText(), "1:02:05");
    EXPECT_EQ(r->StartSecondOfDay(), 23 * 3600 + 59 * 60 + 50);
    // The second of the day starts again at midnight (3715), whereas endTime below runs on past
    // it.
    EXPECT_EQ(r->EndSecondOfDay(), 3600 + 60 + 55);
    EXPECT_EQ(r->endTime, r->startTime + 3725);
    EXPECT_TRUE(r->HasStartAt(MakePackedDate(2018, 7, 12), MakePackedTime(23, 59, 50)));
    EXPECT_FALSE(r->HasStartAt(MakePackedDate(2018, 7, 12), MakePackedTime(23, 59, 51)));
    EXPECT_EQ(cat[0]->DateText(), "2018-07-12");
    EXPECT_EQ(r->KindText(), "Normal");
}

TEST_P(ModelTest, IsAlarmCases)
{
    struct Case { const char* tag; bool channelSet; bool alarmable; bool withAlarms; bool alarm; };
    // The tag matters for alarmable channel sets: 05 and 013 mark an alarm, while 00, 5, 10 and
    // 014 do not. A single file is judged by its alarm list instead, so 01 changes from normal to
    // alarm once an entry is added. Without canBeAlarm neither route counts.
    const Case cases[] = {
        {"05", true, true, false, true},   {"00", true, true, false, false}, {"5", true, true, false, false},
        {"10", true, true, false, false},  {"013", true, true, false, true}, {"014", true, true, false, false},
        {"05", true, false, false, false}, {"01", false, true, false, false}, {"01", false, true, true, true},
        {"01", false, false, true, false},
    };
    for (const Case& c : cases) {
        CDiskVideo r(nullptr, c.channelSet, c.alarmable, std::string("H264_20180112_103020_C1_") + c.tag);
        if (c.withAlarms)
            r.alarms.push_back(AlarmEntry{1000, 5000, 4, 0});
        EXPECT_EQ(r.IsAlarm(), c.alarm) << c.tag << " set=" << c.channelSet << " alarmable=" << c.alarmable;
        EXPECT_EQ(r.KindText(), c.alarm ? "Alarm" : "Normal");
    }
}

TEST_P(ModelTest, AppliedDetailsReplaceAlarmsAndKeepEqualOnesInPlace)
{
    CDiskVideo* r = Place("H264_20180112_103020_N0_01", "/f.264", false);
    DiskDetails d;
    d.opened = true;
    d.durationSec = 0;
    d.infoChannelCount = 4;
    d.alarms = {AlarmEntry{1000, 2000, 1, 0}, AlarmEntry{5000, 9000, 4, 0}};
    r->ApplyDetails(d);
    // Applying equal details again must neither double the list nor move its elements, so that a
    // pointer to an alarm taken earlier still holds. Comparing the address catches a list that was
    // rebuilt with the same contents.
    const AlarmEntry* first = &r->alarms[0];
    r->ApplyDetails(d);
    EXPECT_EQ(r->alarms.size(), 2u);
    EXPECT_EQ(&r->alarms[0], first);
    EXPECT_EQ(r->ChannelCount(), 4);
    // A result without an opened file changes nothing.
    r->ApplyDetails(DiskDetails{});
    EXPECT_EQ(r->alarms.size(), 2u);
    EXPECT_EQ(r->infoChannelCount, 4u);
}

TEST_P(ModelTest, LoadDetailsSkipsKnownLengthsAndKeepsUnopenedOnes)
{
    CDiskVideo* r = Place("H264_20180112_103020_N0_01", "/nonexistent/f.264", false);
    r->LoadDetails();   // no file: unchanged
    EXPECT_EQ(r->durationSec, 0u);
    // With no known length the end equals the start.
    EXPECT_EQ(r->endTime, r->startTime);
    EXPECT_TRUE(r->NeedsDetails());
    // A length can also be too large to count as known: 3600 seconds settles the matter, 5001
    // makes the recording ask for its details again.
    SetLength(r, 3600);
    EXPECT_FALSE(r->NeedsDetails());
    SetLength(r, 5001);
    EXPECT_TRUE(r->NeedsDetails());
    // The failed LoadDetails above must not leave a reader open.
    EXPECT_EQ(r->OpenReaders(), 0);
}

TEST_P(ModelTest, SeekToTimeOfDayAtASharedBoundary)
{
    CDiskVideo* a = Place("H264_20180712_100000_N0_01", "/a.264", false);
    CDiskVideo* b = Place("H264_20180712_101000_N0_01", "/b.264", false);
    // Ten minutes each: a runs from 10:00:00 to 10:10:00 and b from 10:10:00 to 10:20:00. Both
    // ends are inclusive, so second 36600 of the day belongs to both.
    SetLength(a, 600);
    SetLength(b, 600);
    CDayVideo* day = cat[0];
    const int boundary = 10 * 3600 + 10 * 60;
    EXPECT_TRUE(a->Covers(day->date, MakePackedTime(10, 10, 0)));
    EXPECT_TRUE(b->Covers(day->date, MakePackedTime(10, 10, 0)));

    EXPECT_EQ(day->SeekToTimeOfDay(boundary), a);      // neither current: the earlier one
    EXPECT_EQ(day->currentIndex, 0);
    // One second past the boundary a no longer covers the time, so the seek moves on to b and
    // makes it current.
    EXPECT_EQ(day->SeekToTimeOfDay(boundary + 1), b);
    EXPECT_EQ(day->currentIndex, 1);
    EXPECT_EQ(day->SeekToTimeOfDay(boundary), b);      // the current one covers it too
    // A time that no recording covers returns null but leaves the current entry and its index
    // alone, so playback state survives a miss.
    EXPECT_EQ(day->SeekToTimeOfDay(9 * 3600), nullptr);
    EXPECT_EQ(day->currentEntry, b);
    // The start second of a recording, as the export takes it, is covered by that recording.
    day->currentEntry = nullptr;
    // With no current entry the earlier recording wins again, although the second is b's own
    // start. 300 seconds later, at 10:15:00, b alone covers the time.
    EXPECT_EQ(day->SeekToTimeOfDay(b->StartSecondOfDay()), a);
    EXPECT_EQ(day->SeekToTimeOfDay(b->StartSecondOfDay() + 300), b);
}

TEST_P(ModelTest, DaysSortByDateAndEntriesByStart)
{
    Place("H264_20240307_120000_N0_01", "/1.264", false);
    Place("H264_20240305_090000_N0_01", "/2.264", false);
    Place("H264_20240307_080000_N0_01", "/3.264", false);
    // Days and the entries within a day are put in order by separate calls, so SortEntries is
    // called below before the entries are checked.
    SortDays(cat);
    ASSERT_EQ(cat.size(), 2u);
    EXPECT_EQ(cat[0]->DateText(), "2024-03-05");
    EXPECT_EQ(cat[1]->DateText(), "2024-03-07");
    cat[1]->SortEntries();
    EXPECT_EQ(cat[1]->entries[0]->filePath, "/3.264");
    EXPECT_EQ(cat[1]->entries[1]->filePath, "/1.264");
    // A day without entries has a channel maximum of 0 instead of failing on an empty list.
    EXPECT_EQ(CDayVideo(MakePackedDate(2024, 1, 1)).MaxChannelCount(), 0);
}

// Test names may hold letters, digits and underscores, so the zone strings are mapped to short
// labels. The comparison is between pointers, which works because the parameter is the same
// constant that was passed in.
INSTANTIATE_TEST_SUITE_P(Zones, ModelTest, ::testing::Values(kZoneUtc, kZoneBerlin),
                         [](const auto& info) { return std::string(info.param == kZoneUtc ? "UTC" : "Berlin"); });

TEST(TextRules, Utf16OrderDiffersFromByteOrderAboveTheBasicPlane)
{
    const std::string emoji = "\xF0\x9F\x98\x80";      // U+1F600: surrogates D83D DE00
    const std::string tilde = "\xEF\xBD\x9E";          // U+FF5E
    // In UTF-16 the first unit decides: D83D is below FF5E, so the emoji sorts first. By bytes (F0
    // against EF) or by code point it would sort last.
    EXPECT_TRUE(Utf16Less(emoji, tilde));
    EXPECT_FALSE(Utf16Less(tilde, emoji));
    EXPECT_TRUE(Utf16Less("a", "ab"));
    EXPECT_FALSE(Utf16Less("ab", "ab"));
    // The lone FF byte is not valid UTF-8, yet it has to survive the round trip unchanged, or a
    // file with such a name could not be opened by its converted path.
    EXPECT_EQ(ToUtf8(ToUtf16("caf\xC3\xA9 \xFF")), "caf\xC3\xA9 \xFF");
}

TEST(TextRules, TokensAndLeadingDigits)
{
    // Repeated, leading and trailing separators yield no empty tokens, so a token's index does not
    // depend on how many underscores stand between fields.
    EXPECT_EQ(Tokenize("__a__b_c_", '_'), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(LeadingDecimal("12ab"), 12);
    EXPECT_EQ(LeadingDecimal("x12"), 0);
    EXPECT_EQ(LeadingDecimal(""), 0);
}

TEST(CameraNumber, TagsAreReadOnPathsWrittenEitherWay)
{
    using os::PathStyle;
    struct Case {
        PathStyle style;
        const char* path;
        int camera;
    } const cases[] = {
        {PathStyle::Posix, "/rec/H264_20180712_103020_C2_01.264", 2},
        {PathStyle::Posix, "/rec_7/H264_20180712_103020_CB_01.264", 11},
        {PathStyle::Posix, "/rec/H264_20180712_103020_N0_01.264", 0},
        {PathStyle::Windows, "D:\\rec_7\\H264_20180712_103020_C2_01.264", 2},
        {PathStyle::Windows, "D:\\rec_7/day_2\\H264_20180712_103020_Cf_01.264", 15},
        {PathStyle::Windows, "D:/rec_7/H264_20180712_103020_C3_01.264", 3},
        {PathStyle::Windows, "C:H264_20180712_103020_C4_01.264", 4},
        {PathStyle::Windows, "\\\\nas\\cam_1\\H264_20180712_103020_C5_01.264", 5},
        // On POSIX a backslash belongs to the name: the folder's "_" fields come first.
        {PathStyle::Posix, "D:\\rec_7\\H264_20180712_103020_C2_01.264", 0},
    };
    // The digit after C is hexadecimal in either case: CB gives 11 and Cf gives 15, while an N tag
    // gives 0. Folders named rec_7 or cam_1 are there because their underscore would shift the
    // fields if the path were not cut at the right separator. With the drive form C:H264 the name
    // starts after the colon.
    for (const Case& c : cases)
        EXPECT_EQ(CameraNumberOf(c.path, c.style), c.camera) << c.path;
}

} // namespace
