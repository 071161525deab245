/*
 * Polls a condition between short bursts of Qt event processing, with RunFor waiting on a
 * condition that never holds.
 */
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>
#include <thread>

bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        // Asks once more at the deadline, in case the condition came true since the loop's test.
        if (std::chrono::steady_clock::now() >= until)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void RunFor(int ms)
{
    RunUntil([] { return false; }, ms);
}

bool HaveRealWindows()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
