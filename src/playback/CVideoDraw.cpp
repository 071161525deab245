/*
 * Shows decoded YUV pictures on a native Qt window through an SDL renderer and turns wheel and
 * drag into a magnified view. Opening the sink builds the SDL objects; each picture then passes
 * through Present, which uploads it to the texture, and DrawLocked, which crops, scales and
 * presents it. Changes of view or adjustment only alter state under the render lock and queue a
 * repaint, and paintEvent then asks the channel to show its kept picture again. Where both locks
 * are needed, the SDL create lock is taken before the render lock.
 */
#include "CVideoDraw.h"

#include "PlaybackChannel.h"
#include "SdlVideo.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <SDL.h>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
// Without this header MakeBackgroundBlack compiles to an empty body.
#define VIDORRA_HAVE_XCB 1
#endif

#include <algorithm>
#include <cmath>

namespace {
// Shared by all panes, and atomic so that a draw can read it while SetKeepProportions writes it.
std::atomic<bool> g_keepProportions{false};
// One wheel notch enlarges by a quarter.
constexpr double kNotchFactor = 1.25;
}

CVideoDraw::CVideoDraw(CPlaybackChannel* channel, QWidget* parent) : QWidget(parent), m_channel(channel)
{
    // SDL wraps an existing window, so this widget needs a native one of its own rather than a
    // share of its parent's.
    setAttribute(Qt::WA_NativeWindow);
    // Together with the null paintEngine this keeps Qt from painting over what SDL presents; the
    // next three lines stop Qt from filling the background before each paint.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    MakeBackgroundBlack();
}

CVideoDraw::~CVideoDraw()
{
    // DestroyRenderer needs both locks. The native window still exists here, because the QWidget
    // base is destroyed only after this body.
    CxLockGuard g(SdlCreateLock());
    CxLockGuard r(m_renderLock);
    DestroyRenderer();
}

// Without renderer objects the X server fills the window with its background: black.
void CVideoDraw::MakeBackgroundBlack()
{
#ifdef VIDORRA_HAVE_XCB
    // winId() makes the native window if there is none yet, so this also works from the
    // constructor.
    const WId id = winId();
    // Null when Qt does not run on X11; the window then keeps the background it has.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    const uint32_t black = it.data ? it.data->black_pixel : 0;
    // A new background pixel does not repaint anything by itself. The clear does, and its zero
    // width and height reach to the window's edges.
    xcb_change_window_attributes(c, xcb_window_t(id), XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(c, 0, xcb_window_t(id), 0, 0, 0, 0);
    // xcb buffers its requests; the flush sends them now.
    xcb_flush(c);
#endif
}

// ---- the sink -----------------------------------------------------------------------------

bool CVideoDraw::OpenSink(int, const ChannelFacts& facts)
{
    // The texture gets the size announced here, so it must be set before CreateRenderer. Pictures
    // of another size are cut to fit in Present.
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
    // With the renderer gone the window background is what shows. This touches no SDL object, so
    // it runs after both locks are released.
    MakeBackgroundBlack();
    update();
}

// The time stamp is not needed for drawing; a snapshot gets its stamp from the channel's kept
// picture.
void CVideoDraw::ShowPicture(const YuvPlanes& picture, uint64_t)
{
    Present(picture);
}

bool CVideoDraw::HasPicture() const
{
    return m_channel && m_channel->HasPicture();
}

bool CVideoDraw::TakeSnapshot(Snapshot* out)
{
    if (!m_channel || !out)
        return false;
    {
        // The adjustment is read before the picture is copied and the view after it, because the
        // crop depends on the copied picture's size. The render lock is not held during the call
        // into the channel.
        CxLockGuard g(m_renderLock);
        out->shown = PictureCrop{};
        out->adjusted = !m_adjust.IsNeutral();
        out->table = m_table;
    }
    if (!m_channel->CopyKeptPicture(&out->picture, &out->stamp))
        return false;
    CxLockGuard g(m_renderLock);
    if (m_zoom > 1.0) {
        // At zoom 2 with the corner at 0.25, 0.25, a 704x576 picture gives the crop 176, 144,
        // 352x288.
        const SDL_Rect src = SourceLocked(out->picture.width, out->picture.height);
        out->shown = PictureCrop{src.x, src.y, src.w, src.h};
    }
    return true;
}

// Works only on the snapshot's own copies, so it takes no lock and later changes to the pane do
// not affect it. Running out of memory gives an empty result, like any other failure to make the
// image.
std::vector<uint8_t> CVideoDraw::Snapshot::Encode(ImageKind kind, bool shownPart, bool applyAdjust) const
{
    const bool cut = shownPart && !shown.IsWhole();
    const bool table_ = applyAdjust && adjusted;
    try {
        // With nothing to cut or adjust, the picture is encoded directly and the extra copy is
        // spared.
        if (!cut && !table_)
            return EncodePicture(picture.Planes(), kind);
        PackedPicture part;
        if (!CopyPicturePart(picture.Planes(), cut ? shown : PictureCrop{}, table_ ? &table : nullptr, &part))
            return {};
        return EncodePicture(part.Planes(), kind);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool CVideoDraw::SaveSnapshot(const std::string& path, uint64_t* stamp, bool shownPart, bool adjusted)
{
    // The plain picture needs neither view nor adjustment, so the channel writes it itself.
    if (!shownPart && !adjusted)
        return m_channel && m_channel->SaveSnapshot(path, stamp);
    Snapshot snap;
    if (!TakeSnapshot(&snap))
        return false;
    ImageKind kind = ImageKindForPath(path);
    if (kind == ImageKind::Unknown)
        kind = ImageKind::Bmp;
    if (!WriteImageFile(path, snap.Encode(kind, shownPart, adjusted)))
        return false;
    // On this path the caller's stamp changes only once the file is written.
    if (stamp)
        *stamp = snap.stamp;
    return true;
}

// ---- magnifier and adjustment -----------------------------------------------------------------

void CVideoDraw::SetKeepProportions(bool keep)
{
    g_keepProportions = keep;
}

bool CVideoDraw::KeepProportions()
{
    return g_keepProportions.load();
}

// The shapes are compared by cross-multiplying in 64 bits, which avoids rounding and overflow. A
// 704x576 picture in 800x600 is limited by height: the width is 600*704/576 = 733 and the left bar
// 33. In 400x600 it is limited by width: the height is 327 and the top bar 136. With an empty size
// or without `keep`, the whole area is used.
QRect CVideoDraw::PictureArea(int areaW, int areaH, int pictureW, int pictureH, bool keep)
{
    if (!keep || pictureW <= 0 || pictureH <= 0 || areaW <= 0 || areaH <= 0)
        return QRect(0, 0, areaW, areaH);
    // The widest picture of the right shape that fits, centred; the rest stays black.
    if (int64_t(areaW) * pictureH <= int64_t(areaH) * pictureW) {
        const int h = int(std::lround(double(areaW) * pictureH / pictureW));
        return QRect(0, (areaH - h) / 2, areaW, h);
    }
    const int w = int(std::lround(double(areaH) * pictureW / pictureH));
    return QRect((areaW - w) / 2, 0, w, areaH);
}

// Takes the render lock itself, so ZoomAbout and PanBy call it before they lock. Until a picture
// has been drawn, the texture size stands in for the picture size.
QRect CVideoDraw::WidgetPictureArea() const
{
    int w, h;
    {
        CxLockGuard g(m_renderLock);
        w = m_drawnWidth > 0 ? m_drawnWidth : m_textureWidth;
        h = m_drawnHeight > 0 ? m_drawnHeight : m_textureHeight;
    }
    return PictureArea(width(), height(), w, h, KeepProportions());
}

// The zoom is limited first, since the span follows from it. At zoom 4 the span is 0.25 and the
// corner may go up to 0.75; at zoom 1 the corner is forced to 0.
void CVideoDraw::ClampViewLocked()
{
    m_zoom = std::clamp(m_zoom, 1.0, kMaxZoom);
    const double span = 1.0 / m_zoom;
    m_viewX = std::clamp(m_viewX, 0.0, 1.0 - span);
    m_viewY = std::clamp(m_viewY, 0.0, 1.0 - span);
}

void CVideoDraw::ZoomAbout(double factor, QPointF at)
{
    const QRect area = WidgetPictureArea();
    if (area.width() <= 0 || area.height() <= 0 || factor <= 0)
        return;
    // A pointer over a black bar counts as the nearest picture edge.
    const double fx = std::clamp((at.x() - area.left()) / area.width(), 0.0, 1.0);
    const double fy = std::clamp((at.y() - area.top()) / area.height(), 0.0, 1.0);
    {
        CxLockGuard g(m_renderLock);
        // px, py is the picture point under the pointer, and the new corner is chosen to keep it
        // there. From zoom 1 with fx 0.75 and factor 2, the corner becomes 0.75 - 0.375 = 0.375,
        // and 0.375 + 0.75/2 is 0.75 again.
        const double px = m_viewX + fx / m_zoom;
        const double py = m_viewY + fy / m_zoom;
        // Limited before the corner is worked out; otherwise the view would slide at the largest
        // zoom although nothing is enlarged.
        m_zoom = std::clamp(m_zoom * factor, 1.0, kMaxZoom);
        m_viewX = px - fx / m_zoom;
        m_viewY = py - fy / m_zoom;
        ClampViewLocked();
    }
    Redraw();
}

void CVideoDraw::PanBy(QPointF delta)
{
    const QRect area = WidgetPictureArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    {
        CxLockGuard g(m_renderLock);
        if (m_zoom <= 1.0)
            return;
        // Subtracted, so the picture follows the pointer. Dragging 100 pixels right across an 800
        // pixel area at zoom 2 moves the corner left by 100/800/2 = 0.0625.
        m_viewX -= delta.x() / area.width() / m_zoom;
        m_viewY -= delta.y() / area.height() / m_zoom;
        ClampViewLocked();
    }
    Redraw();
}

void CVideoDraw::ResetView()
{
    {
        CxLockGuard g(m_renderLock);
        m_zoom = 1.0;
        m_viewX = m_viewY = 0.0;
    }
    Redraw();
}

double CVideoDraw::Zoom() const
{
    CxLockGuard g(m_renderLock);
    return m_zoom;
}

QRectF CVideoDraw::ShownPart() const
{
    CxLockGuard g(m_renderLock);
    return QRectF(m_viewX, m_viewY, 1.0 / m_zoom, 1.0 / m_zoom);
}

void CVideoDraw::SetAdjust(const PictureAdjust& adjust)
{
    {
        // The adjustment and its table change under one lock, so Present never pairs one with the
        // other's old value.
        CxLockGuard g(m_renderLock);
        m_adjust = adjust.Clamped();
        m_table = MakeLumaTable(m_adjust);
    }
    Redraw();
}

PictureAdjust CVideoDraw::Adjust() const
{
    CxLockGuard g(m_renderLock);
    return m_adjust;
}

void CVideoDraw::Redraw()
{
    // Paused or not, the kept picture is shown again at once with the new view; while
    // playing, the next picture would do it a moment later anyway.
    update();
}

// ---- renderer -----------------------------------------------------------------------------

bool CVideoDraw::CreateRenderer()
{
    bool accelerated = true;
    {
        CxLockGuard create(SdlCreateLock());
        CxLockGuard g(m_renderLock);
        // A repeated call, as after a resize, starts by releasing the earlier objects.
        DestroyRenderer();
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return false;
        const WId id = winId();
        m_sdlWindow = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(id)));
        if (!m_sdlWindow)
            return false;
        SDL_ShowWindow(m_sdlWindow);
        // Hardware first, then software, so a machine without acceleration still gets a picture.
        m_sdlRenderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED);
        if (!m_sdlRenderer) {
            accelerated = false;
            m_sdlRenderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!m_sdlRenderer) {
            // Also releases the SDL window made above.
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
        // Set last, when window, renderer and texture all exist, because the event handlers test
        // it without the lock.
        m_renderReady = true;
    }
    // Emitted after the locks are released, so a directly connected slot can call back into this
    // widget.
    emit rendererMade(accelerated);
    return true;
}

// Callers hold the create lock and renderLock.
void CVideoDraw::DestroyRenderer()
{
    // The texture goes before its renderer and the renderer before its window. Each pointer is
    // nulled, so a second call does nothing. SDL gives up only its wrapper here; the native window
    // stays with Qt.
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
    // Tested under the lock, because the renderer may have been taken down while the picture was
    // on its way.
    if (!m_renderReady.load() || !m_sdlTexture)
        return;
    // Only the part that both the picture and the texture hold, kept to whole chroma samples.
    const int w = std::min(pic.width, m_textureWidth) & ~1;
    // Clearing the lowest bit makes 353x289 into 352x288; a side of one pixel becomes 0 and the
    // picture is dropped below.
    const int h = std::min(pic.height, m_textureHeight) & ~1;
    if (w <= 0 || h <= 0)
        return;
    const SDL_Rect part{0, 0, w, h};
    const uint8_t* y = pic.y;
    int strideY = pic.strideY;
    if (!m_adjust.IsNeutral()) {
        // The adjustment goes on a copy: the channel keeps the picture as recorded.
        m_adjustedY.resize(size_t(w) * size_t(h));
        // Copied row by row, because source rows may be longer than the picture while the copy is
        // packed with stride w. The buffer is a member, so its memory is reused from picture to
        // picture.
        for (int r = 0; r < h; ++r) {
            const uint8_t* src = pic.y + size_t(r) * size_t(pic.strideY);
            uint8_t* dst = m_adjustedY.data() + size_t(r) * size_t(w);
            for (int c = 0; c < w; ++c)
                dst[c] = m_table[src[c]];
        }
        y = m_adjustedY.data();
        strideY = w;
    }
    // Only luma is adjusted; the chroma planes go in as they came. Texture outside `part` keeps
    // its old contents, which is why w and h are passed on to the drawing.
    SDL_UpdateYUVTexture(m_sdlTexture, &part, y, strideY, pic.u, pic.strideUV, pic.v, pic.strideUV);
    m_drawnWidth = w;
    m_drawnHeight = h;
    DrawLocked(w, h);
    ++m_presented;
}

SDL_Rect CVideoDraw::SourceLocked(int w, int h) const
{
    if (m_zoom <= 1.0)
        return SDL_Rect{0, 0, w, h};
    // A 704x576 picture at zoom 8 gives 88x72. The limits keep at least one pixel and stop
    // rounding from pushing the rectangle past the picture's edge.
    const int sw = std::clamp(int(std::lround(w / m_zoom)), 1, w);
    const int sh = std::clamp(int(std::lround(h / m_zoom)), 1, h);
    const int sx = std::clamp(int(std::lround(m_viewX * w)), 0, w - sw);
    const int sy = std::clamp(int(std::lround(m_viewY * h)), 0, h - sh);
    return SDL_Rect{sx, sy, sw, sh};
}

void CVideoDraw::DrawLocked(int w, int h)
{
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0)
        return;
    const QRect area = PictureArea(outW, outH, w, h, KeepProportions());
    const SDL_Rect dst{area.x(), area.y(), area.width(), area.height()};
    const SDL_Rect src = SourceLocked(w, h);
    // The whole output is cleared for each picture, so the bars beside a letter-boxed one hold
    // nothing old.
    SDL_SetRenderDrawColor(m_sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(m_sdlRenderer);
    SDL_RenderCopy(m_sdlRenderer, m_sdlTexture, &src, &dst);
    if (m_zoom > 1.0 && dst.w >= 80 && dst.h >= 60) {
        // The inset: the whole picture small in the lower right corner, the shown part outlined.
        const int insetW = std::max(48, dst.w / 5);
        // For a 704x576 picture drawn at 800x600 the inset is 160x130, placed at 634, 464.
        const int insetH = std::max(1, insetW * h / std::max(w, 1));
        const int margin = 6;
        const SDL_Rect whole{dst.x + dst.w - insetW - margin, dst.y + dst.h - insetH - margin, insetW, insetH};
        const SDL_Rect all{0, 0, w, h};
        SDL_RenderCopy(m_sdlRenderer, m_sdlTexture, &all, &whole);
        SDL_SetRenderDrawColor(m_sdlRenderer, 255, 255, 255, 255);
        const SDL_Rect frame{whole.x - 1, whole.y - 1, whole.w + 2, whole.h + 2};
        SDL_RenderDrawRect(m_sdlRenderer, &frame);
        // Scales the shown part from texture to inset pixels: with the inset 160 wide, x 176 of
        // 704 becomes 40. Two pixels at least keep the outline visible.
        const SDL_Rect view{whole.x + src.x * insetW / w, whole.y + src.y * insetH / h,
                            std::max(2, src.w * insetW / w), std::max(2, src.h * insetH / h)};
        SDL_SetRenderDrawColor(m_sdlRenderer, 255, 220, 0, 255);
        SDL_RenderDrawRect(m_sdlRenderer, &view);
        // Back to black, because paintEvent clears without setting a colour.
        SDL_SetRenderDrawColor(m_sdlRenderer, 0, 0, 0, 255);
    }
    SDL_RenderPresent(m_sdlRenderer);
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
    // Reached when the channel had no picture to show. The state is tested again, since the first
    // test was made without the lock.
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
    // The new texture is empty; the repaint fills it from the kept picture. Zoom and position
    // survive, being kept as fractions of the picture.
    update();
}

void CVideoDraw::showEvent(QShowEvent* event)
{
    m_visible = true;
    QWidget::showEvent(event);
}

void CVideoDraw::hideEvent(QHideEvent* event)
{
    // Also reached when the parent pane is hidden, for example because another pane is maximised.
    m_visible = false;
    QWidget::hideEvent(event);
}

void CVideoDraw::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units a notch. Finer wheels send less, and the power below makes two half
    // notches equal one whole.
    const double notches = event->angleDelta().y() / 120.0;
    // An empty pane has nothing to enlarge (and would open the next recording enlarged).
    if (notches == 0.0 || !HasPicture()) {
        event->ignore();
        return;
    }
    ZoomAbout(std::pow(kNotchFactor, notches), event->position());
    event->accept();
}

void CVideoDraw::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Taken here so that the drag's moves come here too; the pane still learns of the click.
    m_dragging = true;
    // The accepted press does not travel on to the parent, hence the signal below.
    m_dragFrom = event->position();
    event->accept();
    emit pressed();
}

void CVideoDraw::mouseMoveEvent(QMouseEvent* event)
{
    // The button state is checked as well, so a release that never arrived here does not leave the
    // picture stuck to the pointer.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    PanBy(at - m_dragFrom);
    // Measuring from the last position, not from the press, lets a drag that ran against the edge
    // respond as soon as it turns back.
    m_dragFrom = at;
    event->accept();
}

void CVideoDraw::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    // Ignored, so the parent pane sees the release too.
    event->ignore();
}

void CVideoDraw::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The pane's double click (the whole area and back) keeps its meaning.
    m_dragging = false;
    // Ignoring the event hands it to the parent; with the drag ended above, moves during the
    // second press do not pan.
    event->ignore();
}
