#include "SdlVideo.h"

#include <SDL.h>

bool InitPlaybackSdl()
{
    // Hints first: SDL reads some of them when the subsystems start.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_RENDER_DIRECT3D_THREADSAFE, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_ENABLE_MESSAGELOOP, "0");
    // The panes' windows belong to Qt; SDL must not treat them as its own.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "0");
    // Separately: a machine without sound must still get pictures.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

CxMutex& SdlCreateLock()
{
    static CxMutex lock;
    return lock;
}
