// The "Convert AVI" dialog: the channels of one day over a chosen time-of-day range into AVI
// files, one row per channel position with its file name and progress. The export job runs on
// its own thread and reports by messages the dialog posts to itself (0x8401-0x8403).
#pragma once

#include "ExportJob.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <atomic>

class CDayVideo;
class CxListCtrlEx;
namespace Ui { class CDlgConvert; }

class CDlgConvert : public QDialog, protected IExportListener {
    Q_OBJECT
public:
    // `day` is not owned and must outlive the dialog; null shows an empty list.
    explicit CDlgConvert(CDayVideo* day, QWidget* parent = nullptr);
    ~CDlgConvert() override;

    // Replaces the initial range (the day's first start to its last end), e.g. with one
    // recording's span. Seconds of day.
    void SetTimeRange(int startSecond, int endSecond);
    // A recording's own export: while the range starts at its start, the export begins in it
    // (not in the end of a recording before it that ends on that second).
    void SetFirstRecording(int64_t startTime, int startSecond)
    {
        m_firstRecording = startTime;
        m_firstRecordingSecond = startSecond;
    }

    // The picture adjustment of the pane of each channel (index 0: channel 1), which
    // "Apply picture adjustment" codes into MP4 and Matroska files.
    void SetPictureAdjust(const std::vector<PictureAdjust>& perChannel);

    int DoModal() { return exec(); }
    // Moves values between the bound members and the controls (true: controls to members).
    void UpdateData(bool saveAndValidate);
    void RefreshOutputNames();

    void OnStart();
    void OnStop();
    bool Running() const { return m_stop == 0; }

    CDayVideo* m_day;
    CxListCtrlEx* m_list;
    QDateTime m_startTime;   // on day zero; only the time of day counts
    QDateTime m_endTime;
    QString m_folder;
    QString m_duration;
    int m_format = 0;          // the container: 0 AVI, 1 MP4, 2 MKV
    bool m_subtitles = false;  // an ".srt" beside each file
    bool m_overlay = false;    // MP4 / MKV: the facts burned into the pictures
    bool m_applyAdjust = false;   // MP4 / MKV: each channel's pane adjustment coded into its file
    std::vector<PictureAdjust> m_paneAdjust;   // by channel; empty when every pane is neutral
    bool m_mosaic = false;     // MP4 / MKV: every channel tiled into one file, one row
    std::atomic<int> m_stop{1};   // 1: idle or stopping; 0 while an export runs

    // Cancel, Escape and the window's close: the export stops first.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    // The folder browser; an empty text when the user cancels it.
    virtual QString BrowseForFolder(const QString& initial);
    // Tells the user why Start did nothing (a modal warning box).
    virtual void ShowRefusal(const QString& text);

    // The job's reports, on the export thread: each becomes a posted message.
    void Progress(int row, int percent) override;
    void ChannelDone(int row, bool ok, const std::string& error) override;
    void Finished() override;

    void OnExportProgress(int row, int percent);
    void OnExportChannelDone(int row, bool ok, const QString& error);
    void OnExportFinished();

private:
    void OnBrowseFolder();
    // One row per channel, or the mosaic's single row.
    void FillRows();
    // The cameras of the recordings in the chosen range (a row each).
    int RowChannels() const;
    ExportFormat Format() const;
    void ApplyLanguageTexts();

    bool m_mosaicRows = false;   // the list shows the mosaic's single row
    int64_t m_firstRecording = 0;
    int m_firstRecordingSecond = -1;
    Ui::CDlgConvert* m_ui;
    CExportJob m_job;
};

// Reads the details (length, channels) that the day's recordings still lack on a worker thread,
// the window showing the wait cursor meanwhile, and stores them: the rows and the range are
// made from full facts, not from a details worker that has not reached the day yet.
void ReadMissingDetails(CDayVideo& day);

// "%d:%02d:%02d" of a span in seconds (a negative span gets a leading "-").
QString SpanText(int seconds);
