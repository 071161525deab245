/*
 * Builds sample recordings on disk and brings up a real main window to import them. A test writes
 * its folder first, then makes the window, then imports; the import covers all times, so the dates
 * in the spec do not limit what is found.
 */
#include "WindowFixture.h"

#include "CMainWindow.h"
#include "SearchParams.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <chrono>
#include <thread>

bool WriteRecording(const std::string& folder, sample::Spec spec, bool damaged)
{
    std::vector<sample::File> files = sample::Build(spec);
    if (files.empty())
        return false;
    for (sample::File& f : files) {
        if (damaged) {
            // The media itself stays intact; only the index and the duration are emptied, so a
            // repair still has data to rebuild them from.
            for (fixture::Channel& c : f.recording.channels)
                c.index = std::vector<IndexEntry>{};
            f.recording.headerDuration = 0;
        }
        if (!fixture::Write(folder + "/" + f.name, f.recording))
            return false;
    }
    return true;
}

sample::Spec ShortSpec(int year, int month, int day, int hour, int minute, int seconds)
{
    sample::Spec s;
    s.version = 0x600;
    s.channels = 1;
    s.seconds = seconds;
    s.width = 176;
    s.height = 144;
    s.fps = 10;
    s.start = sample::Civil{year, month, day, hour, minute, 0};
    return s;
}

std::unique_ptr<CMainWindow> MakeWindow()
{
    auto w = std::make_unique<CMainWindow>();
    w->OnInit();
    w->show();
    (void)QTest::qWaitForWindowExposed(w.get(), 5000);
    return w;
}

void Import(CMainWindow& w, const std::string& folder)
{
    SearchParams p;
    p.folder = folder;
    p.allTime = true;
    w.ImportFolder(p);
}

