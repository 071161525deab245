// A build without FFmpeg cannot burn the facts in: its stand-in is never made, as no MP4 or
// Matroska file opens there (MediaAbsent.cpp), and refuses every picture if it were.
#pragma once

#include "PictureAdjust.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CMediaMuxer;
struct PictureFacts;
struct VideoDescription;

class CBurnedVideo {
public:
    CBurnedVideo(CMediaMuxer*, bool, bool = true, const LumaTable* = nullptr) {}
    bool Describe(const VideoDescription&, std::string* error) { return Refuse(error); }
    void Continue() {}
    bool PutVideo(const uint8_t*, uint32_t, int64_t, const PictureFacts&, std::string* error) { return Refuse(error); }
    bool PutAudio(const int16_t*, size_t, std::string* error) { return Refuse(error); }
    bool Finish(std::string*) { return true; }

private:
    static bool Refuse(std::string* error)
    {
        *error = "this build has no FFmpeg: overlay";
        return false;
    }
};
