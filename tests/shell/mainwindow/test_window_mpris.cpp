// The media-player interface on the session bus, driven from outside with dbus-send as a desktop
// or playerctl would: identity, play/pause, rate (the speed ladder), position, seek and the
// Seeked signal, next row, metadata, volume, raise and quit. Runs under dbus-run-session (a bus
// of its own); skipped without a session bus.
#include "CMainWindow.h"
#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "DiskVideo.h"
#include "WindowFixture.h"

#include <QDBusConnection>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vidorra");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Runs dbus-send while the window's event loop answers; its printed reply.
QString Send(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("dbus-send"),
            QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=") + kService,
                        kPath} + args);
    if (!RunUntil([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("(no reply)");
    }
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QString Call(const QString& interface, const QString& method, const QStringList& args = {})
{
    return Send(QStringList{interface + QLatin1Char('.') + method} + args);
}

QString Get(const QString& interface, const QString& property)
{
    return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("string:") + interface, QStringLiteral("string:") + property});
}

QString Set(const QString& property, const QString& variant)
{
    return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {QStringLiteral("string:") + kPlayer, QStringLiteral("string:") + property,
                 QStringLiteral("variant:") + variant});
}

// The number in a reply such as "variant int64 5000000" or "variant double 8".
double NumberIn(const QString& reply)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:int64|double|int32)\\s+(-?[0-9.e+]+)")).match(reply);
    return m.hasMatch() ? m.captured(1).toDouble() : -1e9;
}

class MprisTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_folder = testsupport::FreshDir("mpris");
        for (int minute : {0, 5}) {
            sample::Spec s = ShortSpec(2024, 6, 1, 8, minute, 20);
            s.channels = 2;
            ASSERT_TRUE(WriteRecording(s_folder, s));
        }
    }

protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        if (!HaveRealWindows())
            GTEST_SKIP() << "needs an X server (xvfb-run) for the video panes";
        w = MakeWindow();
        ASSERT_TRUE(w->MediaService()) << "the window did not register on the bus";
        list = w->findChild<CVListViewEx*>(QStringLiteral("list_allfiles"));
        Import(*w, s_folder);
        ASSERT_EQ(list->Adapter()->RowCount(), 2);
        list->SelectRow(0);
    }
    void TearDown() override { w.reset(); }

    CVideoGroup* Group() const { return w->VideoGroup(); }

    static std::string s_folder;
    std::unique_ptr<CMainWindow> w;
    CVListViewEx* list = nullptr;
};
std::string MprisTest::s_folder;

} // namespace

TEST_F(MprisTest, IdentityPlayPauseRateSeekNextAndMetadata)
{
    EXPECT_TRUE(Get(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")).contains(QStringLiteral("\"Vidorra\"")));
    EXPECT_TRUE(Get(kPlayer, QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Stopped\"")));

    // PlayPause from idle plays the selected row; again pauses; again plays on.
    Call(kPlayer, QStringLiteral("PlayPause"));
    ASSERT_EQ(Group()->state(), CVideoGroup::Playing);
    EXPECT_TRUE(Get(kPlayer, QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Playing\"")));
    Call(kPlayer, QStringLiteral("PlayPause"));
    EXPECT_EQ(Group()->state(), CVideoGroup::Paused);
    Call(kPlayer, QStringLiteral("PlayPause"));
    EXPECT_EQ(Group()->state(), CVideoGroup::Playing);

    // Rate, set while paused (a backward speed would reach the start and end the row): the nearest step of the speed ladder, backwards included; 1.0 is normal speed.
    struct RateCase { const char* rate; int speed; double readBack; };
    Call(kPlayer, QStringLiteral("Pause"));
    ASSERT_EQ(Group()->state(), CVideoGroup::Paused);
    for (const RateCase c : {RateCase{"8.0", 8, 8}, RateCase{"-5.0", -4, -4}, RateCase{"20", 16, 16},
                             RateCase{"0.6", 0, 1}, RateCase{"-40", -32, -32}, RateCase{"-1.0", -1, -1},
                             RateCase{"-1.4", -1, -1}, RateCase{"1.0", 0, 1}}) {
        Set(QStringLiteral("Rate"), QStringLiteral("double:") + QString::fromLatin1(c.rate));
        EXPECT_EQ(Group()->speed(), c.speed) << "rate " << c.rate;
        EXPECT_EQ(NumberIn(Get(kPlayer, QStringLiteral("Rate"))), c.readBack) << "rate " << c.rate;
    }
    EXPECT_EQ(NumberIn(Get(kPlayer, QStringLiteral("MinimumRate"))), -32);
    EXPECT_EQ(NumberIn(Get(kPlayer, QStringLiteral("MaximumRate"))), 32);
    Call(kPlayer, QStringLiteral("Play"));
    ASSERT_EQ(Group()->state(), CVideoGroup::Playing);

    // Seek 8 s on: the position (µs from the start of the recording) follows, and Seeked is heard.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--session"), QStringLiteral("type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'")});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    RunFor(300);
    const double before = NumberIn(Get(kPlayer, QStringLiteral("Position")));
    ASSERT_GE(before, 0);
    Call(kPlayer, QStringLiteral("Seek"), {QStringLiteral("int64:8000000")});
    ASSERT_TRUE(RunUntil([&] { return NumberIn(Get(kPlayer, QStringLiteral("Position"))) >= before + 6.5e6; }, 5000))
        << "position " << NumberIn(Get(kPlayer, QStringLiteral("Position"))) << " after seeking 8 s on from " << before;
    EXPECT_LT(NumberIn(Get(kPlayer, QStringLiteral("Position"))), before + 12e6);
    EXPECT_TRUE(RunUntil([&] { return monitor.readAllStandardOutput().contains("member=Seeked"); }, 3000));
    monitor.kill();
    monitor.waitForFinished();

    // Metadata names the row; Next goes to the following row and plays it.
    const QString first = Get(kPlayer, QStringLiteral("Metadata"));
    EXPECT_TRUE(first.contains(QStringLiteral("\"2024-06-01 8:00:00 -> 8:00:20 CH:2\""))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("mpris:length")));
    Call(kPlayer, QStringLiteral("Next"));
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_EQ(Group()->state(), CVideoGroup::Playing);
    EXPECT_TRUE(Get(kPlayer, QStringLiteral("Metadata")).contains(QStringLiteral("\"2024-06-01 8:05:00 -> 8:05:20 CH:2\"")));

    Call(kPlayer, QStringLiteral("Stop"));
    EXPECT_EQ(Group()->state(), CVideoGroup::Idle);
    EXPECT_TRUE(Get(kPlayer, QStringLiteral("PlaybackStatus")).contains(QStringLiteral("\"Stopped\"")));
}

TEST_F(MprisTest, AHugeSeekSaturatesEveryJumpIsSeekedAndMetadataFollowsTheLength)
{
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--session"),
                   QStringLiteral("type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'"),
                   QStringLiteral("type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'")});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    QByteArray heard;
    const auto hear = [&](const char* what) {
        return RunUntil([&] {
            heard += monitor.readAllStandardOutput();
            return heard.contains(what);
        }, 3000);
    };
    Call(kPlayer, QStringLiteral("Play"));
    ASSERT_EQ(Group()->state(), CVideoGroup::Playing);
    RunFor(300);

    // A jump on the timeline (as a click or its keys make) is heard as Seeked.
    heard.clear();
    monitor.readAllStandardOutput();
    ASSERT_TRUE(w->GoToDayTime(8 * 3600 + 12));
    EXPECT_TRUE(hear("member=Seeked"));
    EXPECT_GE(NumberIn(Get(kPlayer, QStringLiteral("Position"))), 10e6);

    // The length becoming known (details read after the row began) changes Metadata.
    CDiskVideo* r = list->Adapter()->RowAt(0).recording;
    heard.clear();
    r->durationSec = 25;
    r->endTime = r->startTime + 25;
    EXPECT_TRUE(hear("int64 25000000")) << heard.toStdString();
    EXPECT_TRUE(heard.contains("PropertiesChanged"));
    EXPECT_TRUE(Get(kPlayer, QStringLiteral("Metadata")).contains(QStringLiteral("8:00:25")));

    // An offset far beyond the end saturates there (the next row), never wraps to the start;
    // one far before the start stops at the start.
    Call(kPlayer, QStringLiteral("Seek"), {QStringLiteral("int64:9223372036854775807")});
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_EQ(Group()->state(), CVideoGroup::Playing);
    Call(kPlayer, QStringLiteral("Seek"), {QStringLiteral("int64:-9223372036854775808")});
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_LT(NumberIn(Get(kPlayer, QStringLiteral("Position"))), 3e6);
    monitor.kill();
    monitor.waitForFinished();
}

TEST_F(MprisTest, VolumeMovesTheSoundSliderRaiseShowsAndQuitCloses)
{
    auto* slider = w->findChild<QSlider*>(QStringLiteral("slider_sound"));
    ASSERT_TRUE(slider);
    // Volume is the slider's place (0 … 1); values outside are clamped, and the bus reads back
    // what the window shows.
    struct VolumeCase { const char* volume; int slider; };
    for (const VolumeCase c : {VolumeCase{"0.3", 30}, VolumeCase{"1.5", 100}, VolumeCase{"-2", 0}, VolumeCase{"0.75", 75}}) {
        Set(QStringLiteral("Volume"), QStringLiteral("double:") + QString::fromLatin1(c.volume));
        EXPECT_EQ(slider->value(), c.slider) << "volume " << c.volume;
        EXPECT_DOUBLE_EQ(NumberIn(Get(kPlayer, QStringLiteral("Volume"))), c.slider / 100.0) << "volume " << c.volume;
    }
    // The user's own move of the slider is what the bus reports.
    slider->setValue(42);
    EXPECT_DOUBLE_EQ(NumberIn(Get(kPlayer, QStringLiteral("Volume"))), 0.42);

    // Raise brings a hidden window back; Quit closes it.
    w->hide();
    ASSERT_FALSE(w->isVisible());
    Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    EXPECT_TRUE(RunUntil([&] { return w->isVisible(); }, 3000));
    Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    EXPECT_TRUE(RunUntil([&] { return !w->isVisible(); }, 3000));
}
