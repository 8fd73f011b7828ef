#pragma once

// The files a recording goes to: one file, or a file a day (an hour, a
// month) named by the date, as lab loggers keep them, so that a day can be
// mailed, archived or deleted on its own. A name is a pattern of strftime's
// fields, taken at the local time each run ended: every run goes to exactly
// one file, the file of the day it ended in, and each file is a whole
// recording with its header, written through a RecordFile (whole records
// only, one writer at a time, a full disk a failed write).

#include "records/recordfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// Why `pattern` cannot name files, or empty when it can: a field it does
// not know, or a pattern that names no file. Fields: %Y (2026), %y (26),
// %m, %d, %H, %M, %S, %j (the day of the year), %F (%Y-%m-%d), %%.
QString FilePatternProblem(const QString &pattern);
// The file that `pattern` names at `time`, in its local time.
QString FileNameAt(const QString &pattern, const QDateTime &time);

class RecordFilesByDate
{
public:
    // Files named by `pattern` (one checked by FilePatternProblem), each
    // starting with `header`; `sync` and `beforeSync` as RecordFile's.
    RecordFilesByDate(QString pattern, QByteArray header, bool sync = false,
                std::function<void()> beforeSync = {});

    // Opens the file for a run ending at `time`, as the first run's would
    // be: a file that another program writes, or one that cannot be
    // opened, is refused before any run, with the reason.
    bool Open(const QDateTime &time, QString &reason);
    // Appends `record`, of a run that ended at `time`, to its file: the
    // file it names once its name changes (a new day), the last one let go.
    // False with the reason, `Name()` naming the file, when it cannot be
    // opened or written.
    bool Append(const QByteArray &record, const QDateTime &time, QString &reason)
    {
        return Append(QList<QByteArray>{record}, time, reason);
    }
    // The same for `records` of runs that ended on one file's day, in one
    // write (see RecordFile::Append, and `kept`).
    bool Append(const QList<QByteArray> &records, const QDateTime &time, QString &reason,
                qsizetype *kept = nullptr);
    // The file a run that ended at `time` goes to.
    QString NameAt(const QDateTime &time) const { return FileNameAt(Pattern, time); }

    // The file written last, or being opened.
    QString Name() const { return Current; }

private:
    const QString Pattern;
    const QByteArray Header;
    const bool Sync;
    const std::function<void()> BeforeSync;
    std::unique_ptr<RecordFile> Sink;
    QString Current;
    // The times (ms since the epoch) that name Current, where the pattern
    // names a file a day at most: a run's name is then worked out once a
    // day, not once a run.
    bool ByDayAtMost = false;
    qint64 SameFrom = 0, SameTo = 0;
};
