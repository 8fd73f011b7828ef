/*
 * Shows in a plot the runs a TrendSource hands it, with a span box, a pause button, lines for the
 * latest run, the cursor's run and the figures of the view, and notes of what reading found. The
 * source's signals come in to slots that set the notes, the reading bar and the view. UpdateView
 * works out the span to follow and gives it to the plot, whose ViewChanged comes back to
 * ShowLatest and ShowSpan. ShowLatest asks for the figures, which a timer makes once a burst of
 * changes is over. Runs in view are saved by a FileWork, one save at a time, each ending in
 * RunsSaved.
 */
#include "window/trendwindow.h"

#include "drawing/trendexport.h"
#include "measure/volts.h"
#include "messages/messages.h"
#include "records/recordingparser.h"
#include "records/recordingset.h"
#include "records/records.h"
#include "records/recordfile.h"
#include "window/filework.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// An entry of the span box: its name, translated when the box is filled, and the span in
// milliseconds that the item carries as its data.
struct SpanChoice
{
    const char *name;
    qint64 milliseconds; // 0: everything
};
// The span box's entry while the view is zoomed or panned.
constexpr qint64 ZoomedData = -1;
// Each choice becomes an item of the box, in this order, and SpanMilliseconds reads its data back;
// all of them are zero or more, so only ZoomedData is below zero.
constexpr SpanChoice Spans[] = {{QT_TRANSLATE_NOOP("TrendWindow", "Everything"), 0},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last hour"), 3'600'000},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last 10 minutes"), 600'000},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last minute"), 60'000}};

// A number of volts as FormatVolts writes it, with " V" after it.
QString Volts(double volts)
{
    return QStringLiteral("%1 V").arg(FormatVolts(volts));
}

// One run is "1 run"; any other count is grouped as the locale groups it, so 2500 is "2,500 runs"
// in English.
QString Runs(std::uint64_t count)
{
    return count == 1 ? QStringLiteral("1 run")
                      : QStringLiteral("%1 runs").arg(QLocale().toString(qulonglong(count)));
}

// A wall time in milliseconds since the epoch, as local date and time with the weekday, for runs
// of any day.
QString When(qint64 wall)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(wall),
                              QStringLiteral("ddd d MMM yyyy HH:mm:ss"));
}

// A run's values as the readout and the latest line show them.
QString Values(const TrendPoint &run)
{
    // A free function has no tr of its own, so the window's context is named to share its
    // translations.
    return QCoreApplication::translate("TrendWindow", "mean %1, min %2, max %3, SD %4")
        .arg(Volts(run.mean), Volts(run.min), Volts(run.max), Volts(run.sd));
}

// ShowLatest and ShowReadout call this on every run or cursor move; an unchanged name sends no
// NameChanged, so assistive tools are not told the same text again.
void SetAccessibleText(QWidget *widget, const QString &text)
{
    if (widget->accessibleName() == text)
        return;
    widget->setAccessibleName(text);
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

// The LiveRuns made here has no parent, so the constructor it delegates to makes the window its
// owner; the trend itself stays the caller's and is only referred to.
TrendWindow::TrendWindow(TrendHistory &trend, MonotonicClock now, QWidget *parent)
    : TrendWindow(new LiveRuns(trend, std::move(now), SystemClock(), nullptr), parent)
{}

// The RecordingRuns made here has no parent either, so it goes with the window.
TrendWindow::TrendWindow(const QStringList &paths, QWidget *parent)
    : TrendWindow(new RecordingRuns(paths, nullptr), parent)
{}

// The plot is built over the same history that Trend refers to, so the window and the plot read
// one set of runs.
TrendWindow::TrendWindow(TrendSource *source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Span(new QComboBox(this))
    , Pause(new QPushButton(tr("Pause"), this))
    , Latest(new QLabel(this))
    , Readout(new QLabel(this))
    , Figures(new QLabel(this))
    , Notes(new QLabel(this))
    , Loading(new QProgressBar(this))
    , Cancel(new QPushButton(tr("Cancel"), this))
    , SaveProgress(new QProgressBar(this))
    , CancelSave(new QPushButton(tr("Cancel"), this))
    , Plot(new TrendPlot(source->Runs(), this))
    , OpenRecording(new QAction(tr("Open recording..."), this))
    , SavePicture(new QAction(tr("Save picture..."), this))
    , CopyPicture(new QAction(tr("Copy picture"), this))
    , SaveRuns(new QAction(tr("Save runs in view..."), this))
    , CopyFigures(new QAction(tr("Copy figures"), this))
    , Origin(source)
    , Trend(source->Runs())
    , FiguresDue(new QTimer(this))
{
    // A source of its own goes with the window; the live runs stay with
    // the main window.
    if (!Origin->parent())
        Origin->setParent(this);
    // The source's title is also the title of the message boxes shown later.
    setWindowTitle(Origin->Title());
    // The program ends with its main window, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Dropped files open recordings, through dropEvent and OpenRequested.
    setAcceptDrops(true);
    resize(760, 420);

    // The item data is the span in milliseconds, 0 for everything.
    for (const SpanChoice &span : Spans)
        Span->addItem(tr(span.name), span.milliseconds);
    Span->setAccessibleName(tr("Time shown"));
    Pause->setCheckable(true);
    Pause->setAccessibleDescription(tr("Freezes the trend while runs go on"));
    // Only a source with a present clock can be paused; a recording's runs do not go on.
    Pause->setVisible(bool(Origin->Present()));
    // Selectable and focusable, so that the texts can be copied and reached by keyboard.
    for (QLabel *label : {Latest, Readout, Figures, Notes}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setWordWrap(true);
        label->setFocusPolicy(Qt::StrongFocus);
    }
    // Room for two lines, so that neither a longer text nor a narrower
    // window moves the plot or widens the window.
    Latest->setMinimumHeight(Latest->fontMetrics().lineSpacing() * 2);
    // One line each for the readout and the figures, so that their first text does not move the
    // plot.
    Readout->setMinimumHeight(Readout->fontMetrics().lineSpacing());
    Figures->setMinimumHeight(Figures->fontMetrics().lineSpacing());
    // Hidden until there is something to say, as ShowNotes decides.
    Notes->setVisible(false);
    // Per mille: the Progress handler below scales the bytes read onto 0 to 1000.
    Loading->setRange(0, 1000);
    Loading->setVisible(false);
    Loading->setAccessibleName(tr("Reading the recording"));
    Cancel->setVisible(false);
    Cancel->setAccessibleDescription(tr("Stops reading the recording"));
    // Shown only while SaveRunsTo has a save going.
    SaveProgress->setRange(0, 1000);
    SaveProgress->setVisible(false);
    SaveProgress->setAccessibleName(tr("Saving the runs in view"));
    CancelSave->setVisible(false);
    CancelSave->setAccessibleDescription(tr("Stops saving the runs in view"));

    // The standard keys, as the platform has them, for open, save and copy.
    OpenRecording->setShortcut(QKeySequence::Open);
    SavePicture->setShortcut(QKeySequence::Save);
    CopyPicture->setShortcut(QKeySequence::Copy);
    auto *menu = new QMenu(this);
    CopyFigures->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    menu->addActions({OpenRecording, SavePicture, CopyPicture, CopyFigures, SaveRuns});
    // The actions belong to the window as well, so their shortcuts work while the menu is closed.
    addActions(menu->actions());
    auto *file = new QToolButton(this);
    file->setText(tr("File"));
    file->setMenu(menu);
    // A click opens the menu at once; the button itself does nothing else.
    file->setPopupMode(QToolButton::InstantPopup);

    auto *controls = new QHBoxLayout;
    controls->addWidget(file);
    controls->addWidget(Span);
    controls->addWidget(Pause);
    controls->addWidget(Latest, 1);
    // The reading bar and the saving bar share one row; each is visible only while its work goes
    // on.
    auto *loading = new QHBoxLayout;
    loading->addWidget(Loading, 1);
    loading->addWidget(Cancel);
    loading->addWidget(SaveProgress, 1);
    loading->addWidget(CancelSave);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(loading);
    layout->addWidget(Notes);
    layout->addWidget(Plot, 1);
    layout->addWidget(Readout);
    layout->addWidget(Figures);

    // Choosing a span sends the plot's navigation Home, so the view follows again, and recomputes
    // the span; the Zoomed item is set only by ShowSpan, with signals blocked.
    connect(Span, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Span->itemData(index).toLongLong() < 0)
            return; // "Zoomed", which the view chose
        Chosen = index;
        Plot->Navigation.Home();
        UpdateView();
    });
    connect(Pause, &QPushButton::toggled, this, &TrendWindow::SetPaused);
    // A view changed by the user or the window updates the latest line and the span box alike.
    connect(Plot, &TrendPlot::ViewChanged, this, &TrendWindow::ShowLatest);
    connect(Plot, &TrendPlot::ViewChanged, this, &TrendWindow::ShowSpan);
    connect(Plot, &TrendPlot::CursorMoved, this, &TrendWindow::ShowReadout);
    connect(Plot, &TrendPlot::MarksChanged, this, &TrendWindow::ShowFigures);
    // ShowFigures restarts this single-shot timer, so a burst of runs or mark changes makes the
    // figures once, 100 ms after the last.
    FiguresDue->setSingleShot(true);
    FiguresDue->setInterval(100);
    connect(FiguresDue, &QTimer::timeout, this, [this] {
        bool marked = false;
        const SpanFigures figures = ShownFigures(&marked);
        const QString what = marked ? tr("Between the marks") : tr("In view");
        QString text;
        // With no runs between the bounds, only their count is said; the mean and the rest would
        // have nothing to be of.
        if (figures.runs == 0)
            text = tr("%1: no runs").arg(what);
        else
            text = tr("%1: %2; mean %3, SD %4 V, lowest %5, highest %6, drift %7 V an hour")
                       .arg(what, Runs(std::uint64_t(figures.runs)), Volts(figures.mean),
                            QLocale().toString(figures.sd, 'f', 4), Volts(figures.low),
                            Volts(figures.high),
                            QLocale().toString(figures.driftPerHour, 'f', 6));
        Figures->setText(text);
        SetAccessibleText(Figures, text);
    });
    // Copying works out the figures at once rather than waiting for the timer, so it matches the
    // view even within the 100 ms.
    connect(CopyFigures, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(FiguresHeader() + FormatFigures(ShownFigures()));
    });
    connect(OpenRecording, &QAction::triggered, this, &TrendWindow::ChooseRecording);
    connect(SavePicture, &QAction::triggered, this, &TrendWindow::SavePictureAs);
    // The picture is drawn at the plot's present size, of the span shown now.
    connect(CopyPicture, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setImage(
            TrendImage(Trend, Plot->Shown(), Caption(), Plot->size()));
    });
    connect(SaveRuns, &QAction::triggered, this, &TrendWindow::SaveRunsAs);
    connect(Cancel, &QPushButton::clicked, this, &TrendWindow::CancelReading);
    // Cancelling only asks the work to stop; its Done still arrives and tidies up.
    connect(CancelSave, &QPushButton::clicked, this, [this] {
        if (Saving)
            Saving->Cancel();
    });
    // Recordings opened from here get this window's parent, so they sit beside it and do not
    // belong to it.
    connect(this, &TrendWindow::OpenRequested, this,
            [this](const QStringList &recordings) { ShowRecording(recordings, parentWidget()); });
    // Escape closes the window.
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    Span->setFocus();

    connect(Origin, &TrendSource::RunsAdded, this, &TrendWindow::RunAdded);
    connect(Origin, &TrendSource::RunsReplaced, this, &TrendWindow::Replaced);
    // For example 250 bytes of 1000 give 250; a size of 0 shows the bar full.
    connect(Origin, &TrendSource::Progress, this, [this](qint64 done, qint64 size) {
        Loading->setVisible(true);
        Cancel->setVisible(true);
        Loading->setValue(size > 0 ? int(done * 1000 / size) : 1000);
    });
    connect(Origin, &TrendSource::Loaded, this, [this] {
        Loading->setVisible(false);
        Cancel->setVisible(false);
    });
    connect(Origin, &TrendSource::Noted, this, &TrendWindow::Noted);
    connect(Origin, &TrendSource::Continued, this, &TrendWindow::Continued);
    connect(Origin, &TrendSource::Absent, this, &TrendWindow::Absent);
    connect(Origin, &TrendSource::Failed, this, &TrendWindow::ReadFailed);
    // Only a source with a present has a clock: the view is moved on each second by CatchUp, and
    // the plot is given a first span to follow before UpdateView works out the real one.
    if (Origin->Present()) {
        // A span ends at the present: moved on once a second, runs or none.
        auto *clock = new QTimer(this);
        clock->setInterval(1000);
        connect(clock, &QTimer::timeout, this, &TrendWindow::CatchUp);
        clock->start();
        Plot->SetFollowed({Trend.Added(), 0, 1});
    }
    // Sets the first view and the latest line from the runs there are already.
    UpdateView();
}

TrendWindow::~TrendWindow() = default;

// Does nothing once reading has ended or failed, as then the bar is hidden; what the source says
// of the stop is kept as the note's event.
void TrendWindow::CancelReading()
{
    if (!Loading->isVisible())
        return;
    Loading->setVisible(false);
    Cancel->setVisible(false);
    if (const QString said = Origin->Cancel(); !said.isEmpty()) {
        Event = said;
        ShowNotes();
    }
}

// With a reason, the event replaces the one before, and the notes found are cleared, as they were
// of the runs that were let go.
void TrendWindow::Replaced(const QString &why)
{
    // The runs read out and the views remembered were of the runs let go.
    Plot->Reset();
    if (!why.isEmpty()) {
        // The time of day, for the person reading the note.
        Event = tr("At %1 %2, and it was read again from its start.")
                    .arg(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat), why);
        Found = {};
        ShowNotes();
    }
    UpdateView();
}

// Unlike Replaced, the plot keeps its views and runs; only the note changes, and the notes found
// before are cleared.
void TrendWindow::Continued(const QString &why)
{
    Event = tr("At %1 %2; its runs follow those read before.")
                .arg(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat), why);
    Found = {};
    ShowNotes();
}

// An empty reason clears the note, the file being readable again; the other notes stay.
void TrendWindow::Absent(const QString &why)
{
    Gone = why.isEmpty() ? QString()
                         : tr("At %1 the file could not be read (%2); waiting for it to come back.")
                               .arg(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat),
                                    why);
    ShowNotes();
}

// The notes come whole each time and replace those before.
void TrendWindow::Noted(const RecordingNotes &notes)
{
    Found = notes;
    ShowNotes();
}

// The note lists the event, the file's absence, the files, skipped lines and the clock going back,
// in that order, and is hidden when none of them has anything to say.
void TrendWindow::ShowNotes()
{
    const RecordingNotes &notes = Found;
    QStringList said;
    if (!Event.isEmpty())
        said << Event;
    if (!Gone.isEmpty())
        said << Gone;
    said << notes.files;
    if (notes.skipped > 0)
        said << tr("%1 lines are not records and were skipped: %2")
                    .arg(notes.skipped)
                    .arg(notes.problems.join(QStringLiteral("; ")));
    if (notes.backwards > 0)
        said << tr("The clock went back while it was recorded (%1 times, first at line %2); "
                   "runs are shown in the file's order.")
                    .arg(notes.backwards)
                    .arg(notes.firstBackwardsLine);
    Notes->setText(said.join(QLatin1Char('\n')));
    Notes->setVisible(!said.isEmpty());
}

// Failed stays set, so ShowLatest says "No runs" from now on; the note is replaced by the failure
// alone.
void TrendWindow::ReadFailed(const QString &why)
{
    Failed = true;
    Loading->setVisible(false);
    Cancel->setVisible(false);
    Notes->setText(tr("%1 cannot be read: %2. A recording is a csv, json or influx file that "
                      "vantrel --measure or the window's recording wrote.")
                       .arg(Origin->Described(), why));
    Notes->setVisible(true);
    ShowLatest();
}

// Paused: the view is left frozen, but the latest line counts the runs added since.
void TrendWindow::RunAdded()
{
    if (Pause->isChecked()) {
        ShowLatest(); // the view stays as it is; only the runs since change
        return;
    }
    UpdateView();
}

// Called when the button toggles, and from elsewhere with the state wanted; a state that differs
// is set on the button, whose toggled brings it back here once with them equal. Paused, the view
// is frozen at the span shown; resumed, it catches up with every run.
void TrendWindow::SetPaused(bool paused)
{
    if (Pause->isChecked() != paused) {
        Pause->setChecked(paused); // comes back here through toggled
        return;
    }
    Pause->setText(paused ? tr("Resume") : tr("Pause"));
    UpdateView(paused);
}

// With "Everything", the view moves only when runs come, through RunAdded; a span ending at the
// present moves with the clock.
void TrendWindow::CatchUp()
{
    if (!Pause->isChecked() && SpanMilliseconds() > 0)
        UpdateView();
}

// Frozen keeps the shown span's last run and its end; otherwise every run added so far is taken,
// and a present source's span ends one millisecond past its clock's reading. A recording has no
// present, so its span is of its runs alone.
void TrendWindow::UpdateView(bool frozen)
{
    const TrendSpan shown = Plot->Shown();
    const std::uint64_t upTo = frozen ? shown.upTo : Trend.Added();
    std::optional<qint64> present;
    if (const MonotonicClock now = Origin->Present())
        present = frozen ? shown.to : now() + 1;
    Plot->SetFollowed(TrendSpanOf(Trend, upTo, SpanMilliseconds(), present));
    ShowLatest();
}

// Reads the span last chosen, not the current item, so that while "Zoomed" is shown the span is
// still the one the user picked.
qint64 TrendWindow::SpanMilliseconds() const
{
    return Span->itemData(Chosen).toLongLong();
}

// The blocker keeps these changes of index from reaching the box's handler, which would send the
// navigation Home.
void TrendWindow::ShowSpan()
{
    // While the view is the user's own, the box says so rather than a span
    // it no longer shows; Home, or a span chosen, follows again.
    const int zoomed = Span->findData(ZoomedData);
    const QSignalBlocker quiet(Span);
    // "Zoomed" is added once, as findData shows whether it is there, and removed once the view
    // follows again.
    if (!Plot->Navigation.Following()) {
        if (zoomed < 0)
            Span->addItem(tr("Zoomed"), ZoomedData);
        Span->setCurrentIndex(Span->findData(ZoomedData));
    } else if (zoomed >= 0) {
        Span->removeItem(zoomed);
        Span->setCurrentIndex(Chosen);
    }
}

// Runs are numbered from the first ever added, while the history keeps only those from Dropped on;
// kept counts those it still holds below the view's end. With none kept, only the count is shown,
// there being no run to read.
void TrendWindow::ShowLatest()
{
    // The view's runs are those numbered below upTo; of them, the latest may
    // have been let go while the view was paused.
    const std::uint64_t inView = Plot->Shown().upTo;
    const std::size_t kept = Trend.KeptBelow(inView);
    QString text;
    if (Failed)
        text = tr("No runs");
    else if (inView == 0)
        text = Loading->isVisible() ? tr("Reading...") : tr("No runs yet");
    else if (kept == 0)
        text = Runs(inView);
    else
        text = tr("%1; latest at %2: %3")
                   .arg(Runs(inView),
                        // Runs that go on with the present are of today; a
                        // recording's of any day.
                        Origin->Present() ? QDateTime::fromMSecsSinceEpoch(Trend.At(kept - 1).wall)
                                                .toString(QStringLiteral("HH:mm:ss"))
                                          : When(Trend.At(kept - 1).wall),
                        Values(Trend.At(kept - 1)));
    // For example 12 runs added and 10 in view add " (paused; 2 runs since)".
    if (Pause->isChecked() && Trend.Added() > inView)
        text += tr(" (paused; %1 since)").arg(Runs(Trend.Added() - inView));
    Latest->setText(text);
    // The plot's accessible name carries the latest line, as the plot has no text of its own.
    SetAccessibleText(Plot, tr("Trend of the run means: %1").arg(text));
    ShowFigures();
}

void TrendWindow::ShowFigures()
{
    FiguresDue->start();
}

// Marks, when there are any, replace the view's bounds; both ends are found among the runs kept
// below the view's end, so runs added after a pause are left out. `marked` may be null.
SpanFigures TrendWindow::ShownFigures(bool *marked) const
{
    const TrendSpan shown = Plot->Shown();
    const std::optional<TimeRange> marks = Plot->Marked();
    if (marked)
        *marked = marks.has_value();
    const std::size_t count = Trend.KeptBelow(shown.upTo);
    return FiguresOf(Trend, Trend.FirstFrom(marks ? marks->from : shown.from, count),
                     Trend.FirstFrom(marks ? marks->to : shown.to, count));
}

// The cursor gives a run's number from the first ever; one let go or not yet added leaves the
// readout as it was. For example Dropped 100 and cursor 150 read At(50), shown as run 151.
void TrendWindow::ShowReadout()
{
    const std::optional<std::uint64_t> number = Plot->Cursor();
    if (!number || *number < Trend.Dropped() || *number >= Trend.Added())
        return;
    const TrendPoint &run = Trend.At(std::size_t(*number - Trend.Dropped()));
    const QString text = tr("Run %1 at %2: %3")
                             .arg(QLocale().toString(qulonglong(*number + 1)), When(run.wall),
                                  Values(run));
    Readout->setText(text);
    SetAccessibleText(Readout, text);
    Plot->setAccessibleDescription(text);
}

// The source's name and the bounds of the view, as the picture's caption.
QString TrendWindow::Caption() const
{
    const TrendSpan shown = Plot->Shown();
    return tr("%1, %2 to %3").arg(Origin->Name(), When(shown.from), When(shown.to));
}

// Opens the chosen recordings in a new window, through OpenRequested.
void TrendWindow::ChooseRecording()
{
    if (const QStringList paths = ChooseRecordings(this); !paths.isEmpty())
        emit OpenRequested(paths);
}

// The kind of picture follows the path's suffix, through PictureFormatOf.
void TrendWindow::SavePictureAs()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save picture"), QStringLiteral("trend.png"),
        tr("PNG picture (*.png);;SVG drawing (*.svg)"));
    QString failure;
    if (!path.isEmpty() && !SavePictureTo(path, failure))
        QMessageBox::warning(this, windowTitle(), failure);
}

// Refuses a file that RecordFile::WriterOf names a writer for, and any file this window reads
// from. canonicalFilePath is empty for a file that does not exist, so without the exists check two
// missing files would match.
QString TrendWindow::NotToReplace(const QString &path) const
{
    if (const QString writer = RecordFile::WriterOf(path); !writer.isEmpty())
        return tr("%1 was left as it is: %2. Choose another file.").arg(Quoted(path), writer);
    const QFileInfo target(path);
    QString none;
    // A listing failure is not reported here; the files it could list are still compared.
    const QList<RecordingFile> shown = RecordingFiles(Origin->Files(), none);
    const bool showing = target.exists()
        && std::any_of(shown.begin(), shown.end(), [&target](const RecordingFile &file) {
               return QFileInfo(file.path).canonicalFilePath() == target.canonicalFilePath();
           });
    if (showing)
        return tr("%1 was left as it is: it is the recording this window shows, and saving over "
                  "it would lose what is not in view. Choose another file.")
            .arg(Quoted(path));
    return {};
}

// An empty picture means it could not be made. QSaveFile writes aside and replaces the file only
// on commit, so any failure leaves the file that was there.
bool TrendWindow::SavePictureTo(const QString &path, QString &failure)
{
    if (failure = NotToReplace(path); !failure.isEmpty())
        return false;
    const QByteArray bytes
        = TrendPicture(Trend, Plot->Shown(), Caption(), Plot->size(), PictureFormatOf(path));
    if (bytes.isEmpty()) {
        failure = tr("The picture could not be made, so %1 was not written: its %2 x %3 "
                     "pixels need more memory than there is.")
                      .arg(Quoted(path))
                      .arg(Plot->width())
                      .arg(Plot->height());
        return false;
    }
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    failure = tr("The picture could not be written to %1: %2.")
                  .arg(Quoted(path), out.errorString());
    return false;
}

// One save at a time. The suffix follows the recording's kind only when its own records are
// copied; summaries are written as csv.
void TrendWindow::SaveRunsAs()
{
    if (Saving)
        return;
    // A recording's own records keep its kind, and its kind of name.
    QString name = QStringLiteral("runs.csv");
    const bool records = !Origin->RecordsFile().isEmpty();
    if (records && Found.kind == RecordingKind::Json)
        name = QStringLiteral("runs.jsonl");
    else if (records && Found.kind == RecordingKind::Influx)
        name = QStringLiteral("runs.influx");
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save runs in view"), name,
        tr("Runs (*.csv *.json *.jsonl *.influx);;All files (*)"));
    if (path.isEmpty())
        return;
    // The handler lives on an object deleted after the first RunsSaved, so this save's warning is
    // shown once and the connection goes with it.
    auto *tell = new QObject(this);
    connect(this, &TrendWindow::RunsSaved, tell, [this, tell](const QString &failure) {
        tell->deleteLater();
        if (!failure.isEmpty())
            QMessageBox::warning(this, windowTitle(), failure);
    });
    SaveRunsTo(path);
}

// Every outcome is told through RunsSaved, some before this returns, which is why SaveRunsAs
// connects before calling it.
void TrendWindow::SaveRunsTo(const QString &path)
{
    if (Saving) {
        emit RunsSaved(tr("Runs are being saved already; %1 was not written.").arg(Quoted(path)));
        return;
    }
    if (const QString refused = NotToReplace(path); !refused.isEmpty()) {
        emit RunsSaved(refused);
        return;
    }
    const TrendSpan shown = Plot->Shown();
    const std::size_t count = Trend.KeptBelow(shown.upTo);
    const std::size_t first = Trend.FirstFrom(shown.from, count);
    const std::size_t end = Trend.FirstFrom(shown.to, count);
    // A view between runs, or of let-go runs only, has nothing to write.
    if (first >= end) {
        emit RunsSaved(tr("No runs are in view; nothing was written to %1.").arg(Quoted(path)));
        return;
    }
    // Runs are numbered as they came, so that a recording's n-th record is
    // run n: its own lines are written, as it holds them. The live trend
    // keeps a run's summary, and that is written.
    const std::uint64_t firstNumber = Trend.Dropped() + first, endNumber = Trend.Dropped() + end;
    const QString source = Origin->RecordsFile();
    std::vector<TrendPoint> summaries;
    // Summaries are copied out now, as the history goes on changing; the work gets its own vector,
    // moved into the closure.
    if (source.isEmpty()) {
        summaries.reserve(end - first);
        for (std::size_t i = first; i < end; ++i)
            summaries.push_back(Trend.At(i));
    }
    // The work sees only values captured here, and returns the failure to say, or an empty string
    // when the runs were written.
    Saving = new FileWork(
        [path, source, firstNumber, endNumber, summaries = std::move(summaries)](
            const std::atomic<bool> &cancelled, const FileWork::Reporter &progress) {
            QString failure;
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly)) {
                failure = out.errorString();
            } else if (source.isEmpty()) {
                // A write that fails leaves the file as it was, and says why.
                bool written = out.write(SummaryHeader().toUtf8()) >= 0;
                for (std::size_t i = 0; written && i < summaries.size(); ++i)
                    written = out.write(FormatSummary(summaries[i]).toUtf8()) >= 0;
                if (!written)
                    failure = out.errorString();
            } else {
                // CopyRecords reports per mille, passed on as parts of 1000.
                failure = CopyRecords(source, firstNumber, endNumber, out, cancelled,
                                      [&progress](int permille) { progress(permille, 1000); });
            }
            // A cancelled or failed save discards the file aside, so the commit after it fails and
            // leaves the old file; its error is then not reported, the first reason standing.
            const bool stopped = cancelled.load();
            if (stopped || !failure.isEmpty())
                out.cancelWriting();
            if (!out.commit() && failure.isEmpty() && !stopped)
                failure = out.errorString();
            if (stopped)
                return tr("Saving was cancelled; %1 was left as it was.").arg(Quoted(path));
            if (!failure.isEmpty())
                return tr("The runs could not be written to %1: %2.").arg(Quoted(path), failure);
            return QString();
        },
        this);
    // A size of 0 is taken as 1, so the scaling never divides by zero.
    connect(Saving, &FileWork::Progress, SaveProgress,
            [this](qint64 done, qint64 size) { SaveProgress->setValue(int(done * 1000 / std::max<qint64>(size, 1))); });
    // Deleted later, as this runs in one of its signals; clearing Saving lets the next save begin.
    connect(Saving, &FileWork::Done, this, [this](const QString &failure) {
        Saving->deleteLater();
        Saving = nullptr;
        SaveProgress->setVisible(false);
        CancelSave->setVisible(false);
        emit RunsSaved(failure);
    });
    SaveProgress->setValue(0);
    SaveProgress->setVisible(true);
    CancelSave->setVisible(true);
}

// Any URLs are accepted here; dropEvent keeps only local files.
void TrendWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// The drop is accepted even with no local file, when nothing opens.
void TrendWindow::dropEvent(QDropEvent *event)
{
    if (const QStringList files = DroppedFiles(event->mimeData()); !files.isEmpty())
        emit OpenRequested(files);
    event->acceptProposedAction();
}

// Each suffix becomes a pattern, so "csv" gives "*.csv"; all of them are one filter, with all
// files as a second.
QStringList ChooseRecordings(QWidget *parent)
{
    QStringList patterns;
    for (const QString &suffix : RecordingSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QFileDialog::getOpenFileNames(
        parent, TrendWindow::tr("Open recordings"), QString(),
        TrendWindow::tr("Recordings (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))));
}

// URLs that are not local files are left out, so the list may be empty.
QStringList DroppedFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

// Closing deletes the window, and with it the source it owns; raise and activate bring it in front
// of the window that opened it.
TrendWindow *ShowRecording(const QStringList &paths, QWidget *parent)
{
    auto *window = new TrendWindow(paths, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
