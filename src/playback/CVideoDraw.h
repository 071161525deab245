// The video child of a pane: a video sink that puts the channel's pictures on this native
// window through an SDL window, renderer and streaming YV12 texture. Repaints and snapshots
// use the engine channel's copy of the last picture.
#pragma once

#include "CxMutex.h"
#include "ImageEncode.h"
#include "PictureAdjust.h"
#include "VideoSink.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
class CPlaybackChannel;

class CVideoDraw : public QWidget, public CVideoSink {
    Q_OBJECT
public:
    CVideoDraw(CPlaybackChannel* channel, QWidget* parent);
    ~CVideoDraw() override;

    // ---- the sink ----
    // Makes the renderer objects (on the window's thread).
    bool OpenSink(int channel, const ChannelFacts& facts) override;
    // Clears the picture to black and lets the renderer objects go.
    void CloseSink() override;
    void ShowPicture(const YuvPlanes& picture, uint64_t timestamp) override;
    bool IsVisible() const override { return m_visible.load(); }

    // SDL window, renderer and texture for this native window; on the window's thread.
    bool CreateRenderer();
    void DestroyRenderer();
    bool RenderReady() const { return m_renderReady.load(); }

    // Writes the last picture to `path` in the format its name asks for (.bmp, .png, .jpg;
    // BMP for any other name). False when no picture was decoded yet or the file cannot be written.
    // `stamp`, when given, gets that picture's own time stamp.
    // `shownPart`: only the enlarged part the pane shows, at the picture's own pixels;
    // `adjusted`: the pane's picture adjustment applied.
    bool SaveSnapshot(const std::string& path, uint64_t* stamp = nullptr, bool shownPart = false,
                      bool adjusted = false);

    // The last picture with the view and adjustment of the moment, taken together; which of
    // them a saved file carries is chosen later.
    struct Snapshot {
        PackedPicture picture;
        uint64_t stamp = 0;
        PictureCrop shown;        // whole while the pane is not enlarged
        bool adjusted = false;    // the pane's adjustment is not neutral
        LumaTable table{};
        // The image file's bytes; empty when it cannot be made.
        std::vector<uint8_t> Encode(ImageKind kind, bool shownPart, bool applyAdjust) const;
    };
    bool TakeSnapshot(Snapshot* out);
    // A picture of this pane's channel was decoded since it opened (a snapshot has something to save).
    bool HasPicture() const;

    // Pictures presented since the sink opened (tests and the benchmark watch it).
    uint64_t PresentedCount() const { return m_presented.load(); }

    QPaintEngine* paintEngine() const override { return nullptr; }

    // ---- the magnifier ----
    static constexpr double kMaxZoom = 8.0;
    // Enlarges by `factor` (kept within 1 .. kMaxZoom) about `at` (this widget's pixels): the
    // picture point under it stays under it.
    void ZoomAbout(double factor, QPointF at);
    // Moves the shown part with the pointer by `delta` widget pixels.
    void PanBy(QPointF delta);
    // The whole picture again.
    void ResetView();
    double Zoom() const;
    // The shown part of the picture, in fractions of its width and height.
    QRectF ShownPart() const;

    // ---- picture adjustment (the shown picture only) ----
    void SetAdjust(const PictureAdjust& adjust);
    PictureAdjust Adjust() const;

    // Letter-box every pane's picture to its own proportions instead of stretching it.
    static void SetKeepProportions(bool keep);
    static bool KeepProportions();
    // Where the picture goes in an area of `areaW` x `areaH` pixels.
    static QRect PictureArea(int areaW, int areaH, int pictureW, int pictureH, bool keep);

signals:
    // The renderer objects were made; `accelerated` says whether the renderer is.
    void rendererMade(bool accelerated);
    // The left button went down on the picture (the pane selects itself).
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Puts one picture on the window, stretched over it. Picture and texture may differ in
    // size: only the part both hold is updated and shown.
    void Present(const YuvPlanes& picture);
    void MakeBackgroundBlack();
    // Clears, copies the shown part of the texture (w x h of it hold the picture), draws the
    // inset while enlarged and presents. Holds renderLock.
    void DrawLocked(int w, int h);
    // The shown part in texture pixels. Holds renderLock.
    SDL_Rect SourceLocked(int w, int h) const;
    // The picture's place in this widget's pixels, for the pointer.
    QRect WidgetPictureArea() const;
    // Keeps the shown part inside the picture. Holds renderLock.
    void ClampViewLocked();
    // Shows the kept picture again with the new view or adjustment.
    void Redraw();

    CPlaybackChannel* m_channel;
    std::atomic<bool> m_visible{false};
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    SDL_Window* m_sdlWindow = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    SDL_Texture* m_sdlTexture = nullptr;
    std::atomic<bool> m_renderReady{false};
    mutable CxMutex m_renderLock;
    std::atomic<uint64_t> m_presented{0};

    // Guarded by renderLock: the view (zoom and the shown part's corner in picture fractions),
    // the adjustment and its table, and the size of the last picture drawn.
    double m_zoom = 1.0;
    double m_viewX = 0.0;
    double m_viewY = 0.0;
    PictureAdjust m_adjust;
    LumaTable m_table{};
    std::vector<uint8_t> m_adjustedY;
    int m_drawnWidth = 0;
    int m_drawnHeight = 0;
    // UI thread only: the drag in progress.
    bool m_dragging = false;
    QPointF m_dragFrom;
};
