#include "commandline/plotcommand.h"

#include "commandline/headless.h"
#include "commandline/output.h"
#include "drawing/trendexport.h"
#include "messages/messages.h"
#include "records/recordingreader.h"

#include <QDateTime>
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

} // namespace

int PlotRecording(const PlotOptions &options, std::FILE *err)
{
    const QString name = Quoted(options.file);
    RecordingReader reader;
    TrendHistory runs(TrendHistory::RecordingCapacity);
    QString failure;
    const bool read = ReadRecordingFile(
        options.file, reader,
        [&runs](const TrendPoint &run) { runs.Add(run); },
        failure);
    if (!read) {
        Tell(err,
             QStringLiteral("%1 cannot be read: %2. A recording is a file that vantrel "
                            "--measure (csv, json or influx) or the window's recording "
                            "wrote.")
                 .arg(name, failure));
        return RecordingUnreadable;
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
    if (runs.Size() == 0) {
        Tell(err, QStringLiteral("%1 holds no runs.").arg(name));
        return RecordingUnreadable;
    }
    // All its runs, over at least the shortest span a view has, so that a
    // single run has an axis with times on it.
    TrendSpan view = TrendSpanOf(runs, runs.Added(), 0);
    view.from = options.from.value_or(view.from);
    view.to = options.to.value_or(view.to);
    const std::size_t first = runs.FirstFrom(view.from, runs.Size());
    const std::size_t end = runs.FirstFrom(view.to, runs.Size());
    if (view.to <= view.from || first >= end) {
        Tell(err,
             QStringLiteral("%1 holds no runs from %2 to %3; its runs are from %4 to %5.")
                 .arg(name, Clock(view.from), Clock(view.to), Clock(runs.At(0).wall),
                      Clock(runs.At(runs.Size() - 1).wall)));
        return RecordingUnreadable;
    }
    const QString caption
        = QStringLiteral("%1: %2 runs, %3 to %4")
              .arg(QFileInfo(options.file).fileName(), QLocale().toString(qulonglong(end - first)),
                   Clock(runs.At(first).wall), Clock(runs.At(end - 1).wall));

    const QByteArray picture
        = TrendPicture(runs, view, caption, options.size, PictureFormatOf(options.output));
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
