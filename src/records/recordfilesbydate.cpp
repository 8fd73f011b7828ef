/*
 * Turns a pattern of date fields into file names and sends each batch of records to the file named
 * by the time it ended. FilePatternProblem checks a pattern before use, and FileNameAt expands it
 * in local time. RecordFilesByDate keeps one RecordFile open and replaces it only when the name
 * changes. Append opens the right file first, then writes through it. Where the constructor finds
 * the pattern names one file across a whole sample day, Open caches that day's bounds, so runs
 * within the day skip working out the name.
 */
#include "records/recordfilesbydate.h"

#include <optional>
#include <utility>

namespace {

// The text of field `field` at `time`, or nothing when it is none.
std::optional<QString> Field(QChar field, const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // An unknown letter yields nothing. FilePatternProblem and FileNameAt both rely on that.
    switch (field.unicode()) {
        case 'Y': return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        case 'y': return two(date.year() % 100);
        case 'm': return two(date.month());
        case 'd': return two(date.day());
        case 'H': return two(clock.hour());
        case 'M': return two(clock.minute());
        case 'S': return two(clock.second());
        case 'j': return QStringLiteral("%1").arg(date.dayOfYear(), 3, 10, QLatin1Char('0'));
        case 'F':
            return QStringLiteral("%1-%2-%3")
                .arg(date.year(), 4, 10, QLatin1Char('0'))
                .arg(two(date.month()), two(date.day()));
        case '%': return QStringLiteral("%");
        default: return std::nullopt;
    }
}

} // namespace

QString FilePatternProblem(const QString &pattern)
{
    if (pattern.isEmpty())
        return QStringLiteral("it names no file");
    const QDateTime any(QDate(2026, 1, 1), QTime(0, 0));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%'))
            continue;
        if (i + 1 == pattern.size())
            return QStringLiteral("it ends in a lone %");
        // The letter after % is consumed, so in "a%%Y" the pair %% checks as one field and Y is
        // plain text.
        if (!Field(pattern[++i], any))
            return QStringLiteral("%%1 is no field of a file's name; there are %Y, %y, %m, %d, "
                                  "%H, %M, %S, %j, %F and %%")
                .arg(pattern[i]);
    }
    // Checked on the expanded name, so a slash produced at the end is caught too: "logs/%Y/"
    // expands to "logs/2026/".
    if (FileNameAt(pattern, any).endsWith(QLatin1Char('/')))
        return QStringLiteral("it names a folder, not a file");
    return {};
}

QString FileNameAt(const QString &pattern, const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    QString name;
    name.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A % at the end, or before an unknown letter, is kept as written: "a%q" stays "a%q".
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size())
            if (const std::optional<QString> field = Field(pattern[i + 1], local)) {
                name += *field;
                ++i;
                continue;
            }
        name += pattern[i];
    }
    return name;
}

RecordFilesByDate::RecordFilesByDate(QString pattern, QByteArray header, bool sync,
                         std::function<void()> beforeSync)
    : Pattern(std::move(pattern))
    , Header(std::move(header))
    , Sync(sync)
    , BeforeSync(std::move(beforeSync))
{
    const QDateTime noon(QDate(2026, 1, 1), QTime(12, 0));
    // Compares the names at 00:00, 12:00 and 23:59:59 of one day. "runs-%F.csv" gives one name for
    // all three, while "runs-%H.csv" gives 00, 12 and 23, so it is not by day.
    ByDayAtMost = FileNameAt(Pattern, noon) == FileNameAt(Pattern, noon.addSecs(-12 * 3600))
        && FileNameAt(Pattern, noon) == FileNameAt(Pattern, noon.addSecs(12 * 3600 - 1));
}

bool RecordFilesByDate::Open(const QDateTime &time, QString &reason)
{
    const qint64 at = time.toMSecsSinceEpoch();
    // The cached window is [SameFrom, SameTo), the local day of the file open now.
    if (Sink && at >= SameFrom && at < SameTo)
        return true;
    const QString name = FileNameAt(Pattern, time);
    // Zero bounds make the test above always fail for patterns finer than a day, so the name is
    // worked out for each run.
    SameFrom = SameTo = 0;
    if (ByDayAtMost) {
        const QDate day = time.toLocalTime().date();
        SameFrom = day.startOfDay().toMSecsSinceEpoch();
        SameTo = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    if (Sink && name == Current)
        return true;
    // The last file is let go before the next is taken: a clock set back
    // over midnight may name it again.
    Sink.reset();
    // Current is set before opening, so Name tells which file was refused. A failed open leaves
    // Sink empty, and the next run tries again.
    Current = name;
    auto sink = std::make_unique<RecordFile>(Header, Sync, BeforeSync);
    if (!sink->Open(name, reason))
        return false;
    Sink = std::move(sink);
    return true;
}

bool RecordFilesByDate::Append(const QList<QByteArray> &records, const QDateTime &time,
                         QString &reason, qsizetype *kept)
{
    if (kept)
        *kept = 0;
    // kept is zeroed first, so a file that cannot be opened reports no records kept.
    return Open(time, reason) && Sink->Append(records, reason, kept);
}
