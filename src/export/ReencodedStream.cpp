/*
 * Feeds pictures through the H.264 encoder and hands the packets to the muxer under the times the
 * pictures came in with. PutPicture queues a time for each picture, and Write, called back by the
 * encoder with a packet and its index, takes the matching entry off the queue. Sound goes straight
 * to the muxer once that reports Written; before that it is held in m_waiting, which Write and
 * Finish hand on. Open comes first and Finish last, since the encoder may still hold pictures.
 */
#include "ReencodedStream.h"

bool CReencodedStream::Open(int width, int height, double fps, std::string* error)
{
    if (!m_encoder.Open(width, height, fps, error))
        return false;
    MuxerVideo video;
    video.width = width;
    video.height = height;
    video.fps = fps;
    video.hevc = false;
    m_muxer->Describe(video, m_audio);
    m_width = width;
    m_height = height;
    m_open = true;
    return true;
}

bool CReencodedStream::PutPicture(AVFrame* frame, int64_t timeMs, std::string* error)
{
    // Queued before Put, because the encoder can call Write from inside that call and Write looks
    // for the place here.
    m_placed.push_back(Placed{timeMs, m_continue});
    m_continue = false;
    return m_encoder.Put(
        frame, [&](const uint8_t* d, size_t n, bool key, int64_t index) { return Write(d, n, key, index, error); },
        error);
}

bool CReencodedStream::Write(const uint8_t* data, size_t length, bool key, int64_t index, std::string* error)
{
    // Packets leave in picture order: drop the places of pictures the encoder skipped.
    while (!m_placed.empty() && m_firstPlaced < index) {
        m_placed.pop_front();
        ++m_firstPlaced;
    }
    if (m_placed.empty() || m_firstPlaced != index) {
        *error = "the H.264 encoder returned a picture out of order";
        return false;
    }
    const Placed place = m_placed.front();
    m_placed.pop_front();
    ++m_firstPlaced;
    if (place.continues)
        m_muxer->Continue();
    if (!m_muxer->PutVideo(data, uint32_t(length), key, place.timeMs)) {
        *error = m_muxer->Error();
        return false;
    }
    return WriteWaitingAudio(error);
}

bool CReencodedStream::WriteWaitingAudio(std::string* error)
{
    // Sound stays queued until the muxer reports Written, which is why Write comes here after each
    // packet it has stored.
    if (m_waiting.empty() || !m_muxer->Written())
        return true;
    const bool ok = m_muxer->PutAudio(m_waiting.data(), m_waiting.size());
    m_waiting.clear();
    if (!ok)
        *error = m_muxer->Error();
    return ok;
}

bool CReencodedStream::PutAudio(const int16_t* samples, size_t count, std::string* error)
{
    if (!m_audio || count == 0)
        return true;
    if (!m_muxer->Written()) {
        // Sound before any picture went in has nothing to go with, as in a plain export.
        if (m_encoder.Pictures() > 0)
            m_waiting.insert(m_waiting.end(), samples, samples + count);
        return true;
    }
    if (!m_muxer->PutAudio(samples, count)) {
        *error = m_muxer->Error();
        return false;
    }
    return true;
}

bool CReencodedStream::Finish(std::string* error)
{
    if (!m_open)
        return true;
    // Cleared before the flush, so a second Finish returns true without flushing again, even when
    // this one failed.
    m_open = false;
    const bool ok = m_encoder.Flush(
        [&](const uint8_t* d, size_t n, bool key, int64_t index) { return Write(d, n, key, index, error); }, error);
    return ok && WriteWaitingAudio(error);
}
