// Vidorra: start-up and shutdown in order. Settings, language texts, SDL (video and sound,
// kept off OpenGL so panes can present from their draw threads), the Qt application on X11,
// the main window and its event loop; then playback, workers and SDL are ended in turn.
//
//   vidorra            opens the window
//   vidorra FOLDER     imports FOLDER (all time) at start
//   vidorra FILE       plays that recording file
//   vidorra --help | --version
#include "AppSettings.h"
#include "CMainWindow.h"
#include "LangTexts.h"
#include "Process.h"
#include "SdlVideo.h"
#include "StartupArguments.h"
#include "Skins.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The panes are X11 windows that SDL draws into: on Wayland Qt still has to use X11 (XWayland).
void ChooseX11Platform()
{
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace

int main(int argc, char** argv)
{
    const StartupArguments arguments = ParseStartupArguments(argc, argv);
    if (arguments.exit)
        return arguments.exitCode;
    LoadSettings();
    LoadLanguageFile();
    ApplyLanguageLocale();
    // Software render driver and no framebuffer acceleration: the Direct3D hints have no
    // counterpart here, and a hidden GL context would break presenting from other threads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InitPlaybackSdl();

    ChooseX11Platform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vidorra"));
    ApplySkin(app);

    int rc = 0;
    {
        CMainWindow window;
        window.OnInit();
        window.show();
        // A request to end (SIGTERM, SIGINT; Ctrl+C on Windows) closes the window like its own
        // button, so that the shutdown below still stops playback and joins the workers.
        os::CallOnStopRequest([&window] {
            QMetaObject::invokeMethod(&window, [&window] { window.CloseMain(); }, Qt::QueuedConnection);
        });
        if (!arguments.path.isEmpty()) {
            const QString argument = arguments.path;
            QTimer::singleShot(0, &window, [&window, argument] { window.OpenStartPath(argument); });
        }
        rc = app.exec();
        os::CallOnStopRequest({});
        // Playback stopped and both workers joined (also when the loop ended some other way).
        window.CloseMain();
    }
    SDL_Quit();
    return rc;
}
