// A machine whose sound device cannot be opened: playback goes on, paced by the video, and
// the sound is off for the rest of the run while the stored setting keeps the user's choice.
#include "AppSettings.h"
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "DiskVideo.h"
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

TEST(GroupWithoutSound, FailedSoundDeviceSwitchesSoundOffAndPlaysOn)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs X11 windows";
    sample::Spec spec;
    spec.channels = 2;
    spec.seconds = 3;
    auto rec = MakeRecording(spec, "nosound");
    ASSERT_TRUE(rec);
    Settings().Audio = 1;
    EndCounter owner;
    CVideoGroup group;
    group.resize(640, 480);
    group.show();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(group.OpenAndPlay(rec->target.day, rec->target.recording, nullptr, &owner));
    // The user is told once why there is no sound, not at every recording.
    group.Stop();
    ASSERT_TRUE(group.OpenAndPlay(rec->target.day, rec->target.recording, nullptr, &owner));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("no sound device"), std::string::npos) << told;
    EXPECT_EQ(told.find("no sound device"), told.rfind("no sound device")) << told;
    // Silent for this run only: the stored choice stays the user's.
    EXPECT_EQ(Settings().Audio.load(), 1);
    EXPECT_FALSE(group.Engine().SoundInUse());
    EXPECT_FALSE(group.audioOutput().IsOpen());
    EXPECT_TRUE(RunUntil([&] { return owner.ends.load() == 1; }, 10000));
    EXPECT_GT(group.counters().readPasses.load(), 50u);
    EXPECT_EQ(group.counters().audioUnitsPlayed.load(), 0u);
    group.Stop();
    EXPECT_FALSE(group.ThreadsRunning());
}
