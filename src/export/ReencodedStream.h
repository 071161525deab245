// Pictures drawn on and coded again, written to an MP4 or Matroska file: each coded packet goes
// to the muxer at the time of the picture it codes (the encoder's delay does not shift it), and
// sound that arrives while the first pictures are still inside the encoder waits for them
// instead of being dropped, so the sound lines up as in a plain export.
#pragma once

#include "MediaMuxer.h"
#include "PictureEncoder.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CReencodedStream {
public:
    // `muxer` is open and outlives the stream; `audio`: the file has a sound stream.
    CReencodedStream(CMediaMuxer* muxer, bool audio) : m_muxer(muxer), m_audio(audio) {}

    bool Open(int width, int height, double fps, std::string* error);
    bool IsOpen() const { return m_open; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The next picture begins another recording (it follows the last without a gap).
    void Continue() { m_continue = true; }
    // One yuv420p picture of the opened size, taken at `timeMs`.
    bool PutPicture(AVFrame* frame, int64_t timeMs, std::string* error);
    // 8000 Hz mono samples following the ones before.
    bool PutAudio(const int16_t* samples, size_t count, std::string* error);
    // Codes what the encoder holds and writes the waiting sound.
    bool Finish(std::string* error);

private:
    struct Placed {
        int64_t timeMs;
        bool continues;
    };
    bool Write(const uint8_t* data, size_t length, bool key, int64_t index, std::string* error);
    bool WriteWaitingAudio(std::string* error);

    CMediaMuxer* m_muxer;
    bool m_audio;
    bool m_open = false;
    int m_width = 0, m_height = 0;
    CPictureEncoder m_encoder;
    std::deque<Placed> m_placed;     // pictures inside the encoder, oldest first
    int64_t m_firstPlaced = 0;       // index of m_placed.front()
    bool m_continue = false;
    std::vector<int16_t> m_waiting;  // sound that came before the file started
};
