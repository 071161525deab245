// One channel pane of the playback group: the frame and the 18-pixel title bar around its
// video child (CVideoDraw), selection and maximising. The channel it shows is the engine's
// (CPlaybackChannel); clicks are handed on as signals.
#pragma once

#include "PlaybackMaths.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>

class CPlaybackChannel;
class CVideoDraw;
struct ChannelFacts;

class CVideoPort : public QWidget {
    Q_OBJECT
public:
    CVideoPort(int channel, CPlaybackChannel* engineChannel, QWidget* parent);
    ~CVideoPort() override;

    // The title of an open channel: "!n! WxHxF" with the channel number from 1.
    void ShowChannelTitle(const ChannelFacts& facts);
    // Empties the title (the pane has no recording) and repaints.
    void ClearTitle();
    // An empty pane titled with why it is empty ("!2! channel file … could not be read").
    void ShowReason(const QString& reason);

    // The engine's side of this pane.
    CPlaybackChannel& Channel() const { return *m_channel; }
    bool HasRecording() const;
    uint64_t LastTimestamp() const;
    bool IsMaster() const;

    // Invalidates the frame and the title strips only, not the video child.
    void RepaintFrame();
    // The title as the bar shows it: with the renderer, and "reduced: 12 fps" while the engine
    // shows fewer pictures in this pane than the recording has.
    QString TitleText() const;

    // The pane's magnifier back to the whole picture.
    void ActualView();
    // One step of brightness, contrast or gamma (`which`: 0, 1, 2) by `delta`; the picture as
    // recorded again with NeutralPicture.
    void StepAdjust(int which, int delta);
    void NeutralPicture();

    const int channel;
    bool isSelected = false;
    bool isMaximized = false;
    std::atomic<bool> hardwareRender{true};
    PaneRect gridRect;
    CVideoDraw* draw = nullptr;

signals:
    void clicked(int channel);
    void doubleClicked(int channel);
    // The view or the adjustment changed from the pane's menu.
    void viewChanged(int channel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CPlaybackChannel* m_channel;
    // Follows the engine's reduced picture rate into the title.
    void CheckReducedRate();

    QString m_title;
    bool m_titleIsReason = false;
    int m_reducedFps = 0;
};
