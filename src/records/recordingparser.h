#pragma once

// Reading a recording back: the csv, json lines and influx lines that the
// program writes (records.h), told apart by their content, a part at a time
// as a file is read or grows. A recording is untrusted input: a line that is
// not a record is skipped and counted, the first few named by line number
// and why; a last line without its end is a record still being written, and
// waits for the rest. Only what looking back needs is kept of a run: when it
// ended, its mean and its spread.

#include "history/trend.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

// The kinds of recording read back: the records the program writes, and
// the summaries a trend window saves of the runs in view (time, mean, min,
// max, sd).
enum class RecordingKind { Unknown, Csv, Json, Influx, Summary };

// The kind of recording whose first line is `line` (without its line end):
// Unknown with the reason when it is none that can be read back, such as the
// text format, which is for people.
RecordingKind KindOfRecording(const QByteArray &line, QString &reason);

// One record of `kind`, or nothing with the reason when `line` is not one.
// A record's values are volts that the device can have read (0 to its full
// scale); anything else, infinities and NaN among them, is not a record.
std::optional<TrendPoint> ReadRecord(RecordingKind kind, const char *line, qsizetype size,
                                      QString &reason);

// What goes before the first record of a recording of `kind`: csv's header
// line (with its end), else nothing.
QByteArray HeaderOf(RecordingKind kind);

class RecordingParser
{
public:
    // At most this many problems are named; the rest are counted.
    static constexpr int NamedProblems = 5;
    // The longest line read. A record is a few hundred bytes (a device's
    // name, however long, stays under a kilobyte): a longer line is skipped
    // and named as soon as it is known to be too long, never held whole, so
    // that what reading holds never depends on the file's longest line.
    static constexpr qsizetype LongestLine = 8192;
    // A run whose time lies further than this from the run before it waits
    // for the run after it: when that one comes back near the run before,
    // the clock was wrong for one run (a year off, say), and the run is
    // skipped and named; when it follows on, the clock or the recording
    // moved on (a gap, a clock set), and both are read.
    static constexpr qint64 OddTimeMilliseconds = 3'600'000;

    // Reads the next `size` bytes of the recording, handing each run read to
    // `run` in the file's order. False once the recording has shown itself to
    // be none that can be read (Refusal says why); nothing more is read then.
    template <typename RunTaker> bool Feed(const char *bytes, qsizetype size, RunTaker &&run);
    // The file has been read to its end: a last line without its end is
    // named as torn, a run waiting for the one after it is handed out, and a
    // file of no recording's lines is refused. False when refused.
    template <typename RunTaker> bool Finish(RunTaker &&run);

    // What the recording is, once its first line has come.
    RecordingKind Kind() const { return Found; }
    QString Refusal() const { return Refused; }
    // While the kind is not known: why the lines so far are no recording's,
    // or empty when none has come.
    QString FirstLineProblem() const { return FirstForeign; }
    qint64 Lines() const { return LineNumber; }
    qint64 Runs() const { return RunCount; }
    // Lines that were not records, and the first NamedProblems of them, as
    // "line 12: ...".
    qint64 Skipped() const { return SkippedLines; }
    QStringList Problems() const { return Named; }
    // Runs that ended before the run before them (a clock set back while
    // recording), and the first such line.
    qint64 Backwards() const { return BackwardsRuns; }
    qint64 FirstBackwardsLine() const { return FirstBackwards; }
    // Bytes of a last line still waiting for its end.
    qsizetype Pending() const { return Partial.size(); }
    // While a run is handed out: its line as the file holds it, without its
    // line end.
    QByteArrayView LineOfRun() const { return Current; }

private:
    // One whole line, without its end; false once refused.
    template <typename RunTaker> bool Line(const char *line, qsizetype size, RunTaker &run);
    template <typename RunTaker> void Take(const TrendPoint &point, QByteArrayView text, RunTaker &run);
    template <typename RunTaker>
    void Hand(const TrendPoint &point, QByteArrayView text, qint64 line, RunTaker &run);
    // A line before the kind is known: false once refused, else whether it
    // is a record to read (not a header, a comment or a title).
    enum class Opening { Refused, Skipped, Record };
    Opening Identify(const char *line, qsizetype size);
    // The line being gathered is longer than any record: it is named, and
    // the rest of it passed over; false when that refuses the file (it has
    // no record before).
    bool TooLong();
    // Why a line, or with `whole` a file, holding NUL bytes is not read.
    static QString Binary(bool whole = false);
    // Counts line `line` as skipped, and names it while few are.
    void Name(qint64 line, const QString &why);
    QString OddTime(qint64 wall) const;

    RecordingKind Found = RecordingKind::Unknown;
    QString Refused;
    QString FirstForeign;
    int ForeignLines = 0;
    QByteArray Partial;
    bool Discarding = false; // the rest of a line too long to keep
    QByteArrayView Current;
    qint64 LineNumber = 0;
    qint64 RunCount = 0;
    qint64 SkippedLines = 0;
    QStringList Named;
    qint64 BackwardsRuns = 0;
    qint64 FirstBackwards = 0;
    qint64 LatestEnd = 0;
    // A run far in time from the one before, waiting for the next.
    struct HeldRun
    {
        TrendPoint point;
        QByteArray text;
        qint64 line;
    };
    std::optional<HeldRun> Held;
};

template <typename RunTaker>
bool RecordingParser::Feed(const char *bytes, qsizetype size, RunTaker &&run)
{
    if (!Refused.isEmpty())
        return false;
    const char *at = bytes;
    const char *const end = bytes + size;
    while (at < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const char *const stop = lineEnd ? lineEnd : end;
        if (!Discarding && Partial.size() + (stop - at) > LongestLine && !TooLong())
            return false;
        if (!lineEnd) {
            if (Discarding)
                break;
            // Binary data from the start need not wait for a line end.
            if (Found == RecordingKind::Unknown && std::memchr(at, '\0', size_t(end - at))) {
                Refused = Binary(true);
                return false;
            }
            Partial.append(at, end - at);
            break;
        }
        bool going = true;
        if (Discarding)
            ++LineNumber; // named when it was found too long
        else if (Partial.isEmpty())
            going = Line(at, lineEnd - at, run);
        else {
            Partial.append(at, lineEnd - at);
            going = Line(Partial.constData(), Partial.size(), run);
            Partial.clear();
        }
        Discarding = false;
        if (!going)
            return false;
        at = lineEnd + 1;
    }
    return true;
}

template <typename RunTaker>
bool RecordingParser::Finish(RunTaker &&run)
{
    if (!Refused.isEmpty())
        return false;
    if (!Partial.isEmpty())
        Name(LineNumber + 1, Partial.contains('\0') ? Binary()
                                                    : QStringLiteral("it has no end: the file ends "
                                                                     "inside it"));
    if (!Partial.isEmpty() || Discarding)
        ++LineNumber;
    Partial.clear();
    Discarding = false;
    if (Held) {
        Hand(Held->point, Held->text, Held->line, run);
        Held.reset();
    }
    if (Found == RecordingKind::Unknown && !FirstForeign.isEmpty()) {
        Refused = FirstForeign;
        return false;
    }
    return true;
}

template <typename RunTaker>
bool RecordingParser::Line(const char *line, qsizetype size, RunTaker &run)
{
    ++LineNumber;
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (LineNumber == 1 && size >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
        line += 3; // a byte-order mark, as some editors write
        size -= 3;
    }
    if (size == 0)
        return true;
    if (Found == RecordingKind::Unknown) {
        switch (Identify(line, size)) {
            case Opening::Refused: return false;
            case Opening::Skipped: return true;
            case Opening::Record: break;
        }
    }
    QString why;
    const std::optional<TrendPoint> read = ReadRecord(Found, line, size, why);
    if (!read)
        // NUL is never in text: a file system leaves them where a power cut
        // tore a file's end.
        Name(LineNumber, std::memchr(line, '\0', size_t(size)) ? Binary() : why);
    else if (!Held && (RunCount == 0 || std::abs(read->wall - LatestEnd) <= OddTimeMilliseconds))
        Hand(*read, QByteArrayView(line, size), LineNumber, run); // nearly every run
    else
        Take(*read, QByteArrayView(line, size), run);
    return true;
}

template <typename RunTaker>
void RecordingParser::Take(const TrendPoint &point, QByteArrayView text, RunTaker &run)
{
    if (Held) {
        if (std::abs(point.wall - LatestEnd) < std::abs(point.wall - Held->point.wall))
            Name(Held->line, OddTime(Held->point.wall));
        else
            Hand(Held->point, Held->text, Held->line, run);
        Held.reset();
    }
    if (RunCount > 0 && std::abs(point.wall - LatestEnd) > OddTimeMilliseconds) {
        Held = HeldRun{point, text.toByteArray(), LineNumber};
        return;
    }
    Hand(point, text, LineNumber, run);
}

template <typename RunTaker>
void RecordingParser::Hand(const TrendPoint &point, QByteArrayView text, qint64 line, RunTaker &run)
{
    if (RunCount > 0 && point.wall < LatestEnd && BackwardsRuns++ == 0)
        FirstBackwards = line;
    LatestEnd = point.wall;
    ++RunCount;
    Current = text;
    run(point);
}

// How much of a recording is read at a time: a part is parsed while the
// next is read, and what reading holds never grows with the file.
inline constexpr qint64 RecordingPartBytes = qint64(4) << 20;

class QFile;
class QIODevice;

// Opens the recording at `path` into `file` for reading: false with the
// reason when it is not there or not a regular file (a FIFO or a device is
// never opened, so never waited on) or cannot be opened.
bool OpenRecording(const QString &path, QFile &file, QString &failure);

// Reads the recording at `path` whole with `reader`, handing each run to
// `run`: false with the reason when the file cannot be read (not there, not a
// regular file, a read that failed) or is none that can be read back
// (`reader`'s Refusal). Never waits on a FIFO or a device, and never writes.
// `going`, where given, hears after each part how many of the file's bytes
// have been read, and stops the reading when it answers false (false then,
// with the reason that it was stopped).
bool ReadRecordingFile(const QString &path, RecordingParser &reader,
                       const std::function<void(const TrendPoint &)> &run, QString &failure,
                       const std::function<bool(qint64 done, qint64 size)> &going = {});

// Copies the records of runs [first, end) (numbered from 0 in the file's
// order, as the reader hands them out) of the recording at `source` to
// `out`, each as the file holds it, after csv's header; `progress` hears of
// each part read, in thousandths of the file. Returns the reason when it
// could not be read or written, else nothing; stops early once `cancelled`.
QString CopyRecords(const QString &source, std::uint64_t first, std::uint64_t end, QIODevice &out,
                    const std::atomic<bool> &cancelled, const std::function<void(int)> &progress);
