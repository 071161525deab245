/*
 * Arranges the camera panes, in a grid or with one maximised, and passes the playback controls to
 * a single engine that feeds them all. Pane, engine channel and place in m_ports share one index,
 * and each pane's draw widget is its channel's sink. Controls that change the playback state call
 * the engine and then emit playbackChanged. The engine reports failures and the end of a run
 * through callbacks; the end is posted to this widget and checked against the current run before
 * the owner hears of it.
 */
#include "CVideoGroup.h"

#include "AppSettings.h"
#include "CVideoDraw.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "PostMessage.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <mutex>

namespace {
// The handler is shared by all groups; this guards replacing it against reading it.
std::mutex g_failureMutex;
std::function<void(const char*)> g_failureHandler;

// The end message reaches the group first (wParam = the run it belongs to); the group hands
// it on only while that run is still the one playing.
constexpr unsigned kEndRelay = WM_PLAYBACK_END;
} // namespace

CVideoGroup::CVideoGroup(QWidget* parent) : QWidget(parent), m_engine(m_audio, *this)
{
    // Set before the panes are made, so their first drawing already follows the setting.
    CVideoDraw::SetKeepProportions(Settings().KeepProportions != 0);
    setAttribute(Qt::WA_NativeWindow);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    for (int i = 0; i < kPortCount; ++i) {
        // The group is the Qt parent and deletes the panes; m_ports only refers to them.
        auto* port = new CVideoPort(i, &m_engine.Channel(i), this);
        m_engine.SetSink(i, port->draw);
        connect(port, &CVideoPort::clicked, this, [this](int c) { SelectPort(c); });
        connect(port, &CVideoPort::doubleClicked, this, [this](int c) { OnPaneDoubleClicked(c); });
        port->show();
        m_ports.push_back(port);
    }
    layoutMode = 1;
    Relayout();
    m_currentPort = m_ports[0];
    m_currentPort->isSelected = true;
}

CVideoGroup::~CVideoGroup()
{
    Stop();
    // The panes (the engine's sinks) go before the engine: let the engine close them first.
    for (int i = 0; i < kPortCount; ++i) {
        // The channel is closed while its sink is still set, so the pane can be closed through it;
        // only then is the sink taken away.
        m_engine.Channel(i).CloseChannel();
        m_engine.SetSink(i, nullptr);
    }
}

void CVideoGroup::ShowFailure(const char* text)
{
    std::function<void(const char*)> handler;
    {
        // The handler is copied under the lock and called after it is released. A handler that
        // calls SetFailureHandler would otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> g(g_failureMutex);
        handler = g_failureHandler;
    }
    if (handler) {
        handler(text);
        return;
    }
    // Without a handler the text goes into a modal box, and the call returns only when the user
    // closes it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vidorra"), QString::fromLatin1(text), QMessageBox::Ok);
    box.exec();
}

void CVideoGroup::SetFailureHandler(std::function<void(const char*)> handler)
{
    std::lock_guard<std::mutex> g(g_failureMutex);
    g_failureHandler = std::move(handler);
}

void CVideoGroup::OnPlaybackFailure(const std::string& text)
{
    ShowFailure(text.c_str());
}

// Run again before a selection, opening, resume or speed change, so a setting altered in the
// meantime takes effect there.
void CVideoGroup::TakeSoundSetting()
{
    m_engine.SetSoundOn(Settings().Audio.load() != 0);
}

void CVideoGroup::TakePictureSetting()
{
    CVideoDraw::SetKeepProportions(Settings().KeepProportions != 0);
    // A paused pane gets no new picture, so each one is asked to repaint in the new shape.
    for (CVideoPort* p : m_ports)
        p->draw->update();
}

std::vector<PictureAdjust> CVideoGroup::PaneAdjustments() const
{
    std::vector<PictureAdjust> out;
    for (const CVideoPort* p : m_ports)
        out.push_back(p->draw->Adjust());
    return out;
}

// ---- layout -------------------------------------------------------------------------------

void CVideoGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CVideoGroup::Relayout()
{
    const PaneRect client{0, 0, width(), height()};
    auto place = [](CVideoPort* p, const PaneRect& r) {
        p->setGeometry(r.left, r.top, r.Width(), r.Height());
    };
    // While a pane is maximised the grid is not computed, only marked as due. MaximizePort catches
    // up on restoring; otherwise the panes would return to cells of the old size.
    if (maximizedPort) {
        place(maximizedPort, client);
        relayoutPending = true;
        return;
    }
    const PaneLayout layout = ComputeLayout(layoutMode, client);
    for (int i = 0; i < int(m_ports.size()) && i < kPortCount; ++i) {
        // A pane that this layout does not place keeps its geometry and its last cell.
        if (!layout.placed[i])
            continue;
        // Remembered so that MaximizePort can put the pane back into its cell.
        m_ports[i]->gridRect = layout.rects[i];
        place(m_ports[i], layout.rects[i]);
    }
    // Overlapping panes: the lower channel stays on top.
    for (int i = int(m_ports.size()) - 1; i >= 0; --i)
        m_ports[i]->raise();
}

void CVideoGroup::MaximizePort(CVideoPort* port, bool on)
{
    // Holds back painting while panes are hidden, moved and raised. Every branch must reach the
    // matching call at the end, so do not return in between.
    setUpdatesEnabled(false);
    if (!port) {
        maximizedPort = nullptr;
    } else if (on) {
        // Another pane maximised before: it goes back to its cell first, or it would stay
        // over the whole group (and marked maximised) when this one is restored.
        if (maximizedPort && maximizedPort != port) {
            CVideoPort* old = maximizedPort;
            old->isMaximized = false;
            const PaneRect& r = old->gridRect;
            old->setGeometry(r.left, r.top, r.Width(), r.Height());
        }
        // Callers other than the double click (the main window's menu) rely on this too.
        port->isMaximized = true;
        maximizedPort = port;
        for (CVideoPort* p : m_ports)
            if (p != port)
                p->hide();
        // This pane may itself be hidden, if another one was maximised until now.
        port->show();
        port->setGeometry(0, 0, width(), height());
        port->raise();
    } else {
        port->isMaximized = false;
        const PaneRect& r = port->gridRect;
        port->setGeometry(r.left, r.top, r.Width(), r.Height());
        // Cleared before Relayout, which would otherwise take its maximised branch and mark the
        // layout as due again.
        maximizedPort = nullptr;
        if (relayoutPending) {
            relayoutPending = false;
            Relayout();
        }
        for (CVideoPort* p : m_ports)
            if (p != port)
                p->show();
        // Raised from last to first, so the lowest channel ends on top, as in Relayout.
        for (int i = int(m_ports.size()) - 1; i >= 0; --i)
            m_ports[i]->raise();
    }
    setUpdatesEnabled(true);
}

void CVideoGroup::OnPaneDoubleClicked(int channel)
{
    if (channel < 0 || channel >= int(m_ports.size()))
        return;
    CVideoPort* port = m_ports[size_t(channel)];
    // An empty pane has nothing to enlarge, so a double click on it also leaves the selection
    // alone.
    if (!port->HasRecording())
        return;
    SelectPort(channel);
    MaximizePort(port, !port->isMaximized);
}

// ---- selection and the master pane ------------------------------------------------------------

void CVideoGroup::SelectPort(int channel)
{
    if (channel < 0 || channel >= int(m_ports.size()))
        return;
    m_currentPort = m_ports[size_t(channel)];
    for (CVideoPort* p : m_ports) {
        const bool selected = p == m_currentPort;
        // Only panes whose state changes repaint their frame: at most the old and the new
        // selection.
        if (p->isSelected != selected) {
            p->isSelected = selected;
            p->RepaintFrame();
        }
    }
    TakeSoundSetting();
    m_engine.SelectChannel(channel);
}

// ---- controls -------------------------------------------------------------------------------

bool CVideoGroup::OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, QObject* owner,
                              bool startPaused)
{
    // Stored before playback starts, so the end of this run already has its receiver.
    m_ownerWindow = owner;
    TakeSoundSetting();
    const bool ok = m_engine.OpenAndPlay(day, recording, range, startPaused);
    // Stays 0 without a recording, which keeps the loop below from reaching through a null
    // pointer.
    const int positions = recording ? std::min(recording->PositionCount(), kPortCount) : 0;
    // The titles are renewed whether or not opening succeeded, so no pane keeps the title of an
    // earlier recording.
    for (CVideoPort* p : m_ports) {
        if (p->HasRecording())
            p->ShowChannelTitle(p->Channel().Facts());
        else if (p->channel < positions && size_t(p->channel) < recording->readers.size() &&
                 !recording->readers[size_t(p->channel)])
            // Pane n always shows camera n: a camera whose file is missing or damaged leaves
            // its pane empty, and the pane says why.
            p->ShowReason(QString::fromStdString(recording->ReaderError(p->channel)));
        else
            p->ClearTitle();
    }
    emit playbackChanged();
    return ok;
}

void CVideoGroup::Stop()
{
    // The engine stops before the titles are cleared and the change is announced, so listeners
    // find it already stopped.
    m_engine.Stop();
    for (CVideoPort* p : m_ports)
        p->ClearTitle();
    emit playbackChanged();
}

void CVideoGroup::Pause()
{
    m_engine.Pause();
    emit playbackChanged();
}

void CVideoGroup::Resume()
{
    TakeSoundSetting();
    m_engine.Resume();
    emit playbackChanged();
}

void CVideoGroup::SetSpeed(int s)
{
    TakeSoundSetting();
    m_engine.SetSpeed(s);
    emit playbackChanged();
}

void CVideoGroup::SeekTo(int seconds)
{
    m_engine.SeekTo(seconds);
}

bool CVideoGroup::StepFrame(int direction)
{
    return m_engine.StepFrame(direction);
}

int64_t CVideoGroup::PositionMs() const
{
    return m_engine.PositionMs();
}

void CVideoGroup::GetGpsSnapshot(GpsSnapshot* out)
{
    if (out)
        *out = m_engine.GetGpsSnapshot();
}

std::string CVideoGroup::GetVehicleName() const
{
    // "Car" stands for no selected pane, while an empty name means the selected pane has no
    // recording. The channel's entry is read only after both tests.
    if (!m_currentPort)
        return "Car";
    if (!m_currentPort->HasRecording())
        return std::string();
    return m_currentPort->Channel().entry->vehicleName;
}

bool CVideoGroup::CurrentHasPicture() const
{
    return m_currentPort && m_currentPort->HasRecording() && m_currentPort->Channel().HasPicture();
}

// ---- the end message --------------------------------------------------------------------------

void CVideoGroup::OnPlaybackEnd(uint32_t run)
{
    // Posted instead of handled here, so the engine's callback returns without waiting for the
    // owner. The run number travels along to recognise a late message.
    PostMessageTo(this, kEndRelay, uintptr_t(run), 0);
}

bool CVideoGroup::event(QEvent* e)
{
    if (e->type() == PostedMessageType()) {
        auto* m = static_cast<CxPostedMessage*>(e);
        if (m->msg == kEndRelay) {
            // A run that was stopped (or replaced) meanwhile says nothing.
            if (m->wParam == uintptr_t(m_engine.run()) && m_engine.state() != Idle && m_ownerWindow) {
                // sendEvent returns only after delivery, so the event can live on the stack.
                CxPostedMessage end(WM_PLAYBACK_END, 0, 0);
                QCoreApplication::sendEvent(m_ownerWindow, &end);
            }
            // Stale messages count as handled too and go no further.
            return true;
        }
    }
    return QWidget::event(e);
}
