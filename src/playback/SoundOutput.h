// Sound output as the engine drives it: 8000 Hz mono 16-bit samples into a ring of four
// segments whose progress sets `notifyEvent`. AudioOutput plays them on an SDL device;
// CCaptureSound keeps them and plays them out by the clock, without a device.
#pragma once

#include "CxEvent.h"

#include <cstdint>
#include <string>

class CSoundOutput {
public:
    virtual ~CSoundOutput() = default;

    // Opens the output with a ring of 4 x segmentBytes (640 or 320). False when there is no
    // output (the engine then plays without sound).
    virtual bool OpenOutput(uint32_t segmentBytes) = 0;
    virtual void CloseOutput() = 0;
    virtual bool IsOpen() const = 0;
    // Why the last OpenOutput failed, as the system said it.
    virtual std::string OpenError() const { return "no sound output"; }
    // Starts from the ring's start with nothing queued; nothing when playing or not open.
    virtual void StartPlaying() = 0;
    // Stops; the caller sets notifyEvent afterwards so a waiting writer goes on.
    virtual void StopPlaying() = 0;
    virtual bool IsPlaying() const = 0;
    // Queues m bytes of samples; dropped when they do not fit or the output is closed.
    virtual void Write(const uint8_t* samples, uint32_t m) = 0;
    // Hundredths of a decibel (0 full, -10000 silent).
    virtual void SetAttenuation(int hundredthsDb) = 0;
    // Bytes written and not yet played.
    virtual uint32_t QueuedBytes() = 0;

    // Set at each segment start the output passes (when the ring wants more), and by anyone
    // who needs the audio thread to look at the world again.
    CxEvent notifyEvent;
};
