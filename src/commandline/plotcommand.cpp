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

namespace {

void Tell(std::FILE *err, const QString &text)
{
    QString ignored;
    WriteOut(err, (QStringLiteral("vantrel: ") + text + QLatin1Char('\n')).toLocal8Bit(), ignored);
}

QString Clock(qint64 ms)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

// The runs of `options.files` and the span asked for, or the exit status
// when there are none to show.
struct LookBack
{
    TrendHistory runs{TrendHistory::RecordingCapacity};
    QString name; // what the files are called in messages and captions
    TrendSpan view;
    std::size_t first = 0, end = 0;
};

std::optional<int> ReadRuns(const PlotOptions &options, LookBack &look, std::FILE *err)
{
    QString failure;
    const QList<RecordingFile> files = RecordingFiles(options.files, failure);
    if (files.isEmpty()) {
        Tell(err, failure + QLatin1Char('.'));
        return RecordingUnreadable;
    }
    const bool several = files.size() > 1;
    const QString first = Quoted(QDir::toNativeSeparators(options.files.first()));
    look.name = options.files.size() > 1
        ? QStringLiteral("%1 and %2 more").arg(first).arg(options.files.size() - 1)
        : first;
    const RecordingSetRead read
        = ReadRecordingSet(files, [&look](const TrendPoint &run) { look.runs.Add(run); });
    int unreadable = 0;
    for (const RecordingFileRead &file : read.files) {
        const QString name = Quoted(QDir::toNativeSeparators(file.file.path));
        const RecordingParser &reader = file.reader;
        if (!file.failure.isEmpty()) {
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
        if (several && file.runs == 0)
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
    const TrendHistory &runs = look.runs;
    if (runs.Size() == 0) {
        Tell(err, QStringLiteral("%1 %2 no runs.").arg(look.name, several ? QLatin1String("hold") : QLatin1String("holds")));
        return RecordingUnreadable;
    }
    // All the runs, over at least the shortest span a view has, so that a
    // single run has an axis with times on it.
    look.view = TrendSpanOf(runs, runs.Added(), 0);
    look.view.from = options.from.value_or(look.view.from);
    look.view.to = options.to.value_or(look.view.to);
    look.first = runs.FirstFrom(look.view.from, runs.Size());
    look.end = runs.FirstFrom(look.view.to, runs.Size());
    if (look.view.to <= look.view.from || look.first >= look.end) {
        Tell(err,
             QStringLiteral("%1 %2 no runs from %3 to %4; %5 runs are from %6 to %7.")
                 .arg(look.name, several ? QLatin1String("hold") : QLatin1String("holds"),
                      Clock(look.view.from), Clock(look.view.to),
                      several ? QLatin1String("their") : QLatin1String("its"),
                      Clock(runs.At(0).wall), Clock(runs.At(runs.Size() - 1).wall)));
        return RecordingUnreadable;
    }
    return std::nullopt;
}

} // namespace

int PlotRecording(const PlotOptions &options, std::FILE *err)
{
    LookBack look;
    if (const std::optional<int> status = ReadRuns(options, look, err))
        return *status;
    const TrendHistory &runs = look.runs;
    const QString title = options.files.size() == 1
        ? QFileInfo(options.files.first()).fileName()
        : QStringLiteral("%1 and %2 more")
              .arg(QFileInfo(options.files.first()).fileName())
              .arg(options.files.size() - 1);
    const QString caption = QStringLiteral("%1: %2 runs, %3 to %4")
                                .arg(title, QLocale().toString(qulonglong(look.end - look.first)),
                                     Clock(runs.At(look.first).wall),
                                     Clock(runs.At(look.end - 1).wall));

    const QByteArray picture
        = TrendPicture(runs, look.view, caption, options.size, PictureFormatOf(options.output));
    if (picture.isEmpty()) {
        Tell(err,
             QStringLiteral("the picture could not be made: %1 x %2 pixels need more memory "
                            "than there is; %3 was not written. A smaller --size will do.")
                 .arg(options.size.width())
                 .arg(options.size.height())
                 .arg(Quoted(options.output)));
        return OutputFailed;
    }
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
    LookBack look;
    if (const std::optional<int> status = ReadRuns(options, look, err))
        return *status;
    const QString text = FiguresHeader() + FormatFigures(FiguresOf(look.runs, look.first, look.end));
    QString reason;
    switch (WriteOut(out, text.toUtf8(), reason)) {
        case OutputResult::Written:
        case OutputResult::Stopped: return AllRunsComplete;
        case OutputResult::ReaderGone: return OutputClosed;
        case OutputResult::Failed: break;
    }
    Tell(err, QStringLiteral("could not write to standard output: %1").arg(reason));
    return OutputFailed;
}
