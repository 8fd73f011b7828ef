#pragma once

// The window face's main header. Its library is the only one that links Qt
// Widgets; it uses the records, the messages, the run and the serial layer
// below it, and never the command line, which the build refuses.
//
// Vantrel is the program's one window. It holds all program state: the
// controls (under their designer names), the sample buffer and the readout
// values. It routes each control event to a plain procedure that does the
// work, handing it a view of just the state it works on:
//
//   load             -> OpenStartupPort   (link/portselection)
//   Check1 / Check2  -> SelectPort        (link/portselection)
//   Command1, Timer1 -> RunMeasurement    (measure/measurement), shown by
//                       RunOnScreen (window/runonscreen)
//   Command2         -> enables Timer1    (here)
//   Copy (Ctrl+C, the table's menu) -> the last complete run on the clipboard
//   Record (Ctrl+R, the same menu)  -> each complete run appended to a file
//                                      (records/recorder)
//   Trend (Ctrl+T, the same menu)   -> the trend window (window/trendwindow)
//   Open recording (Ctrl+O, the same menu, a file dropped)
//                                   -> a recording's trend window
//   unload           -> ClosePort         (link/portselection)
//
// Everything runs on the event thread. A run is synchronous and never yields
// to the event loop, so clicks, ticks and close requests that arrive during
// it are handled after it, and two runs never overlap. Device traffic goes
// through the SerialLibrary given to the constructor, message boxes through
// a MessageBoxFunction, the run reads time from a MonotonicClock and a run's
// end from a WallClock, and a recording's disk may be slowed down, so that
// tests can stand in for each.

#include "link/portselection.h"
#include "link/seriallibrary.h"
#include "measure/measurement.h"
#include "measure/monotonicclock.h"
#include "history/trend.h"
#include "records/recorder.h"
#include "records/records.h"
#include "window/messagebox.h"
#include "window/readoutlabel.h"
#include "window/trendwindow.h"
#include "window/trendsource.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class PlotSurface;
class QAction;
class PortBox;
class QLabel;
class QPushButton;
class QThread;
class QTimer;

class Vantrel : public QWidget
{
    Q_OBJECT

public:
    // `beforeSync` runs before each sync of a recording, on its thread
    // (tests make the disk slow with it).
    explicit Vantrel(SerialLibrary &library, MessageBoxFunction messageBox = ShowModalMessage,
                     MonotonicClock clock = SteadyClock(), WallClock wallClock = SystemClock(),
                     std::function<void()> beforeSync = {}, QWidget *parent = nullptr);

    // The window's load: opens the start-up port. Call before show().
    void Load();
    // Closes the window as a logout or a service manager asks (a quit
    // signal): as the user's close, but with no one to answer a message,
    // what is said at the end goes to standard error.
    void CloseForSignal();

    // Shows a modal message with the application's title. Timer ticks that
    // fall due while it is open are held back until it is closed.
    void ShowMessage(const QString &prompt, const QString &details = {});

    // Label1 .. Label25, by number.
    QLabel *Label(int number) const;

    // Records every complete run from now on to `path`, a file or a pattern
    // of files a day named by the date (what Record runs to file and
    // --record start). The runs that today's file holds already (a restart,
    // today's daily file) are read on a thread and put before the live ones
    // in the trend, which from then on keeps every run the recording holds.
    void StartRecording(const QString &path);

    SerialLibrary &Library;

    PlotSurface *const Picture1;
    QPushButton *const Command1; // Start
    QPushButton *const Command2; // Auto
    PortBox *const Check1;       // COM4
    PortBox *const Check2;       // COM3
    QTimer *const Timer1;        // auto-repeat
    QAction *const CopyReadings; // the last complete run to the clipboard
    QAction *const RecordRuns;   // starts and stops recording runs to a file
    QAction *const ShowTrend;    // opens the trend window
    QAction *const OpenRecording; // opens a recording in a trend window of its own

    // Every complete run since the program started, for the trend.
    TrendHistory Trend;
    // The trend's runs as the trend window sees them, begun from the
    // recording's file when recording starts.
    LiveRuns *Live = nullptr;
    // Where complete runs are recorded, while they are.
    RunRecorder Recorder;
    // The trend window while it is open.
    QPointer<TrendWindow> LiveTrend;
    // Measurement state; see measure/measurement.h.
    SampleBuffer Samples{};
    double Total = 0;
    float Average = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void StartRun();
    void CopyLastRun();
    void Completed(const CompletedRun &run);
    void ToggleRecording();
    void RecordingRefused(const QString &path, const QString &reason);
    void RecordingFailed(const QString &path, const QString &reason, int runs);
    void RunsDropped(const QString &path, int dropped);
    // The title and the menu entry say whether, how much and where runs are
    // recorded.
    void UpdateTitleAndMenu();
    void OpenTrend();
    void ChooseRecording();
    void EnableAuto();
    void Tick();
    void GiveUp(GiveUpReason reason);
    PortSelectionContext Ports();
    qint64 FrameMilliseconds() const;

    std::array<QLabel *, TableCells> Table{};
    QLabel *Readout = nullptr;
    MessageBoxFunction MessageBox;
    MonotonicClock Clock;
    WallClock Now;
    int OpenMessages = 0;
    bool TickHeld = false;
    // Where runs stand. Only a nested event loop (a message box inside a
    // run) can bring a Start or a tick during a run: it then waits for the
    // run to end, and one more run follows.
    enum class RunState { Idle, Running, RunningWithOneToFollow };
    RunState Runs = RunState::Idle;
    // The last complete run, for Copy; none before the first.
    std::optional<CompletedRun> LastRun;
    bool Unloaded = false;
    bool ClosingForSignal = false;
};
