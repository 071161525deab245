// Shared by the window tests: recordings written from synthesised media into a scratch
// folder and found as the disk search finds them, an owner that counts end messages, and
// waiting while the event loop runs.
#pragma once

#include "EventLoopWait.h"
#include "CVideoGroup.h"
#include "PlayTarget.h"
#include "SampleRecordings.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct TestRecording {
    Catalogue catalogue;
    PlayTarget target;
    std::string folder;
    ~TestRecording() { DeleteCatalogue(catalogue); }
};

// Writes the recording of `spec` under the scratch folder's `name` and opens it; null on failure.
// `alter`, when given, changes each file's description before it is written (damage, header fields).
std::unique_ptr<TestRecording> MakeRecording(const sample::Spec& spec, const std::string& name,
                                             const std::function<void(fixture::Recording&)>& alter = {});

// The scratch folder of this test process.
std::string ScratchFolder();

class EndCounter : public QObject {
public:
    std::atomic<int> ends{0};

protected:
    bool event(QEvent* e) override;
};

