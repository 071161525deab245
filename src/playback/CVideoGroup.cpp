#include "CVideoGroup.h"

#include "AppSettings.h"
#include "CVideoDraw.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "PostMessage.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include <mutex>

namespace {
std::mutex g_failureMutex;
std::function<void(const char*)> g_failureHandler;

// The end message reaches the group first (wParam = the run it belongs to); the group hands
// it on only while that run is still the one playing.
constexpr unsigned kEndRelay = WM_PLAYBACK_END;
} // namespace

CVideoGroup::CVideoGroup(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    Reset();
    m_voiceStates.ResetAll();
    for (int i = 0; i < kPortCount; ++i) {
        auto* port = new CVideoPort(this, i, this);
        port->show();
        m_ports.push_back(port);
    }
    layoutMode = 1;
    Relayout();
    m_currentPort = m_ports.empty() ? nullptr : m_ports[0];
    m_currentChannel = 0;
    if (m_currentPort)
        m_currentPort->isSelected = true;
}

CVideoGroup::~CVideoGroup()
{
    Stop();
    for (CVideoPort* p : m_ports)
        p->draw->StopDecoding();
    ClearAudioQueue();
}

void CVideoGroup::ShowFailure(const char* text)
{
    std::function<void(const char*)> handler;
    {
        std::lock_guard<std::mutex> g(g_failureMutex);
        handler = g_failureHandler;
    }
    if (handler) {
        handler(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vidorra"), QString::fromLatin1(text), QMessageBox::Ok);
    box.exec();
}

void CVideoGroup::SetFailureHandler(std::function<void(const char*)> handler)
{
    std::lock_guard<std::mutex> g(g_failureMutex);
    g_failureHandler = std::move(handler);
}

void CVideoGroup::Reset()
{
    m_stopRequested = true;
    m_openDay = nullptr;
    m_openRecording = nullptr;
    m_masterTimestamp = 1;
    m_audioChannel = -1;
    m_audioFormat = 0;
    m_state = Idle;
    m_minFrameInterval = 0;
    m_maxFrameRate = 0;
    if (m_speed.load() < 0)
        m_speed = 0;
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
    if (maximizedPort) {
        place(maximizedPort, client);
        relayoutPending = true;
        return;
    }
    const PaneLayout layout = ComputeLayout(layoutMode, client);
    for (int i = 0; i < int(m_ports.size()) && i < kPortCount; ++i) {
        if (!layout.placed[i])
            continue;
        m_ports[i]->gridRect = layout.rects[i];
        place(m_ports[i], layout.rects[i]);
    }
    // Overlapping panes: the lower channel stays on top.
    for (int i = int(m_ports.size()) - 1; i >= 0; --i)
        m_ports[i]->raise();
}

void CVideoGroup::MaximizePort(CVideoPort* port, bool on)
{
    setUpdatesEnabled(false);
    if (!port) {
        maximizedPort = nullptr;
    } else if (on) {
        // Callers other than the double click (the main window's menu) rely on this too.
        port->isMaximized = true;
        maximizedPort = port;
        for (CVideoPort* p : m_ports)
            if (p != port)
                p->hide();
        port->setGeometry(0, 0, width(), height());
        port->raise();
    } else {
        port->isMaximized = false;
        const PaneRect& r = port->gridRect;
        port->setGeometry(r.left, r.top, r.Width(), r.Height());
        maximizedPort = nullptr;
        if (relayoutPending) {
            relayoutPending = false;
            Relayout();
        }
        for (CVideoPort* p : m_ports)
            if (p != port)
                p->show();
        for (int i = int(m_ports.size()) - 1; i >= 0; --i)
            m_ports[i]->raise();
    }
    setUpdatesEnabled(true);
}

// ---- selection and the master pane ------------------------------------------------------------

void CVideoGroup::SelectPort(int channel)
{
    if (channel < 0 || channel >= int(m_ports.size()))
        return;
    m_currentPort = m_ports[channel];
    m_currentChannel = channel;
    for (CVideoPort* p : m_ports) {
        const bool selected = p == m_currentPort;
        if (p->isSelected != selected) {
            p->isSelected = selected;
            p->RepaintFrame();
        }
    }

    std::array<PortFacts, kPortCount> facts{};
    for (int i = 0; i < int(m_ports.size()) && i < kPortCount; ++i)
        facts[i] = m_ports[i]->ElectionFacts();
    const Election e = ElectMaster(facts, channel, AudioSetting(), m_minFrameInterval, m_maxFrameRate);
    for (CVideoPort* p : m_ports) {
        p->isMaster = p->channel == e.masterChannel;
        // The new master's own time paces at once; an old value would hold panes back
        // (or let them run ahead) until its next picture.
        if (p->isMaster.load() && p->lastTimestamp.load() != 0)
            m_masterTimestamp = p->lastTimestamp.load();
    }
    m_minFrameInterval = e.minFrameInterval;
    m_maxFrameRate = e.maxFrameRate;
    m_audioFormat = e.audioFormat;
    m_audioChannel = e.audioChannel;
    if (e.audioChannel >= 0)
        StartSoundIfAllowed();
    else
        StopSound();
}

bool CVideoGroup::IsMasterChannel(int channel) const
{
    return channel >= 0 && channel < int(m_ports.size()) && m_ports[channel]->isMaster.load();
}

bool CVideoGroup::AudioSetting() const
{
    return Settings().Audio.load() != 0;
}

bool CVideoGroup::CurrentHasAudio() const
{
    const int c = m_currentChannel.load();
    if (c < 0 || c >= int(m_ports.size()))
        return false;
    const CVideoPort* p = m_ports[c];
    return p->entry != nullptr && p->Facts().hasAudio;
}

bool CVideoGroup::AudioPaced() const
{
    // Also a sound channel chosen for this run and an open device: sound switched on in the
    // middle of a run, or a device that failed to open, leaves the pacing to the read thread.
    return AudioSetting() && CurrentHasAudio() && m_speed.load() == 0 && m_audioChannel.load() >= 0 &&
           audioOut.IsOpen();
}

void CVideoGroup::StopSound()
{
    audioOut.StopPlaying();
    audioOut.notifyEvent.Set();
}

void CVideoGroup::StartSoundIfAllowed()
{
    if (!m_openDay.load() || m_state.load() == Paused || m_speed.load() != 0 || m_audioChannel.load() < 0)
        return;
    audioOut.StartPlaying();
}

// ---- controls -------------------------------------------------------------------------------

bool CVideoGroup::OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, QObject* owner)
{
    if (m_state.load() != Idle)
        Stop();
    if (!recording)
        return false;
    m_ownerWindow = owner;
    const int count = std::min(recording->PositionCount(), kPortCount);
    for (int i = 0; i < count; ++i) {
        if (i >= int(m_ports.size()) || !m_ports[i])
            return false;
        m_ports[i]->OpenChannel(recording, range);
    }
    m_openDay = day;
    m_openRecording = recording;
    SelectPort(m_currentPort ? m_currentPort->channel : 0);
    SetSpeed(m_speed.load());

    const bool large = m_currentPort && m_currentPort->largeAudioFrames;
    if (!audioOut.OpenOutput(large ? 640 : 320)) {
        // No sound device: play on, video-paced and silent, for the rest of the run.
        Settings().Audio = 0;
        m_audioChannel = -1;
    }
    audioOut.SetAttenuation(m_attenuation);

    ++m_run;
    m_endPosted = false;
    if (!StartThreads()) {
        for (CVideoPort* p : m_ports)
            if (p->entry)
                p->CloseChannel();
        audioOut.CloseOutput();
        Reset();
        ShowFailure("StartWorkThread failed!!!");
        return false;
    }
    m_state = Playing;
    // The sound starts only now that the run counts as playing.
    if (AudioSetting() && CurrentHasAudio())
        StartSoundIfAllowed();
    return true;
}

void CVideoGroup::Stop()
{
    if (!m_openDay.load() || m_state.load() == Idle)
        return;
    StopThreads();
    Reset();
    m_state = Idle;
}

void CVideoGroup::Pause()
{
    if (!m_openDay.load() || m_state.load() == Paused)
        return;
    for (CVideoPort* p : m_ports)
        p->draw->SetPaused(true);
    if (m_speed.load() == 0)
        StopSound();
    m_state = Paused;
}

void CVideoGroup::Resume()
{
    if (!m_openDay.load() || m_state.load() == Playing)
        return;
    for (CVideoPort* p : m_ports)
        p->draw->SetPaused(false);
    m_state = Playing;
    if (m_speed.load() == 0)
        StartSoundIfAllowed();
}

void CVideoGroup::SetSpeed(int s)
{
    if (!m_openDay.load() || !IsAcceptedSpeed(s))
        return;
    m_speed = s;
    m_keyFrameMode = IsKeyFrameSpeed(s);
    if (s != 0) {
        StopSound();
        ClearAudioQueue();
    } else {
        StartSoundIfAllowed();
    }
}

int CVideoGroup::FasterSpeed(int s) const
{
    return LadderFaster(m_openDay.load() ? s : 0);
}

int CVideoGroup::SlowerSpeed(int s) const
{
    return LadderSlower(m_openDay.load() ? s : 0);
}

int CVideoGroup::GetPosition()
{
    if (m_ports.empty() || !m_ports[0]->entry || m_ports[0]->entry->readers.empty() ||
        !m_ports[0]->entry->readers[0])
        return 0;
    // The read thread steps the same reader: read its position between passes.
    CxLockGuard g(m_readLock);
    if (!m_ports[0]->entry || m_ports[0]->entry->readers.empty() || !m_ports[0]->entry->readers[0])
        return 0;
    return m_ports[0]->entry->readers[0]->GetCurrentSecond();
}

void CVideoGroup::SetVolume(unsigned percent)
{
    m_attenuation = VolumeToAttenuation(percent);
    audioOut.SetAttenuation(m_attenuation);
}

void CVideoGroup::GetGpsSnapshot(GpsSnapshot* out)
{
    if (!out)
        return;
    CxLockGuard g(m_gpsLock);
    *out = m_gpsSnapshot;
}

GpsSnapshot CVideoGroup::GetGpsSnapshot()
{
    GpsSnapshot s;
    GetGpsSnapshot(&s);
    return s;
}

std::string CVideoGroup::GetVehicleName() const
{
    if (!m_currentPort)
        return "Car";
    if (!m_currentPort->entry)
        return std::string();
    return m_currentPort->entry->vehicleName;
}

// ---- the end message --------------------------------------------------------------------------

void CVideoGroup::PostEnd()
{
    if (m_endPosted.exchange(true))
        return;
    PostMessageTo(this, kEndRelay, uintptr_t(m_run.load()), 0);
}

bool CVideoGroup::event(QEvent* e)
{
    if (e->type() == PostedMessageType()) {
        auto* m = static_cast<CxPostedMessage*>(e);
        if (m->msg == kEndRelay) {
            // A run that was stopped (or replaced) meanwhile says nothing.
            if (m->wParam == uintptr_t(m_run.load()) && m_state.load() != Idle && m_ownerWindow) {
                CxPostedMessage end(WM_PLAYBACK_END, 0, 0);
                QCoreApplication::sendEvent(m_ownerWindow, &end);
            }
            return true;
        }
    }
    return QWidget::event(e);
}
