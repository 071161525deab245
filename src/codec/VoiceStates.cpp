/*
 * Maps a recording's audio format to a coding and to the block reset for that coding, with
 * ForAudioFormat going through VoiceCodingForAudioFormat so that the two cannot disagree.
 */
#include "VoiceStates.h"

#include <initializer_list>

int VoiceCodingForAudioFormat(int audioFormat)
{
    switch (audioFormat) {
    case 0: return kVoiceG726_16;
    case 5: return kVoiceMuLaw;
    case 6: return kVoiceG726_40;
    }
    return kVoiceDvi4;
}

VoiceStates::~VoiceStates()
{
    for (void* s : {static_cast<void*>(stateA), static_cast<void*>(stateB), static_cast<void*>(stateC),
                    static_cast<void*>(stateD)})
        VoiceDecRelease(s);
}

void VoiceStates::ResetAll()
{
    VoiceDecReset(stateC, kVoiceMuLaw);
    VoiceDecReset(stateA, kVoiceG726_16);
    VoiceDecReset(stateB, kVoiceG726_40);
    VoiceDecReset(stateD, kVoiceDvi4);
}

void* VoiceStates::ForAudioFormat(int audioFormat)
{
    switch (VoiceCodingForAudioFormat(audioFormat)) {
    case kVoiceG726_16: return stateA;
    case kVoiceG726_40: return stateB;
    case kVoiceMuLaw: return stateC;
    }
    // The DVI4 block, which also serves the formats that the mapping does not list.
    return stateD;
}
