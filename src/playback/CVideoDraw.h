// The video child of a pane: the channel's picture decoder, the queue of units waiting to be
// decoded, the draw thread that decodes them, and the SDL window, renderer and streaming YV12
// texture that put the pictures on this native window.
#pragma once

#include "CxEvent.h"
#include "CxMutex.h"
#include "FrameRecords.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

struct CxH264Handle;
struct CxHevcHandle;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
class CVideoPort;

class CVideoDraw : public QWidget {
    Q_OBJECT
public:
    explicit CVideoDraw(CVideoPort* port);
    ~CVideoDraw() override;

    // Decoder, renderer and buffers for the port's channel, one unit shown at once, the draw
    // thread started. False (nothing left running) on failure; the decoder and renderer
    // failures show their message box.
    bool StartDecoding();
    // Ends the draw thread and frees everything StartDecoding made.
    void StopDecoding();
    bool IsDecoding() const { return !m_stopFlag.load(); }

    // The queue holds about one second of video: fewer units than the channel's frame rate.
    bool QueueHasRoom();
    void PushUnit(CxMemUnit* unit);
    CxMemUnit* PopUnit();
    void ClearQueue();
    size_t QueuedUnits();

    // Decodes one unit and presents the pictures it completes. False when the payload does
    // not fit (nothing decoded).
    bool DecodeAndShow(CxMemUnit* unit);
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused.load(); }

    // SDL window, renderer and texture for this native window; on the window's thread.
    bool CreateRenderer();
    void DestroyRenderer();
    bool RenderReady() const { return m_renderReady.load(); }
    // Puts one picture on the window, stretched over it. Picture and texture may differ in
    // size: only the part both hold is updated and shown.
    void Present(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int strideY,
                 int strideUV);

    // Writes the last picture to `path` in the format its name asks for (.bmp, .png, .jpg;
    // BMP for any other name). False when there is no picture or the file cannot be written.
    bool SaveSnapshot(const std::string& path);

    // Pictures presented since StartDecoding (tests and the benchmark watch it).
    uint64_t PresentedCount() const { return m_presented.load(); }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void DrawThreadMain();
    // Copies a decoded picture into the plane copies (resizing them when its size changed).
    void KeepPicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int strideY,
                     int strideUV);
    // Shows the plane copies again (repaint after an expose or a resize).
    void PresentKept();
    void FreeBuffers();
    void DestroyDecoder();
    void MakeBackgroundBlack();

    CVideoPort* m_port;

    std::deque<CxMemUnit*> m_unitQueue;
    CxMutex m_queueLock;
    CxEvent m_wakeEvent;
    std::thread m_drawThread;
    std::atomic<bool> m_stopFlag{true};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_visible{false};
    CxMemUnit* m_currentUnit = nullptr;
    CxMutex m_drawLock;

    bool m_hevc = false;
    CxH264Handle* m_h264Decoder = nullptr;
    CxHevcHandle* m_hevcDecoder = nullptr;
    std::vector<uint8_t> m_workBuffer;

    std::vector<uint8_t> m_planeY, m_planeU, m_planeV;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    bool m_havePicture = false;
    CxMutex m_planeLock;

    SDL_Window* m_sdlWindow = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    SDL_Texture* m_sdlTexture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    std::atomic<bool> m_renderReady{false};
    CxMutex m_renderLock;
    std::atomic<uint64_t> m_presented{0};
};
