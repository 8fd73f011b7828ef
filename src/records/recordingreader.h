#pragma once

// Reading a recording back: the csv, json lines and influx lines that the
// program writes (records.h), told apart by their content, a part at a time
// as a file is read or grows. A recording is untrusted input: a line that is
// not a record is skipped and counted, the first few named by line number
// and why; a last line without its end is a record still being written, and
// waits for the rest. Only what looking back needs is kept of a run: when it
// ended, its mean and its spread.

#include "drawing/trend.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

enum class RecordingKind { Unknown, Csv, Json, Influx };

// The kind of recording whose first line is `line` (without its line end):
// Unknown with the reason when it is none that can be read back, such as the
// text format, which is for people.
RecordingKind KindOfRecording(const QByteArray &line, QString &reason);

// One record of `kind`, or nothing with the reason when `line` is not one.
std::optional<TrendPoint> ReadRecord(RecordingKind kind, const char *line, qsizetype size,
                                      QString &reason);

class RecordingReader
{
public:
    // At most this many problems are named; the rest are counted.
    static constexpr int NamedProblems = 5;

    // Reads the next `size` bytes of the recording, handing each run read to
    // `run` in the file's order. False once the recording has shown itself to
    // be none that can be read (Refusal says why); nothing more is read then.
    template <typename RunTaker> bool Feed(const char *bytes, qsizetype size, RunTaker &&run);

    // What the recording is, once its first line has come.
    RecordingKind Kind() const { return Found; }
    QString Refusal() const { return Refused; }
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
    void Skip(const QString &why);

    RecordingKind Found = RecordingKind::Unknown;
    QString Refused;
    QByteArray Partial;
    QByteArrayView Current;
    qint64 LineNumber = 0;
    qint64 RunCount = 0;
    qint64 SkippedLines = 0;
    QStringList Named;
    qint64 BackwardsRuns = 0;
    qint64 FirstBackwards = 0;
    qint64 LatestEnd = 0;
};

template <typename RunTaker>
bool RecordingReader::Feed(const char *bytes, qsizetype size, RunTaker &&run)
{
    if (!Refused.isEmpty())
        return false;
    // Text holds no NUL: a file that starts with one is binary, whatever its
    // first line looks like.
    if (Found == RecordingKind::Unknown
        && std::memchr(bytes, '\0', size_t(std::min<qsizetype>(size, 4096)))) {
        Refused = QStringLiteral("it holds binary data, not text");
        return false;
    }
    const char *at = bytes;
    const char *end = bytes + size;
    while (at < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        if (!lineEnd) {
            Partial.append(at, end - at);
            break;
        }
        bool going;
        if (Partial.isEmpty()) {
            going = Line(at, lineEnd - at, run);
        } else {
            Partial.append(at, lineEnd - at);
            going = Line(Partial.constData(), Partial.size(), run);
            Partial.clear();
        }
        if (!going)
            return false;
        at = lineEnd + 1;
    }
    return true;
}

template <typename RunTaker>
bool RecordingReader::Line(const char *line, qsizetype size, RunTaker &run)
{
    ++LineNumber;
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (size == 0)
        return true;
    if (Found == RecordingKind::Unknown) {
        Found = KindOfRecording(QByteArray(line, size), Refused);
        if (Found == RecordingKind::Unknown)
            return false;
        if (Found == RecordingKind::Csv && size > 5 && std::memcmp(line, "time,", 5) == 0)
            return true; // the header (a record starts with a digit)
    }
    QString why;
    const std::optional<TrendPoint> read = ReadRecord(Found, line, size, why);
    if (!read) {
        Skip(why);
        return true;
    }
    if (RunCount > 0 && read->wall < LatestEnd && BackwardsRuns++ == 0)
        FirstBackwards = LineNumber;
    LatestEnd = read->wall;
    ++RunCount;
    Current = QByteArrayView(line, size);
    run(*read);
    return true;
}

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
bool ReadRecordingFile(const QString &path, RecordingReader &reader,
                       const std::function<void(const TrendPoint &)> &run, QString &failure);

// Copies the records of runs [first, end) (numbered from 0 in the file's
// order, as the reader hands them out) of the recording at `source` to
// `out`, each as the file holds it, after csv's header; `progress` hears of
// each part read, in thousandths of the file. Returns the reason when it
// could not be read or written, else nothing; stops early once `cancelled`.
QString CopyRecords(const QString &source, std::uint64_t first, std::uint64_t end, QIODevice &out,
                    const std::atomic<bool> &cancelled, const std::function<void(int)> &progress);
