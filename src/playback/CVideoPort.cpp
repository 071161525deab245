/*
 * Draws a pane's frame and title bar around the child widget that shows the video, and turns mouse
 * and menu input into signals carrying the channel index. The handlers here that change the
 * title's parts call RepaintFrame, and TitleText puts the text together afresh when paintEvent
 * runs. Zoom and picture adjustment are held by the child: the menu reads them from it, changes
 * them through it and then emits viewChanged.
 */
#include "CVideoPort.h"

#include "CVideoDraw.h"
#include "LangTexts.h"
#include "PlaybackChannel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const QColor kFrameSelected(0, 255, 0);
const QColor kFrameNormal(68, 68, 68);
const QColor kTitleBar(70, 70, 70);
const QColor kPaneBackground(192, 192, 192);
} // namespace

CVideoPort::CVideoPort(int ch, CPlaybackChannel* engineChannel, QWidget* parent)
    : QWidget(parent), channel(ch), m_channel(engineChannel)
{
    setAttribute(Qt::WA_NativeWindow);
    // Qt does not clear the widget before painting it, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    draw = new CVideoDraw(engineChannel, this);
    const PaneRect r = DrawChildRect(width(), height());
    draw->setGeometry(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    draw->show();
    connect(draw, &CVideoDraw::pressed, this, [this] { emit clicked(channel); });
    // With the pane as context object, Qt runs the lambda in the pane's thread even if the signal
    // comes from another, so it may call update().
    connect(draw, &CVideoDraw::rendererMade, this, [this](bool accelerated) {
        hardwareRender = accelerated;
        RepaintFrame();
    });
    // The rate is polled, so the title follows a change within about half a second.
    auto* rateCheck = new QTimer(this);
    connect(rateCheck, &QTimer::timeout, this, &CVideoPort::CheckReducedRate);
    rateCheck->start(500);
}

void CVideoPort::CheckReducedRate()
{
    const int fps = m_channel->HasRecording() ? m_channel->ReducedFps() : 0;
    // Without this check the frame would be repainted twice a second for nothing.
    if (fps == m_reducedFps)
        return;
    m_reducedFps = fps;
    RepaintFrame();
}

QString CVideoPort::TitleText() const
{
    // A reason stands alone: no renderer or rate is added to a pane that shows no recording.
    if (m_title.isEmpty() || m_titleIsReason)
        return m_title;
    const QString word = hardwareRender.load() ? GetLangText(Lang::CommonRenderHard)
                                                : GetLangText(Lang::CommonRenderSoft);
    // Channel 1 at 704x576 and 25 pictures a second gives "!2! 704x576x25 == " and the renderer
    // word.
    QString text = m_title + " == " + word;
    // Shed pictures are no gap in the recording: the pane says it shows fewer.
    if (m_reducedFps > 0)
        text += "  " + GetLangText(Lang::CommonReducedFps).arg(m_reducedFps);
    return text;
}

// The video child and the timer are deleted by Qt as children of the pane; the channel is only
// borrowed.
CVideoPort::~CVideoPort() = default;

bool CVideoPort::HasRecording() const
{
    return m_channel->HasRecording();
}

uint64_t CVideoPort::LastTimestamp() const
{
    return m_channel->lastTimestamp.load();
}

bool CVideoPort::IsMaster() const
{
    return m_channel->isMaster.load();
}

void CVideoPort::ShowChannelTitle(const ChannelFacts& facts)
{
    m_title = QString::asprintf("!%d! %dx%dx%d", channel + 1, facts.width, facts.height, facts.frameRate);
    m_titleIsReason = false;
    RepaintFrame();
}

void CVideoPort::ClearTitle()
{
    m_title.clear();
    m_titleIsReason = false;
    RepaintFrame();
    update();
}

void CVideoPort::ShowReason(const QString& reason)
{
    // The reason is put in last, so a percent sign followed by a digit inside it is not taken for
    // a placeholder.
    m_title = reason.isEmpty() ? QString() : QString("!%1! %2").arg(channel + 1).arg(reason);
    m_titleIsReason = !reason.isEmpty();
    RepaintFrame();
    update();
}

// The four strips meet without overlapping. For a 200 by 150 pane they are 2x150 on the left,
// 198x18 on top, 2x132 on the right and 196x2 at the bottom.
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
    // A one-pixel pen draws one pixel beyond the given width and height, so the rectangle is
    // shrunk to keep its right and bottom edges visible.
    p.drawRect(all.adjusted(0, 0, -1, -1));
    // The bar is drawn on every pane; an empty pane's bar has no text.
    const QRect bar(2, 2, width() - 4, 16);
    p.fillRect(bar, kTitleBar);
    if (!m_title.isEmpty()) {
        QFont font("Tahoma");
        font.setPointSize(9);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(bar, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, TitleText());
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
        emit clicked(channel);
}

void CVideoPort::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(channel);
}

void CVideoPort::ActualView()
{
    draw->ResetView();
    emit viewChanged(channel);
}

void CVideoPort::StepAdjust(int which, int delta)
{
    PictureAdjust a = draw->Adjust();
    // Refers into the local copy, so the step takes effect only through SetAdjust. Any value but 0
    // and 1 selects gamma.
    int& step = which == 0 ? a.brightness : which == 1 ? a.contrast : a.gamma;
    step += delta;
    draw->SetAdjust(a);
    emit viewChanged(channel);
}

void CVideoPort::NeutralPicture()
{
    draw->SetAdjust(PictureAdjust{});
    emit viewChanged(channel);
}

void CVideoPort::contextMenuEvent(QContextMenuEvent* event)
{
    emit clicked(channel);
    // The menu lives on the stack and its actions go with it, so these shortcuts last only while
    // it is open.
    QMenu menu(this);
    QAction* actual = menu.addAction(GetLangText(Lang::PaneActualView), this, [this] { ActualView(); });
    actual->setShortcut(QKeySequence(Qt::Key_0));
    actual->setEnabled(draw->Zoom() > 1.0);
    menu.addSeparator();
    const PictureAdjust a = draw->Adjust();
    const struct {
        const LangKey& text;
        int which;
        int delta;
        Qt::Key key;
    } steps[] = {
        {Lang::PaneBrighter, 0, 1, Qt::Key_B},   {Lang::PaneDarker, 0, -1, Qt::Key_V},
        {Lang::PaneMoreContrast, 1, 1, Qt::Key_C}, {Lang::PaneLessContrast, 1, -1, Qt::Key_X},
        {Lang::PaneGammaUp, 2, 1, Qt::Key_G},    {Lang::PaneGammaDown, 2, -1, Qt::Key_F},
    };
    for (const auto& st : steps) {
        QAction* step = menu.addAction(GetLangText(st.text), this,
                                       [this, which = st.which, delta = st.delta] { StepAdjust(which, delta); });
        step->setShortcut(QKeySequence(st.key));
    }
    QAction* neutral = menu.addAction(GetLangText(Lang::PaneNeutralPicture), this, [this] { NeutralPicture(); });
    neutral->setShortcut(QKeySequence(Qt::Key_R));
    neutral->setEnabled(!a.IsNeutral());
    menu.exec(event->globalPos());
    event->accept();
}
