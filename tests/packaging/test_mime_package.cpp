// The MIME package as a desktop's MIME database reads it: a recording of every version is known by
// its content alone, .264 and .265 files by their names, and other files are not claimed.
#include "RecordingWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kType = "video/x-vidorra-264";

// A data folder holding our package alone, compiled by update-mime-database; the system's folder
// follows it so that the standard types stay known. Set up before the first QMimeDatabase use,
// which reads the folders once per process.
std::unique_ptr<QTemporaryDir> g_data;
QString g_setupError;

void SetUpDatabase()
{
    g_data = std::make_unique<QTemporaryDir>();
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (tool.isEmpty()) {
        g_setupError = "update-mime-database is not installed (package shared-mime-info)";
        return;
    }
    const QString packages = g_data->filePath("mime/packages");
    QDir().mkpath(packages);
    if (!QFile::copy(VIDORRA_MIME_PACKAGE, packages + "/vidorra.xml")) {
        g_setupError = "cannot copy " VIDORRA_MIME_PACKAGE;
        return;
    }
    QProcess run;
    run.start(tool, {g_data->filePath("mime")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        g_setupError = "update-mime-database failed: " + QString::fromLocal8Bit(run.readAllStandardError());
        return;
    }
    QDir().mkpath(g_data->filePath("home"));
    qputenv("XDG_DATA_HOME", g_data->filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (g_data->path() + ":/usr/local/share:/usr/share").toLocal8Bit());
}

class MimePackage : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_setupError.isEmpty())
            GTEST_SKIP() << g_setupError.toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir m_dir;
    QMimeDatabase m_db;
};

class EveryVersion : public MimePackage, public testing::WithParamInterface<uint32_t> {};

TEST_P(EveryVersion, IsKnownByContentUnderAnyName)
{
    fixture::Recording rec;
    rec.version = GetParam();
    const std::vector<uint8_t> bytes = fixture::Build(rec);
    // No extension, and one the recorders also use that no glob names.
    for (const char* name : {"recording", "cam_0001_x.tac"}) {
        const QString path = Write(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        EXPECT_EQ(m_db.mimeTypeForFile(path).name(), kType) << name;
        EXPECT_EQ(m_db.mimeTypeForFile(path, QMimeDatabase::MatchContent).name(), kType) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion,
                         testing::Values(0x101u, 0x102u, 0x300u, 0x400u, 0x401u, 0x402u, 0x500u, 0x501u, 0x502u,
                                         0x503u, 0x510u, 0x600u, 0x700u, 0x800u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return "V" + std::to_string(info.param >> 8) + std::to_string((info.param >> 4) & 15)
                                    + std::to_string(info.param & 15);
                         });

TEST_F(MimePackage, NamesAndContents)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ours;
    };
    const Case cases[] = {
        {"H264_20261214_090000_CH01.264", QByteArray("cut short"), true},   // by name, whatever it holds
        {"H265_20261214_090000_CH01.265", QByteArray(), true},
        {"CLIP.264", QByteArray("\xda\xca\xfa\x5a", 4), true},              // name matched case-insensitively
        {"notes", QByteArray("just some text\n"), false},
        {"blob", QByteArray("\x5a\xfa\xca\xda\x00\x01", 6), false},          // the magic's bytes the wrong way round
        {"short", QByteArray("\xda\xca", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_db.mimeTypeForFile(Write(c.name, c.bytes)).name() == kType, c.ours) << c.name;
}

TEST_F(MimePackage, TheTypeDescribesItself)
{
    const QMimeType type = m_db.mimeTypeForName(kType);
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.comment(), "Vehicle recorder footage");
    EXPECT_TRUE(type.globPatterns().contains("*.264"));
    EXPECT_TRUE(type.globPatterns().contains("*.265"));
    EXPECT_EQ(type.genericIconName(), "video-x-generic");
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests))
        SetUpDatabase();
    const int rc = RUN_ALL_TESTS();
    g_data.reset();
    return rc;
}
