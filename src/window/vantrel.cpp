#include "window/vantrel.h"

#include "link/portlist.h"
#include "messages/messages.h"
#include "records/recordfilesbydate.h"
#include "records/recordingparser.h"
#include "window/accessibility.h"
#include "window/plotsurface.h"
#include "window/portbox.h"
#include "window/readoutlabel.h"
#include "window/runonscreen.h"
#include "window/trendwindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// Positions are given in twips, 15 to a logical pixel; Qt scales logical
// pixels to the screen.
constexpr int TwipsPerPixel = 15;

QRect FromTwips(int left, int top, int width, int height)
{
    return QRect(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
                 height / TwipsPerPixel);
}

struct LabelPlace
{
    int left, top, width, height;
};

// Label1 .. Label24 form the table, four columns filled top to bottom;
// Label25 is the large readout.
constexpr std::array<LabelPlace, 25> LabelPlaces{{
    {2280, 360, 1095, 375},  {2280, 960, 1215, 375},  {2280, 1560, 1215, 375},
    {2280, 2160, 1335, 375}, {2280, 3000, 1215, 375}, {2280, 3720, 1215, 375},
    {4080, 360, 1215, 375},  {4080, 960, 1215, 375},  {4080, 1560, 1335, 495},
    {4080, 2160, 1455, 495}, {4080, 3000, 1335, 495}, {4080, 3720, 1455, 495},
    {5760, 360, 1455, 495},  {5760, 960, 1455, 495},  {5760, 1560, 1335, 495},
    {5760, 2160, 1455, 495}, {5760, 2880, 1335, 495}, {5760, 3720, 1455, 495},
    {7680, 360, 1455, 495},  {7680, 960, 1455, 375},  {7680, 1560, 1455, 495},
    {7680, 2160, 1455, 495}, {7680, 2880, 1455, 495}, {7680, 3720, 1455, 495},
    {6720, 4800, 3135, 735},
}};

// "MS Sans Serif" where the system has it, else the first family with the
// same metrics that it has (it is a bitmap font that newer Windows and Linux
// lack). Looked up once: a chain would be searched again for every control.
const QString &ControlFamily()
{
    static const QString family = [] {
        // The installed families, not hasFamily(): that asks fontconfig to
        // resolve each missing name as an alias, which costs more than the
        // rest of the window.
        const QStringList installed = QFontDatabase::families();
        const QStringList chain{QStringLiteral("MS Sans Serif"),
                                QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans")};
        for (const QString &candidate : chain)
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        return chain.first(); // the font machinery's own fallback then
    }();
    return family;
}

QFont ControlFont(qreal pointSize)
{
    QFont font(ControlFamily());
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

template <typename Control>
Control *Place(Control *control, const char *name, QRect geometry, qreal pointSize)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    if (pointSize > 0)
        control->setFont(ControlFont(pointSize));
    return control;
}

// The recording's file as the title shows it: its name whole, and as many of
// its folders, nearest first, as fit in about TitlePathLength characters; a
// title bar cuts what does not fit at its end, where the name is.
constexpr int TitlePathLength = 60;
QString TitlePath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.size() <= TitlePathLength)
        return Printable(native);
    QStringList folders = native.split(QDir::separator());
    QString shown = folders.takeLast();
    while (!folders.isEmpty() && shown.size() + folders.last().size() + 3 <= TitlePathLength)
        shown = folders.takeLast() + QDir::separator() + shown;
    return Printable(QStringLiteral("…") + QDir::separator() + shown);
}

} // namespace

Vantrel::Vantrel(SerialLibrary &library, MessageBoxFunction messageBox, MonotonicClock clock,
                 WallClock wallClock, std::function<void()> beforeSync, QWidget *parent)
    : QWidget(parent)
    , Library(library)
    , Picture1(Place(new PlotSurface(this), "Picture1", FromTwips(120, 240, 2055, 4455), 0))
    , Command1(Place(new QPushButton(tr("Start"), this), "Command1",
                     FromTwips(240, 5520, 1095, 375), 9.75))
    , Command2(Place(new QPushButton(tr("Auto"), this), "Command2", FromTwips(1680, 5520, 975, 375),
                     9.75))
    , Check1(Place(new PortBox(QStringLiteral("COM4"), this), "Check1",
                   FromTwips(3240, 5280, 1095, 495), 9.75))
    , Check2(Place(new PortBox(QStringLiteral("COM3"), this), "Check2",
                   FromTwips(4560, 5280, 1095, 495), 9.75))
    , Timer1(new QTimer(this))
    , CopyReadings(new QAction(tr("Copy readings"), this))
    , RecordRuns(new QAction(this))
    , ShowTrend(new QAction(tr("Show trend"), this))
    , OpenRecording(new QAction(tr("Open recording..."), this))
    , Recorder(nullptr, std::move(beforeSync))
    , MessageBox(std::move(messageBox))
    , Clock(std::move(clock))
    , Now(std::move(wallClock))
{
    Live = new LiveRuns(Trend, Clock, Now, this);
    setWindowTitle(QStringLiteral("ADR7-250"));
    resize(FromTwips(0, 0, 10665, 6345).size());

    for (int k = 1; k <= ReadoutLabelNumber; ++k) {
        const LabelPlace &p = LabelPlaces[std::size_t(k - 1)];
        const QByteArray name = "Label" + QByteArray::number(k);
        const bool readout = k == ReadoutLabelNumber;
        QLabel *label = Place(new ReadoutLabel(k, this), name.constData(),
                              FromTwips(p.left, p.top, p.width, p.height), readout ? 24 : 18);
        (readout ? Readout : Table[std::size_t(k - 1)]) = label;
    }
    // The readout repaints with every reading; filling its own background
    // spares repainting the window behind it.
    Readout->setAutoFillBackground(true);

    Check1->setCheckState(Qt::Checked);
    Check2->setCheckState(Qt::Unchecked);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(RunPeriodMilliseconds);
    Timer1->setTimerType(Qt::PreciseTimer);

    InstallAccessibility();
    Picture1->setAccessibleName(tr("Plot of the readings"));
    Picture1->setAccessibleDescription(tr("Bars of the readings over a grid"));
    Command1->setAccessibleDescription(tr("Takes one measurement run"));
    Command2->setAccessibleDescription(tr("Repeats measurement runs every half second"));
    Check1->setAccessibleDescription(tr("Opens the device on port COM4"));
    Check2->setAccessibleDescription(tr("Opens the device on port COM3"));

    setTabOrder(Picture1, Command1);
    setTabOrder(Command1, Check1);
    setTabOrder(Check1, Check2);
    setTabOrder(Check2, Command2);
    Picture1->setFocus();

    // Copy, record and the trend from anywhere in the window, and from the
    // table's menu.
    CopyReadings->setShortcut(QKeySequence::Copy);
    RecordRuns->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ShowTrend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    OpenRecording->setShortcut(QKeySequence::Open);
    const QList<QAction *> menu{CopyReadings, RecordRuns, ShowTrend, OpenRecording};
    addActions(menu);
    for (int k = 1; k <= ReadoutLabelNumber; ++k) {
        Label(k)->setContextMenuPolicy(Qt::ActionsContextMenu);
        Label(k)->addActions(menu);
    }
    UpdateTitleAndMenu();

    connect(Command1, &QPushButton::clicked, this, &Vantrel::StartRun);
    connect(CopyReadings, &QAction::triggered, this, &Vantrel::CopyLastRun);
    connect(RecordRuns, &QAction::triggered, this, &Vantrel::ToggleRecording);
    connect(ShowTrend, &QAction::triggered, this, &Vantrel::OpenTrend);
    connect(Live, &LiveRuns::ResumeFailed, this, [this](const QString &file, const QString &why) {
        ShowNotice(this, tr("The recording's runs are not in the trend"),
                   tr("The runs that %1 held before could not be read: %2. The trend shows the "
                      "runs of this session; recording goes on.")
                       .arg(Quoted(QDir::toNativeSeparators(file)), why));
    });
    connect(OpenRecording, &QAction::triggered, this, &Vantrel::ChooseRecording);
    setAcceptDrops(true);
    connect(&Recorder, &RunRecorder::Progress, this, &Vantrel::UpdateTitleAndMenu);
    connect(&Recorder, &RunRecorder::Failed, this, &Vantrel::RecordingFailed);
    connect(&Recorder, &RunRecorder::Refused, this, &Vantrel::RecordingRefused);
    connect(&Recorder, &RunRecorder::RunsDropped, this, &Vantrel::RunsDropped);
    connect(Command2, &QPushButton::clicked, this, &Vantrel::EnableAuto);
    connect(Timer1, &QTimer::timeout, this, &Vantrel::Tick);
    connect(Check1, BoxStateChanged, this, [this] { SelectPort(Ports(), ProgramPorts.first()); });
    connect(Check2, BoxStateChanged, this, [this] { SelectPort(Ports(), ProgramPorts.last()); });
}

QLabel *Vantrel::Label(int number) const
{
    return number == ReadoutLabelNumber ? Readout : Table.at(std::size_t(number - 1));
}

PortSelectionContext Vantrel::Ports()
{
    auto box
        = [this](const QString &port) { return port == ProgramPorts.first() ? Check1 : Check2; };
    return {Library, [box](const QString &port) { return box(port)->Mark(); },
            [box](const QString &port, PortMark mark) { box(port)->SetMark(mark); },
            [this](const QString &prompt, const QList<LinkStatus> &tried) {
                ShowMessage(prompt, OpenFailureDetails(tried, Audience::Window));
            }};
}

qint64 Vantrel::FrameMilliseconds() const
{
    // Catch up with the screen once a display frame, at the pace the screen
    // reports, during a run.
    const qreal hertz = screen() ? screen()->refreshRate() : 0;
    return hertz >= 20 && hertz <= 1000 ? qint64(1000 / hertz) : 16;
}

void Vantrel::Load()
{
    OpenStartupPort(Ports());
}

void Vantrel::ShowMessage(const QString &prompt, const QString &details)
{
    ++OpenMessages;
    MessageBox(this, prompt, details);
    if (--OpenMessages == 0 && TickHeld && !Unloaded) {
        // Run the held tick once the procedure that showed the box is done.
        TickHeld = false;
        QTimer::singleShot(0, this, &Vantrel::Tick);
    }
}

void Vantrel::CloseForSignal()
{
    ClosingForSignal = true;
    close();
}

void Vantrel::closeEvent(QCloseEvent *event)
{
    // The auto-repeat goes first, so that no tick can start a run against the
    // closed port; runs and messages still queued are dropped.
    Timer1->stop();
    Unloaded = true;
    ClosePort(Ports());
    if (LiveTrend)
        LiveTrend->close();
    // The runs handed to the recording are still written, each whole, as
    // long as the disk takes them in time; the user hears of any it did not.
    const QString recording = Recorder.Path();
    // With no one to answer it, the count goes to standard error, where the
    // recorder says what a stalled disk still holds as the program ends.
    if (const int lost = Recorder.Finish(); lost > 0 && !ClosingForSignal)
        ShowMessage(tr("Runs not recorded"),
                    tr("%1 could not be written to %2: the disk did not take them within %3 s "
                       "of the end. The file holds the runs before them, each whole.")
                        .arg(lost == 1 ? tr("The last run") : tr("The last %1 runs").arg(lost),
                             Quoted(QDir::toNativeSeparators(recording)))
                        .arg(RunRecorder::FinishMilliseconds / 1000));
    event->accept();
}

void Vantrel::StartRun()
{
    if (Unloaded)
        return;
    // Only a nested event loop (a message box inside a run) can bring us here
    // during a run; the request then waits for the run to end.
    if (Runs != RunState::Idle) {
        Runs = RunState::RunningWithOneToFollow;
        return;
    }
    Runs = RunState::Running;
    std::optional<GiveUpReason> gaveUp;
    std::optional<CompletedRun> completed;
    {
        RunOnScreen display(*Picture1, Table, *Readout, Clock, FrameMilliseconds());
        const MeasurementContext view{Library, display, Samples, Total, Average};
        gaveUp = RunMeasurement(view);
        if (!gaveUp)
            completed = CompletedRunOf(view, Now());
    }
    if (gaveUp)
        GiveUp(*gaveUp);
    else
        Completed(*completed);
    const bool oneToFollow = Runs == RunState::RunningWithOneToFollow;
    Runs = RunState::Idle;
    if (oneToFollow && !Unloaded)
        QTimer::singleShot(0, this, &Vantrel::StartRun);
}

void Vantrel::CopyLastRun()
{
    if (LastRun)
        QGuiApplication::clipboard()->setText(ClipboardText(*LastRun));
}

void Vantrel::Completed(const CompletedRun &run)
{
    LastRun = run;
    Trend.Add(TrendPointOf(run, Clock()));
    Recorder.Record(run);
    Live->Added();
}

void Vantrel::ToggleRecording()
{
    if (Recorder.IsRecording()) {
        Recorder.Stop();
        UpdateTitleAndMenu();
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested
        = QDir(folder).filePath(QStringLiteral("vantrel-%1.csv")
                                    .arg(Now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))));
    // Records are appended to a file that is there: nothing is replaced.
    const QString oneFile = tr("One CSV file (*.csv)");
    const QString daily = tr("A CSV file a day, named by its date (*.csv)");
    QString kind;
    QString path = QFileDialog::getSaveFileName(this, tr("Record runs to file"), suggested,
                                                oneFile + QStringLiteral(";;") + daily, &kind,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // "lab.csv" a day: lab-2026-12-14.csv, lab-2026-12-15.csv...
    if (kind == daily && !path.contains(QLatin1Char('%'))) {
        const QFileInfo chosen(path);
        const QString suffix = chosen.suffix().isEmpty() ? QStringLiteral("csv") : chosen.suffix();
        path = chosen.dir().filePath(
            QStringLiteral("%1-%Y-%m-%d.%2").arg(chosen.completeBaseName(), suffix));
    }
    StartRecording(path);
}

void Vantrel::StartRecording(const QString &path)
{
    Recorder.Start(path);
    UpdateTitleAndMenu();
    // The trend begins with the runs the file holds already.
    Live->ResumeFrom(FileNameAt(path, Now()));
}

void Vantrel::RecordingRefused(const QString &path, const QString &reason)
{
    UpdateTitleAndMenu();
    ShowNotice(this, tr("The runs cannot be recorded"),
               tr("%1 could not be opened for recording: %2. The measurement goes on; choose "
                  "another file with \"Record runs to file\".")
                   .arg(Quoted(QDir::toNativeSeparators(path)), reason));
}

void Vantrel::RecordingFailed(const QString &path, const QString &reason, int runs)
{
    UpdateTitleAndMenu();
    ShowNotice(this, tr("Recording stopped"),
               tr("Writing to %1 failed: %2. Recording stopped after %3; the measurement "
                  "goes on. Make room, or choose a file with \"Record runs to file\" to record "
                  "again.")
                   .arg(Quoted(QDir::toNativeSeparators(path)), reason,
                        runs == 1 ? tr("1 run") : tr("%1 runs").arg(runs)));
}

void Vantrel::RunsDropped(const QString &path, int dropped)
{
    ShowNotice(this, tr("Runs not recorded"),
               tr("%1 could not be written to %2 while it was recorded: the disk was too slow "
                  "to take them, and more than %3 waited. The file has a gap where they would "
                  "be; every run in it is whole.")
                   .arg(dropped == 1 ? tr("1 run") : tr("%1 runs").arg(dropped),
                        Quoted(QDir::toNativeSeparators(path)))
                   .arg(RunRecorder::BacklogLimit));
}

void Vantrel::UpdateTitleAndMenu()
{
    // A disk that has stopped answering is said, recording or not: its file
    // may be missing runs.
    const QString stalled = Recorder.Stalled();
    if (!Recorder.IsRecording()) {
        RecordRuns->setText(tr("Record runs to file…"));
        setWindowTitle(stalled.isEmpty() ? QStringLiteral("ADR7-250")
                                         : tr("ADR7-250 (%1)").arg(stalled));
        return;
    }
    RecordRuns->setText(tr("Stop recording"));
    auto runs = [this](int count) { return count == 1 ? tr("1 run") : tr("%1 runs").arg(count); };
    // A run or so waits while the disk syncs; more is a disk that is behind.
    QString behind;
    if (Recorder.Waiting() > 1)
        behind = tr("; %1 waiting for the disk").arg(Recorder.Waiting());
    if (Recorder.Dropped() > 0)
        behind += tr("; %1 dropped, the disk too slow").arg(Recorder.Dropped());
    if (!stalled.isEmpty())
        behind += QStringLiteral("; ") + stalled;
    setWindowTitle(tr("ADR7-250 (recording: %1 to %2%3)")
                       .arg(runs(Recorder.Written()), TitlePath(FileNameAt(Recorder.Path(), Now())),
                            behind));
}

void Vantrel::OpenTrend()
{
    if (!LiveTrend) {
        LiveTrend = new TrendWindow(Live, this);
        LiveTrend->setAttribute(Qt::WA_DeleteOnClose);
    }
    LiveTrend->show();
    LiveTrend->raise();
    LiveTrend->activateWindow();
}

void Vantrel::ChooseRecording()
{
    if (const QStringList paths = ChooseRecordings(this); !paths.isEmpty())
        ShowRecording(paths, this);
}

void Vantrel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Vantrel::dropEvent(QDropEvent *event)
{
    if (const QStringList files = DroppedFiles(event->mimeData()); !files.isEmpty())
        ShowRecording(files, this);
    event->acceptProposedAction();
}

void Vantrel::EnableAuto()
{
    // A second press leaves the running countdown alone.
    if (!Timer1->isActive())
        Timer1->start();
}

void Vantrel::GiveUp(GiveUpReason reason)
{
    Timer1->stop();
    ShowMessage(GiveUpPrompt(reason), GiveUpDetails(reason, Library.Status(), Audience::Window));
}

void Vantrel::Tick()
{
    if (OpenMessages > 0) {
        TickHeld = true;
        return;
    }
    StartRun();
}
