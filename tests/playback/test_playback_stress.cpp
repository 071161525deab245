// Random sequences of open / seek / speed / pause / resume / select / maximise / stop on real
// windows: no deadlock, no crash, every thread joined after stop (run once under ASan for leaks).
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "DiskVideo.h"
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <random>

// Every wait runs the event loop, so end notices and window changes arrive between the operations
// as they do in the program.
TEST(GroupStress, RandomControlSequences)
{
    if (!HaveRealWindows())
        GTEST_SKIP() << "needs X11 windows";
    std::vector<std::unique_ptr<TestRecording>> recs;
    // Columns are channels, seconds and sound, so {4, 3, 0} is a silent four-channel recording of
    // three seconds.
    const int shapes[][3] = {{1, 4, 1}, {3, 4, 1}, {4, 3, 0}};
    for (auto& s : shapes) {
        sample::Spec spec;
        spec.channels = s[0];
        spec.seconds = s[1];
        spec.audio = s[2] != 0;
        recs.push_back(MakeRecording(spec, "stress" + std::to_string(s[0])));
        ASSERT_TRUE(recs.back());
    }
    const char* env = std::getenv("VIDORRA_STRESS_OPS");
    const int ops = env ? std::atoi(env) : 1000;
    // The seed is fixed, but the draw after an end has been counted happens only when the end came
    // in time, so two runs can still part ways.
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Declared before the group, so it is destroyed after it and outlives any end notice the group
    // sends.
    EndCounter owner;
    auto group = std::make_unique<CVideoGroup>();
    group->resize(640, 480);
    group->show();
    const int speeds[] = {0, 2, 4, 8, 16, 32, -2, -4, -8, -16, -32, 64};
    for (int i = 0; i < ops; ++i) {
        switch (pick(11)) {
        case 0: case 1: {
            TestRecording* r = recs[size_t(pick(int(recs.size())))].get();
            group->SetLayout(LayoutForChannels(r->target.recording->ChannelCount()));
            group->Relayout();
            // The result is ignored and no Stop comes first, so an open may also replace a
            // recording that is still playing.
            group->OpenAndPlay(r->target.day, r->target.recording, nullptr, &owner);
            break;
        }
        case 2: group->SeekTo(pick(6)); break;
        case 3: group->SetSpeed(speeds[pick(12)]); break;
        case 4: group->Pause(); break;
        case 5: group->Resume(); break;
        // Gives -1 to 7, so the value just below the first port index is tried too.
        case 6: group->SelectPort(pick(9) - 1); break;
        case 7: group->Stop(); break;
        case 8: {
            CVideoPort* p = group->ports()[size_t(pick(8))];
            if (p->HasRecording()) {
                p->isMaximized = !p->isMaximized;
                group->MaximizePort(p, p->isMaximized);
            }
            break;
        }
        case 9:
            if (pick(2) == 0)
                group->SetVolume(unsigned(pick(120)));
            else
                group->StepFrame(pick(2) == 0 ? 1 : -1);
            break;
        default: group->resize(400 + pick(400), 300 + pick(300)); break;
        }
        if (owner.ends.load() > 0 && pick(2) == 0) {
            owner.ends = 0;
            group->Stop();
        }
        // Between 0 and 11, so some operations follow each other with hardly any time for the
        // threads to react.
        RunFor(pick(12));
        (void)group->GetPosition();
    }
    group->Stop();
    EXPECT_FALSE(group->ThreadsRunning());
    // Stopping must also leave each channel idle with an empty queue, not just end the threads.
    for (CVideoPort* p : group->ports()) {
        EXPECT_FALSE(p->Channel().IsDecoding());
        EXPECT_EQ(p->Channel().QueuedUnits(), 0u);
    }
    group.reset();
}
