// The main window: the day's recording lists, the playback group and its controls, the map
// pane, the caption and tool rows, the option and day menus, the key table, capture, full
// screen, and the catalogue with its details and repair workers.
//
// Table of contents of the sources:
//   CMainWindow.cpp          initialisation, controls, timers, keys, menus, closing
//   MainWindowPlayback.cpp   play, pause, stop, previous/next, speed, seek, capture, full screen
//   MainWindowCatalogue.cpp  import, days, the two workers and their messages
//   MainWindowTimeline.cpp   the day's timeline, its speed graph and route, going to a time, marks
#pragma once

#include "CatalogueLoad.h"
#include "CVListExAdapter.h"
#include "DlgWait.h"
#include "DayGpsWorker.h"
#include "DiskVideo.h"
#include "PictureFacts.h"
#include "RecordingWorker.h"
#include "TimelineDay.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CDlgWait;
class CImageButton;
class CMainWindowMedia;
class CMprisService;
class CMapView;
class CTimelineStrip;
class CVideoGroup;
class CVideoPort;
class CVListViewEx;
class QLabel;
class QDialog;
class QMenu;
class QKeyEvent;
class QMouseEvent;
class QSlider;
class QSplitter;
class QTabWidget;
struct GpsSnapshot;
struct SearchParams;
namespace Ui { class CMainWindow; }

// Private messages to the main window (wParam = the recording).
constexpr unsigned WM_DETAILS_LOADED = 0x1600;
constexpr unsigned WM_NEEDS_REPAIR = 0x1700;
constexpr unsigned WM_REPAIR_DONE = 0x1701;
// The repair worker asks for a recording's files before it repairs them.
constexpr unsigned WM_REPAIR_TURN = 0x1702;
// The day's speed samples and route have been read (wParam = the read's number).
constexpr unsigned WM_TIMELINE_GPS = 0x1703;

// Menu commands.
constexpr int kCmdConvert = 40043;
constexpr int kCmdOption = 40038;
constexpr int kCmdAbout = 40040;
constexpr int kCmdKeys = 40044;
constexpr int kCmdListExport = 1001;
constexpr int kCmdListExportGps = 1002;

class CMainWindow : public QWidget, public IVListExChanged {
    Q_OBJECT
    // The bus interface presses the same buttons (MainWindowMedia.cpp).
    friend class CMainWindowMedia;

public:
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Initialisation: size, controls, texts, map page, title, idle state, memory timer.
    void OnInit();

    // ---- playback (MainWindowPlayback.cpp) ----
    // Opens the selected row and plays it; with `startPaused`, shows its first picture in every
    // pane and waits (the footage a folder opens with).
    bool PlaySelected(bool startPaused = false);
    void StopPlayback();
    void OnPlay();
    void OnPause();
    void OnPrev();
    void OnNext();
    // Going back reached the start of the row playing: the row before plays backwards from its
    // end at the same speed; before the first row the day's first picture stays, paused.
    void OnBackPastStart();
    // The row Previous, Next and the ends step from: the selected one, else (a click on the
    // list's empty part takes the selection away) the row playing; -1 when there is neither.
    int RowToStepFrom() const;
    void OnFaster();
    void OnSlower();
    // Normal speed; while idle it is the speed the next row starts at.
    void OnNormalSpeed();
    // One picture on (+1) or back (-1) in every pane; playback pauses first.
    void OnStepFrame(int direction);
    void ShowSpeed();
    void OnCapture();
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_fullScreen; }
    void OnListItemDblClick() override;

    // ---- menus and commands ----
    void ShowOptionMenu();
    void ShowDayMenu();
    void ShowListMenu(CVListViewEx* list, const QPoint& globalPos);
    void OnCommand(int id);
    void CloseMain();

    // ---- catalogue (MainWindowCatalogue.cpp) ----
    void OnImportLocal();
    // Empties the catalogue, runs the search dialog on `params` and shows what it found.
    void ImportFolder(const SearchParams& params);
    // Plays a recording file: its folder is searched, the file's day selected and its row played.
    bool OpenRecordingFile(const std::string& path);
    // What the command line names: a folder is imported, a recording file played. Any other
    // path gets a message box naming it and the reason, and nothing is imported in its place.
    // Returns the reason shown; empty when the path opened.
    QString OpenStartPath(const QString& path);
    void ResetCatalogue();
    void OnSearchDone();
    void SelectDay(CDayVideo* day);

    // ---- the day's timeline (MainWindowTimeline.cpp) ----
    // Plays the recording covering t (seconds after the day's midnight) from that second, or
    // the next one after a gap. False when nothing is recorded there or later.
    bool GoToDayTime(double t);
    // The in/out marks as the Convert dialog's range (seconds of the day); false without marks.
    bool MarkedRange(int* startSecond, int* endSecond) const;

    // ---- observation (tests) ----
    CTimelineStrip* Timeline() const { return m_timeline; }
    const Catalogue& Days() const { return days; }
    CDayVideo* CurrentDay() const { return currentDay; }
    CVideoGroup* VideoGroup() const { return m_video; }
    CMapView* Map() const { return m_map; }
    CVListViewEx* CurrentList() const { return currentList; }
    bool UserStopped() const { return userStopped; }
    bool WorkersRunning() const { return m_detailsWorker.Running() || m_repairWorker.Running(); }
    bool SearchRunning() const { return !m_searchDialog.isNull(); }
    // The recording whose files the repair worker holds now, or null.
    const CDiskVideo* BeingRepaired() const { return m_repairing; }
    // The last menu built by ShowDayMenu or ShowOptionMenu (tests look at it; shown modally otherwise).
    QMenu* LastMenu() const { return m_lastMenu.data(); }
    // Menus are built but not shown (tests).
    void SetMenusDetached(bool on) { m_menusDetached = on; }
    // Capture: the save dialog is replaced by this path when set (tests).
    void SetCapturePathForTest(const QString& path) { m_capturePathForTest = path; }
    // Capture: the save dialog is replaced by this call, given the suggested name (tests; the
    // call may let the event loop run as a dialog would).
    void SetCaptureChooserForTest(std::function<QString(const QString&)> choose) { m_captureChooserForTest = std::move(choose); }
    // The media-player interface on the session bus; null when there is no bus.
    CMprisService* MediaService() const { return m_mpris; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // What a capture of the pane shows: the time of its picture (`stamp`, the picture's own),
    // camera and vehicle, and the fix `gps` when that is the fix of the picture's second.
    PictureFacts CaptureFacts(const CVideoPort& port, uint64_t stamp, const GpsSnapshot& gps);
    void FindControls();
    void ApplyLanguageTexts();
    // The buttons' tooltips, each naming its key.
    void ApplyKeyTips();
    // Every text of the window again, in the language loaded now.
    void RetranslateWindow();
    // What the Option dialog changed takes effect at once.
    void ApplyChangedOptions(int mapBefore, const QString& languageBefore);
    void ShowKeysWindow();
    // Widens the list columns and the speed panel that the language's texts need.
    void FitTexts();
    void LoadMapPage();
    void ShowVersionTitle();
    void ConnectControls();
    void RegisterMediaService();
    // The key table; true when the key goes no further.
    bool OnKey(int key, bool keypad);
    void SetupTimeDisplay(CDiskVideo* recording);
    void ResetTimeDisplay();
    void ShowElapsed(int position);
    // The slider, the time label and the timeline cursor at the picture the master pane shows.
    void ShowPosition();
    void OnSliderMoved(int position);
    // A press on the slider's track moves the thumb there and takes hold of it as in a drag
    // (the seek follows on release); true when the press was handled so.
    bool JumpSliderToClick(QMouseEvent* e);
    void StartPositionTimer();
    void KillPositionTimer();
    void OnGpsTimer();
    int ShownSpeed() const;
    void ShowPlaying(bool playing);
    QPoint PopupPoint(QWidget* anchor, bool right) const;
    void ExecMenu(QMenu* menu, const QPoint& at);

    // Part of the catalogue handling.
    void OnDetailsLoaded(CDiskVideo* r);
    // Stores details read by a worker and refreshes the recording's rows.
    void ApplyReadDetails(CDiskVideo* r, const DiskDetails& details);
    void OnNeedsRepair(CDiskVideo* r);
    void OnRepairDone(CDiskVideo* r);
    // The repair worker's turn (see m_turn): asked on the worker, answered here.
    enum class RepairTurn { Asked, Go, Later, Skip };
    bool AwaitRepairTurn(CDiskVideo* r);
    void OnRepairTurn(CDiskVideo* r);
    void AnswerRepairTurn(RepairTurn answer);
    // Repairs that waited for playback to end go back to the worker.
    void ResumeWaitingRepairs();
    // "This recording is being repaired" when it is; true then.
    bool RefuseWhileRepairing(const CDiskVideo* r);
    void AddAlarmRows(CDiskVideo* r);
    bool IsKnownRecording(const CDiskVideo* r) const;
    void StopWorkers();
    // Runs an export dialog with repairs held back: a repair running is let finish first, and
    // none starts while the export reads the day's files.
    void HoldRepairsWhile(const std::function<void()>& run);
    // The repair found the file in use: it is tried again after a pause, the row saying so.
    void RetryRepairLater(CDiskVideo* r);
    bool AwaitingRepair(const CDiskVideo* r);
    // Enables what can work with the rows listed (play, previous, next, speed, day menu).
    void UpdateEnabledControls();

    // The timeline.
    void CreateTimeline();
    void ApplyTimelineTexts();
    // A new current day: drawn at once, its speed graph and route read in the background.
    void ShowDayOnTimeline();
    // Lengths, alarms or repairs changed.
    void RefreshTimeline();
    // Starts reading the day's GPS once every recording's details are known.
    void ReadDayGpsWhenSettled();
    // The catalogue is going: nothing may point into it.
    void ClearTimeline();
    void OnDayGpsRead(unsigned number);
    void FollowPlayback();
    bool PlayRecordingAt(CDiskVideo* r, int offset);
    int CurrentSpan() const;
    bool OnTimelineKey(const QKeyEvent* k);
    void SetMark(bool in);
    void UpdateTimelineButtons();
    SpanState SpanStateOf(const CDiskVideo* r) const;

    Ui::CMainWindow* ui;
    bool m_initialised = false;

    // Controls of the layout.
    QLabel* text_title = nullptr;
    QLabel* text_memory = nullptr;
    CImageButton* btn_close = nullptr;
    CImageButton* btn_min = nullptr;
    CImageButton* btn_importloc = nullptr;
    CImageButton* btn_selectday = nullptr;
    CImageButton* btn_menu = nullptr;
    QTabWidget* tab_filelist = nullptr;
    CVListViewEx* list_allfiles = nullptr;
    CVListViewEx* list_almfiles = nullptr;
    CVListViewEx* list_fixfiles = nullptr;
    QSplitter* split_vmap = nullptr;
    CVideoGroup* m_video = nullptr;
    CMapView* m_map = nullptr;
    QWidget* m_mapPane = nullptr;   // the window container the map is shown in
    CImageButton* btn_prev = nullptr;
    CImageButton* btn_play = nullptr;
    CImageButton* btn_pause = nullptr;
    CImageButton* btn_stop = nullptr;
    CImageButton* btn_next = nullptr;
    QSlider* slider_main = nullptr;
    QLabel* time_start = nullptr;
    QLabel* time_elapse = nullptr;
    QLabel* time_total = nullptr;
    CImageButton* btn_capture = nullptr;
    CImageButton* btn_fullscr = nullptr;
    QLabel* text_sound = nullptr;
    QSlider* slider_sound = nullptr;
    QLabel* text_speed = nullptr;
    CImageButton* btn_goback = nullptr;
    CImageButton* btn_normal = nullptr;
    CImageButton* btn_forward = nullptr;
    CImageButton* btn_stepback = nullptr;
    CImageButton* btn_stepforward = nullptr;

    QWidget* m_timelineBar = nullptr;
    CTimelineStrip* m_timeline = nullptr;
    CImageButton* btn_markin = nullptr;
    CImageButton* btn_markout = nullptr;
    CImageButton* btn_exportrange = nullptr;
    CDayGpsWorker m_dayGps;
    unsigned m_dayGpsRead = 0;
    bool m_dayGpsStarted = false;
    std::set<const CDiskVideo*> m_dayGpsSkipped;   // left out of the last read (waiting for repair)
    std::set<const CDiskVideo*> m_repaired;   // repaired in this run (marked on the timeline)
    std::pair<int, double> m_alarmJumped{-1, 0};   // the alarm Ctrl+arrow last went to: index, start

    CVListViewEx* currentList = nullptr;
    std::unique_ptr<CVListExAdapter> m_allAdapter, m_alarmAdapter, m_fixAdapter;

    OwnedCatalogue days;
    CDayVideo* currentDay = nullptr;
    std::string carName = "Car";
    CDiskVideo* m_sliderRecording = nullptr;   // the recording the slider shows

    int m_positionTimer = 0;   // timer 1
    int m_gpsTimer = 0;        // timer 2
    int m_memoryTimer = 0;     // timer 3
    bool userStopped = true;
    bool m_mapCentred = false;
    bool m_fullScreen = false;
    bool m_closing = false;
    QWidget* m_videoHome = nullptr;   // the splitter the video group returns to
    int m_videoHomeIndex = 0;

    // Details read on the worker, applied here on WM_DETAILS_LOADED.
    CxMutex m_detailsLock;
    std::map<CDiskVideo*, DiskDetails> m_detailsResults;
    CRecordingWorker m_detailsWorker;
    CRecordingWorker m_repairWorker;

    // Before a repair the worker asks for the recording (WM_REPAIR_TURN) and waits for the
    // answer: Go once the window has closed the recording's readers, Later while it plays (the
    // repair is queued again when playback stops), Skip for a recording no longer listed.
    std::mutex m_turnMutex;
    std::condition_variable m_turnCv;
    RepairTurn m_turn = RepairTurn::Skip;
    CDiskVideo* m_repairing = nullptr;              // its files are being repaired
    bool m_firstPictureOnly = false;                // opened paused to show footage, never played
    int m_playingRow = -1;                          // the row PlaySelected opened last
    // Listed for repair and not done (queued, retried or running), under m_detailsLock: no
    // other worker opens their files.
    std::set<const CDiskVideo*> m_awaitingRepair;
    bool m_holdRepairs = false;                     // an export dialog is reading the files
    unsigned m_catalogueRun = 0;                    // counts ResetCatalogue (timed retries check it)
    std::vector<CDiskVideo*> m_repairAfterPlay;     // answered Later
    struct RepairOutcome {
        RepairResult result = RepairResult::Stopped;
        DiskDetails details;                        // read again after the repair
        RepairNote note;                            // why a file refused
    };
    std::map<CDiskVideo*, RepairOutcome> m_repairResults;   // under m_detailsLock

    QPointer<CDlgWait> m_searchDialog;
    QPointer<QMenu> m_lastMenu;
    QPointer<QDialog> m_keysWindow;
    bool m_menusDetached = false;
    QString m_capturePathForTest;
    std::function<QString(const QString&)> m_captureChooserForTest;
    // The recorder's UTC offset (minutes) as the last fix of the playing recording showed it.
    std::pair<const CDiskVideo*, int> m_fixOffset{nullptr, 0};

    std::unique_ptr<CMainWindowMedia> m_media;
    CMprisService* m_mpris = nullptr;
};
