#include "CMainWindow.h"

#include "AppSettings.h"
#include "CMapView.h"
#include "CTimelineStrip.h"
#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "DlgWait.h"
#include "GpsTrack.h"
#include "LangTexts.h"
#include "MainDialogs.h"
#include "MainWindowMedia.h"
#include "MainWindowRules.h"
#include "MprisService.h"
#include "PostMessage.h"
#include "Skins.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

namespace {
constexpr int kPositionPeriodMs = 1000;
constexpr int kGpsPeriodMs = 1000;
constexpr int kMemoryPeriodMs = 3000;
// A recording's details are loaded while the queue has work; otherwise the worker looks
// again after this pause. The repair worker rests after every pass.
constexpr uint32_t kDetailsIdleMs = 500;
constexpr uint32_t kRepairPassMs = 100;
constexpr int kHeaderPadding = 12;   // beside a list column's title

bool IsMenuOrDialogWindow(const QWidget* w)
{
    return w && (qobject_cast<const QMenu*>(w) || w->windowType() == Qt::Dialog);
}
} // namespace

CMainWindow::CMainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::CMainWindow),
      m_detailsWorker(
          [this](CDiskVideo* r) {
              // A file waiting for repair is left alone: a reader on it would refuse the repair.
              if (AwaitingRepair(r))
                  return;
              const DiskDetails d = r->ReadDetails();
              {
                  CxLockGuard g(m_detailsLock);
                  m_detailsResults[r] = d;
              }
              PostMessageTo(this, WM_DETAILS_LOADED, uintptr_t(r), 0);
              // A file that did not open keeps its unknown length: it goes to the repair list.
              if (!d.opened || NeedsDetails(d.durationSec))
                  PostMessageTo(this, WM_NEEDS_REPAIR, uintptr_t(r), 0);
          },
          kDetailsIdleMs, 0),
      m_repairWorker(
          [this](CDiskVideo* r) {
              if (!AwaitRepairTurn(r))
                  return;
              RepairOutcome out;
              out.result = r->Repair([this] { return m_repairWorker.StopRequested(); }, &out.note);
              // The row shows the repaired length and channels at once.
              if (out.result != RepairResult::Stopped)
                  out.details = r->ReadDetails();
              {
                  CxLockGuard g(m_detailsLock);
                  m_repairResults[r] = std::move(out);
              }
              PostMessageTo(this, WM_REPAIR_DONE, uintptr_t(r), 0);
          },
          0, kRepairPassMs)
{
    ui->setupUi(this);
    // The background comes from the style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/skin/logo.png")));
    qApp->installEventFilter(this);
}

CMainWindow::~CMainWindow()
{
    qApp->removeEventFilter(this);
    if (!m_closing)
        CloseMain();
    ResetCatalogue();
    // The map is a window of its own inside its container: it goes before the container does.
    delete m_map;
    delete ui;
}

// ---- initialisation ---------------------------------------------------------------------------

void CMainWindow::OnInit()
{
    m_initialised = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    FindControls();
    ApplyLanguageTexts();
    LoadMapPage();
    ShowVersionTitle();
    ConnectControls();
    CreateTimeline();
    userStopped = true;
    StopPlayback();
    m_memoryTimer = startTimer(kMemoryPeriodMs);
    ShowSpeed();
    UpdateEnabledControls();
    RegisterMediaService();
}

void CMainWindow::RegisterMediaService()
{
    // Desktops and media keys drive the player through the session bus; without one (or with
    // the name taken by another Vidorra) the window works as before.
    m_media = std::make_unique<CMainWindowMedia>(*this);
    auto* service = new CMprisService(*m_media, this);
    if (!service->Register()) {
        delete service;
        return;
    }
    m_mpris = service;
    connect(m_video, &CVideoGroup::playbackChanged, m_mpris, &CMprisService::Refresh);
}

void CMainWindow::UpdateEnabledControls()
{
    const bool rows = m_allAdapter && m_allAdapter->RowCount() > 0;
    for (QWidget* w : {btn_play, btn_pause, btn_prev, btn_next, btn_goback, btn_normal, btn_forward, btn_stepback,
                       btn_stepforward})
        w->setEnabled(rows);
    btn_selectday->setEnabled(!days.empty());
}

void CMainWindow::FindControls()
{
    text_title = ui->text_title;
    text_memory = ui->text_memory;
    btn_close = ui->btn_close;
    btn_min = ui->btn_min;
    btn_importloc = ui->btn_importloc;
    btn_selectday = ui->btn_selectday;
    btn_menu = ui->btn_menu;
    tab_filelist = ui->tab_filelist;
    list_allfiles = ui->list_allfiles;
    list_almfiles = ui->list_almfiles;
    list_fixfiles = ui->list_fixfiles;
    split_vmap = ui->split_vmap;
    m_video = ui->videoctrl;
    btn_prev = ui->btn_prev;
    btn_play = ui->btn_play;
    btn_pause = ui->btn_pause;
    btn_stop = ui->btn_stop;
    btn_next = ui->btn_next;
    slider_main = ui->slider_main;
    time_start = ui->time_start;
    time_elapse = ui->time_elapse;
    time_total = ui->time_total;
    btn_capture = ui->btn_capture;
    btn_fullscr = ui->btn_fullscr;
    text_sound = ui->text_sound;
    slider_sound = ui->slider_sound;
    text_speed = ui->text_speed;
    btn_goback = ui->btn_goback;
    btn_normal = ui->btn_normal;
    btn_forward = ui->btn_forward;
    btn_stepback = ui->btn_stepback;
    btn_stepforward = ui->btn_stepforward;

    btn_normal->setText(QStringLiteral("0"));
    // The speed's colours (red backwards, green forwards, white normal) on black read 5:1 or
    // better; on the button's brown the red read 2.5:1.
    btn_normal->SetTextPlate(Qt::black);
    btn_goback->setText(QStringLiteral("<<"));
    btn_forward->setText(QStringLiteral(">>"));
    btn_stepback->setText(QStringLiteral("<|"));
    btn_stepforward->setText(QStringLiteral("|>"));
    currentList = list_allfiles;

    m_allAdapter = std::make_unique<CVListExAdapter>(ListKind::Recordings, this);
    m_alarmAdapter = std::make_unique<CVListExAdapter>(ListKind::Recordings, this);
    m_fixAdapter = std::make_unique<CVListExAdapter>(ListKind::Repairs, this);
    list_allfiles->SetAdapter(m_allAdapter.get());
    list_almfiles->SetAdapter(m_alarmAdapter.get());
    list_fixfiles->SetAdapter(m_fixAdapter.get());
    list_allfiles->SetColumnWidths({40, 130, 70, 80}, true);
    list_almfiles->SetColumnWidths({40, 130, 70, 80}, false);
    list_fixfiles->SetColumnWidths({40, 130, 150}, false);

    // Keys belong to the window's key table, not to whichever control was clicked last.
    for (QWidget* w : {static_cast<QWidget*>(slider_main), static_cast<QWidget*>(slider_sound),
                       static_cast<QWidget*>(tab_filelist)})
        w->setFocusPolicy(Qt::NoFocus);
    // A browser composes its page through the GPU, and a window holding one composes all its
    // widgets that way, which the video panes (native windows that SDL draws into) cannot join.
    // So the map lives in a window of its own, embedded beside the panes.
    m_map = CreateMapView();
    QWidget* mapWidget = m_map->Widget();
    mapWidget->setAttribute(Qt::WA_NativeWindow);
    mapWidget->winId();
    m_mapPane = QWidget::createWindowContainer(mapWidget->windowHandle(), split_vmap);
    m_mapPane->setObjectName(QStringLiteral("iectrl_map_pane"));
    m_mapPane->setMinimumWidth(30);
    split_vmap->insertWidget(1, m_mapPane);
    split_vmap->setSizes({200, 350});
    split_vmap->setStretchFactor(0, 1);
    split_vmap->setStretchFactor(1, 0);
}

void CMainWindow::ApplyLanguageTexts()
{
    btn_importloc->setText(GetLangText(Lang::MainImportLocal));
    btn_selectday->setText(GetLangText(Lang::MainSelectDay));
    tab_filelist->setTabText(0, GetLangText(Lang::MainTabAllFiles));
    tab_filelist->setTabText(1, GetLangText(Lang::MainTabAlarmFiles));
    tab_filelist->setTabText(2, GetLangText(Lang::MainTabFixFiles));
    const QString index = GetLangText(Lang::MainTitleIndex);
    for (CVListExAdapter* a : {m_allAdapter.get(), m_alarmAdapter.get(), m_fixAdapter.get()})
        a->setHeaderData(0, Qt::Horizontal, index);
    for (CVListExAdapter* a : {m_allAdapter.get(), m_alarmAdapter.get()}) {
        a->setHeaderData(1, Qt::Horizontal, GetLangText(Lang::MainTitleTime));
        a->setHeaderData(2, Qt::Horizontal, GetLangText(Lang::MainTitleLength));
        a->setHeaderData(3, Qt::Horizontal, GetLangText(Lang::MainTitleInfo));
    }
    m_fixAdapter->setHeaderData(1, Qt::Horizontal, GetLangText(Lang::MainTitleFile));
    m_fixAdapter->setHeaderData(2, Qt::Horizontal, GetLangText(Lang::MainTitleState));
    text_sound->setText(GetLangText(Lang::MainSound));
    text_speed->setText(GetLangText(Lang::MainSpeed));
    ApplyKeyTips();
    list_allfiles->SetEmptyText(GetLangText(Lang::MainEmptyHint));
    FitTexts();
}

void CMainWindow::ApplyKeyTips()
{
    const std::pair<QWidget*, const LangKey*> tips[] = {
        {btn_play, &Lang::KeysPlayTip},       {btn_pause, &Lang::KeysPauseTip},
        {btn_prev, &Lang::KeysPrevTip},       {btn_next, &Lang::KeysNextTip},
        {btn_goback, &Lang::KeysSlowerTip},   {btn_forward, &Lang::KeysFasterTip},
        {btn_normal, &Lang::KeysNormalTip},   {btn_fullscr, &Lang::KeysFullScreenTip},
        {btn_stepback, &Lang::MainStepBackTip}, {btn_stepforward, &Lang::MainStepForwardTip},
    };
    for (const auto& [widget, text] : tips)
        widget->setToolTip(GetLangText(*text));
}

void CMainWindow::RetranslateWindow()
{
    ApplyLanguageTexts();
    ApplyTimelineTexts();
    for (CVListExAdapter* a : {m_allAdapter.get(), m_alarmAdapter.get(), m_fixAdapter.get()})
        a->NotifyChanged();
    if (m_keysWindow) {
        m_keysWindow->close();
        ShowKeysWindow();
    }
    update();
}

void CMainWindow::ApplyChangedOptions(int mapBefore, const QString& languageBefore)
{
    const AppSettings& s = Settings();
    if (s.MapName != mapBefore)
        LoadMapPage();
    m_mapPane->setVisible(!m_fullScreen && s.ShowMap != 0);
    if (m_timeline)
        m_timeline->SetSpeedLimit(s.SpeedLimit);
    // Sound on or off in the middle of a recording, too.
    m_video->TakeSoundSetting();
    m_video->TakePictureSetting();
    if (LanguageFilePath(s.LangFile) != languageBefore) {
        LoadLanguageFile();
        ApplyLanguageLocale();
        RetranslateWindow();
    }
}

void CMainWindow::ShowKeysWindow()
{
    if (m_keysWindow) {
        m_keysWindow->raise();
        m_keysWindow->activateWindow();
        return;
    }
    m_keysWindow = MakeKeysWindow(this);
    m_keysWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_keysWindow->show();
}

void CMainWindow::FitTexts()
{
    // Each list column at least as wide as its title; the list pane grows by what they gained.
    int gained = 0;
    for (CVListViewEx* list : {list_allfiles, list_almfiles, list_fixfiles}) {
        QHeaderView* header = list->horizontalHeader();
        const QFontMetrics fm(header->font());
        int grown = 0;
        for (int i = 0; i < header->count(); ++i) {
            const int need = fm.horizontalAdvance(list->model()->headerData(i, Qt::Horizontal).toString()) + kHeaderPadding;
            if (header->sectionSize(i) < need) {
                grown += need - header->sectionSize(i);
                header->resizeSection(i, need);
            }
        }
        gained = std::max(gained, grown);
    }
    if (gained > 0)
        tab_filelist->setFixedWidth(tab_filelist->minimumWidth() + gained);
    // The speed and volume panel as wide as its texts need.
    QWidget* panel = ui->soundpanel;
    const int need = panel->layout() ? panel->layout()->minimumSize().width() : 0;
    if (need > panel->minimumWidth())
        panel->setFixedWidth(need);
}

void CMainWindow::LoadMapPage()
{
    const AppSettings& s = Settings();
    const QString page =
        GetDataDir() + (s.MapName == 1 ? QStringLiteral("Map/Google/gmap_cn.html") : QStringLiteral("Map/Baidu/baidu.html"));
    m_map->SetPage(QStringLiteral("file://") + page, s.MapName);
    m_map->Navigate();
    m_mapPane->setVisible(s.ShowMap != 0);
}

void CMainWindow::ShowVersionTitle()
{
    text_title->setText(QString::fromStdString(
        VersionTitle(text_title->text().toStdString(), VIDORRA_VERSION_STRING)));
    setWindowTitle(text_title->text());
}

void CMainWindow::ConnectControls()
{
    connect(btn_close, &QPushButton::clicked, this, [this] { CloseMain(); });
    connect(btn_min, &QPushButton::clicked, this, [this] { showMinimized(); });
    connect(btn_importloc, &QPushButton::clicked, this, [this] { OnImportLocal(); });
    connect(btn_selectday, &QPushButton::clicked, this, [this] { ShowDayMenu(); });
    connect(btn_prev, &QPushButton::clicked, this, [this] { OnPrev(); });
    connect(btn_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(btn_play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(btn_pause, &QPushButton::clicked, this, [this] { OnPause(); });
    connect(btn_stop, &QPushButton::clicked, this, [this] {
        userStopped = true;
        StopPlayback();
    });
    connect(btn_fullscr, &QPushButton::clicked, this, [this] { SetFullScreen(true); });
    connect(btn_capture, &QPushButton::clicked, this, [this] { OnCapture(); });
    connect(btn_menu, &QPushButton::clicked, this, [this] { ShowOptionMenu(); });
    connect(btn_goback, &QPushButton::clicked, this, [this] { OnSlower(); });
    connect(btn_forward, &QPushButton::clicked, this, [this] { OnFaster(); });
    connect(btn_normal, &QPushButton::clicked, this, [this] { OnNormalSpeed(); });
    connect(btn_stepback, &QPushButton::clicked, this, [this] { OnStepFrame(-1); });
    connect(btn_stepforward, &QPushButton::clicked, this, [this] { OnStepFrame(1); });
    // Only the user's own moves seek; the position timer sets the value without this signal.
    connect(slider_main, &QSlider::sliderReleased, this, [this] { OnSliderMoved(slider_main->value()); });
    connect(slider_main, &QSlider::sliderMoved, this, [this](int v) { ShowElapsed(v); });
    connect(slider_main, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QMetaObject::invokeMethod(this, [this] { OnSliderMoved(slider_main->value()); }, Qt::QueuedConnection);
    });
    connect(slider_sound, &QSlider::valueChanged, this, [this](int v) { m_video->SetVolume(unsigned(v)); });
    connect(tab_filelist, &QTabWidget::currentChanged, this, [this](int i) {
        currentList = i == 1 ? list_almfiles : i == 2 ? list_fixfiles : list_allfiles;
    });
    for (CVListViewEx* list : {list_allfiles, list_almfiles, list_fixfiles})
        connect(list, &CVListViewEx::ContextMenuAt, this, [this, list](const QPoint& p) { ShowListMenu(list, p); });
}

// ---- messages, keys and timers ----------------------------------------------------------------

bool CMainWindow::event(QEvent* e)
{
    if (e->type() == PostedMessageType()) {
        auto* m = static_cast<CxPostedMessage*>(e);
        auto* r = reinterpret_cast<CDiskVideo*>(m->wParam);
        switch (m->msg) {
        case WM_DETAILS_LOADED:
            OnDetailsLoaded(r);
            return true;
        case WM_NEEDS_REPAIR:
            OnNeedsRepair(r);
            return true;
        case WM_REPAIR_DONE:
            OnRepairDone(r);
            return true;
        case WM_REPAIR_TURN:
            OnRepairTurn(r);
            return true;
        case WM_TIMELINE_GPS:
            OnDayGpsRead(unsigned(m->wParam));
            return true;
        case WM_PLAYBACK_END:
            // Going back, the run ended at its start: the row before goes on from its end.
            if (!userStopped) {
                if (m_video->speed() < 0)
                    OnBackPastStart();
                else
                    OnNext();
            }
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

bool CMainWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (!m_initialised || !watched->isWidgetType())
        return QWidget::eventFilter(watched, e);
    auto* w = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::KeyPress) {
        // Seen once, at the first widget the key reaches (the focus widget, else the window);
        // keys of dialogs and menus stay theirs. The map is a window of its own inside this
        // one: its keys are the window's too.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : w->window();
        const bool inMap = m_map && w->window() == m_map->Widget()->window();
        if (w != first || (w->window() != this && !inMap) || IsMenuOrDialogWindow(QApplication::activePopupWidget()))
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape && m_fullScreen) {
            SetFullScreen(false);
            return true;
        }
        if (OnTimelineKey(k))
            return true;
        const bool consumed = OnKey(k->key(), (k->modifiers() & Qt::KeypadModifier) != 0);
        // The page would scroll or zoom with a playback key as well; the mouse still pans and zooms.
        return consumed || (inMap && KeyCommandFor(k->key(), (k->modifiers() & Qt::KeypadModifier) != 0).action != KeyAction::None);
    }
    if (e->type() == QEvent::MouseButtonPress && w == slider_main && JumpSliderToClick(static_cast<QMouseEvent*>(e)))
        return true;
    if (e->type() == QEvent::MouseButtonDblClick && m_fullScreen && m_video &&
        (w == m_video || m_video->isAncestorOf(w))) {
        SetFullScreen(false);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool CMainWindow::OnKey(int key, bool keypad)
{
    const KeyCommand c = KeyCommandFor(key, keypad);
    switch (c.action) {
    case KeyAction::Faster:
        OnFaster();
        break;
    case KeyAction::Slower:
        OnSlower();
        break;
    case KeyAction::NormalSpeed:
        OnNormalSpeed();
        break;
    case KeyAction::StepForward:
        OnStepFrame(1);
        break;
    case KeyAction::StepBack:
        OnStepFrame(-1);
        break;
    case KeyAction::PlayPause:
        if (m_video->state() == CVideoGroup::Paused)
            OnPlay();
        else
            OnPause();
        break;
    case KeyAction::Prev:
        OnPrev();
        break;
    case KeyAction::Next:
        OnNext();
        break;
    case KeyAction::MaximizePort:
        if (c.port >= 0 && c.port < int(m_video->ports().size()))
            m_video->MaximizePort(m_video->ports()[size_t(c.port)], true);
        break;
    case KeyAction::ActualView:
        if (CVideoPort* port = m_video->currentPort())
            port->ActualView();
        break;
    case KeyAction::AdjustPicture:
        if (CVideoPort* port = m_video->currentPort())
            port->StepAdjust(c.port, c.delta);
        break;
    case KeyAction::NeutralPicture:
        if (CVideoPort* port = m_video->currentPort())
            port->NeutralPicture();
        break;
    case KeyAction::None:
        break;
    }
    return c.consumed;
}

void CMainWindow::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_positionTimer) {
        // The thumb the user holds stays where it is held; the seek goes there on release.
        if (slider_main->isSliderDown())
            return;
        ShowPosition();
    } else if (e->timerId() == m_gpsTimer) {
        OnGpsTimer();
    } else if (e->timerId() == m_memoryTimer) {
        text_memory->setText(QString::fromStdString(CurrentMemoryText()));
    } else {
        QWidget::timerEvent(e);
    }
}

void CMainWindow::OnGpsTimer()
{
    const GpsSnapshot gps = m_video->GetGpsSnapshot();
    if (gps.status == 0)
        return;
    // Kept for snapshots of moments whose own fix the group no longer holds.
    TrackPoint fix;
    if (CDiskVideo* playing = m_video->openRecording(); playing && TrackPointOfSnapshot(gps, &fix))
        if (const std::optional<int> offset = OffsetFromNearbyFix(playing->startTime + m_video->GetPosition(), fix))
            m_fixOffset = {playing, *offset};
    if (!m_mapCentred) {
        m_map->CenterMap();
        m_mapCentred = true;
    }
    m_map->UpdateVehicle(QString::fromStdString(carName), gps);
}

void CMainWindow::closeEvent(QCloseEvent* e)
{
    CloseMain();
    e->accept();
}

bool CMainWindow::JumpSliderToClick(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !slider_main->isEnabled())
        return false;
    QStyleOptionSlider opt;
    opt.initFrom(slider_main);
    opt.orientation = slider_main->orientation();
    opt.minimum = slider_main->minimum();
    opt.maximum = slider_main->maximum();
    opt.sliderPosition = opt.sliderValue = slider_main->value();
    opt.subControls = QStyle::SC_All;
    QStyle* style = slider_main->style();
    QRect handle = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_main);
    const QPoint at = e->position().toPoint();
    if (handle.contains(at))
        return false;
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider_main);
    const int span = groove.width() - handle.width();
    const int x = at.x() - groove.x() - handle.width() / 2;
    slider_main->setValue(QStyle::sliderValueFromPosition(opt.minimum, opt.maximum, x, std::max(span, 1)));
    // The thumb now stands on the whole second nearest the pointer, which need not be under
    // it: the press goes to the thumb where it now is, so the slider always takes hold of it and
    // the click is a short drag that seeks on release (and may go on as a drag). Pressed on the
    // track itself, the slider would page towards the pointer or do nothing.
    opt.sliderPosition = opt.sliderValue = slider_main->value();
    handle = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_main);
    QMouseEvent onHandle(QEvent::MouseButtonPress, QPointF(handle.center()),
                         QPointF(slider_main->mapTo(slider_main->window(), handle.center())),
                         slider_main->mapToGlobal(QPointF(handle.center())), e->button(), e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(slider_main, &onHandle);
    return true;
}

// ---- menus ------------------------------------------------------------------------------------

QPoint CMainWindow::PopupPoint(QWidget* anchor, bool right) const
{
    return anchor->mapToGlobal(right ? anchor->rect().bottomRight() : anchor->rect().bottomLeft());
}

void CMainWindow::ExecMenu(QMenu* menu, const QPoint& at)
{
    if (m_lastMenu)
        m_lastMenu->deleteLater();
    m_lastMenu = menu;
    if (m_menusDetached) {
        connect(menu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
        return;
    }
    if (QAction* chosen = menu->exec(at))
        OnCommand(chosen->data().toInt());
}

void CMainWindow::ShowOptionMenu()
{
    auto* menu = new QMenu(this);
    auto add = [menu](int id, const QString& text) { menu->addAction(text)->setData(id); };
    add(kCmdConvert, GetLangText(Lang::MainMenuConvert));
    menu->addSeparator();
    add(kCmdOption, GetLangText(Lang::MainMenuOption));
    menu->addSeparator();
    add(kCmdKeys, GetLangText(Lang::KeysTitle));
    add(kCmdAbout, GetLangText(Lang::MainMenuAbout));
    // Right-aligned under the button.
    const QPoint corner = PopupPoint(btn_menu, true);
    ExecMenu(menu, corner - QPoint(menu->sizeHint().width(), 0));
}

void CMainWindow::ShowDayMenu()
{
    auto* menu = new QMenu(this);
    for (size_t i = 0; i < days.size(); ++i) {
        if (!days[i])
            continue;
        QAction* a = menu->addAction(QString::fromStdString(days[i]->DateText()));
        a->setData(int(kDayMenuFirstId + i));
        a->setCheckable(true);
        a->setChecked(currentDay && days[i]->DateText() == currentDay->DateText());
    }
    ExecMenu(menu, PopupPoint(btn_selectday, false));
}

void CMainWindow::ShowListMenu(CVListViewEx* list, const QPoint& globalPos)
{
    CVListExAdapter* adapter = list->Adapter();
    if (!adapter || adapter->RowCount() == 0)
        return;
    const QModelIndex at = list->indexAt(list->viewport()->mapFromGlobal(globalPos));
    if (at.isValid())
        list->SelectRow(at.row());
    auto* menu = new QMenu(this);
    menu->addAction(GetLangText(Lang::MainMenuExportVideo))->setData(kCmdListExport);
    menu->addAction(GetLangText(Lang::MainMenuExportGps))->setData(kCmdListExportGps);
    ExecMenu(menu, globalPos);
}

void CMainWindow::OnCommand(int id)
{
    switch (id) {
    case kCmdOption: {
        const int mapBefore = m_map->MapKind();
        const QString languageBefore = LanguageFilePath(Settings().LangFile);
        if (RunOptionDialog(this, m_map->ConversionKind()))
            ApplyChangedOptions(mapBefore, languageBefore);
        return;
    }
    case kCmdKeys:
        ShowKeysWindow();
        return;
    case kCmdConvert: {
        // The timeline's in/out marks, when set, are the range to export.
        int start = 0, end = 0;
        const std::vector<PictureAdjust> adjust = m_video->PaneAdjustments();
        if (currentDay && MarkedRange(&start, &end))
            HoldRepairsWhile([&] { RunConvertDialogRange(this, currentDay, start, end, adjust); });
        else if (currentDay)
            HoldRepairsWhile([&] { RunConvertDialog(this, currentDay, nullptr, adjust); });
        return;
    }
    case kCmdListExport:
    case kCmdListExportGps: {
        // The row the menu was opened on (ShowListMenu selected it): its day, over its span.
        CVListExAdapter* adapter = currentList ? currentList->Adapter() : nullptr;
        const int row = currentList ? currentList->SelectedRow() : -1;
        CDiskVideo* recording = nullptr;
        if (adapter && row >= 0 && row < adapter->RowCount())
            recording = adapter->RowAt(row).recording;
        CDayVideo* day = recording && recording->parentDay ? recording->parentDay : currentDay;
        if (day && id == kCmdListExport)
            HoldRepairsWhile([&] { RunConvertDialog(this, day, recording, m_video->PaneAdjustments()); });
        else if (day)
            RunGpsExportDialog(this, day, recording);
        return;
    }
    case kCmdAbout:
        RunAboutDialog(this);
        return;
    default:
        break;
    }
    const int day = DayIndexForMenuId(id, int(days.size()));
    if (day >= 0)
        SelectDay(days[size_t(day)]);
}

// ---- closing ----------------------------------------------------------------------------------

void CMainWindow::CloseMain()
{
    if (m_closing)
        return;
    m_closing = true;
    // A running search ends first; its dialog returns into ImportFolder, which then stops.
    if (m_searchDialog)
        static_cast<QDialog*>(m_searchDialog.data())->reject();
    userStopped = true;
    if (m_initialised)
        StopPlayback();
    if (m_memoryTimer) {
        killTimer(m_memoryTimer);
        m_memoryTimer = 0;
    }
    StopWorkers();
    // Nothing is asked of the window over the bus once it closes.
    delete m_mpris;
    m_mpris = nullptr;
    m_dayGps.Stop();
    hide();
    QCoreApplication::quit();
}
