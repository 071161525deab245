// SDL set-up for video panes inside Qt windows. Presenting from the draw threads is only safe
// with SDL kept off OpenGL: the software render driver and no framebuffer acceleration.
#pragma once

#include "CxMutex.h"

// SDL_Init with video and audio and the hints the panes rely on; call once at start-up,
// before any pane creates its renderer. True when SDL's video subsystem is up.
bool InitPlaybackSdl();
// Held while any pane creates or destroys its SDL window, renderer or texture.
CxMutex& SdlCreateLock();
