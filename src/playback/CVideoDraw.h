// The video child of a pane: a video sink that puts the channel's pictures on this native
// window through an SDL window, renderer and streaming YV12 texture. Repaints and snapshots
// use the engine channel's copy of the last picture.
#pragma once

#include "CxMutex.h"
#include "VideoSink.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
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
    bool SaveSnapshot(const std::string& path, uint64_t* stamp = nullptr);
    // A picture of this pane's channel was decoded since it opened (a snapshot has something to save).
    bool HasPicture() const;

    // Pictures presented since the sink opened (tests and the benchmark watch it).
    uint64_t PresentedCount() const { return m_presented.load(); }

    QPaintEngine* paintEngine() const override { return nullptr; }

signals:
    // The renderer objects were made; `accelerated` says whether the renderer is.
    void rendererMade(bool accelerated);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Puts one picture on the window, stretched over it. Picture and texture may differ in
    // size: only the part both hold is updated and shown.
    void Present(const YuvPlanes& picture);
    void MakeBackgroundBlack();

    CPlaybackChannel* m_channel;
    std::atomic<bool> m_visible{false};
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    SDL_Window* m_sdlWindow = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    SDL_Texture* m_sdlTexture = nullptr;
    std::atomic<bool> m_renderReady{false};
    CxMutex m_renderLock;
    std::atomic<uint64_t> m_presented{0};
};
