// Separators, roots and joins of both systems' paths, as tables.
#include "PathRules.h"

#include <gtest/gtest.h>

namespace {

using os::PathStyle;
// The style is passed to each call, so both sets of rules are tested whichever system runs the
// tests.
constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

TEST(PathRules, Separators)
{
    struct Case {
        char c;
        bool posix, windows;
    } const cases[] = {{'/', true, true}, {'\\', false, true}, {':', false, false}, {'a', false, false}};
    // The colon counts as no separator even for Windows, although it ends a drive; RootLength
    // deals with that part.
    for (const Case& c : cases) {
        EXPECT_EQ(os::IsPathSeparator(c.c, P), c.posix) << c.c;
        EXPECT_EQ(os::IsPathSeparator(c.c, W), c.windows) << c.c;
    }
    EXPECT_EQ(os::JoinSeparator(P), '/');
    EXPECT_EQ(os::JoinSeparator(W), '\\');
}

struct NameCase {
    PathStyle style;
    const char* path;
    // Position of the last separator, or npos if there is none. In D:\rec\a.264 the separators are
    // at 2 and 6.
    size_t lastSeparator;
    size_t root;
    const char* name;
};

TEST(PathRules, LastSeparatorRootAndName)
{
    constexpr size_t npos = std::string::npos;
    // The name starts after the last separator or after the root, whichever is further on. C:a.264
    // has no separator, so the root of 2 decides. For a network path the root takes in server,
    // share and the separator after them: that separator is at 14, so the root is 15 long.
    const NameCase cases[] = {
        {P, "/rec/a.264", 4, 1, "a.264"},
        {P, "rec/a.264", 3, 0, "a.264"},
        {P, "a.264", npos, 0, "a.264"},
        {P, "/", 0, 1, ""},
        {P, "D:\\rec\\a.264", npos, 0, "D:\\rec\\a.264"},   // a backslash is a name's character here
        {W, "D:\\rec\\a.264", 6, 3, "a.264"},
        {W, "D:/rec/a.264", 6, 3, "a.264"},
        {W, "D:\\rec/sub\\a.264", 10, 3, "a.264"},
        {W, "C:\\", 2, 3, ""},
        {W, "C:", npos, 2, ""},
        {W, "C:a.264", npos, 2, "a.264"},
        {W, "\\rec\\a.264", 4, 1, "a.264"},
        {W, "\\\\server\\share\\a.264", 14, 15, "a.264"},
        {W, "rec\\a.264", 3, 0, "a.264"},
        {W, "a.264", npos, 0, "a.264"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(os::LastSeparator(c.path, c.style), c.lastSeparator);
        EXPECT_EQ(os::RootLength(c.path, c.style), c.root);
        EXPECT_EQ(os::FileNameOf(c.path, c.style), c.name);
    }
}

TEST(PathRules, JoinAndCollapse)
{
    struct Case {
        PathStyle style;
        const char* folder;
        const char* name;
        // JoinPath adds a separator only where the folder is not empty and does not end in one,
        // and it leaves doubled separators inside the folder alone. The Windows drive C: also gets
        // one, which turns it into the drive's root.
        const char* joined;
        // Here a separator is put in each time, so an empty folder gives /a.avi. A run is reduced
        // to its first character: C:/out/ followed by a backslash keeps the slash.
        const char* collapsed;   // CollapseSeparators(folder + separator + name)
    } const cases[] = {
        {P, "/out", "a.avi", "/out/a.avi", "/out/a.avi"},
        {P, "/out/", "a.avi", "/out/a.avi", "/out/a.avi"},
        {P, "/", "a.avi", "/a.avi", "/a.avi"},
        {P, "", "a.avi", "a.avi", "/a.avi"},
        {P, "//out//x", "a.avi", "//out//x/a.avi", "/out/x/a.avi"},
        {W, "C:\\out", "a.avi", "C:\\out\\a.avi", "C:\\out\\a.avi"},
        {W, "C:\\out\\", "a.avi", "C:\\out\\a.avi", "C:\\out\\a.avi"},
        {W, "C:/out/", "a.avi", "C:/out/a.avi", "C:/out/a.avi"},
        {W, "C:\\", "a.avi", "C:\\a.avi", "C:\\a.avi"},
        {W, "C:", "a.avi", "C:\\a.avi", "C:\\a.avi"},
        {W, "C:\\out\\/x", "a.avi", "C:\\out\\/x\\a.avi", "C:\\out\\x\\a.avi"},
        // The leading pair of a network name is one token, not a doubled separator.
        {W, "\\\\server\\share", "a.avi", "\\\\server\\share\\a.avi", "\\\\server\\share\\a.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(os::JoinPath(c.folder, c.name, c.style), c.joined);
        // The folder becomes a std::string first; adding the separator character to a bare const
        // char* would move the pointer instead.
        EXPECT_EQ(os::CollapseSeparators(std::string(c.folder) + os::JoinSeparator(c.style) + c.name, c.style),
                  c.collapsed);
    }
}

TEST(PathRules, SearchPatternsKeepTheirRoot)
{
    struct Case {
        PathStyle style;
        const char* pattern;
        // What stands before the last separator. That separator is dropped, as in /rec, unless it
        // belongs to the root, as in /. A pattern without a separator is looked up in the current
        // folder, written as a dot.
        const char* folder;
        const char* name;
    } const cases[] = {
        {P, "/*.*", "/", "*.*"},
        {P, "/rec/*.*", "/rec", "*.*"},
        {P, "rec/*.264", "rec", "*.264"},
        {P, "*.*", ".", "*.*"},
        {P, "C:\\*.*", ".", "C:\\*.*"},
        // A drive root is listed as the root, not as the drive's current folder ("C:").
        {W, "C:\\*.*", "C:\\", "*.*"},
        {W, "C:/*.*", "C:/", "*.*"},
        {W, "C:\\rec\\*.*", "C:\\rec", "*.*"},
        {W, "C:\\rec/day\\*.264", "C:\\rec/day", "*.264"},
        {W, "\\*.*", "\\", "*.*"},
        {W, "\\\\server\\share\\*.*", "\\\\server\\share\\", "*.*"},
        {W, "*.*", ".", "*.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const os::PatternParts parts = os::SplitPattern(c.pattern, c.style);
        EXPECT_EQ(parts.folder, c.folder);
        EXPECT_EQ(parts.name, c.name);
    }
    EXPECT_EQ(os::WholeDiskFolder(P), "/");
    // The Windows folder is checked in its joined form, which is the same pattern that the table
    // above splits into the root and *.*.
    EXPECT_EQ(os::JoinPath(os::WholeDiskFolder(W), "*.*", W), "\\*.*");
}

} // namespace
