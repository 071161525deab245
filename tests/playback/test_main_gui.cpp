// Test main for the window tests: a QApplication on X11 (offscreen when no platform is set,
// so that test discovery works without a display), SDL started as the program starts it,
// sound to a file through SDL's disk driver unless the environment chooses a driver, and
// the fixed failure boxes counted instead of shown.
#include "CVideoGroup.h"
#include "PlaybackTestSupport.h"
#include "Scratch.h"
#include "SdlVideo.h"

#include <QApplication>

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

std::atomic<int> g_failureBoxes{0};

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const std::string soundFile = ScratchFolder() + "/sound.raw";
    if (!std::getenv("VIDORRA_TEST_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
    } else {
        setenv("SDL_AUDIODRIVER", std::getenv("VIDORRA_TEST_AUDIODRIVER"), 1);
    }
    QApplication app(argc, argv);
    // Without real windows (test discovery) SDL video has nothing to draw on.
    if (HaveRealWindows())
        InitPlaybackSdl();
    CVideoGroup::SetFailureHandler([](const char*) { ++g_failureBoxes; });
    const int rc = RUN_ALL_TESTS();
    SDL_Quit();
    testsupport::RemoveFreshDirs();
    return rc;
}
