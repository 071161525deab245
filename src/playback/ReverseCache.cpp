/*
 * Holds decoded pictures in stamp order and runs the clock that says which moment backward play
 * has reached. A group is filled by appending, searched by binary search and trimmed from either
 * end, so everything depends on the stamps rising strictly. Lookups return pointers into the
 * group's own vector; adding, trimming or clearing can leave them dangling. Groups have no lock of
 * their own, while the clock guards its stamp, magnitude and start time with one.
 */
#include "ReverseCache.h"

#include <algorithm>
#include <cstring>
#include <new>

bool DecodedPicture::CopyFrom(const YuvPlanes& pic, uint64_t pictureStamp)
{
    if (!pic.y || !pic.u || !pic.v || pic.width <= 0 || pic.height <= 0 || pic.strideY < pic.width ||
        pic.strideUV < pic.width / 2)
        return false;
    const int cw = pic.width / 2;
    const int ch = pic.height / 2;
    try {
        y.resize(size_t(pic.width) * size_t(pic.height));
        u.resize(size_t(cw) * size_t(ch));
        v.resize(size_t(cw) * size_t(ch));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Copied row by row because the source stride may exceed the width, while the kept planes have
    // no padding.
    for (int row = 0; row < pic.height; ++row)
        std::memcpy(y.data() + size_t(row) * size_t(pic.width), pic.y + size_t(row) * size_t(pic.strideY),
                    size_t(pic.width));
    for (int row = 0; row < ch; ++row) {
        std::memcpy(u.data() + size_t(row) * size_t(cw), pic.u + size_t(row) * size_t(pic.strideUV), size_t(cw));
        std::memcpy(v.data() + size_t(row) * size_t(cw), pic.v + size_t(row) * size_t(pic.strideUV), size_t(cw));
    }
    width = pic.width;
    height = pic.height;
    stamp = pictureStamp;
    return true;
}

void CPictureGroup::Clear()
{
    m_pictures.clear();
    m_end = 0;
    m_every = true;
}

void CPictureGroup::Release()
{
    // Swapping with an empty vector gives back the vector's storage too, which `clear` would keep
    // for reuse.
    std::vector<DecodedPicture>().swap(m_pictures);
    m_end = 0;
    m_every = true;
}

void CPictureGroup::Add(DecodedPicture&& picture)
{
    // A picture stamped like the one before it (a damaged time stamp) would make the group's
    // order ambiguous: the later one replaces it.
    if (!m_pictures.empty() && picture.stamp <= m_pictures.back().stamp) {
        // An earlier stamp is dropped, as appending it would break the order: after 400, a picture
        // stamped 360 is ignored.
        if (picture.stamp < m_pictures.back().stamp)
            return;
        m_pictures.back() = std::move(picture);
        return;
    }
    m_pictures.push_back(std::move(picture));
    // The stretch reaches at least just past the newest picture, and a later end already set is
    // kept.
    m_end = std::max(m_end, m_pictures.back().stamp + 1);
}

// With pictures at 100, 140 and 180 and an end of 220, stamp 150 finds 140, while 90 and 230 find
// nothing.
const DecodedPicture* CPictureGroup::LastUpTo(uint64_t stamp) const
{
    if (!Covers(stamp))
        return nullptr;
    auto it = std::upper_bound(m_pictures.begin(), m_pictures.end(), stamp,
                               [](uint64_t s, const DecodedPicture& p) { return s < p.stamp; });
    return it == m_pictures.begin() ? nullptr : &*(it - 1);
}

// Strictly before, and without the coverage test: 140 finds 100, and a stamp past the end still
// finds the last picture.
const DecodedPicture* CPictureGroup::LastBelow(uint64_t stamp) const
{
    auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), stamp,
                               [](const DecodedPicture& p, uint64_t s) { return p.stamp < s; });
    return it == m_pictures.begin() ? nullptr : &*(it - 1);
}

const DecodedPicture* CPictureGroup::FirstFrom(uint64_t stamp) const
{
    auto it = std::lower_bound(m_pictures.begin(), m_pictures.end(), stamp,
                               [](const DecodedPicture& p, uint64_t s) { return p.stamp < s; });
    return it == m_pictures.end() ? nullptr : &*it;
}

void CPictureGroup::DropAfter(uint64_t stamp)
{
    while (!m_pictures.empty() && m_pictures.back().stamp > stamp)
        m_pictures.pop_back();
    m_end = std::min(m_end, stamp + 1);
}

// Dropping from the front moves `Earliest` up, so older stamps are no longer covered; the end and
// the every-picture mark stay as they were.
void CPictureGroup::KeepLast(size_t count)
{
    if (m_pictures.size() > count)
        m_pictures.erase(m_pictures.begin(), m_pictures.end() - std::ptrdiff_t(count));
}

void CReverseClock::Start(uint64_t stamp, int magnitude)
{
    CxLockGuard g(m_lock);
    m_stamp = stamp;
    m_magnitude = std::max(magnitude, 1);
    m_started = Clock::now();
}

// Started at 10000 with magnitude 4, the clock reads 8000 after 500 ms. It stops at 0, where the
// unsigned subtraction would otherwise wrap to a huge stamp.
uint64_t CReverseClock::Now() const
{
    CxLockGuard g(m_lock);
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started).count();
    const uint64_t back = uint64_t(std::max<int64_t>(gone, 0)) * uint64_t(m_magnitude);
    return back >= m_stamp ? 0 : m_stamp - back;
}

int CReverseClock::Magnitude() const
{
    CxLockGuard g(m_lock);
    return m_magnitude;
}
