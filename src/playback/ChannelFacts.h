// What a pane learns of its channel's reader when it opens. The threads read these instead of
// asking the reader, which belongs to the read thread while playing.
#pragma once

struct ChannelFacts {
    int videoCodec = 0;       // 0 H.264, else H.265
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int frameInterval = 0;
    bool hasAudio = false;
    int audioFormat = 0;
    bool largeAudioFrames = false;
    bool firstChannelHidden = false;   // of the recording's first reader
};
