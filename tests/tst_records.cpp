// The records as they are written: csv's fields in the header's order, the
// text format's table laid out as the window's; InfluxDB line protocol's
// escaping of tag keys and values, their order, the fields and the time; and
// which --tag a line can carry. (The lines are read back by a real InfluxDB
// in influx_check.sh.) And the files a day that records go to, named by
// the date each run ended on.
#include "measure/volts.h"
#include "records/recordfilesbydate.h"
#include "records/records.h"
#include "records/recordfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

CompletedRun Run(const QString &device)
{
    CompletedRun run;
    run.end = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    run.port = QStringLiteral("COM4");
    run.device = device;
    for (std::size_t k = 0; k < run.readings.size(); ++k)
        run.readings[k] = std::int16_t(100 + k);
    run.average = 111.5f;
    run.spread = SpreadOf(run.readings);
    return run;
}

// The measurement and tags of a line: up to its first unescaped space.
QString Series(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\'))
            ++i;
        else if (line[i] == QLatin1Char(' '))
            return line.left(i);
    }
    return line;
}

} // namespace

class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void csvFieldsFollowTheHeader();
    void textLaysTheTableOutByColumns();
    void influxTagsAreEscapedAndSorted_data();
    void influxTagsAreEscapedAndSorted();
    void influxFieldsAndTime();
    void tagsALineCanCarry_data();
    void tagsALineCanCarry();
    void filePatternsNameFilesByDate_data();
    void filePatternsNameFilesByDate();
    void aFileADayTakesEachRunOnTheDayItEnded();
};

void RecordsTest::csvFieldsFollowTheHeader()
{
    const CompletedRun run = Run(QStringLiteral("/dev/ttyS3"));
    const QStringList header = RecordHeader(RecordFormat::Csv).trimmed().split(QLatin1Char(','));
    const QString record = FormatRecord(run, RecordFormat::Csv);
    QVERIFY(record.endsWith(QLatin1Char('\n')));
    const QStringList fields = record.trimmed().split(QLatin1Char(','));
    QCOMPARE(fields.size(), header.size());
    QCOMPARE(header.mid(0, 4), (QStringList{"time", "port", "device", "reading1_V"}));
    QCOMPARE(header.mid(26), (QStringList{"reading24_V", "mean_V", "min_V", "max_V", "sd_V"}));
    QCOMPARE(QDateTime::fromString(fields[0], Qt::ISODateWithMs), run.end);
    QCOMPARE(fields.mid(1, 2), (QStringList{"COM4", "/dev/ttyS3"}));
    QCOMPARE(fields[3], QStringLiteral("1.993"));  // 100 * 5.083 / 255
    QCOMPARE(fields[26], QStringLiteral("2.452")); // 123
    QCOMPARE(fields.mid(27), (QStringList{"2.223", "1.993", "2.452", "0.141"}));
}

void RecordsTest::textLaysTheTableOutByColumns()
{
    const CompletedRun run = Run(QStringLiteral("/dev/ttyS3"));
    const QStringList lines = FormatRecord(run, RecordFormat::Text).split(QLatin1Char('\n'));
    // The time, the port and its device; six rows of four; the mean; a blank
    // line between runs.
    QCOMPARE(lines.size(), 1 + 6 + 1 + 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral("  COM4  /dev/ttyS3")), qPrintable(lines[0]));
    // Filled top to bottom, then left to right, as the window's table.
    for (int row = 0; row < 6; ++row) {
        QStringList expected;
        for (int column = 0; column < 4; ++column)
            expected << ToVolts(std::int16_t(100 + column * 6 + row)) << QStringLiteral("V");
        QCOMPARE(lines[1 + row].split(QLatin1Char(' '), Qt::SkipEmptyParts), expected);
    }
    QCOMPARE(lines[7], QStringLiteral("Mean %1 V").arg(FormatVolts(MeanVolts(run.average))));
    QCOMPARE(lines.mid(8), (QStringList{QString(), QString()}));
}

void RecordsTest::influxTagsAreEscapedAndSorted_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("series");
    QTest::newRow("plain") << "/dev/ttyUSB0"
                           << "bench"
                           << "A1"
                           << "vantrel,bench=A1,device=/dev/ttyUSB0,host=lab,port=COM4";
    QTest::newRow("space, comma, equals")
        << "/tmp/dev ice,1"
        << "room name"
        << "a=b, c"
        << "vantrel,device=/tmp/dev\\ ice\\,1,host=lab,port=COM4,room\\ name=a\\=b\\,\\ c";
    QTest::newRow("not ASCII, sorted by bytes")
        << "/dev/serial/by-id/usb-Gerät"
        << "Raum"
        << "Süd"
        << "vantrel,Raum=Süd,device=/dev/serial/by-id/usb-Gerät,host=lab,port=COM4";
    // A device path is the system's: what a line cannot carry is changed,
    // never allowed to end the line or escape the next separator.
    QTest::newRow("a line end in the device path")
        << "/tmp/a\nb"
        << "bench"
        << "A1"
        << "vantrel,bench=A1,device=/tmp/a\uFFFDb,host=lab,port=COM4";
    QTest::newRow("a device path ending in a backslash")
        << "/tmp/a\\"
        << "bench"
        << "A1"
        << "vantrel,bench=A1,device=/tmp/a,host=lab,port=COM4";
}

void RecordsTest::influxTagsAreEscapedAndSorted()
{
    QFETCH(QString, device);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, series);
    const QString line
        = FormatRecord(Run(device), RecordFormat::Influx,
                       {{QStringLiteral("host"), QStringLiteral("lab")}, {key, value}});
    QCOMPARE(Series(line), series);
    QCOMPARE(line.count(QLatin1Char('\n')), 1);
    QVERIFY(line.endsWith(QLatin1Char('\n')));
}

void RecordsTest::influxFieldsAndTime()
{
    const QString line = FormatRecord(Run(QStringLiteral("/dev/ttyS3")), RecordFormat::Influx,
                                      {{QStringLiteral("host"), QStringLiteral("lab")}});
    const QStringList parts = line.trimmed().split(QLatin1Char(' '));
    QCOMPARE(parts.size(), 3);
    const QStringList fields = parts[1].split(QLatin1Char(','));
    QCOMPARE(fields.size(), 24 + 4);
    QCOMPARE(fields.first(), QStringLiteral("reading1=1.993")); // 100 * 5.083 / 255
    QCOMPARE(fields[23], QStringLiteral("reading24=2.452"));    // 123
    // Mean 111.5, sample deviation 7.07 readings.
    QCOMPARE(fields.mid(24), (QStringList{"mean=2.223", "min=1.993", "max=2.452", "sd=0.141"}));
    // Nanoseconds since the epoch, as the line's default precision reads them.
    QCOMPARE(parts[2], QStringLiteral("1700000000123000000"));
    // The other formats are as they were: no tags in csv.
    QVERIFY(!FormatRecord(Run(QStringLiteral("/dev/ttyS3")), RecordFormat::Csv,
                          {{QStringLiteral("host"), QStringLiteral("lab")}})
                 .contains(QStringLiteral("lab")));
}

void RecordsTest::tagsALineCanCarry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem"); // a part of it; empty: none
    QTest::newRow("a bench") << "bench"
                             << "A 1"
                             << "";
    QTest::newRow("commas and equals") << "a,b"
                                       << "c=d"
                                       << "";
    QTest::newRow("an empty value") << "bench"
                                    << ""
                                    << "neither empty";
    QTest::newRow("a tab") << "bench"
                           << "A\t1"
                           << "control characters";
    QTest::newRow("a backslash last") << "bench"
                                      << "A\\"
                                      << "end in a backslash";
    QTest::newRow("a backslash inside") << "bench"
                                        << "A\\1"
                                        << "";
    QTest::newRow("the program's own") << "device"
                                       << "x"
                                       << "sets the tag device";
    QTest::newRow("InfluxDB's time") << "time"
                                     << "x"
                                     << "keeps the tag key time";
    QTest::newRow("InfluxDB's _") << "_field"
                                  << "x"
                                  << "keeps the tag key _field";
    QTest::newRow("very long") << "bench" << QString(300, QLatin1Char('x')) << "at most 256";
}

void RecordsTest::tagsALineCanCarry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    const QString said = RecordTagProblem({key, value});
    if (problem.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

void RecordsTest::filePatternsNameFilesByDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name"); // at 2026-03-05 07:08:09 local time
    QTest::addColumn<QString>("problem");
    QTest::newRow("a file a day") << "lab-%Y-%m-%d.csv" << "lab-2026-03-05.csv" << QString();
    QTest::newRow("every field") << "%y %H%M%S %j %F %%" << "26 070809 064 2026-03-05 %"
                                 << QString();
    QTest::newRow("one file") << "/tmp/log.csv" << "/tmp/log.csv" << QString();
    QTest::newRow("a field strftime has that names no file")
        << "lab-%A.csv" << QString() << "%A is no field";
    QTest::newRow("a lone % at the end") << "lab-%" << QString() << "lone %";
    QTest::newRow("a folder") << "logs/%Y/" << QString() << "names a folder";
    QTest::newRow("nothing") << "" << QString() << "names no file";
}

void RecordsTest::filePatternsNameFilesByDate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const QString found = FilePatternProblem(pattern);
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
    if (problem.isEmpty())
        QCOMPARE(FileNameAt(pattern, QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9))), name);
}

void RecordsTest::aFileADayTakesEachRunOnTheDayItEnded()
{
    QTemporaryDir folder;
    const QString pattern = folder.filePath(QStringLiteral("lab-%F.csv"));
    const QByteArray header = RecordHeader(RecordFormat::Csv).toUtf8();
    const QDateTime midnight(QDate(2026, 3, 2), QTime(0, 0));
    RecordFilesByDate files(pattern, header);
    QString reason;
    QVERIFY2(files.Open(midnight.addSecs(-2), reason), qPrintable(reason));
    // Runs a second apart across midnight, then one from a clock set back a
    // moment: each goes to the file of the day it ended in.
    const QList<qint64> ends{-2'000, -1'000, -1, 0, 1'000, -500, 2'000};
    QByteArray days[2] = {header, header};
    for (const qint64 end : ends) {
        const QByteArray record = QByteArray::number(end) + '\n';
        QVERIFY2(files.Append(record, midnight.addMSecs(end), reason), qPrintable(reason));
        days[end >= 0] += record;
        QCOMPARE(files.Name(), FileNameAt(pattern, midnight.addMSecs(end)));
    }
    const QString names[2] = {folder.filePath(QStringLiteral("lab-2026-03-01.csv")),
                              folder.filePath(QStringLiteral("lab-2026-03-02.csv"))};
    for (int day = 0; day < 2; ++day) {
        QFile file(names[day]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), days[day]);
    }
    // A day whose file another writer holds is refused, and named.
    RecordFile other(header);
    const QDateTime third = midnight.addDays(1);
    QVERIFY(other.Open(FileNameAt(pattern, third), reason));
    QVERIFY(!files.Append("late\n", third, reason));
    QCOMPARE(files.Name(), FileNameAt(pattern, third));
    QVERIFY2(!reason.isEmpty(), "no reason");
    QVERIFY(folder.remove());
}

QTEST_MAIN(RecordsTest)
#include "tst_records.moc"
