#include "EngineRig.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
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

sample::Spec EngineSpec(int channels, int seconds, bool audio)
{
    sample::Spec s;
    s.version = 0x600;
    s.channels = channels;
    s.seconds = seconds;
    s.audio = audio;
    return s;
}

TestRecording* SharedRecording(const std::string& name, const sample::Spec& spec)
{
    static std::map<std::string, std::unique_ptr<TestRecording>> made;
    auto& slot = made[name];
    if (!slot)
        slot = MakeRecording(spec, name);
    return slot.get();
}
