/*
 * Reads recordings for --plot and --stats. ReadRuns, shared by both, resolves the given files and
 * folders and reads them as one set. It passes each run to a callback with its time kept from
 * going back, notes the count and the first and last wall times, and reports every file's problems
 * on `err`. It returns an exit status when there is nothing to show. PlotRecording keeps the runs
 * in a TrendHistory, picks the span to view and saves the drawn picture. PrintFigures only sums
 * the runs that fall between `from` and `to`. NoneInSpan gives both commands the same empty-span
 * message and status.
 */
#include "commandline/plotcommand.h"

#include "commandline/headless.h"
#include "commandline/output.h"
#include "drawing/trendexport.h"
#include "messages/messages.h"
#include "records/recordingset.h"
#include "records/records.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <functional>
#include <limits>

namespace {

// Writes one "vantrel: " line. A failed write is ignored, as there is nowhere left to report it.
void Tell(std::FILE *err, const QString &text)
{
    QString ignored;
    WriteOut(err, (QStringLiteral("vantrel: ") + text + QLatin1Char('\n')).toLocal8Bit(), ignored);
}

// Shows milliseconds since the epoch as local time in the locale's short format.
QString Clock(qint64 ms)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

// What reading `options.files` found: the files' name for messages and
// captions, and how many runs came, the first and the last.
struct Read
{
    // This name is the first given argument, quoted in native form. When more arguments were
    // given, it reads "X and 2 more".
    QString name;
    // True when more than one file was resolved, which can happen with a single folder argument
    // that holds three recordings, while `name` still shows that one folder.
    bool several = false;
    qint64 runs = 0;
    // The wall times of the first and last runs in the order they were read; these are not clamped
    // like `at`.
    qint64 firstWall = 0, lastWall = 0;
};

// Matches the verb to one file or several: "holds" or "hold".
QString Holds(const Read &read)
{
    return read.several ? QStringLiteral("hold") : QStringLiteral("holds");
}

// Reads `options.files` as one history, handing each run to `take` with its
// time kept from going back (as the trend keeps it), and names on `err`
// what is wrong with them; the exit status when there is nothing to show.
std::optional<int> ReadRuns(const PlotOptions &options, Read &found,
                            const std::function<void(const TrendPoint &)> &take, std::FILE *err)
{
    QString failure;
    const QList<RecordingFile> files = RecordingFiles(options.files, failure);
    // RecordingFiles returns no files together with its reason when nothing usable was given.
    if (files.isEmpty()) {
        Tell(err, failure + QLatin1Char('.'));
        return RecordingUnreadable;
    }
    found.several = files.size() > 1;
    const QString first = Quoted(QDir::toNativeSeparators(options.files.first()));
    found.name = options.files.size() > 1
        ? QStringLiteral("%1 and %2 more").arg(first).arg(options.files.size() - 1)
        : first;
    qint64 latest = 0;
    const RecordingSetRead read = ReadRecordingSet(files, [&](TrendPoint run) {
        // Each time is raised to at least the previous one. For example, times 1000, 900, 1200
        // become 1000, 1000, 1200.
        if (found.runs > 0)
            run.at = std::max(run.at, latest);
        latest = run.at;
        // The post-increment tests the count before this run, so only the first run sets
        // `firstWall`.
        if (found.runs++ == 0)
            found.firstWall = run.wall;
        found.lastWall = run.wall;
        take(run);
    });
    int unreadable = 0;
    for (const RecordingFileRead &file : read.files) {
        const QString name = Quoted(QDir::toNativeSeparators(file.file.path));
        const RecordingParser &reader = file.reader;
        if (!file.failure.isEmpty()) {
            // A file found inside a folder that fails is only noted. It does not count toward
            // `unreadable`.
            if (file.file.inFolder) {
                Tell(err, QStringLiteral("%1 is passed over: %2.").arg(name, file.failure));
                continue;
            }
            Tell(err,
                 QStringLiteral("%1 cannot be read: %2. A recording is a file that vantrel "
                                "--measure (csv, json or influx) or the window's recording "
                                "wrote.")
                     .arg(name, file.failure));
            ++unreadable;
            continue;
        }
        if (reader.Skipped() > 0)
            Tell(err,
                 QStringLiteral("%1: %2 of its %3 lines are not records and were skipped:\n  %4")
                     .arg(name)
                     .arg(reader.Skipped())
                     .arg(reader.Lines())
                     .arg(reader.Problems().join(QStringLiteral("\n  "))));
        if (reader.Backwards() > 0)
            Tell(err,
                 QStringLiteral("%1: the clock went back while it was recorded (%2 times, first "
                                "at line %3); its runs are drawn in the file's order.")
                     .arg(name)
                     .arg(reader.Backwards())
                     .arg(reader.FirstBackwardsLine()));
        // A single empty file is left to the general "holds no runs" message below, so it is not
        // reported twice.
        if (found.several && file.runs == 0)
            Tell(err, QStringLiteral("%1 holds no runs.").arg(name));
    }
    for (const RecordingOverlap &overlap : read.overlaps)
        Tell(err,
             QStringLiteral("%1 and %2 overlap in time: the second has runs from %3 to %4, while "
                            "the first was recording; their runs are taken in time order.")
                 .arg(Quoted(QDir::toNativeSeparators(overlap.earlier)),
                      Quoted(QDir::toNativeSeparators(overlap.later)), Clock(overlap.from),
                      Clock(overlap.to)));
    if (unreadable > 0)
        return RecordingUnreadable;
    if (found.runs == 0) {
        Tell(err, QStringLiteral("%1 %2 no runs.").arg(found.name, Holds(found)));
        return RecordingUnreadable;
    }
    return std::nullopt;
}

int NoneInSpan(const Read &found, qint64 from, qint64 to, std::FILE *err)
{
    Tell(err, QStringLiteral("%1 %2 no runs from %3 to %4; %5 runs are from %6 to %7.")
                  .arg(found.name, Holds(found), Clock(from), Clock(to),
                       found.several ? QLatin1String("their") : QLatin1String("its"),
                       Clock(found.firstWall), Clock(found.lastWall)));
    return RecordingUnreadable;
}

} // namespace

int PlotRecording(const PlotOptions &options, std::FILE *err)
{
    Read found;
    // Keeps every run for drawing, up to the history's recording capacity.
    TrendHistory runs(TrendHistory::RecordingCapacity);
    if (const std::optional<int> status
        = ReadRuns(options, found, [&runs](const TrendPoint &run) { runs.Add(run); }, err))
        return *status;
    // All the runs, over at least the shortest span a view has, so that a
    // single run has an axis with times on it.
    TrendSpan view = TrendSpanOf(runs, runs.Added(), 0);
    // Either end given on the command line replaces the matching end of the span that covers all
    // runs.
    view.from = options.from.value_or(view.from);
    view.to = options.to.value_or(view.to);
    // Runs from index `first` up to, but not including, `end` fall in view. The caption relies on
    // this by counting `end - first` and showing the run at `end - 1`.
    const std::size_t first = runs.FirstFrom(view.from, runs.Size());
    const std::size_t end = runs.FirstFrom(view.to, runs.Size());
    // Also catches a --to that is at or before --from.
    if (view.to <= view.from || first >= end)
        return NoneInSpan(found, view.from, view.to, err);
    // Uses bare file names from the arguments, whereas messages use quoted native paths.
    const QString title = options.files.size() == 1
        ? QFileInfo(options.files.first()).fileName()
        : QStringLiteral("%1 and %2 more")
              .arg(QFileInfo(options.files.first()).fileName())
              .arg(options.files.size() - 1);
    const QString caption
        = QStringLiteral("%1: %2 runs, %3 to %4")
              .arg(title, QLocale().toString(qulonglong(end - first)), Clock(runs.At(first).wall),
                   Clock(runs.At(end - 1).wall));

    const QByteArray picture
        = TrendPicture(runs, view, caption, options.size, PictureFormatOf(options.output));
    // An empty picture is reported as the picture's size needing more memory than there is.
    if (picture.isEmpty()) {
        Tell(err,
             QStringLiteral("the picture could not be made: %1 x %2 pixels need more memory "
                            "than there is; %3 was not written. A smaller --size will do.")
                 .arg(options.size.width())
                 .arg(options.size.height())
                 .arg(Quoted(options.output)));
        return OutputFailed;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing picture as it was.
    QSaveFile out(options.output);
    if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size() || !out.commit()) {
        Tell(err,
             QStringLiteral("the picture could not be written to %1: %2.")
                 .arg(Quoted(options.output), out.errorString()));
        return OutputFailed;
    }
    return AllRunsComplete;
}

int PrintFigures(const PlotOptions &options, std::FILE *out, std::FILE *err)
{
    // The runs are summed as they come, never kept: the figures of any
    // length of recording take no more memory than reading it.
    Read found;
    SpanSums sums;
    // Without options the span is unbounded. It is half-open: a run at exactly `to` is left out.
    // It is tested against the clamped `at`, not the wall time.
    const qint64 from = options.from.value_or(std::numeric_limits<qint64>::min());
    const qint64 to = options.to.value_or(std::numeric_limits<qint64>::max());
    if (const std::optional<int> status = ReadRuns(
            options, found,
            [&](const TrendPoint &run) {
                if (run.at >= from && run.at < to)
                    sums.Add(run);
            },
            err))
        return *status;
    const SpanFigures figures = sums.Figures();
    if (figures.runs == 0)
        return NoneInSpan(found, options.from.value_or(found.firstWall),
                          options.to.value_or(found.lastWall), err);
    const QString text = FiguresHeader() + FormatFigures(figures);
    QString reason;
    switch (WriteOut(out, text.toUtf8(), reason)) {
        case OutputResult::Written:
        // A quit signal while standard output was full still ends with status 0; the figures may
        // not have been written.
        case OutputResult::Stopped: return AllRunsComplete;
        case OutputResult::ReaderGone: return OutputClosed;
        case OutputResult::Failed: break;
    }
    Tell(err, QStringLiteral("could not write to standard output: %1").arg(reason));
    return OutputFailed;
}
