#include "CVideoDraw.h"

#include "PlaybackChannel.h"
#include "SdlVideo.h"

#include <QGuiApplication>
#include <QResizeEvent>

#include <SDL.h>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define VIDORRA_HAVE_XCB 1
#endif

#include <algorithm>

CVideoDraw::CVideoDraw(CPlaybackChannel* channel, QWidget* parent) : QWidget(parent), m_channel(channel)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    MakeBackgroundBlack();
}

CVideoDraw::~CVideoDraw()
{
    CxLockGuard g(SdlCreateLock());
    CxLockGuard r(m_renderLock);
    DestroyRenderer();
}

// Without renderer objects the X server fills the window with its background: black.
void CVideoDraw::MakeBackgroundBlack()
{
#ifdef VIDORRA_HAVE_XCB
    const WId id = winId();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    const uint32_t black = it.data ? it.data->black_pixel : 0;
    xcb_change_window_attributes(c, xcb_window_t(id), XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(c, 0, xcb_window_t(id), 0, 0, 0, 0);
    xcb_flush(c);
#endif
}

// ---- the sink -----------------------------------------------------------------------------

bool CVideoDraw::OpenSink(int, const ChannelFacts& facts)
{
    m_textureWidth = facts.width;
    m_textureHeight = facts.height;
    m_presented = 0;
    return CreateRenderer();
}

void CVideoDraw::CloseSink()
{
    {
        CxLockGuard g(SdlCreateLock());
        CxLockGuard r(m_renderLock);
        // The pane is empty now: no picture of the closed recording stays on it.
        if (m_renderReady.load() && m_sdlRenderer) {
            SDL_SetRenderDrawColor(m_sdlRenderer, 0, 0, 0, 255);
            SDL_RenderClear(m_sdlRenderer);
            SDL_RenderPresent(m_sdlRenderer);
        }
        DestroyRenderer();
    }
    MakeBackgroundBlack();
    update();
}

void CVideoDraw::ShowPicture(const YuvPlanes& picture, uint64_t)
{
    Present(picture);
}

bool CVideoDraw::HasPicture() const
{
    return m_channel && m_channel->HasPicture();
}

bool CVideoDraw::SaveSnapshot(const std::string& path, uint64_t* stamp)
{
    return m_channel && m_channel->SaveSnapshot(path, stamp);
}

// ---- renderer -----------------------------------------------------------------------------

bool CVideoDraw::CreateRenderer()
{
    bool accelerated = true;
    {
        CxLockGuard create(SdlCreateLock());
        CxLockGuard g(m_renderLock);
        DestroyRenderer();
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return false;
        const WId id = winId();
        m_sdlWindow = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(id)));
        if (!m_sdlWindow)
            return false;
        SDL_ShowWindow(m_sdlWindow);
        m_sdlRenderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED);
        if (!m_sdlRenderer) {
            accelerated = false;
            m_sdlRenderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!m_sdlRenderer) {
            DestroyRenderer();
            return false;
        }
        // The render-driver hint may hand out the software renderer for the accelerated call:
        // the title says what was really obtained.
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(m_sdlRenderer, &info) == 0)
            accelerated = accelerated && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        m_sdlTexture = SDL_CreateTexture(m_sdlRenderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STREAMING,
                                         m_textureWidth, m_textureHeight);
        if (!m_sdlTexture) {
            DestroyRenderer();
            return false;
        }
        SDL_SetRenderDrawColor(m_sdlRenderer, 0, 0, 0, 255);
        SDL_RenderClear(m_sdlRenderer);
        SDL_RenderPresent(m_sdlRenderer);
        m_renderReady = true;
    }
    emit rendererMade(accelerated);
    return true;
}

// Callers hold the create lock and renderLock.
void CVideoDraw::DestroyRenderer()
{
    m_renderReady = false;
    if (m_sdlTexture) {
        SDL_DestroyTexture(m_sdlTexture);
        m_sdlTexture = nullptr;
    }
    if (m_sdlRenderer) {
        SDL_DestroyRenderer(m_sdlRenderer);
        m_sdlRenderer = nullptr;
    }
    if (m_sdlWindow) {
        SDL_DestroyWindow(m_sdlWindow);
        m_sdlWindow = nullptr;
    }
}

void CVideoDraw::Present(const YuvPlanes& pic)
{
    if (!pic.y || !pic.u || !pic.v || pic.width <= 0 || pic.height <= 0)
        return;
    CxLockGuard g(m_renderLock);
    if (!m_renderReady.load() || !m_sdlTexture)
        return;
    // Only the part that both the picture and the texture hold, kept to whole chroma samples.
    const int w = std::min(pic.width, m_textureWidth) & ~1;
    const int h = std::min(pic.height, m_textureHeight) & ~1;
    if (w <= 0 || h <= 0)
        return;
    const SDL_Rect part{0, 0, w, h};
    SDL_UpdateYUVTexture(m_sdlTexture, &part, pic.y, pic.strideY, pic.u, pic.strideUV, pic.v, pic.strideUV);
    SDL_RenderClear(m_sdlRenderer);
    SDL_RenderCopy(m_sdlRenderer, m_sdlTexture, &part, nullptr);
    SDL_RenderPresent(m_sdlRenderer);
    ++m_presented;
}

// ---- window events --------------------------------------------------------------------------

void CVideoDraw::paintEvent(QPaintEvent*)
{
    if (!m_renderReady.load())
        return;   // the black window background shows
    // The last picture again from its copy: decoding the same unit twice would feed the
    // decoder a picture it has already used as a reference.
    if (m_channel && m_channel->ShowKept())
        return;
    CxLockGuard g(m_renderLock);
    if (m_renderReady.load() && m_sdlRenderer) {
        SDL_RenderClear(m_sdlRenderer);
        SDL_RenderPresent(m_sdlRenderer);
    }
}

void CVideoDraw::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_renderReady.load())
        return;
    // SDL never learns a foreign window's new size: make window, renderer and texture again.
    if (!CreateRenderer())
        return;   // stays black until decoding restarts
    update();
}

void CVideoDraw::showEvent(QShowEvent* event)
{
    m_visible = true;
    QWidget::showEvent(event);
}

void CVideoDraw::hideEvent(QHideEvent* event)
{
    m_visible = false;
    QWidget::hideEvent(event);
}
