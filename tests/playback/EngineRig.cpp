/*
 * Polls a condition against a monotonic deadline, so changes to the system clock do not affect the
 * wait.
 */
#include "EngineRig.h"

#include <chrono>
#include <memory>
#include <thread>

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        // Asks once more at the deadline, so a condition met during the last sleep still counts.
        if (std::chrono::steady_clock::now() >= until)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

