#pragma once

// The records' main header: a complete run as it leaves the program, as a
// record on the command line or in a recording, or the text that Copy puts
// on the clipboard. The library also holds the one sink that writes records
// to a file (recordfile.h) and the window's recording thread (recorder.h).
// It links Qt Core (with measure and link), never Qt Widgets: the build
// refuses a widget header here, so that the command line can use it with no
// display.

#include "history/spanfigures.h"
#include "measure/completedrun.h"

#include <QList>
#include <QString>

enum class RecordFormat {
    Csv,    // a header line, then a line a run; a point and three decimals;
            // the spread (min, max, sd) last
    Json,   // one object a line (JSON Lines), the raw readings beside the volts
    Text,   // the table as the window lays it out and the mean, for a person
    Influx, // InfluxDB line protocol, a line a run, for collectors (Telegraf)
};

// A tag of an InfluxDB line: what the run was measured on, or where.
struct RecordTag
{
    QString key;
    QString value;
};

// Why `tag` cannot be given with --tag, or empty when it can: a key and a
// value that line protocol can carry (no control characters, no value ending
// in a backslash), not one the program sets (host, port, device), not "time"
// nor starting with "_" (InfluxDB's own).
QString RecordTagProblem(const RecordTag &tag);

// The longest an influx line may be, in bytes: a collector reads a line a
// run, and a pipe takes up to this much in one piece.
inline constexpr int InfluxLineLimit = 4096;

// The longest influx line that a run on `device` can make with `tags` (the
// host and the user's): with 24 readings, mean and spread at their longest,
// and every name escaped as line protocol escapes it.
qsizetype LongestInfluxLine(const QList<RecordTag> &tags, const QString &device);

// What influx lines are a measurement of, and how many fields a csv record
// has (time, port, device, the readings, mean, min, max, sd): what writing
// and reading a recording share.
inline constexpr char InfluxMeasurement[] = "vantrel";
inline constexpr int CsvFieldCount = 3 + TableCells + 4;

// What goes before the first record: the header line of csv, else nothing.
QString RecordHeader(RecordFormat format);

// What goes before the first record written to an output that holds `size`
// bytes (0 for a pipe or a terminal), the last of them `lastByte` (-1 when
// it holds none or cannot be read): `header` when it holds nothing, a line
// end when its last line has none, else nothing; so that an output has one
// header and every record is a line of its own.
QByteArray RecordLead(const QByteArray &header, qint64 size, int lastByte);

// One run's record, with its line end. Influx lines carry `tags` (the host
// and the user's) beside the port and the device.
QString FormatRecord(const CompletedRun &record, RecordFormat format,
                     const QList<RecordTag> &tags = {});

// What a trend keeps of a run (its end, mean, min, max and standard
// deviation) as csv, for the runs in a live trend's view: the header line,
// and a run's line, with their line ends.
QString SummaryHeader();
QString FormatSummary(const TrendPoint &run);

// The figures of a span of runs as csv, for --stats and Copy: the header
// line, and the figures' line, with their line ends. The mean and the
// extremes have a reading's decimals, the SD and the drift (volts an hour)
// finer ones, as they are what a stability test reads.
QString FiguresHeader();
QString FormatFigures(const SpanFigures &figures);

// Tab-separated, as a spreadsheet pastes it into cells: a header row, then
// the time, the 24 readings in the table's order and the mean, as the window
// shows them (the user's decimal separator).
QString ClipboardText(const CompletedRun &record);
