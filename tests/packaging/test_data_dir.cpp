// Where the programs find their language files and map pages: share/vidorra beside the program's
// folder, in the build folder and in an installed tree alike, through links to the program, and
// VIDORRA_DATA_DIR above all. The installed cases run a copy of this program in a tree of its own.
#include "AppSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

QString g_self;   // this program's path

// Runs `program --print-data-dir` with VIDORRA_DATA_DIR set to `override` (unset when null).
QString DataDirOf(const QString& program, const char* override = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VIDORRA_DATA_DIR");
    if (override)
        env.insert("VIDORRA_DATA_DIR", override);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, {"--print-data-dir"});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return "(failed: " + QString::fromLocal8Bit(run.readAllStandardError()) + ")";
    return QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
}

TEST(DataDir, BuildFolderHoldsTheDataBesideThePrograms)
{
    const QString expected = QDir::cleanPath(VIDORRA_BUILD_DIR "/share/vidorra") + "/";
    EXPECT_EQ(DataDirOf(g_self), expected);
    EXPECT_TRUE(QFileInfo::exists(expected + "Language/eng.lng"));
    EXPECT_TRUE(QFileInfo::exists(expected + "Map/OSM/osm.html"));
}

struct InstalledCase {
    const char* name;
    const char* programIn;    // where the program is put below the root
    const char* runAs;        // what is run: the program itself or a link to it
    const char* override;     // VIDORRA_DATA_DIR, or null
    const char* expected;     // below the root, or absolute when it starts with '/'
};

class InstalledTree : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledTree, FindsItsData)
{
    const InstalledCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(c.programIn);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    ASSERT_TRUE(QFile::copy(g_self, program));
    ASSERT_TRUE(QDir().mkpath(root.filePath("usr/share/vidorra/Language")));
    QString run = program;
    if (std::strcmp(c.runAs, c.programIn) != 0) {
        run = root.filePath(c.runAs);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(run).absolutePath()));
        ASSERT_TRUE(QFile::link(program, run));
    }
    const QString expected = c.expected[0] == '/' ? QString(c.expected) : root.filePath(c.expected);
    EXPECT_EQ(DataDirOf(run, c.override), QDir::cleanPath(expected) + "/");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledTree,
    testing::Values(
        InstalledCase{"Usr", "usr/bin/vidorra", "usr/bin/vidorra", nullptr, "usr/share/vidorra"},
        InstalledCase{"OtherPrefix", "opt/v/bin/vidorra", "opt/v/bin/vidorra", nullptr, "opt/v/share/vidorra"},
        InstalledCase{"ThroughALink", "usr/bin/vidorra", "home/bin/vidorra", nullptr, "usr/share/vidorra"},
        InstalledCase{"Override", "usr/bin/vidorra", "usr/bin/vidorra", "/srv/vidorra-data", "/srv/vidorra-data"},
        InstalledCase{"OverrideCleaned", "usr/bin/vidorra", "usr/bin/vidorra", "/srv//data/../vd/", "/srv/vd"},
        InstalledCase{"EmptyOverrideIsNone", "usr/bin/vidorra", "usr/bin/vidorra", "", "usr/share/vidorra"}),
    [](const testing::TestParamInfo<InstalledCase>& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--print-data-dir") == 0) {
        std::printf("%s\n", qPrintable(GetDataDir()));
        return 0;
    }
    g_self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
