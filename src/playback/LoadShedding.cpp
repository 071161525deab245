#include "LoadShedding.h"

#include <algorithm>
#include <cmath>

namespace {
int Interval(int frameIntervalMs)
{
    return frameIntervalMs > 0 ? frameIntervalMs : 40;
}
// Calm must last this long before a level is given back. A level given back too early (the
// load came straight back) doubles the wait, up to the longest; one given back for good halves it.
constexpr int64_t kFirstDownDelayMs = 2000;
constexpr int64_t kLongestDownDelayMs = 8000;
// Climbing waits this long between steps: the step before needs time to show its effect.
constexpr int64_t kUpStepMs = 250;
constexpr double kSmoothingMs = 300.0;
} // namespace

int64_t ShedLadder::LateLimitMs(int frameIntervalMs)
{
    return 3 * int64_t(Interval(frameIntervalMs));
}

void ShedLadder::Reset()
{
    *this = ShedLadder{};
}

int ShedLadder::Update(int64_t worstBacklogMs, int frameIntervalMs, int64_t nowMs)
{
    const int64_t interval = Interval(frameIntervalMs);
    if (m_downDelayMs == 0)
        m_downDelayMs = kFirstDownDelayMs;
    // The reader queues in bursts (a pass reads on until the sound's next unit): the backlog is
    // smoothed over a few hundred milliseconds, so a burst is not taken for a lasting lag.
    const double dt = m_lastUpdateMs == kNever ? 0.0 : double(std::max<int64_t>(nowMs - m_lastUpdateMs, 0));
    m_lastUpdateMs = nowMs;
    const double weight = 1.0 - std::exp(-dt / kSmoothingMs);
    m_backlogMs += (double(worstBacklogMs) - m_backlogMs) * weight;
    const double backlog = m_backlogMs;
    if (backlog > 4.0 * double(interval)) {
        m_calmSinceMs = -1;
        if (m_level < kTopLevel && nowMs - m_lastUpMs >= kUpStepMs) {
            if (nowMs - m_lastDownMs < 2 * kFirstDownDelayMs) {
                m_downDelayMs = std::min(m_downDelayMs * 2, kLongestDownDelayMs);
                m_lastDownMs = kNever;
            }
            ++m_level;
            m_lastUpMs = nowMs;
        }
        return m_level;
    }
    if (backlog > 2.0 * double(interval)) {
        m_calmSinceMs = -1;
        return m_level;
    }
    if (m_calmSinceMs < 0)
        m_calmSinceMs = nowMs;
    if (m_level > 0 && nowMs - m_calmSinceMs >= m_downDelayMs) {
        if (m_lastDownMs != kNever)
            m_downDelayMs = std::max(m_downDelayMs / 2, kFirstDownDelayMs);
        --m_level;
        m_lastDownMs = nowMs;
        m_calmSinceMs = nowMs;
    }
    return m_level;
}

ShedPolicy ShedLadder::PolicyFor(int level, bool selected, int frameRate)
{
    const int rate = frameRate > 0 ? frameRate : 25;
    ShedPolicy p;
    if (level >= 1)
        p.loopFilterSkip = 1;
    if (selected) {
        if (level >= 8)
            p.loopFilterSkip = 2;
        if (level >= 9)
            p.dropLate = true;
        return p;
    }
    if (level >= 2)
        p.loopFilterSkip = 2;
    if (level >= 3) {
        p.dropLate = true;
        // Pictures from each key frame on: three quarters, a half, a quarter, an eighth, the key alone.
        static constexpr int kEighths[] = {6, 4, 2, 1, 0};
        const int eighths = kEighths[std::min(level, 7) - 3];
        p.picturesPerGroup = std::max(1, rate * eighths / 8);
    }
    return p;
}
