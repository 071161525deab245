// The main window's rules without a screen: texts, names, ids, keys, list rows and the
// scroll-bar skins' part rectangles.
#include "DiskVideo.h"
#include "MainWindowRules.h"
#include "ScrollbarSkin.h"
#include "Skins.h"

#include <Qt>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <ctime>

namespace {

// Row texts are expected in the hours that At was given, which holds only when local time is UTC.
// The tzset call makes the C library take up the changed variable.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
// Registered while globals are initialised, so it is in place before the tests start. The test
// library owns the object and deletes it.
const auto* const g_zone = ::testing::AddGlobalTestEnvironment(new UtcZone);

// Counts seconds from midnight of that day, so At(10, 0, 0) is 1709596800 + 36000 = 1709632800.
int64_t At(int h, int m, int s)
{
    return 1709596800 + h * 3600 + m * 60 + s;   // 2024-03-05 UTC
}

} // namespace

TEST(MainWindowRules, MemoryTextFromProcStatus)
{
    const std::string status = "Name:\tvidorra\nVmHWM:\t  204800 kB\nVmRSS:\t  102400 kB\nThreads:\t5\n";
    const auto use = ParseProcStatus(status);
    ASSERT_TRUE(use);
    // The present use comes first and the peak second, the reverse of their order in the status
    // text. The kB values are divided by 1024: 102400 gives 100.0 and 204800 gives 200.0.
    EXPECT_EQ(MemoryText(use), "100.0M / 200.0M");
    // One of the two values alone is not enough, and the text stays empty.
    EXPECT_EQ(MemoryText(ParseProcStatus("VmRSS:\t1 kB\n")), "");
    // The live figures differ from run to run, so only the separator is checked.
    EXPECT_NE(CurrentMemoryText().find("M / "), std::string::npos);
}

TEST(MainWindowRules, CaptureNameUsesTheSecondOfTheMinute)
{
    std::tm t{};
    // The year counts from 1900 and the month from 0, so 124 and 2 mean March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    // The hour 14 and the minute 7 do not appear; the last field is the second, padded to two
    // digits.
    EXPECT_EQ(CaptureName(t), "2024_03_05_09");
}

TEST(MainWindowRules, VersionTitleAndDayMenuIds)
{
    EXPECT_EQ(VersionTitle("Vidorra", "1.0.0"), "Vidorra (VER: 1.0.0)");
    // Day entries are numbered from 9217, and the index is the id minus that. With two days, 9219
    // would be index 2, which is past the end and gives -1.
    EXPECT_EQ(DayIndexForMenuId(9217, 2), 0);
    EXPECT_EQ(DayIndexForMenuId(9218, 2), 1);
    EXPECT_EQ(DayIndexForMenuId(9219, 2), -1);
    // 11673 is the last id taken as a day, index 2456. The next id is refused even though 5000
    // days are present.
    EXPECT_EQ(DayIndexForMenuId(11673, 5000), 11673 - 9217);
    EXPECT_EQ(DayIndexForMenuId(11674, 5000), -1);
    EXPECT_EQ(DayIndexForMenuId(40038, 5000), -1);
}

TEST(MainWindowRules, KeyTable)
{
    struct Case {
        int key;
        bool keypad;
        KeyAction action;
        int port;
        bool consumed;
    };
    // Plus and minus act alike on the keypad and the main keys. Of the keys listed, only Up and
    // Down are consumed. Key 5 asks for port 0, while key 6 does nothing.
    const Case cases[] = {
        {Qt::Key_Plus, true, KeyAction::Faster, -1, false},  {Qt::Key_Minus, true, KeyAction::Slower, -1, false},
        {Qt::Key_Plus, false, KeyAction::Faster, -1, false},  {Qt::Key_Minus, false, KeyAction::Slower, -1, false},
        {Qt::Key_Equal, false, KeyAction::NormalSpeed, -1, false}, {Qt::Key_Period, false, KeyAction::StepForward, -1, false},
        {Qt::Key_Comma, false, KeyAction::StepBack, -1, false}, {Qt::Key_Space, false, KeyAction::PlayPause, -1, false},
        {Qt::Key_Up, false, KeyAction::Prev, -1, true},       {Qt::Key_Down, false, KeyAction::Next, -1, true},
        {Qt::Key_1, false, KeyAction::MaximizePort, 1, false}, {Qt::Key_4, false, KeyAction::MaximizePort, 4, false},
        {Qt::Key_5, false, KeyAction::MaximizePort, 0, false}, {Qt::Key_6, false, KeyAction::None, -1, false},
    };
    for (const Case& c : cases) {
        const KeyCommand k = KeyCommandFor(c.key, c.keypad);
        EXPECT_EQ(k.action, c.action) << c.key;
        // The port is compared only for this action; the -1 in the other rows is a filler and is
        // not checked.
        if (c.action == KeyAction::MaximizePort) {
            EXPECT_EQ(k.port, c.port) << c.key;
        }
        EXPECT_EQ(k.consumed, c.consumed) << c.key;
    }
}

TEST(MainWindowRules, RowTextsOfARecordingAndOfAnAlarm)
{
    CDiskVideo r(nullptr, false, true, "H264_20240305_100000_N0_00");
    r.startTime = At(10, 0, 0);
    r.endTime = At(11, 2, 5);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, the same span as between the two times.
    r.durationSec = 3725;
    r.infoChannelCount = 2;
    ListRowTexts t = MakeRowTexts(0, r, nullptr);
    EXPECT_EQ(t.index, "1");
    EXPECT_EQ(t.chns, "CH:2");
    EXPECT_EQ(t.time, "10:00:00 -> 11:02:05");
    EXPECT_EQ(t.lens, "1:02:05");

    // The first two values are milliseconds from the start of the recording: 90500 after 10:00:00
    // is 10:01:30 with the half second dropped, and 110500 is 10:01:50. The third is the length in
    // seconds.
    const AlarmEntry event{90500, 110500, 20, 0};
    t = MakeRowTexts(4, r, &event);
    EXPECT_EQ(t.index, "5");
    EXPECT_EQ(t.time, "10:01:30 -> 10:01:50");
    EXPECT_EQ(t.lens, "0:00:20");
}

TEST(MainWindowRules, RowTextsBeforeTheDetailsAreLoaded)
{
    CDiskVideo r(nullptr, false, true, "H264_20240305_100000_N0_00");
    // Until the details are loaded the end equals the start, so the row shows a zero length and no
    // channels.
    r.startTime = r.endTime = At(10, 0, 0);
    const ListRowTexts t = MakeRowTexts(0, r, nullptr);
    EXPECT_EQ(t.chns, "CH:0");
    EXPECT_EQ(t.time, "10:00:00 -> 10:00:00");
    EXPECT_EQ(t.lens, "0:00:00");
    EXPECT_EQ(t.info, "Normal");

    CDiskVideo set(nullptr, true, true, "H264_20240305_100000_C1_00");
    // Four channel files outweigh the stored count of 1.
    set.channelFiles = {"a", "b", "c", "d"};
    set.infoChannelCount = 1;
    EXPECT_EQ(MakeRowTexts(0, set, nullptr).chns, "CH:4");
}

TEST(ScrollbarSkin, ThirtyByFortyStripOfThreeStates)
{
    // Three states across 30 pixels make cells 10 wide. The upper 20 rows hold the thumb and the
    // lower 20 the page area, so state 2 of the thumb starts at x = 20.
    const SkinStrip strip{30, 40, 3, false};
    for (int state = 0; state < 3; ++state) {
        EXPECT_EQ(VScrollbarPartRect(strip, kSbThumb, state, true), QRect(state * 10, 0, 10, 20));
        EXPECT_EQ(VScrollbarPartRect(strip, kSbPageUp, state, true), QRect(state * 10, 20, 10, 20));
        EXPECT_EQ(VScrollbarPartRect(strip, kSbPageDown, state, true), QRect(state * 10, 20, 10, 20));
    }
    // No disabled cell: the normal one.
    EXPECT_EQ(VScrollbarPartRect(strip, kSbThumb, kSbStateDisabled, true), QRect(0, 0, 10, 20));
    // Arrows, corner and gripper are not drawn; nor any horizontal part.
    for (int part : {int(kSbLineUp), int(kSbLineDown), int(kSbCorner), int(kSbGripper)})
        EXPECT_TRUE(VScrollbarPartRect(strip, part, 0, true).isEmpty()) << part;
    // The last argument chooses the vertical bar; with false there is nothing to draw.
    EXPECT_TRUE(VScrollbarPartRect(strip, kSbThumb, 0, false).isEmpty());
}

TEST(ScrollbarSkin, NewScrollbarHorizontalStatesStackDownwards)
{
    const SkinStrip vert{30, 40, 3, false};
    // The sides are swapped: each state is a band 10 high, with the thumb in the left 20 pixels
    // and the page area in the right 20. Page down in state 1 therefore starts at (20, 10).
    const SkinStrip horz{40, 30, 3, false};
    EXPECT_EQ(NewScrollbarPartRect(vert, horz, kSbThumb, 1, true), QRect(10, 0, 10, 20));
    EXPECT_EQ(NewScrollbarPartRect(vert, horz, kSbThumb, 2, false), QRect(0, 20, 20, 10));
    EXPECT_EQ(NewScrollbarPartRect(vert, horz, kSbPageDown, 1, false), QRect(20, 10, 20, 10));
    // Three states leave no disabled band, so the first band is used.
    EXPECT_EQ(NewScrollbarPartRect(vert, horz, kSbPageUp, kSbStateDisabled, false), QRect(20, 0, 20, 10));
    EXPECT_TRUE(NewScrollbarPartRect(vert, horz, kSbLineUp, 0, false).isEmpty());
}

TEST(Skins, StripCellsAndTheSkinTable)
{
    // The width is divided by the number of states: 176 / 4 = 44, so state 3 starts at 3 * 44 =
    // 132.
    EXPECT_EQ(StripCell(176, 44, 4, 0), QRect(0, 0, 44, 44));
    EXPECT_EQ(StripCell(176, 44, 4, 3), QRect(132, 0, 44, 44));
    EXPECT_EQ(StripCell(81, 22, 3, 3), QRect(0, 0, 27, 22));   // no disabled cell
    EXPECT_EQ(FindSkin("_skin.btn.play").states, 4);
    EXPECT_EQ(FindSkin("_skin.sysbtn.close").states, 3);
    // An unknown name gives an entry with 0 states, which tells it from a real skin.
    EXPECT_EQ(FindSkin("nothing").states, 0);
}

TEST(MainWindowRules, TheReadmeKeyTableListsEveryKey)
{
    // The first column of the README's key table.
    std::ifstream readme(VIDORRA_README);
    ASSERT_TRUE(readme) << VIDORRA_README;
    std::vector<std::string> cells;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("| key | does |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        // The first line after the header that does not begin with a bar ends the table, so later
        // tables are not read.
        if (line.rfind("|", 0) != 0)
            break;
        // The search starts behind the leading bar and its space. A line without a spaced bar
        // after that adds no cell.
        const size_t end = line.find(" | ", 2);
        if (end != std::string::npos)
            cells.push_back(line.substr(2, end - 2));
    }
    ASSERT_FALSE(cells.empty());
    for (const KeyHelpRow& row : KeyHelpRows()) {
        bool listed = false;
        // A cell only has to begin with the key text, so it may say more. Table rows without a
        // matching key do not fail the test.
        for (const std::string& cell : cells)
            listed = listed || cell.rfind(row.keys, 0) == 0;
        EXPECT_TRUE(listed) << "the README's key table lacks " << row.keys;
    }
}

TEST(MainWindowRules, SnapshotNamesArePictureTimeAndCamera)
{
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 3;
    // Fixes the time as standard time, so mktime does not have to work out whether summer time
    // applies.
    t.tm_isdst = 0;
    // The instant whose local standard time is that (as recording names are read).
    const int64_t instant = int64_t(std::mktime(&t));
    EXPECT_EQ(SnapshotName(true, instant, 1), "20240307_102003_CH1");
    EXPECT_EQ(SnapshotName(true, instant, 8), "20240307_102003_CH8");
    // Without a picture time the name carries only the camera number.
    EXPECT_EQ(SnapshotName(false, 0, 2), "snapshot_CH2");
}
