#pragma once

// The trend windows: the live one shows each completed run's mean over clock
// time, with the lowest to highest of its readings as a band around it, from
// the trend the main window keeps; a recording's shows a file the program
// wrote, or several, or a folder of them, as one history, read on a thread
// of its own and followed as it grows. In both the
// wheel zooms time around the pointer, a drag pans, Home shows the whole
// again and Backspace the view before; the run nearest the pointer, or the
// keyboard's cursor, is read out.

#include "drawing/trendpicture.h"
#include "history/spanfigures.h"
#include "measure/monotonicclock.h"
#include "records/recordingfollower.h"
#include "window/trendplot.h"
#include "window/trendsource.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class FileWork;
class QAction;
class QComboBox;
class QMimeData;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    // The runs of `source` over `parent`; a source without a parent goes
    // with the window.
    TrendWindow(TrendSource *source, QWidget *parent);
    // The live runs of `trend`, which `parent` keeps, placed on `now`, so
    // that a span ends at the present.
    TrendWindow(TrendHistory &trend, MonotonicClock now, QWidget *parent);
    // The recordings at `paths` (files, and folders of them) as one
    // history, in a trend of its own, over `parent`.
    TrendWindow(const QStringList &paths, QWidget *parent);
    TrendWindow(const QString &path, QWidget *parent)
        : TrendWindow(QStringList{path}, parent)
    {}
    ~TrendWindow() override;

    // The trend has one run more, or several.
    void RunAdded();
    // Pauses the view, or resumes it and catches up.
    void SetPaused(bool paused);
    // Brings the view up to the present: what the live trend's clock calls
    // while a span is shown; tests call it directly.
    void CatchUp();

    // Where the runs come from, and the runs shown so far.
    TrendSource *Source() const { return Origin; }
    const TrendHistory &History() const { return Trend; }
    // A recording's files and folders; none for the live trend.
    QStringList Recordings() const { return Origin->Files(); }

    QComboBox *const Span;     // the last minute, 10 minutes, hour, everything
    QPushButton *const Pause;  // freezes the live view while runs go on
    QLabel *const Latest;      // the number of runs and the latest's values
    QLabel *const Readout;     // the run read out
    QLabel *const Figures;     // the figures of the runs in view, or between the marks
    QLabel *const Notes;       // what reading a recording found
    QProgressBar *const Loading;
    QPushButton *const Cancel; // stops loading
    QProgressBar *const SaveProgress;
    QPushButton *const CancelSave; // stops saving the runs in view
    TrendPlot *const Plot;
    QAction *const OpenRecording;
    QAction *const SavePicture;
    QAction *const CopyPicture;
    QAction *const SaveRuns;
    QAction *const CopyFigures;

    // The figures of the runs in view, or between the marks when there are
    // two, and what they are of.
    SpanFigures ShownFigures(bool *marked = nullptr) const;

    // The view as a picture, PNG or SVG by the name's ending: false with
    // the reason when it could not be written.
    bool SavePictureTo(const QString &path, QString &failure);
    // The runs in view to `path`, on a thread of their own with progress
    // and Cancel: a recording's own records as its file holds them (csv
    // with its header), the live trend's summaries as csv. RunsSaved tells
    // how it went.
    void SaveRunsTo(const QString &path);

signals:
    // Files to open, as one, in a window of their own.
    void OpenRequested(const QStringList &paths);
    // SaveRunsTo has ended: `failure` is empty when every run was written.
    void RunsSaved(const QString &failure);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Takes the view's times anew, for its runs and the span chosen, and
    // shows it; `frozen` keeps its runs and its present (paused).
    void UpdateView(bool frozen = false);
    void ShowLatest();
    void ShowReadout();
    // The figures shown are brought up to date a moment after the last
    // change, so that a file read in parts is summed once, not per part.
    void ShowFigures();
    void CancelReading();
    // The runs were replaced, for the reason given: no cursor, marks or
    // views of the runs before.
    void Replaced(const QString &why);
    void Continued(const QString &why);
    void Absent(const QString &why);
    // The span chosen, in milliseconds (0: everything), and the box's
    // "Zoomed" while the view is the user's own.
    qint64 SpanMilliseconds() const;
    void ShowSpan();
    void Noted(const RecordingNotes &notes);
    // Says what reading the recording found and what happened to it.
    void ShowNotes();
    void ReadFailed(const QString &why);
    void ChooseRecording();
    void SavePictureAs();
    void SaveRunsAs();
    QString Caption() const;
    // Why a save must not replace `path` (a file being recorded, or the
    // recording shown), or nothing.
    QString NotToReplace(const QString &path) const;

    TrendSource *const Origin;
    const TrendHistory &Trend;
    bool Failed = false;
    RecordingNotes Found; // what reading the recording found so far
    QString Event;        // the file cut short or replaced, or reading cancelled
    QString Gone;         // the file cannot be read for now
    int Chosen = 0;       // the span box's entry chosen
    FileWork *Saving = nullptr; // the runs in view being saved, while they are
    QTimer *const FiguresDue;
};

// Opens `paths` as one history in a recording's trend window of its own,
// over `parent`, and shows it; the window's Open and drops open further ones
// the same way.
TrendWindow *ShowRecording(const QStringList &paths, QWidget *parent);

// The recordings a user picks to open as one (several may be chosen), or
// none; and the local files of a drop.
QStringList ChooseRecordings(QWidget *parent);
QStringList DroppedFiles(const QMimeData *data);
