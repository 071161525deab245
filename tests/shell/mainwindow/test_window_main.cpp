// Test main for the window tests: an application on X11 (offscreen when no platform is set, so
// that test discovery works without a display), SDL started as the program starts it, sound
// through SDL's dummy driver unless the environment chooses one, and the fixed failure boxes
// counted instead of shown.
#include "CVideoGroup.h"
#include "SdlVideo.h"
#include "Scratch.h"
#include "Skins.h"

#include <QApplication>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The map's browser refuses to start as root with its sandbox on.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ApplySkin(app);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InitPlaybackSdl();
    CVideoGroup::SetFailureHandler([](const char* text) { ADD_FAILURE() << "failure box: " << text; });
    const int rc = RUN_ALL_TESTS();
    SDL_Quit();
    testsupport::RemoveFreshDirs();
    return rc;
}
