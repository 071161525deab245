#include "CVideoPort.h"

#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CxFileReader.h"
#include "DiskVideo.h"
#include "LangTexts.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kFrameSelected(0, 255, 0);
const QColor kFrameNormal(68, 68, 68);
const QColor kTitleBar(70, 70, 70);
const QColor kPaneBackground(192, 192, 192);
} // namespace

CVideoPort::CVideoPort(CVideoGroup* owner, int ch, QWidget* parent) : QWidget(parent), group(owner), channel(ch)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    draw = new CVideoDraw(this);
    const PaneRect r = DrawChildRect(width(), height());
    draw->setGeometry(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    draw->show();
}

CVideoPort::~CVideoPort()
{
    if (draw)
        draw->StopDecoding();
}

CxFileReader* CVideoPort::Reader() const
{
    if (!entry || channel < 0 || size_t(channel) >= entry->readers.size())
        return nullptr;
    return entry->readers[size_t(channel)];
}

PortFacts CVideoPort::ElectionFacts() const
{
    PortFacts p;
    p.hasRecording = entry != nullptr && Reader() != nullptr;
    p.hasAudio = m_facts.hasAudio;
    p.audioFormat = m_facts.audioFormat;
    p.frameInterval = m_facts.frameInterval;
    p.frameRate = m_facts.frameRate;
    return p;
}

bool CVideoPort::OpenChannel(CDiskVideo* recording, const AlarmEntry* range)
{
    if (recording && channel >= 0 && size_t(channel) < recording->readers.size() &&
        !recording->readers[size_t(channel)]) {
        // Pane n always shows camera n: the camera whose file is missing or damaged leaves its
        // pane empty, and the pane says why.
        ShowReason(QString::fromStdString(recording->ReaderError(channel)));
        return false;
    }
    if (!recording || channel < 0 || size_t(channel) >= recording->readers.size() ||
        !recording->readers[size_t(channel)])
        return false;
    entry = recording;
    alarmRange.reset();
    if (range)
        alarmRange = *range;

    CxFileReader* reader = Reader();
    FileInfo info{};
    reader->GetFileInfo(&info);
    m_title = QString::asprintf("!%d! %dx%dx%d", channel + 1, int(info.width), int(info.height), int(info.frameRate));
    m_titleIsReason = false;
    RepaintFrame();

    for (CxFileReader* r : recording->readers) {
        if (!r)
            continue;
        if (alarmRange)
            r->SeekToSecond(int(alarmRange->start / 1000));
        else
            r->SeekToFirstFrame();
    }
    m_facts = ChannelFacts{};
    m_facts.videoCodec = reader->GetVideoCodec();
    m_facts.width = reader->GetWidth();
    m_facts.height = reader->GetHeight();
    m_facts.frameRate = reader->GetFrameRate();
    m_facts.frameInterval = reader->GetFrameInterval();
    m_facts.hasAudio = reader->HasAudio();
    m_facts.audioFormat = reader->GetAudioFormat();
    m_facts.largeAudioFrames = info.largeAudioFrames > 0;
    CxFileReader* first = recording->readers.empty() ? nullptr : recording->readers[0];
    m_facts.firstChannelHidden = first && first->firstChannelHidden != 0;
    largeAudioFrames = m_facts.largeAudioFrames;
    lastTimestamp = 0;

    if (draw->StartDecoding())
        return true;
    // A pane that cannot decode stays empty; the others play on.
    CloseChannel();
    return false;
}

void CVideoPort::CloseChannel()
{
    draw->StopDecoding();
    isMaster = false;
    lastTimestamp = 0;
    entry = nullptr;
    alarmRange.reset();
    largeAudioFrames = false;
    m_facts = ChannelFacts{};
    m_title.clear();
    m_titleIsReason = false;
    RepaintFrame();
    update();
}

void CVideoPort::ShowReason(const QString& reason)
{
    m_title = reason.isEmpty() ? QString() : QString("!%1! %2").arg(channel + 1).arg(reason);
    m_titleIsReason = !reason.isEmpty();
    RepaintFrame();
    update();
}

void CVideoPort::RepaintFrame()
{
    const int w = width();
    const int h = height();
    update(QRect(0, 0, 2, h));
    update(QRect(2, 0, w - 2, 18));
    update(QRect(w - 2, 18, 2, h - 18));
    update(QRect(2, h - 2, w - 4, 2));
}

void CVideoPort::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, kPaneBackground);
    p.setPen(isSelected ? kFrameSelected : kFrameNormal);
    p.drawRect(all.adjusted(0, 0, -1, -1));
    if (!m_title.isEmpty()) {
        const QString word = hardwareRender.load() ? GetLangText(Lang::CommonRenderHard)
                                                    : GetLangText(Lang::CommonRenderSoft);
        const QRect bar(2, 2, width() - 4, 16);
        p.fillRect(bar, kTitleBar);
        QFont font("Tahoma");
        font.setPointSize(9);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(bar, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   m_titleIsReason ? m_title : m_title + " == " + word);
    }
}

void CVideoPort::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const PaneRect r = DrawChildRect(width(), height());
    draw->setGeometry(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
}

void CVideoPort::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        group->SelectPort(channel);
}

void CVideoPort::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !entry)
        return;
    group->SelectPort(channel);
    isMaximized = !isMaximized;
    group->MaximizePort(this, isMaximized);
}
