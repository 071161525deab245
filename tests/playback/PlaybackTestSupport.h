// Shared by the window tests of playback: the recordings, an owner that counts end messages,
// and waiting while the event loop runs.
#pragma once

#include "CVideoGroup.h"
#include "EventLoopWait.h"
#include "RecordingSupport.h"

#include <QObject>

#include <atomic>

class EndCounter : public QObject {
public:
    std::atomic<int> ends{0};

protected:
    bool event(QEvent* e) override;
};
