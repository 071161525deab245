// The disk search: name recognition, the filter, and the walk over real folder trees.
#include "CFileFindEx.h"
#include "DiskSearch.h"
#include "NameRecognition.h"
#include "SearchTree.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <set>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Narrows each unit to one byte, which is right for ASCII. The date and time texts compared with
// it are digits.
std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(NameRecognition, NameForms)
{
    // For a refused name the remaining fields are not compared, so they are left empty or false in
    // the table.
    struct Case { const char* name; bool ok; const char* date; const char* time; bool channelSet; bool alarmable; };
    // The fixed form has 30 characters with its extension, so a three-letter prefix goes with a
    // three-character tag, and .H264 with a one-character tag. The underscore form ending in .tac
    // has no fixed length, but its fifth non-empty token must hold the 14 digits of date and time.
    // The C or N field sets isChannelSet, and the ZEB and QOR names are the ones that cannot be
    // alarms.
    const Case cases[] = {
        {"H264_20180112_103020_N0_01.264", true, "20180112", "103020", false, true},
        {"H264_20180112_103020_C1_01.264", true, "20180112", "103020", true, true},
        {"H264_20180112_103020_n0_01.264", true, "20180112", "103020", false, true},   // tag without case
        {"H264_20180112_103020_N0_011.264", false, "", "", false, false},              // 31 characters
        {"H264_20180112_103020_N0_0.H264", true, "20180112", "103020", false, true},   // .H264, any case
        {"h265_20180112_103020_C2_01.265", true, "20180112", "103020", true, true},
        {"ZEB_20180112_103020_C2_001.264", true, "20180112", "103020", true, false},
        {"qor_20180112_103020_N0_001.264", true, "20180112", "103020", false, false},
        {"cam_x_y_z_20180112103020.tac", true, "20180112", "103020", false, true},
        {"CAM__x___y_z_20180112103020_9.TAC", true, "20180112", "103020", false, true},
        {"cam_x_y_20180112103020.tac", false, "", "", false, false},                    // four tokens
        {"cam_x_y_z_2018_20180112103020.tac", false, "", "", false, false},              // fifth token short
        {"cam0_20180112_103020_C1_01.264", true, "20180112", "103020", true, true},   // cam, fixed form
        {"H264_20180112_103020_N0_01.mp4", false, "", "", false, false},
        {"X264_20180112_103020_N0_01.264", false, "", "", false, false},
        {"H264_21000101_103020_N0_01.264", false, "", "", false, false},               // 2100 rejected
        {"H264_20991231_103020_N0_01.264", true, "20991231", "103020", false, true},   // 2099 accepted
        {"H264_00000000_103020_N0_01.264", false, "", "", false, false},
    };
    for (const Case& c : cases) {
        const auto found = RecogniseName(c.name);
        ASSERT_EQ(found.has_value(), c.ok) << c.name;
        // A refused name has no value, so it must not be dereferenced below.
        if (!found)
            continue;
        EXPECT_EQ(Utf8(found->dateText), c.date) << c.name;
        EXPECT_EQ(Utf8(found->timeText), c.time) << c.name;
        EXPECT_EQ(found->isChannelSet, c.channelSet) << c.name;
        EXPECT_EQ(found->canBeAlarm, c.alarmable) << c.name;
    }
    const auto f = RecogniseName("H264_20180112_103020_N0_01.264");
    EXPECT_EQ(NameDate(*f), MakePackedDate(2018, 1, 12));
    EXPECT_EQ(NameTime(*f), MakePackedTime(10, 30, 20));
}

TEST(NameRecognition, CountsCharactersNotBytes)
{
    // 30 characters, 31 bytes: the last tag character is U+00E9.
    EXPECT_TRUE(RecogniseName("H264_20180112_103020_N0_0\xC3\xA9.264"));
    // One more letter makes 31 characters, which is refused even though the name above it already
    // had 31 bytes.
    EXPECT_FALSE(RecogniseName("H264_20180112_103020_N0_0\xC3\xA9x.264"));
}

TEST(NameRecognition, FilterBoundaries)
{
    SearchParams p;
    p.allTime = false;
    p.filterDate = CxDateTime::Make(2018, 1, 12, 0, 0, 0);
    // A time without a date is carried on 30 December 1899, day zero of OLE dates. The filter
    // takes the time of day from it and the day from filterDate.
    p.filterStart = CxDateTime::Make(1899, 12, 30, 10, 0, 0);
    p.filterEnd = CxDateTime::Make(1899, 12, 30, 10, 30, 0);
    // Captures the parameters by reference, so the changes made further down apply to later calls.
    // The name must be one that is recognised, since the result is dereferenced unchecked.
    auto passes = [&](const char* date, const char* time) {
        const std::string n = std::string("H264_") + date + "_" + time + "_N0_01.264";
        return PassesFilter(*RecogniseName(n), p);
    };
    // The span is half open: 10:00:00 is in, 10:29:59 is in, and 10:30:00 is out.
    EXPECT_TRUE(passes("20180112", "102959"));
    EXPECT_FALSE(passes("20180112", "103000"));
    EXPECT_TRUE(passes("20180112", "100000"));
    EXPECT_FALSE(passes("20180112", "095959"));
    EXPECT_FALSE(passes("20180113", "102000"));

    p.filterStart = CxDateTime::Make(1899, 12, 30, 0, 0, 0);
    p.filterEnd = CxDateTime::Make(1899, 12, 30, 23, 59, 59);   // the dialog's default end
    // An end of 23:59:59 acts as 23:59 here: 23:58:59 passes, while 23:59:30 does not.
    EXPECT_FALSE(passes("20180112", "235930"));
    EXPECT_TRUE(passes("20180112", "235859"));

    p.filterDate = CxDateTime{};   // a value that could not be converted matches nothing
    EXPECT_FALSE(passes("20180112", "120000"));
    // allTime bypasses the day as well as the span, so even the unusable date set above no longer
    // matters.
    p.allTime = true;
    EXPECT_TRUE(passes("20180113", "235959"));
}

TEST(FileFind, IteratesEveryEntryAndRefusesLongPatterns)
{
    testsupport::TempDir dir;
    MakeFile(dir / "a.264", 10);
    MakeFile(dir / "sub/b.txt", 10);
    MakeFile(dir / "noext", 10);
    CFileFindEx find;
    std::set<std::string> seen;
    // The pattern has the Windows meaning and matches names without a dot too, which is why noext
    // is expected among the results.
    bool more = find.FindFile(dir / "*.*");
    ASSERT_TRUE(more);
    while (more) {
        // FindFile opens the search without loading an entry. FindNextFile loads one and returns
        // whether another follows, so the entry has to be read after the call even when it returns
        // false; testing the result first would lose the last entry.
        more = find.FindNextFile();
        seen.insert(find.GetFileName() + (find.IsDirectory() ? "/" : ""));
        EXPECT_EQ(find.GetFilePath(), dir / find.GetFileName());
        EXPECT_FALSE(find.IsDots());
        if (find.GetFileName() == "a.264") {
            EXPECT_EQ(find.GetFileTitle(), "a");
            EXPECT_EQ(find.GetLength(), 10u);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a.264", "sub/", "noext"}));

    // The refusal of an over-long pattern is told apart by LastError. The same object is used
    // again after its finished search.
    EXPECT_FALSE(find.FindFile("/" + std::string(300, 'x') + "/*.*"));
    EXPECT_EQ(find.LastError(), EINVAL);
    EXPECT_FALSE(find.FindFile(dir / "missing/*.*"));
}

struct Recorder : ISearchProgress {
    void OnSearchFolder(const std::string& pattern) override
    {
        folders.push_back(pattern);
        // The count is taken after the folder was added, so cancelAt = 4 raises the flag while the
        // fourth folder is being reported, before its contents are looked at. With 0 the walk is
        // not cancelled and `search` may stay null.
        if (cancelAt && folders.size() == cancelAt)
            search->cancelRequested = true;
    }
    void OnSearchOver() override { ++overs; }
    std::vector<std::string> folders;
    size_t cancelAt = 0;
    CDiskSearch* search = nullptr;
    int overs = 0;
};

// Counts recordings, not files: the channel files of one start count as one.
int CountRecordings(const Catalogue& c)
{
    int n = 0;
    for (const CDayVideo* d : c)
        n += int(d->entries.size());
    return n;
}

class SearchWalk : public ::testing::Test {
protected:
    void SetUp() override { UseZone(kZoneUtc); }
    // The catalogue belongs to the test, not to the search that fills it, so it is freed here
    // after the searches local to the test bodies have gone.
    void TearDown() override { DeleteCatalogue(cat); }
    Catalogue cat;
};

TEST_F(SearchWalk, FindsRecordingsBelowTheFolderAndSkipsSmallFiles)
{
    testsupport::TempDir dir;
    // One byte above the limit: 101 bytes are taken, while the 100-byte file below is not.
    MakeFile(dir / "H264_20180112_103020_N0_01.264", 101);
    MakeFile(dir / "deep/er/H264_20180112_113020_C1_01.264");
    MakeFile(dir / "deep/er/H264_20180112_113020_C2_01.264");
    MakeFile(dir / "H264_20180112_123020_N0_01.264", 100);        // 100 bytes: ignored
    MakeFile(dir / "H264_20180113_103020_N0_011.264");            // 31 characters
    // A folder with a valid recording name must be entered as a folder and not listed as a file.
    // It brings the reports to four: the root, deep, er and this one.
    std::filesystem::create_directories(dir / "H264_20180114_103020_N0_01.264");   // a folder
    SearchParams p;
    p.folder = dir.Path();
    Recorder rec;
    CDiskSearch search(p, cat, &rec);
    EXPECT_TRUE(search.Search(p.folder));
    ASSERT_EQ(cat.size(), 1u);
    // The single file at 10:30:20 and the joined pair at 11:30:20.
    ASSERT_EQ(CountRecordings(cat), 2);
    const CDiskVideo* set = FindEntryByStart(cat, MakePackedDate(2018, 1, 12), MakePackedTime(11, 30, 20));
    ASSERT_TRUE(set);
    // The walk writes the folders it enters with the system's own separator.
    auto found = [&](const char* inside) { return testsupport::ScratchPath((dir / inside).make_preferred()); };
    EXPECT_EQ(set->channelFiles, (std::vector<std::string>{found("deep/er/H264_20180112_113020_C1_01.264"),
                                                            found("deep/er/H264_20180112_113020_C2_01.264")}));
    // One report per folder entered, none per file.
    EXPECT_EQ(rec.folders.size(), 4u);
    EXPECT_EQ(rec.folders[0], dir / "*.*");
}

TEST_F(SearchWalk, LinksBackIntoTheTreeAreEnteredOnce)
{
    testsupport::TempDir dir;
    MakeFile(dir / "a/H264_20180112_103020_N0_01.264");
    std::error_code ec;
    // This link leads from a back to the root, so a walk that did not remember the folders it had
    // entered would go round in it.
    std::filesystem::create_directory_symlink(dir.Path(), dir / "a/loop", ec);
    if (ec)   // Windows gives folder links to the privileged only (and Wine has none)
        GTEST_SKIP() << "no folder links here: " << ec.message();
    // A second way into a, this time not a loop. It must not be entered either.
    std::filesystem::create_directory_symlink(dir / "a", dir / "again");
    SearchParams p;
    p.folder = dir.Path();
    Recorder rec;
    CDiskSearch search(p, cat, &rec);
    EXPECT_TRUE(search.Search(p.folder));
    EXPECT_EQ(CountRecordings(cat), 1);
    // This is the sharper check: the same file met twice would merge by its start, so the
    // recording count alone could hide a repeated visit.
    EXPECT_EQ(rec.folders.size(), 2u);   // the root and a, each once
}

#ifndef _WIN32
// Folder rights and another user: POSIX only.
TEST_F(SearchWalk, UnreadableFolderIsSkipped)
{
    testsupport::TempDir dir;
    MakeFile(dir / "open/H264_20180112_103020_N0_01.264");
    MakeFile(dir / "closed/H264_20180112_113020_N0_01.264");
    // The rights are opened up because the walk may run as another user, who must be able to pass
    // through the scratch folder to reach the readable recording.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    for (const char* d : {"open", "closed"})
        std::filesystem::permissions(dir / d, std::filesystem::perms::all);
    std::filesystem::permissions(dir / "open/H264_20180112_103020_N0_01.264", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "closed", std::filesystem::perms::none);

    // Root reads every folder: run the walk as an unprivileged user then.
    int fds[2];
    // The walk runs in a child process whose catalogue the parent cannot see, so the result comes
    // back as two characters: finished or not, and the number of recordings.
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // The group has to go first: once the user is no longer root, changing the group would be
        // refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        Catalogue c;
        SearchParams p;
        p.folder = dir.Path();
        CDiskSearch s(p, c);
        const bool done = s.Search(p.folder);
        // The count fits one character as long as it stays below 10.
        const char out[2] = {char(done ? '1' : '0'), char('0' + CountRecordings(c))};
        if (write(fds[1], out, 2) != 2)
            _exit(4);
        // _exit ends the child without running destructors or exit handlers, which would otherwise
        // act on the scratch folder and the test runner shared with the parent.
        _exit(0);
    }
    // The parent must close its own writing end, or the read would wait forever if the child ended
    // without writing.
    close(fds[1]);
    char got[2] = {0, 0};
    ASSERT_EQ(read(fds[0], got, 2), 2);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Status 3 means the child could not give up its rights, and 4 that it could not write its
    // answer.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got[0], '1');   // not a cancel
    EXPECT_EQ(got[1], '1');   // the readable folder's recording
}
#endif

TEST_F(SearchWalk, CancelHalfWayKeepsWhatWasFound)
{
    testsupport::TempDir dir;
    // One recording per folder, with starts from 10:30:20 to 10:30:25, so that none merge and the
    // count equals the folders completed, in whatever order they are met.
    for (int i = 0; i < 6; ++i)
        MakeFile(dir / ("d" + std::to_string(i) + "/H264_20180112_10302" + std::to_string(i) + "_N0_01.264"));
    SearchParams p;
    p.folder = dir.Path();
    Recorder rec;
    CDiskSearch search(p, cat, &rec);
    // The search needs the recorder and the recorder needs the search, so this pointer can be set
    // only after both exist and must be set before the walk starts.
    rec.search = &search;
    rec.cancelAt = 4;   // the root and three folders entered: two folders done
    EXPECT_FALSE(search.Search(p.folder));
    // The third subfolder was entered and reported, but the cancel came before its file was taken.
    // The false result tells a cancelled walk from a completed one.
    EXPECT_EQ(CountRecordings(cat), 2);
    EXPECT_EQ(rec.folders.size(), 4u);
}

TEST_F(SearchWalk, ThreadReportsTheEndAndCancelWaits)
{
    testsupport::TempDir dir;
    MakeFile(dir / "x/H264_20180112_103020_N0_01.264");
    SearchParams p;
    p.folder = dir.Path();
    Recorder rec;
    {
        // The scope destroys the search before the checks, so the single end report also shows
        // that the destructor adds no second one. Join makes it possible to read the recorder and
        // the catalogue without racing the thread.
        CDiskSearch search(p, cat, &rec);
        search.Start();
        search.Join();
        EXPECT_FALSE(search.Running());
    }
    EXPECT_EQ(rec.overs, 1);
    EXPECT_EQ(CountRecordings(cat), 1);
}

TEST_F(SearchWalk, FilterKeepsOnlyTheSpan)
{
    // One file inside the span, one exactly on its excluded end, and one at a fitting time on the
    // wrong day.
    testsupport::TempDir dir;
    MakeFile(dir / "H264_20180112_102959_N0_01.264");
    MakeFile(dir / "H264_20180112_103000_N0_01.264");
    MakeFile(dir / "H264_20180113_102000_N0_01.264");
    SearchParams p;
    p.folder = dir.Path();
    p.allTime = false;
    p.filterDate = CxDateTime::Make(2018, 1, 12, 0, 0, 0);
    p.filterStart = CxDateTime::Make(1899, 12, 30, 10, 0, 0);
    p.filterEnd = CxDateTime::Make(1899, 12, 30, 10, 30, 0);
    CDiskSearch search(p, cat);
    search.Search(p.folder);
    ASSERT_EQ(CountRecordings(cat), 1);
    EXPECT_EQ(cat[0]->entries[0]->StartText(), "10:29:59");
}

TEST_F(SearchWalk, MissingFolderIsAnEmptySearch)
{
    SearchParams p;
    p.folder = "/nonexistent/vidorra/folder";
    CDiskSearch search(p, cat);
    // True means the walk was not cancelled; it says nothing about whether the folder was there.
    EXPECT_TRUE(search.Search(p.folder));
    EXPECT_TRUE(cat.empty());
}

} // namespace
