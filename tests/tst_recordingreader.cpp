// Reading recordings back: every format the program writes read as it was
// written, the formats told apart by their content, and lines that are not
// records skipped and named, however the file arrives in parts.
#include "records/recordingparser.h"
#include "measure/volts.h"
#include "records/recordingset.h"
#include "records/records.h"
#include "fuzz/readanddraw.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a run ending at `end` milliseconds since the epoch, at a one-hour offset. Readings cycle
// through reading, reading + 1, reading + 2 by k % 3, and the average is reading + 1. For example,
// Run(Nine, 100) has readings 100, 101, 102, 100, … with an average of 101, so min, max and spread
// all differ.
CompletedRun Run(qint64 end, std::int16_t reading,
                 const QString &device = QStringLiteral("/dev/ttyS3"))
{
    CompletedRun run;
    run.end = QDateTime::fromMSecsSinceEpoch(end, Qt::OffsetFromUTC, 3600);
    run.port = QStringLiteral("COM4");
    run.device = device;
    for (std::size_t k = 0; k < run.readings.size(); ++k)
        run.readings[k] = std::int16_t(reading + int(k % 3));
    run.average = float(reading + 1);
    run.spread = SpreadOf(run.readings);
    return run;
}

// A recording in `format` of `runs`, as the program writes one.
QByteArray Written(RecordFormat format, const QList<CompletedRun> &runs)
{
    QString text = RecordHeader(format);
    for (const CompletedRun &run : runs)
        text += FormatRecord(run, format, {{QStringLiteral("host"), QStringLiteral("lab 1")}});
    return text.toUtf8();
}

// `going` turns false the first time Feed returns false, and no later part is fed after that.
struct Read
{
    RecordingParser reader;
    QList<TrendPoint> runs;
    bool going = true;
};

// `bytes` fed `part` bytes at a time.
std::unique_ptr<Read> ReadInParts(const QByteArray &bytes, qsizetype part)
{
    auto read = std::make_unique<Read>();
    // The last piece is whatever is left. For example, 10 bytes in parts of 4 are fed as 4, 4 and
    // 2.
    for (qsizetype at = 0; at < bytes.size() && read->going; at += part)
        read->going = read->reader.Feed(bytes.constData() + at, std::min(part, bytes.size() - at),
                                        [&read](const TrendPoint &run) { read->runs << run; });
    return read;
}

// Every time in this file is given as milliseconds from this value.
const qint64 Nine = 1'772'352'000'000; // 2026-03-01T09:00:00+01:00

} // namespace

class RecordingReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWasWritten_data();
    void readsWhatWasWritten();
    void badLinesAreSkippedAndNamed_data();
    void badLinesAreSkippedAndNamed();
    void jsonObjectsAreReadByTheirKeys_data();
    void jsonObjectsAreReadByTheirKeys();
    void onlyRecordingsAreRead_data();
    void onlyRecordingsAreRead();
    void clockSetBackKeepsTheFileOrder();
    void wholeFilesAsPeopleAndFileSystemsLeaveThem_data();
    void wholeFilesAsPeopleAndFileSystemsLeaveThem();
    void aRunFarFromItsNeighboursIsSkipped_data();
    void aRunFarFromItsNeighboursIsSkipped();
    void aFileOfManyPartsIsReadWhole();
    void severalFilesGoOutInTimeOrder_data();
    void severalFilesGoOutInTimeOrder();
    void theFuzzersCasesAreRead_data();
    void theFuzzersCasesAreRead();
};

void RecordingReaderTest::readsWhatWasWritten_data()
{
    // The format goes in the table as an int and is turned back into RecordFormat in the test.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("part"); // bytes a feed
    QTest::addColumn<QString>("device");
    for (const auto &[name, format] :
         {std::pair{"csv", RecordFormat::Csv}, std::pair{"json", RecordFormat::Json},
          std::pair{"influx", RecordFormat::Influx}}) {
        // One feed of 1 MiB takes the whole recording; one byte a feed splits every field, quote
        // and line end.
        QTest::addRow("%s whole", name) << int(format) << (1 << 20) << "/dev/ttyS3";
        QTest::addRow("%s a byte at a time", name) << int(format) << 1 << "/dev/ttyS3";
        // A device whose name the formats quote or escape.
        QTest::addRow("%s with an odd device", name)
            << int(format) << 7 << R"(/dev/a, b="c" d\e,mean=1 "mean":2)";
    }
}

void RecordingReaderTest::readsWhatWasWritten()
{
    QFETCH(int, format);
    QFETCH(int, part);
    QFETCH(QString, device);
    QList<CompletedRun> runs;
    // Runs end 0, 501, 1002, … ms after Nine, so the millisecond part is not zero and must survive
    // the round trip.
    for (int k = 0; k < 5; ++k)
        runs << Run(Nine + 500 * k + k, std::int16_t(10 + 40 * k), device);
    const QByteArray bytes = Written(RecordFormat(format), runs);
    const auto read = ReadInParts(bytes, part);
    QVERIFY(read->going);
    QCOMPARE(read->reader.Skipped(), 0);
    QCOMPARE(read->runs.size(), runs.size());
    for (qsizetype k = 0; k < runs.size(); ++k) {
        const TrendPoint &got = read->runs[k];
        QCOMPARE(got.wall, runs[k].end.toMSecsSinceEpoch());
        // As the record shows them: volts to three decimals.
        const QStringList written = FormatRecord(runs[k], RecordFormat::Csv)
                                        .trimmed()
                                        .split(QLatin1Char(','))
                                        .mid(27 + device.count(QLatin1Char(',')));
        // Compared at three decimals because the record holds volts only to that precision.
        const QStringList gotten{QString::number(got.mean, 'f', 3),
                                 QString::number(got.min, 'f', 3), QString::number(got.max, 'f', 3),
                                 QString::number(got.sd, 'f', 3)};
        QCOMPARE(gotten, written);
    }
}

void RecordingReaderTest::badLinesAreSkippedAndNamed_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");
    // trimmed() drops the line end; each bad row below is built from this one good line.
    const QByteArray good = FormatRecord(Run(Nine, 100), RecordFormat::Csv).toUtf8().trimmed();
    QTest::newRow("cut short") << good.left(60) << "fewer than 31 fields";
    QTest::newRow("no time") << QByteArray("yesterday") + good.mid(good.indexOf(','))
                             << "not an ISO 8601 time";
    QTest::newRow("a month 13") << QByteArray(good).replace("2026-03-01", "2026-13-01")
                                << "not an ISO 8601 time";
    // The part before the comma that precedes min is kept, minus its last five bytes. The mean and
    // the fields after it are then replaced by "x.xxx,1,2,3", so only the mean is not a number.
    QTest::newRow("a mean that is no number")
        << good.left(good.lastIndexOf(',', good.lastIndexOf(',', good.lastIndexOf(',') - 1) - 1)
                     - 5)
            + "x.xxx,1,2,3"
        << "not a number";
    // Every "2." in the line gets a control byte in place of the digit. The expected reason is
    // "not a number".
    QTest::newRow("a control character")
        << QByteArray(good).replace("2.", "\x01.") << "not a number";
    // What the device cannot have read, and what a float reads but is no
    // reading.
    const qsizetype meanAt
        = good.lastIndexOf(',', good.lastIndexOf(',', good.lastIndexOf(',') - 1) - 1) + 1;
    const qsizetype meanEnd = good.indexOf(',', meanAt);
    // Each of these is read by a float parser. The row still expects the line to be refused with
    // the mean, min, max or sd reason.
    for (const char *mean : {"inf", "-inf", "infinity", "nan", "1e308", "1e14", "-0.010", "5.100"})
        QTest::addRow("a mean of %s", mean)
            << QByteArray(good).replace(meanAt, meanEnd - meanAt, mean)
            << "its mean, min, max or sd is not a";
    QTest::newRow("NUL bytes") << good.left(30) + QByteArray(512, '\0') << "binary data";
    // The line is three times the longest line the parser accepts; the test adds its line end.
    QTest::newRow("a line far too long")
        << QByteArray(RecordingParser::LongestLine * 3, 'x') << "longer than";
}

void RecordingReaderTest::badLinesAreSkippedAndNamed()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    const QByteArray good = FormatRecord(Run(Nine, 100), RecordFormat::Csv).toUtf8();
    // Header, a good run, the bad line, a good run, and one still being
    // written.
    const QByteArray bytes
        = RecordHeader(RecordFormat::Csv).toUtf8() + good + line + '\n' + good + good.left(40);
    // The same whole, in parts and a byte at a time.
    for (const qsizetype part : {bytes.size(), qsizetype(4096), qsizetype(7), qsizetype(1)}) {
        const auto read = ReadInParts(bytes, part);
        QVERIFY(read->going);
        QCOMPARE(read->runs.size(), 2);
        QCOMPARE(read->reader.Skipped(), 1);
        QCOMPARE(read->reader.Problems().size(), 1);
        QVERIFY2(read->reader.Problems().first().startsWith(QStringLiteral("line 3: "))
                     && read->reader.Problems().first().contains(why),
                 qPrintable(read->reader.Problems().first()));
        // The 40 bytes held are those of the unfinished last line. The over-long bad line, fed
        // before it, leaves nothing behind.
        QCOMPARE(read->reader.Pending(), 40);
        // Nothing of a line longer than any record is held.
        QVERIFY(read->reader.Pending() <= RecordingParser::LongestLine);
    }
}

void RecordingReaderTest::jsonObjectsAreReadByTheirKeys_data()
{
    QTest::addColumn<QByteArray>("line");
    // A NaN mean marks a row whose line must be refused with a reason.
    QTest::addColumn<double>("mean"); // NaN: the line is skipped
    const CompletedRun run = Run(Nine, 100);
    const QByteArray written = FormatRecord(run, RecordFormat::Json).toUtf8().trimmed();
    // The mean expected is the run's average turned into volts.
    const double mean = ReadingsToVolts(run.average);
    QTest::newRow("as written") << written << mean;
    // The keys come in another order, with spaces after colons and an extra key whose string holds
    // escaped quotes. The mean must still come from the "mean" key.
    QTest::newRow("another order, with spaces")
        << QByteArray(R"({"sd": 0.1, "time": "2026-03-01T09:00:00.000+01:00", "mean": 2.5, )"
                      R"("max": 3, "min": 2, "note": "a \"quoted\" word"})")
        << 2.5;
    // The device's string value contains "mean":9. The mean read must be the run's own, so text
    // inside a string value is never taken as a key.
    QTest::newRow("a device that names a key")
        << FormatRecord(Run(Nine, 100, QStringLiteral(R"(x","mean":9,"y)")), RecordFormat::Json)
               .toUtf8()
               .trimmed()
        << mean;
    // With the key renamed, the object has no "mean"; it must be refused.
    QTest::newRow("no mean") << QByteArray(written).replace("\"mean\"", "\"average\"") << qQNaN();
    // The time and mean sit one level down, inside "run", and the line is refused.
    QTest::newRow("a nested object")
        << QByteArray(R"({"run":{"time":"2026-03-01T09:00:00.000+01:00","mean":1}})") << qQNaN();
    // The line is cut twelve bytes after the quoted time key began: the key's six bytes, a colon,
    // an opening quote and four bytes of value. A '}' is then added, so the object ends inside an
    // open string.
    QTest::newRow("cut in a string") << written.left(written.indexOf("\"time\"") + 12) + '}'
                                     << qQNaN();
}

void RecordingReaderTest::jsonObjectsAreReadByTheirKeys()
{
    QFETCH(QByteArray, line);
    QFETCH(double, mean);
    QString why;
    // One line is parsed on its own, with no feeding. `why` holds the reason when no point comes
    // back.
    const std::optional<TrendPoint> read
        = ReadRecord(RecordingKind::Json, line.constData(), line.size(), why);
    if (qIsNaN(mean)) {
        QVERIFY2(!read, qPrintable(QString::number(read ? read->mean : 0)));
        QVERIFY(!why.isEmpty());
        return;
    }
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(QString::number(read->mean, 'f', 3), QString::number(mean, 'f', 3));
    QCOMPARE(read->wall, Nine);
}

void RecordingReaderTest::onlyRecordingsAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Each of these must stop the reader at its first part, with a reason that says what the file
    // is.
    QTest::newRow("the text format")
        << Written(RecordFormat::Text, {Run(Nine, 100)}) << "the text format, a table for people";
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\0\0\0\n",
                                          11)
                            << "binary data";
    QTest::newRow("another program's csv") << QByteArray("date,temperature\n2026-03-01,21.5\n")
                                           << "its first line is \"date,temperature\"";
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "binary data";
    QTest::newRow("NULs from the start") << QByteArray(600, '\0') << "binary data";
    QTest::newRow("a first line longer than any record")
        << QByteArray(RecordingParser::LongestLine * 2, 'a') << "longer than any record";
}

void RecordingReaderTest::onlyRecordingsAreRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    // Fed in one part, Feed must return false; Refusal() holds the reason, and no run is passed
    // on.
    const auto read = ReadInParts(bytes, bytes.size());
    QVERIFY(!read->going);
    QVERIFY(read->runs.isEmpty());
    QVERIFY2(read->reader.Refusal().contains(why), qPrintable(read->reader.Refusal()));
}

void RecordingReaderTest::clockSetBackKeepsTheFileOrder()
{
    // The third run ends 30 s before the first. The runs must come out in file order, not sorted.
    // Only the step from the second run to the third goes back, and the fourth moves forward from
    // the third, so one step back is counted.
    const QList<CompletedRun> runs{Run(Nine, 10), Run(Nine + 500, 20), Run(Nine - 30'000, 30),
                                   Run(Nine - 29'500, 40)};
    const auto read = ReadInParts(Written(RecordFormat::Json, runs), 1000);
    QCOMPARE(read->runs.size(), 4);
    for (qsizetype k = 0; k < runs.size(); ++k)
        QCOMPARE(read->runs[k].wall, runs[k].end.toMSecsSinceEpoch());
    QCOMPARE(read->reader.Backwards(), 1);
    QCOMPARE(read->reader.FirstBackwardsLine(), 3);
}

void RecordingReaderTest::wholeFilesAsPeopleAndFileSystemsLeaveThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("named"); // the one line named, or empty
    const QList<CompletedRun> three{Run(Nine, 10), Run(Nine + 500, 20), Run(Nine + 1000, 30)};
    const QByteArray csv = Written(RecordFormat::Csv, three);
    QString summaries = SummaryHeader();
    // The trend's saved runs are written in the summary format with the same three end times, and
    // they must read as three runs too.
    for (const CompletedRun &run : three)
        summaries += FormatSummary({0, run.end.toMSecsSinceEpoch(), 1.5f, 1.0f, 2.0f, 0.25f});
    QTest::newRow("a byte-order mark") << "\xEF\xBB\xBF" + csv << 3 << "";
    QTest::newRow("a comment before the header") << "# bench A, probe 2\n" + csv << 3
                                                 << "line 1: it is a comment";
    QTest::newRow("a title before the header") << "Drift test, March\n" + csv << 3
                                               << "line 1: it is not a line of a recording";
    QTest::newRow("a trend's saved runs") << summaries.toUtf8() << 3 << "";
    QTest::newRow("a power cut's tail") << csv + QByteArray(512, '\0') << 3
                                        << "line 5: it holds binary data";
    // The NULs end at a '\n', and the record written after them is read as a fourth run.
    QTest::newRow("a power cut, then recording again")
        << csv + QByteArray(512, '\0') + '\n' + FormatRecord(Run(Nine + 1500, 40), RecordFormat::Csv).toUtf8()
        << 4 << "line 5: it holds binary data";
    QTest::newRow("a torn last line") << csv + csv.right(100).left(60) << 3
                                      << "line 5: it has no end";
    QTest::newRow("a last line far too long")
        << csv + QByteArray(RecordingParser::LongestLine * 4, '7') << 3 << "line 5: it is longer";
}

void RecordingReaderTest::wholeFilesAsPeopleAndFileSystemsLeaveThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, runs);
    QFETCH(QString, named);
    // Each file is read whole, in 100-byte parts and a byte at a time, and must give the same runs
    // and problem.
    for (const qsizetype part : {bytes.size(), qsizetype(100), qsizetype(1)}) {
        const auto read = ReadInParts(bytes, part);
        QVERIFY2(read->going, qPrintable(read->reader.Refusal()));
        // Finish deals with the unended last line, which the torn and over-long rows need for
        // their problem. It must return true.
        QVERIFY(read->reader.Finish([&read](const TrendPoint &run) { read->runs << run; }));
        QCOMPARE(read->runs.size(), runs);
        QCOMPARE(read->reader.Problems().size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty())
            QVERIFY2(read->reader.Problems().first().startsWith(named),
                     qPrintable(read->reader.Problems().first()));
        // Whatever comes before the header, the first run read is the file's first record.
        QCOMPARE(read->runs.first().wall, Nine);
    }
}

void RecordingReaderTest::aRunFarFromItsNeighboursIsSkipped_data()
{
    QTest::addColumn<QList<qint64>>("times"); // milliseconds after Nine
    QTest::addColumn<QList<qint64>>("read");
    QTest::addColumn<int>("backwards");
    const qint64 Year = qint64(365) * 86'400'000, Day = 86'400'000, Hour = 3'600'000;
    // A run 73 years ahead of, or a year behind, neighbours 500 ms apart is skipped and named. A
    // day's gap between runs that agree with each other is kept. A step two hours back is kept and
    // counted once as backwards. A far-off run last in the file is expected to be kept.
    QTest::newRow("a clock a year off for one run")
        << QList<qint64>{0, 500, 73 * Year, 1000, 1500} << QList<qint64>{0, 500, 1000, 1500} << 0;
    QTest::newRow("a clock a year behind for one run")
        << QList<qint64>{0, 500, -Year, 1000, 1500} << QList<qint64>{0, 500, 1000, 1500} << 0;
    QTest::newRow("recording again the next day")
        << QList<qint64>{0, 500, Day, Day + 500} << QList<qint64>{0, 500, Day, Day + 500} << 0;
    QTest::newRow("a clock set back two hours")
        << QList<qint64>{0, 500, -2 * Hour, -2 * Hour + 500}
        << QList<qint64>{0, 500, -2 * Hour, -2 * Hour + 500} << 1;
    QTest::newRow("far off at the end") << QList<qint64>{0, 500, Year} << QList<qint64>{0, 500, Year}
                                        << 0;
}

void RecordingReaderTest::aRunFarFromItsNeighboursIsSkipped()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<qint64>, read);
    QFETCH(int, backwards);
    QList<CompletedRun> runs;
    for (qint64 after : times)
        runs << Run(Nine + after, 100);
    // The runs are written as influx lines and fed 64 bytes at a time.
    const auto got = ReadInParts(Written(RecordFormat::Influx, runs), 64);
    QVERIFY(got->reader.Finish([&got](const TrendPoint &run) { got->runs << run; }));
    QList<qint64> gotten;
    for (const TrendPoint &run : got->runs)
        gotten << run.wall - Nine;
    QCOMPARE(gotten, read);
    QCOMPARE(got->reader.Skipped(), times.size() - read.size());
    if (got->reader.Skipped() > 0)
        QVERIFY2(got->reader.Problems().first().startsWith(QStringLiteral("line 3: its time, "))
                     && got->reader.Problems().first().contains(QStringLiteral("far from")),
                 qPrintable(got->reader.Problems().first()));
    QCOMPARE(got->reader.Backwards(), backwards);
}

void RecordingReaderTest::severalFilesGoOutInTimeOrder_data()
{
    // Files in the order named: "FIRST COUNT [KIND]", a run a second from
    // FIRST seconds after nine; KIND "note": 70 kB of notes before the
    // header, "torn": 70 kB of NULs after the last run (a power cut), so
    // that neither end shows a run.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("overlaps");
    QTest::newRow("days named out of order")
        << QStringList{"86400 400", "0 400", "172800 400"} << 0;
    // "100.5 200" ends at 299.5 s, inside "0 400", which ends at 399 s. That makes the one
    // overlap.
    QTest::newRow("two that overlap, between two that follow")
        << QStringList{"0 400", "86400 400", "100.5 200", "172800 400"} << 1;
    // The first file's last run is at 400 s and the second's first run is also at 400 s. Equal
    // times on that boundary are expected to count as no overlap.
    QTest::newRow("one that begins as the one before ends") << QStringList{"400 400", "0 401"} << 0;
    QTest::newRow("notes before a header") << QStringList{"86400 300 note", "0 300"} << 0;
    QTest::newRow("a torn end") << QStringList{"86400 300", "0 300 torn"} << 0;
    QTest::newRow("a torn end that overlaps")
        << QStringList{"0 300 torn", "200.25 300", "86400 10"} << 1;
}

void RecordingReaderTest::severalFilesGoOutInTimeOrder()
{
    QFETCH(QStringList, files);
    QFETCH(int, overlaps);
    QTemporaryDir folder;
    QList<RecordingFile> named;
    QList<qint64> expected;
    for (const QString &described : files) {
        const QStringList fields = described.split(QLatin1Char(' '));
        // The first time is read as a double in seconds, so "100.5" starts a file at 100,500 ms.
        // Runs follow at 1000 ms steps.
        const qint64 first = Nine + qint64(fields[0].toDouble() * 1000);
        QList<CompletedRun> runs;
        for (int k = 0; k < fields[1].toInt(); ++k) {
            runs << Run(first + 1000 * k, 100);
            expected << first + 1000 * k;
        }
        QByteArray bytes = Written(RecordFormat::Csv, runs);
        if (fields.value(2) == QLatin1String("note"))
            bytes.prepend(QByteArray(70, '#').append('\n').repeated(1000));
        if (fields.value(2) == QLatin1String("torn"))
            bytes.append(QByteArray(70'000, '\0'));
        // The files are named 0.csv, 1.csv, … in the order listed, which is not their time order.
        const QString path = folder.filePath(QString::number(named.size()) + ".csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        named.append({path, false});
    }
    // All runs of all files are expected once each, in time order across files, including where
    // files overlap.
    std::sort(expected.begin(), expected.end());
    QList<qint64> out;
    const RecordingSetRead read
        = ReadRecordingSet(named, [&out](const TrendPoint &run) { out << run.wall; });
    QCOMPARE(out, expected);
    QCOMPARE(read.overlaps.size(), overlaps);
    QCOMPARE(qsizetype(read.files.size()), named.size());
    for (const RecordingFileRead &file : read.files)
        QVERIFY2(file.failure.isEmpty(), qPrintable(file.failure));
}

void RecordingReaderTest::aFileOfManyPartsIsReadWhole()
{
    // More than two of the 4 MiB parts the file is read in, the next read
    // while one is parsed: every run once, in order.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(RecordHeader(RecordFormat::Csv).toUtf8()) > 0);
    const QByteArray one = FormatRecord(Run(Nine, 100), RecordFormat::Csv).toUtf8();
    const qsizetype timeLength = one.indexOf(',');
    // The count is 9 MiB divided by the record's length, plus one, so the file passes 9 MiB.
    const int count = int((9 << 20) / one.size()) + 1;
    QByteArray block;
    for (int k = 0; k < count; ++k) {
        QByteArray line = one;
        // Each record's time field is replaced with a UTC time 500 ms after the one before, so
        // order and duplicates can be checked.
        line.replace(0, timeLength,
                     QDateTime::fromMSecsSinceEpoch(Nine + 500 * qint64(k), Qt::UTC)
                         .toString(Qt::ISODateWithMs)
                         .toUtf8());
        block += line;
        // Records go to the file in blocks of just over 1 MiB, and the last block goes at the last
        // record.
        if (block.size() > (1 << 20) || k + 1 == count) {
            QCOMPARE(file.write(block), block.size());
            block.clear();
        }
    }
    file.close();
    RecordingParser reader;
    qint64 expected = Nine, wrong = 0, seen = 0;
    QString failure;
    QVERIFY2(ReadRecordingFile(path, reader,
                               [&](const TrendPoint &run) {
                                   // Counts every run whose time differs from the next one
                                   // expected. A lost, doubled or reordered run shows up here.
                                   wrong += run.wall != expected;
                                   expected += 500;
                                   ++seen;
                               },
                               failure),
             qPrintable(failure));
    QCOMPARE(seen, count);
    QCOMPARE(wrong, 0);
    QCOMPARE(reader.Skipped(), 0);
}

void RecordingReaderTest::theFuzzersCasesAreRead_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("runs"); // -1: only that it is read and drawn
    // What the fuzzer and people found, as the fuzz target is fed them.
    const QHash<QString, int> known{{"far-off-time", 7},       {"means-no-device-reads", 4},
                                    {"runs-of-1e14-volts", 0}, {"runs-of-1e15-volts", 0},
                                    {"power-cut-tail", 3},     {"mark-and-comment", 8},
                                    {"long-line", 8}};
    // The folder of cases comes from the build as VANTREL_FUZZ_CASES.
    const QDir cases(QStringLiteral(VANTREL_FUZZ_CASES));
    const QStringList names = cases.entryList(QDir::Files, QDir::Name);
    // This checks only that there are at least as many files as known names; a file not in the
    // table gets -1.
    QVERIFY(names.size() >= known.size());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << cases.filePath(name) << known.value(name, -1);
}

void RecordingReaderTest::theFuzzersCasesAreRead()
{
    QFETCH(QString, path);
    QFETCH(int, runs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each case is fed to the same function the fuzz target uses, and its two agreement checks
    // must hold for every case.
    const FuzzOutcome outcome = ReadAndDraw(bytes.constData(), bytes.size());
    QVERIFY(outcome.partsAgree);
    QVERIFY(outcome.endsAgree);
    // A known case must be read, not refused, must give its run count, and must skip at least one
    // line.
    if (runs >= 0) {
        QCOMPARE(outcome.runs, runs);
        QVERIFY(!outcome.refused);
        QVERIFY(outcome.skipped > 0);
    }
}

// The cases are drawn, and drawing text needs a GUI application.
QTEST_MAIN(RecordingReaderTest)
#include "tst_recordingreader.moc"
