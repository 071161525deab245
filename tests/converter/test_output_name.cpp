// The output path proposed when a folder is chosen.
#include "OutputName.h"

#include <gtest/gtest.h>

TEST(OutputName, FolderPlusInputNameWithoutItsExtension)
{
    // The style is passed explicitly, so the Windows and POSIX rules are both checked on either
    // platform.
    struct Case {
        const char* folder;
        const char* input;
        PathStyle style;
        const char* expected;
    };
    // Only the last extension goes: a.b.h264 becomes a.b.avi. A name that merely starts with a dot
    // has no extension, so .h264 becomes .h264.avi. A folder that already ends in its separator
    // gets no second one, as "D:\" gives "D:\x.avi".
    const Case cases[] = {
        {"D:\\out", "C:\\rec\\x.h264", PathStyle::Windows, "D:\\out\\x.avi"},
        {"D:\\out", "C:\\rec\\.h264", PathStyle::Windows, "D:\\out\\.h264.avi"},
        {"D:\\out", "C:/rec/x.h264", PathStyle::Windows, "D:\\out\\x.avi"},
        {"D:\\", "C:\\rec\\x.h264", PathStyle::Windows, "D:\\x.avi"},
        {"/out", "/rec/x.h264", PathStyle::Posix, "/out/x.avi"},
        {"/out", "/rec/.h264", PathStyle::Posix, "/out/.h264.avi"},
        {"/out", "/rec/a.b.h264", PathStyle::Posix, "/out/a.b.avi"},
        {"/out", "/rec/noext", PathStyle::Posix, "/out/noext.avi"},
        {"/out", "/re.c/noext", PathStyle::Posix, "/out/noext.avi"},   // a dot in a folder name is not an extension
        {"/out", "x.h264", PathStyle::Posix, "/out/x.avi"},
        {"/", "/rec/x.h264", PathStyle::Posix, "/x.avi"},
        {"/out", "C:\\rec\\x.h264", PathStyle::Posix, "/out/C:\\rec\\x.avi"},  // "\" is part of a POSIX name
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputPathFor(c.folder, c.input, c.style), c.expected) << c.folder << " + " << c.input;
}

// These calls leave the style out, so they check that the default follows the platform the test
// was built for.
TEST(OutputName, TheNativeStyleUsesThePlatformsSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(OutputPathFor("D:\\out", "C:\\rec\\x.h264"), "D:\\out\\x.avi");
#else
    EXPECT_EQ(OutputPathFor("/out", "/rec/x.h264"), "/out/x.avi");
#endif
}
