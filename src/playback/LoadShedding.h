// What normal-speed playback leaves out when decoding cannot keep up, in the order a viewer
// minds least: deblocking on pictures nothing refers to, deblocking in the panes that are not
// selected, then pictures in those panes (fewer from each key frame on, down to key frames
// alone), and only then anything in the selected pane. A ladder of levels, climbed while a pane
// falls behind and stepped down again once all have kept up for a while.
#pragma once

#include <cstdint>

// What one pane sheds at a level.
struct ShedPolicy {
    int loopFilterSkip = 0;     // 0 full deblocking, 1 none on unreferenced pictures, 2 none at all
    int picturesPerGroup = 0;   // pictures decoded from each key frame on; 0 all of them
    bool dropLate = false;      // a picture this far behind is passed over up to the next key frame
    bool operator==(const ShedPolicy&) const = default;
};

class ShedLadder {
public:
    static constexpr int kTopLevel = 9;

    // One look at the load: `worstBacklogMs` is how far the pane furthest behind has still to
    // go to reach what the reader has queued for it; `nowMs` a steady clock. Returns the level.
    int Update(int64_t worstBacklogMs, int frameIntervalMs, int64_t nowMs);
    int Level() const { return m_level; }
    void Reset();

    // The policy of a pane at `level`; `selected` for the pane the user chose.
    static ShedPolicy PolicyFor(int level, bool selected, int frameRate);
    // How far behind (ms) a pane that may drop late pictures lets itself get.
    static int64_t LateLimitMs(int frameIntervalMs);

private:
    static constexpr int64_t kNever = -(int64_t(1) << 60);
    int m_level = 0;
    int64_t m_lastUpMs = kNever;
    int64_t m_calmSinceMs = -1;
    int64_t m_lastDownMs = kNever;   // kNever also once that step was taken back
    int64_t m_downDelayMs = 0;
    int64_t m_lastUpdateMs = kNever;
    double m_backlogMs = 0;   // smoothed
};
