#include "CVideoDraw.h"

#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "H264Decoder.h"
#include "HevcDecoder.h"
#include "ImageEncode.h"
#include "SdlVideo.h"

#include <QGuiApplication>
#include <QResizeEvent>

#include <SDL.h>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define VIDORRA_HAVE_XCB 1
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>

namespace {
// Row-by-row copy of one plane into a tightly packed one.
void CopyPlane(uint8_t* dst, const uint8_t* src, int width, int height, int stride)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + size_t(row) * size_t(width), src + size_t(row) * size_t(stride), size_t(width));
}
} // namespace

CVideoDraw::CVideoDraw(CVideoPort* port) : QWidget(port), m_port(port)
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
    StopDecoding();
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

// ---- decoding ---------------------------------------------------------------------------

bool CVideoDraw::StartDecoding()
{
    StopDecoding();
    const ChannelFacts& f = m_port->Facts();
    m_hevc = f.videoCodec != 0;
    const int w = f.width;
    const int h = f.height;
    if (m_hevc) {
        const HevcDecInitParam param = MakeHevcDecInitParam(m_port->channel, w, h);
        if (HevcDecCreate(&m_hevcDecoder, &param) != 0 || !m_hevcDecoder) {
            m_hevcDecoder = nullptr;
            CVideoGroup::ShowFailure("CreateDecoder failed!!!");
            return false;
        }
    } else {
        const int buffers = m_port->Reader() ? m_port->Facts().frameRate : 25;
        const H264DecAttr attr = MakeH264DecAttr(w, buffers);
        m_h264Decoder = H264DecCreate(&attr);
        if (!m_h264Decoder) {
            CVideoGroup::ShowFailure("CreateDecoder failed!!!");
            return false;
        }
    }
    if (!CreateRenderer()) {
        DestroyDecoder();
        CVideoGroup::ShowFailure("CreateDDraw failed!!!");
        return false;
    }
    try {
        const size_t pixels = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
        m_workBuffer.assign(pixels * 3, 0);
        m_planeY.assign(pixels * 2, 0);
        m_planeU.assign(size_t(std::max(w, 0) / 2) * size_t(std::max(h, 0) / 2), 128);
        m_planeV.assign(m_planeU.size(), 128);
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        DestroyRenderer();
        DestroyDecoder();
        return false;
    }
    m_pictureWidth = w;
    m_pictureHeight = h;
    m_havePicture = false;
    m_presented = 0;

    // Show the pane's first picture before playback starts.
    m_port->group->ReadStep(m_port, false);
    if (CxMemUnit* unit = PopUnit()) {
        CxLockGuard g(m_drawLock);
        if (!(m_port->channel == 0 && f.firstChannelHidden))
            DecodeAndShow(unit);
        delete unit;
    }

    m_wakeEvent.Reset();
    m_stopFlag = false;
    try {
        m_drawThread = std::thread(&CVideoDraw::DrawThreadMain, this);
    } catch (...) {
        m_stopFlag = true;
        FreeBuffers();
        DestroyRenderer();
        DestroyDecoder();
        return false;
    }
    return true;
}

void CVideoDraw::StopDecoding()
{
    m_stopFlag = true;
    m_wakeEvent.Set();
    if (m_drawThread.joinable())
        m_drawThread.join();
    {
        CxLockGuard g(SdlCreateLock());
        CxLockGuard r(m_renderLock);
        DestroyRenderer();
    }
    DestroyDecoder();
    ClearQueue();
    {
        CxLockGuard g(m_drawLock);
        delete m_currentUnit;
        m_currentUnit = nullptr;
    }
    FreeBuffers();
    m_paused = false;
    m_wakeEvent.Reset();
    update();
}

void CVideoDraw::DestroyDecoder()
{
    if (m_hevcDecoder) {
        HevcDecDelete(m_hevcDecoder);
        m_hevcDecoder = nullptr;
    }
    if (m_h264Decoder) {
        H264DecDestroy(m_h264Decoder);
        m_h264Decoder = nullptr;
    }
}

void CVideoDraw::FreeBuffers()
{
    CxLockGuard g(m_planeLock);
    std::vector<uint8_t>().swap(m_workBuffer);
    std::vector<uint8_t>().swap(m_planeY);
    std::vector<uint8_t>().swap(m_planeU);
    std::vector<uint8_t>().swap(m_planeV);
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    m_havePicture = false;
}

bool CVideoDraw::QueueHasRoom()
{
    if (!m_port->entry)
        return false;
    int bound = 25;
    if (m_port->Reader())
        bound = m_port->Facts().frameRate;
    // A reader that reports no frame rate still gets a second's worth at 25 frames.
    if (bound <= 0)
        bound = 25;
    CxLockGuard g(m_queueLock);
    return m_unitQueue.size() < size_t(bound);
}

void CVideoDraw::PushUnit(CxMemUnit* unit)
{
    {
        CxLockGuard g(m_queueLock);
        m_unitQueue.push_back(unit);
    }
    m_wakeEvent.Set();
}

CxMemUnit* CVideoDraw::PopUnit()
{
    CxLockGuard g(m_queueLock);
    if (m_unitQueue.empty())
        return nullptr;
    CxMemUnit* unit = m_unitQueue.front();
    m_unitQueue.pop_front();
    return unit;
}

void CVideoDraw::ClearQueue()
{
    std::deque<CxMemUnit*> dropped;
    {
        CxLockGuard g(m_queueLock);
        dropped.swap(m_unitQueue);
    }
    for (CxMemUnit* u : dropped)
        delete u;
}

size_t CVideoDraw::QueuedUnits()
{
    CxLockGuard g(m_queueLock);
    return m_unitQueue.size();
}

bool CVideoDraw::DecodeAndShow(CxMemUnit* unit)
{
    if (!unit)
        return false;
    // Decode only what the unit really holds: an over-long record holds its head alone.
    const uint32_t length = std::min(unit->Head()->length, unit->Held());
    if (length == 0 || length > kMaxPayload || length > m_workBuffer.size() || m_workBuffer.empty())
        return false;
    std::memcpy(m_workBuffer.data(), unit->Payload(), length);
    const uint64_t stamp = unit->Head()->timestamp;
    m_port->lastTimestamp = stamp;
    if (m_port->isMaster.load())
        m_port->group->SetMasterTimestamp(stamp);

    if (m_hevc) {
        if (!m_hevcDecoder)
            return false;
        HevcDecInput in;
        in.stream = m_workBuffer.data();
        in.length = length;
        HevcDecOutput out;
        out.consumed = 0;
        out.status = kHevcCallAgain;
        // Bounded: a decoder that neither consumes nor finishes must not hold the thread.
        for (int calls = 0; calls < 4096; ++calls) {
            if (HevcDecDecode(m_hevcDecoder, &in, &out) != 0)
                return true;
            if (out.status == kHevcInputUsed || out.status == kHevcNoMore)
                return true;
            if (out.status == kHevcPicture && m_visible.load()) {
                KeepPicture(out.planeY, out.planeU, out.planeV, out.width, out.height, out.strideY, out.strideUV);
                Present(out.planeY, out.planeU, out.planeV, out.width, out.height, out.strideY, out.strideUV);
            }
            const uint32_t used = std::min(out.consumed, in.length);
            in.stream += used;
            in.length -= used;
            out.consumed = 0;
            out.status = kHevcCallAgain;
        }
        return true;
    }

    if (!m_h264Decoder)
        return false;
    H264DecPicture pic;
    std::memset(&pic, 0, sizeof pic);
    int r = H264DecFrame(m_h264Decoder, m_workBuffer.data(), length, 0, &pic, 0);
    for (int calls = 0; r != -1 && r != -2 && calls < 4096; ++calls) {
        if (r == 0 && m_visible.load()) {
            KeepPicture(pic.planeY, pic.planeU, pic.planeV, pic.width, pic.height, pic.strideY, pic.strideUV);
            Present(pic.planeY, pic.planeU, pic.planeV, pic.width, pic.height, pic.strideY, pic.strideUV);
        }
        std::memset(&pic, 0, sizeof pic);
        r = H264DecFrame(m_h264Decoder, nullptr, 0, 0, &pic, 0);
    }
    return true;
}

void CVideoDraw::KeepPicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                             int strideY, int strideUV)
{
    if (!y || !u || !v || width <= 0 || height <= 0 || strideY < width || strideUV < width / 2)
        return;
    CxLockGuard g(m_planeLock);
    const size_t lumaBytes = size_t(width) * size_t(height);
    const size_t chromaBytes = size_t(width / 2) * size_t(height / 2);
    if (width != m_pictureWidth || height != m_pictureHeight || m_planeY.size() < lumaBytes ||
        m_planeU.size() < chromaBytes) {
        try {
            m_planeY.assign(lumaBytes, 0);
            m_planeU.assign(chromaBytes, 128);
            m_planeV.assign(chromaBytes, 128);
        } catch (const std::bad_alloc&) {
            m_planeY.clear();
            m_planeU.clear();
            m_planeV.clear();
            m_pictureWidth = m_pictureHeight = 0;
            m_havePicture = false;
            return;
        }
        m_pictureWidth = width;
        m_pictureHeight = height;
    }
    CopyPlane(m_planeY.data(), y, width, height, strideY);
    CopyPlane(m_planeU.data(), u, width / 2, height / 2, strideUV);
    CopyPlane(m_planeV.data(), v, width / 2, height / 2, strideUV);
    m_havePicture = true;
}

void CVideoDraw::DrawThreadMain()
{
    const bool hidden = m_port->channel == 0 && m_port->Facts().firstChannelHidden;
    while (!m_stopFlag.load()) {
        bool empty;
        {
            CxLockGuard g(m_queueLock);
            empty = m_unitQueue.empty();
        }
        if (m_paused.load() || empty) {
            // Woken early by a new unit or by stopping.
            m_wakeEvent.Wait(1);
            continue;
        }
        {
            CxLockGuard g(m_drawLock);
            delete m_currentUnit;
            m_currentUnit = PopUnit();
            if (m_currentUnit && !hidden) {
                DecodeAndShow(m_currentUnit);
            } else if (m_currentUnit) {
                // Not shown, but its time still counts: when this pane paces the others,
                // a frozen time stamp would hold every other pane back for good.
                const uint64_t stamp = m_currentUnit->Head()->timestamp;
                m_port->lastTimestamp = stamp;
                if (m_port->isMaster.load())
                    m_port->group->SetMasterTimestamp(stamp);
            }
        }
        m_wakeEvent.Wait(0);
    }
}

// ---- renderer -----------------------------------------------------------------------------

bool CVideoDraw::CreateRenderer()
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
    bool accelerated = true;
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
    m_port->hardwareRender = accelerated;
    m_port->RepaintFrame();

    const ChannelFacts& f = m_port->Facts();
    m_textureWidth = f.width;
    m_textureHeight = f.height;
    m_sdlTexture = SDL_CreateTexture(m_sdlRenderer, SDL_PIXELFORMAT_YV12, SDL_TEXTUREACCESS_STREAMING, m_textureWidth,
                                     m_textureHeight);
    if (!m_sdlTexture) {
        DestroyRenderer();
        return false;
    }
    SDL_SetRenderDrawColor(m_sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(m_sdlRenderer);
    SDL_RenderPresent(m_sdlRenderer);
    m_renderReady = true;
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

void CVideoDraw::Present(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int strideY,
                         int strideUV)
{
    if (!y || !u || !v || width <= 0 || height <= 0)
        return;
    CxLockGuard g(m_renderLock);
    if (!m_renderReady.load() || !m_sdlTexture)
        return;
    // Only the part that both the picture and the texture hold, kept to whole chroma samples.
    const int w = std::min(width, m_textureWidth) & ~1;
    const int h = std::min(height, m_textureHeight) & ~1;
    if (w <= 0 || h <= 0)
        return;
    const SDL_Rect part{0, 0, w, h};
    SDL_UpdateYUVTexture(m_sdlTexture, &part, y, strideY, u, strideUV, v, strideUV);
    SDL_RenderClear(m_sdlRenderer);
    SDL_RenderCopy(m_sdlRenderer, m_sdlTexture, &part, nullptr);
    SDL_RenderPresent(m_sdlRenderer);
    ++m_presented;
}

void CVideoDraw::PresentKept()
{
    CxLockGuard g(m_planeLock);
    if (!m_havePicture || m_pictureWidth <= 0 || m_pictureHeight <= 0)
        return;
    Present(m_planeY.data(), m_planeU.data(), m_planeV.data(), m_pictureWidth, m_pictureHeight, m_pictureWidth,
            m_pictureWidth / 2);
}

// ---- window events --------------------------------------------------------------------------

void CVideoDraw::paintEvent(QPaintEvent*)
{
    if (!m_renderReady.load())
        return;   // the black window background shows
    // The last picture again from its copy: decoding the same unit twice would feed the
    // decoder a picture it has already used as a reference.
    CxLockGuard g(m_drawLock);
    PresentKept();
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

// ---- snapshot -------------------------------------------------------------------------------

bool CVideoDraw::SaveSnapshot(const std::string& path)
{
    std::vector<uint8_t> bytes;
    {
        CxLockGuard g(m_planeLock);
        if (!m_port->entry || m_pictureWidth <= 0 || m_pictureHeight <= 0 || m_planeY.empty())
            return false;
        ImageKind kind = ImageKindForPath(path);
        if (kind == ImageKind::Unknown)
            kind = ImageKind::Bmp;
        const YuvPlanes planes =
            PackedPlanes(m_planeY.data(), m_planeU.data(), m_planeV.data(), m_pictureWidth, m_pictureHeight);
        try {
            bytes = EncodePicture(planes, kind);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (bytes.empty())
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    f.close();
    return bool(f);
}
