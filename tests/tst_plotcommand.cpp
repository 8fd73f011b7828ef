// vantrel --plot as a script runs it: the real program, no display, a
// recording drawn to PNG or SVG, and every bad input told with a status and
// a message, the file never changed.
#include "measure/measurement.h"
#include "measure/volts.h"
#include "records/records.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct Outcome
{
    // Stays -1 when the program hung, crashed or was killed, so a comparison with any expected
    // status fails.
    int status = -1;
    QString err;
    QString out;
};

// Runs the built program, named by the VANTREL_PROGRAM macro, with the given arguments and returns
// what it left. A program that has not ended within 30 seconds is killed, and the default Outcome
// is returned.
Outcome Vantrel(const QStringList &arguments)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed, the program has no display to reach, so every plot must be drawn without
    // one. A display inherited from the session running the tests would hide that.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Fixes the program's locale to C, so the numbers and times it prints match the QLocale::c()
    // figures the caption and --stats tests build.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANTREL_PROGRAM), arguments);
    // Seconds at most, whatever the file: a hang fails here.
    if (!program.waitForFinished(30'000)) {
        // After the kill, the second wait reaps the process before QProcess is destroyed. The
        // empty Outcome then carries status -1.
        program.kill();
        program.waitForFinished();
        return {};
    }
    // The exit code counts only on a normal exit. Standard error is decoded as local 8-bit text
    // and standard output as UTF-8.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardError()),
            QString::fromUtf8(program.readAllStandardOutput())};
}

Outcome Plot(const QStringList &arguments)
{
    // Every plotting call is the same program with --plot put first.
    return Vantrel(QStringList{"--plot"} + arguments);
}

// The start of every recording: 09:00 at a fixed offset of 3600 s, so the --from and --to times
// the tests pass, written with +01:00, do not depend on the machine's zone.
const QDateTime Nine(QDate(2026, 3, 1), QTime(9, 0), Qt::OffsetFromUTC, 3600);

// A recording of `runs` runs half a second apart from `start`: the first
// half reading `low`, the second `high`.
QByteArray Recording(RecordFormat format, int runs, std::int16_t low, std::int16_t high,
                     const QDateTime &start = Nine)
{
    QString text = RecordHeader(format);
    for (int k = 0; k < runs; ++k) {
        CompletedRun run;
        // Run k ends 500·k ms after start. With 400 runs, run 200 ends 100 s in (09:01:40) and run
        // 399 ends 199.5 s in (09:03:19.500).
        run.end = start.addMSecs(500 * k);
        run.port = QStringLiteral("COM4");
        run.device = QStringLiteral("/dev/ttyS3");
        // runs / 2 rounds down: with 400 runs, runs 0 to 199 read low. With a single run, runs / 2
        // is 0, so that run reads high.
        run.readings.fill(k < runs / 2 ? low : high);
        // Every reading is the same, so the first one stands for the average.
        run.average = float(run.readings[0]);
        run.spread = SpreadOf(run.readings);
        text += FormatRecord(run, format);
    }
    return text.toUtf8();
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte went out; a short write fails the caller's
    // QVERIFY.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The mean line's height in the picture's left and right quarters: the
// average row of its colour there.
std::pair<double, double> MeanRows(const QImage &image)
{
    // Pixels are matched exactly against this colour, so blended edge pixels of the line do not
    // count.
    const QRgb mean = qRgb(27, 94, 32);
    double rows[2] = {0, 0};
    int counts[2] = {0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Splits the width into four equal quarters. For a width of 600, x from 0 to 149 is
            // quarter 0 and x from 450 to 599 is quarter 3; the middle half is ignored.
            const int quarter = x * 4 / image.width();
            if ((quarter == 0 || quarter == 3) && image.pixel(x, y) == mean) {
                // quarter / 3 maps quarter 0 to slot 0 and quarter 3 to slot 1.
                rows[quarter / 3] += y;
                ++counts[quarter / 3];
            }
        }
    // A quarter with no pixel of the colour gives -1, which the callers' left > 0 && right > 0
    // checks reject.
    return {counts[0] ? rows[0] / counts[0] : -1, counts[1] ? rows[1] / counts[1] : -1};
}

// The texts of an SVG file's elements named `element`, in order.
QStringList SvgTexts(const QString &path, QLatin1String element)
{
    QFile svg(path);
    QStringList texts;
    // An unreadable file gives an empty list, so the callers' size and emptiness checks fail
    // rather than pass.
    if (!svg.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&svg);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    return texts;
}

} // namespace

// Each test writes its recordings into a temporary folder and starts the program as a separate
// process, judging it by exit status, messages and the files it writes.
class PlotCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void drawsTheMeanOverTime_data();
    void drawsTheMeanOverTime();
    void svgIsWellFormed();
    void badInputIsTold_data();
    void badInputIsTold();
    void oddLinesNeverSpoilThePicture_data();
    void oddLinesNeverSpoilThePicture();
    void aSingleRunHasATimeAxis();
    void theCaptionCountsTheRunsDrawn_data();
    void theCaptionCountsTheRunsDrawn();
    void severalFilesAreOneHistory_data();
    void severalFilesAreOneHistory();
    void statsGivesTheFiguresOfTheRunsAsked_data();
    void statsGivesTheFiguresOfTheRunsAsked();
};

void PlotCommandTest::drawsTheMeanOverTime_data()
{
    // The format is carried as an int and cast back to RecordFormat in the test.
    QTest::addColumn<int>("format");
    QTest::newRow("csv") << int(RecordFormat::Csv);
    QTest::newRow("json") << int(RecordFormat::Json);
    QTest::newRow("influx") << int(RecordFormat::Influx);
}

void PlotCommandTest::drawsTheMeanOverTime()
{
    QFETCH(int, format);
    QTemporaryDir folder;
    // The name has no extension, so each of the three formats has to be recognised from the file's
    // contents.
    const QString recording = folder.filePath(QStringLiteral("runs"));
    const QString picture = folder.filePath(QStringLiteral("runs.png"));
    // 1.0 V for the first half, 4.0 V for the second.
    QVERIFY(Write(recording, Recording(RecordFormat(format), 400, 50, 201)));
    // --size sets the PNG's pixel size, which the next lines check exactly.
    const Outcome done = Plot({recording, "-o", picture, "--size", "600x300"});
    QCOMPARE(done.status, 0);
    // A successful run may print nothing prefixed with "vantrel:", the mark of the program's
    // messages.
    QVERIFY2(!done.err.contains(QLatin1String("vantrel:")), qPrintable(done.err));
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(600, 300));
    const auto [left, right] = MeanRows(image);
    // Rows grow downward, so higher volts lie at smaller rows. The right quarter must sit over 100
    // rows, a third of the height, above the left.
    QVERIFY2(left > 0 && right > 0 && left > right + 100,
             qPrintable(QStringLiteral("left %1, right %2").arg(left).arg(right)));

    // --from and --to: the second half alone, high across the picture.
    const Outcome late = Plot(
        {recording, "-o", picture, "--size", "600x300", "--from", "2026-03-01T09:01:40+01:00"});
    QCOMPARE(late.status, 0);
    // 09:01:40 is 100 s after the start, the end of run 200. Only the 200 high runs are then
    // drawn, and the line should be level: both quarters' rows lie within 3 pixels.
    const auto [lateLeft, lateRight] = MeanRows(QImage(picture));
    QVERIFY2(std::abs(lateLeft - lateRight) < 3,
             qPrintable(QStringLiteral("left %1, right %2").arg(lateLeft).arg(lateRight)));
}

void PlotCommandTest::svgIsWellFormed()
{
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("runs.csv"));
    const QString picture = folder.filePath(QStringLiteral("runs.svg"));
    QVERIFY(Write(recording, Recording(RecordFormat::Csv, 100, 50, 201)));
    QCOMPARE(Plot({recording, "-o", picture}).status, 0);
    QFile svg(picture);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    bool root = false;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && !root)
            root = xml.name() == QLatin1String("svg");
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(root);
}

void PlotCommandTest::badInputIsTold_data()
{
    QTest::addColumn<QString>("setup"); // what the file named is
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // Ten runs give 11 lines: the header and one per run.
    const QByteArray good = Recording(RecordFormat::Csv, 10, 50, 201);
    // Every failing row expects status 8 and, at the end of the test, no output file.
    QTest::newRow("missing") << "missing" << QByteArray() << 8 << "there is no such file";
    QTest::newRow("an empty folder") << "folder" << QByteArray() << 8 << "holds no files";
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << 8 << "it is a FIFO";
    QTest::newRow("empty") << "file" << QByteArray() << 8 << "it is empty";
    // The header line with its newline and nothing after it.
    QTest::newRow("a header alone")
        << "file" << good.left(good.indexOf('\n') + 1) << 8 << "holds no runs";
    QTest::newRow("binary") << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << 8
                            << "binary data";
    QTest::newRow("another program's csv")
        << "file" << QByteArray("date,temperature\n2026-03-01,21.5\n") << 8
        << "not a recording of this program";
    QTest::newRow("the text format")
        << "file" << Recording(RecordFormat::Text, 3, 50, 201) << 8 << "a table for people";
    QTest::newRow("bad lines among runs")
        << "file" << good + "not a record\n" + good.mid(good.indexOf('\n') + 1) << 0
        << "1 of its 22 lines are not records and were skipped:\n  line 12: ";
    // The file is good; the test adds a --from later than every run for this row alone.
    QTest::newRow("nothing in the times asked") << "file" << good << 8 << "holds no runs from";
    // Volts no device reads, where a float would still hold them.
    for (const char *volts : {"100000000000000.000", "1000000000000000.000"}) {
        // Trimming drops the final newline, so split gives no empty last line whose fields would
        // be indexed.
        QList<QByteArray> lines = good.trimmed().split('\n');
        // Starting at 1 leaves the header untouched.
        for (qsizetype k = 1; k < lines.size(); ++k) {
            QList<QByteArray> fields = lines[k].split(',');
            // The fourth field from the end is replaced on every run. With no run left inside what
            // the program accepts, the message is the same as for an empty selection.
            fields[fields.size() - 4] = volts;
            lines[k] = fields.join(',');
        }
        const QByteArray far = lines.join('\n') + '\n';
        QTest::addRow("readings of %s V", volts) << "file" << far << 8 << "holds no runs";
    }
}

void PlotCommandTest::badInputIsTold()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, says);
    QTemporaryDir folder;
    const QString named = folder.filePath(QStringLiteral("named"));
    if (setup == QLatin1String("folder"))
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("named")));
    else if (setup == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
    else if (setup == QLatin1String("file"))
        QVERIFY(Write(named, bytes));
    QStringList arguments{named, "-o", folder.filePath(QStringLiteral("out.png"))};
    // The row is picked by its tag, since it alone needs a time range.
    if (QTest::currentDataTag() == QByteArray("nothing in the times asked"))
        arguments << "--from"
                  << "2027-01-01T00:00";
    const Outcome done = Plot(arguments);
    QCOMPARE(done.status, status);
    QVERIFY2(done.err.contains(says), qPrintable(done.err));
    // Only read: the file is as it was.
    if (setup == QLatin1String("file")) {
        QFile file(named);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
    // A picture must exist exactly when the status is 0. Failures leave none behind, and the
    // bad-lines row still writes one.
    QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("out.png"))), status == 0);
}

void PlotCommandTest::oddLinesNeverSpoilThePicture_data()
{
    QTest::addColumn<QByteArray>("odd");  // the recording with odd lines among its runs
    QTest::addColumn<QString>("named");   // what its message names
    const QByteArray good = Recording(RecordFormat::Csv, 400, 50, 201);
    // The first line start after the file's halfway byte, so the odd lines land among runs rather
    // than at either end.
    const qsizetype middle = good.indexOf('\n', good.size() / 2) + 1;
    // The whole run line found there, with its newline, copied as a template for the odd lines.
    const QByteArray line = good.mid(middle, good.indexOf('\n', middle) + 1 - middle);
    // Puts the given lines just before that run, keeping every good run in the file.
    auto among = [&](const QByteArray &lines) { return good.left(middle) + lines + good.mid(middle); };
    QTest::newRow("a clock a year off for one run")
        << among(QByteArray(line).replace("2026-03-01", "2099-03-01")) << "far from the runs";
    QByteArray values;
    // Four values, each written into a copy of the run's fourth field from the end and put in as a
    // line of its own.
    for (const char *mean : {"inf", "nan", "1e308", "-infinity"}) {
        QList<QByteArray> fields = line.trimmed().split(',');
        fields[fields.size() - 4] = mean;
        values += fields.join(',') + '\n';
    }
    QTest::newRow("means that are no readings") << among(values) << "is not a";
    // NUL bytes after the last run, with no newline before them.
    QTest::newRow("a power cut's tail") << good + QByteArray(512, '\0') << "binary data";
    QTest::newRow("a comment before the header") << "# bench A, probe 2\n" + good << "a comment";
    // Far longer than any record: read past, never held whole.
    QTest::newRow("a line of 32 MiB")
        << among(QByteArray(32 << 20, '7') + '\n') << "longer than 8192 bytes";
}

void PlotCommandTest::oddLinesNeverSpoilThePicture()
{
    QFETCH(QByteArray, odd);
    QFETCH(QString, named);
    // Two folders let both files share the name runs.csv, so the captions, which name the file,
    // come out the same.
    QTemporaryDir plain, spoilt;
    for (QTemporaryDir *folder : {&plain, &spoilt})
        QVERIFY(Write(folder->filePath(QStringLiteral("runs.csv")),
                      folder == &plain ? Recording(RecordFormat::Csv, 400, 50, 201) : odd));
    QImage pictures[2];
    long peak[2]{}; // the largest of the program's runs so far, in KiB
    for (QTemporaryDir *folder : {&plain, &spoilt}) {
        const Outcome done = Plot({folder->filePath(QStringLiteral("runs.csv")), "-o",
                                   folder->filePath(QStringLiteral("runs.png"))});
        QCOMPARE(done.status, 0);
        // Only the spoilt file may draw a message, and it must name this row's kind of line.
        QCOMPARE(done.err.contains(named), folder == &spoilt);
        // Indexed by the bool: 0 is the plain run, 1 the spoilt one.
        pictures[folder == &spoilt] = QImage(folder->filePath(QStringLiteral("runs.png")));
        rusage usage{};
        // RUSAGE_CHILDREN's ru_maxrss is the largest of every child waited for so far, so peak[1]
        // is never below peak[0]. The check bounds how much the spoilt run adds.
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
        peak[folder == &spoilt] = usage.ru_maxrss;
    }
    // What reading holds never grows with a line: no more than a few MiB
    // beside the plain file's run (or any larger run before it).
    QVERIFY2(peak[1] <= peak[0] + 8 * 1024,
             qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(peak[0]).arg(peak[1])));
    // The same picture, caption and all, as if the odd lines were not there.
    QVERIFY(!pictures[0].isNull());
    // Exact pixel equality: the odd lines leave no trace, not even in the caption's run count or
    // times.
    QVERIFY(pictures[0] == pictures[1]);
}

void PlotCommandTest::aSingleRunHasATimeAxis()
{
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("one.csv"));
    const QString picture = folder.filePath(QStringLiteral("one.svg"));
    // One run, low and high alike 50, so the picture spans a single instant.
    QVERIFY(Write(recording, Recording(RecordFormat::Csv, 1, 50, 50)));
    QCOMPARE(Plot({recording, "-o", picture}).status, 0);
    // Labels of whole seconds before the run, at 09:00:00 local time.
    const QStringList times = SvgTexts(picture, QLatin1String("text"))
                                  .filter(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")));
    // At least two HH:MM:SS labels are needed, so the axis keeps a span even though every run
    // shares one time.
    QVERIFY2(times.size() >= 2, qPrintable(times.join(QLatin1Char(' '))));
}

void PlotCommandTest::theCaptionCountsTheRunsDrawn_data()
{
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<int>("first"); // the runs drawn, numbered from 0
    QTest::addColumn<int>("last");
    // 400 runs half a second apart from 09:00:00 (+01:00).
    QTest::newRow("all") << QStringList() << 0 << 399;
    // 09:01:40 is run 200's time; --from includes it, giving runs 200 to 399.
    QTest::newRow("from the second half")
        << QStringList{"--from", "2026-03-01T09:01:40+01:00"} << 200 << 399;
    // 199.5 s after 09:00 is run 399, the last.
    QTest::newRow("the last run alone")
        << QStringList{"--from", "2026-03-01T09:03:19.500+01:00"} << 399 << 399;
    // Run 1 ends at 09:00:00.500. Only run 0 is drawn, so --to leaves out a run at its own time.
    QTest::newRow("up to, not with, the second run")
        << QStringList{"--to", "2026-03-01T09:00:00.500+01:00"} << 0 << 0;
}

void PlotCommandTest::theCaptionCountsTheRunsDrawn()
{
    QFETCH(QStringList, range);
    QFETCH(int, first);
    QFETCH(int, last);
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("runs.csv"));
    const QString picture = folder.filePath(QStringLiteral("runs.svg"));
    QVERIFY(Write(recording, Recording(RecordFormat::Csv, 400, 50, 201)));
    const Outcome done = Plot(QStringList{recording, "-o", picture} + range);
    QCOMPARE(done.status, 0);
    // The caption is taken as the SVG's first title element.
    const QStringList titles = SvgTexts(picture, QLatin1String("title"));
    QVERIFY(!titles.isEmpty());
    const QString title = titles.first();
    // The runs drawn, from the first to the last, in the program's locale
    // (C) and the machine's time zone.
    const QDateTime nine(QDate(2026, 3, 1), QTime(9, 0), Qt::OffsetFromUTC, 3600);
    // A run's time, turned to the machine's zone and printed in the C locale's short form, as the
    // program prints it under LC_ALL=C.
    auto when = [&nine](int run) {
        return QLocale::c().toString(nine.addMSecs(500 * run).toLocalTime(), QLocale::ShortFormat);
    };
    // The count is last - first + 1: runs 200 to 399 give 200.
    QCOMPARE(title, QStringLiteral("runs.csv: %1 runs, %2 to %3")
                        .arg(last - first + 1)
                        .arg(when(first), when(last)));
}

void PlotCommandTest::severalFilesAreOneHistory_data()
{
    // Two days of 400 runs from 09:00: 1.0 V on the first, 4.0 V on the
    // second; and a third file of 4.0 V begun while the first recorded.
    QTest::addColumn<QStringList>("named"); // files in the folder, or "." for the folder
    // An empty string means standard error must carry no "vantrel:" message.
    QTest::addColumn<QString>("says");      // what standard error says, if anything
    QTest::newRow("the later day named first") << QStringList{"b.csv", "a.csv"} << QString();
    // The folder is read for its recordings. notes.txt is no recording and must be reported as
    // passed over, not fail the run.
    QTest::newRow("their folder, with a note in it")
        << QStringList{"."} << QStringLiteral("notes.txt\" is passed over");
    // c.csv starts 150 s after a.csv, whose runs span 199.5 s, so the two cover the same time.
    QTest::newRow("files that overlap")
        << QStringList{"a.csv", "c.csv"} << QStringLiteral("overlap in time");
}

void PlotCommandTest::severalFilesAreOneHistory()
{
    QFETCH(QStringList, named);
    QFETCH(QString, says);
    QTemporaryDir folder, pictures;
    // Reads 50 throughout, as CSV.
    QVERIFY(Write(folder.filePath("a.csv"), Recording(RecordFormat::Csv, 400, 50, 50)));
    // A day later, reading 201 throughout, as JSON: one history may mix formats.
    QVERIFY(Write(folder.filePath("b.csv"),
                  Recording(RecordFormat::Json, 400, 201, 201, Nine.addDays(1))));
    // c.csv is written only for the row that names it, so the folder row finds a.csv, b.csv and
    // the note.
    if (named.contains("c.csv"))
        QVERIFY(Write(folder.filePath("c.csv"),
                      Recording(RecordFormat::Csv, 400, 201, 201, Nine.addSecs(150))));
    if (named == QStringList{"."})
        QVERIFY(Write(folder.filePath("notes.txt"), "bench A, probe 2\n"));
    QStringList files;
    for (const QString &name : named)
        files << folder.filePath(name);
    const QString picture = pictures.filePath("both.png");
    // Files are named in the row's order, which must not change the picture.
    const Outcome drawn = Plot(files + QStringList{"-o", picture, "--size", "600x300"});
    QCOMPARE(drawn.status, 0);
    if (says.isEmpty())
        QVERIFY2(!drawn.err.contains(QLatin1String("vantrel:")), qPrintable(drawn.err));
    else
        QVERIFY2(drawn.err.contains(says), qPrintable(drawn.err));
    // Low on the left, high on the right, whatever order they were named in.
    const auto [left, right] = MeanRows(QImage(picture));
    QVERIFY2(left > 0 && right > 0 && left > right + 100,
             qPrintable(QStringLiteral("left %1, right %2").arg(left).arg(right)));
    // --stats counts every run of them, each once.
    const Outcome counted = Vantrel(QStringList{"--stats"} + files);
    QCOMPARE(counted.status, 0);
    const QStringList lines = counted.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The third field is the run count: 400 from each of two files, with no run counted twice or
    // dropped where files overlap.
    QCOMPARE(lines[1].split(QLatin1Char(','))[2].toInt(), 800);
}

void PlotCommandTest::statsGivesTheFiguresOfTheRunsAsked_data()
{
    // 400 runs half a second apart from 09:00:00 (+01:00), reading 50 for
    // the first half, 201 for the second.
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<int>("lows");  // runs of the first half asked for
    QTest::addColumn<int>("highs"); // and of the second
    QTest::newRow("all") << QStringList() << 200 << 200;
    QTest::newRow("the second half")
        << QStringList{"--from", "2026-03-01T09:01:40+01:00"} << 0 << 200;
    // 09:01:35 is run 190 and 09:01:45 is run 210. With --to leaving out run 210, runs 190 to 199
    // are low and 200 to 209 high: ten of each.
    QTest::newRow("ten runs of each")
        << QStringList{"--from", "2026-03-01T09:01:35+01:00", "--to",
                       "2026-03-01T09:01:45+01:00"}
        << 10 << 10;
    // A time after every run: nothing is asked.
    QTest::newRow("none") << QStringList{"--from", "2027-01-01T00:00"} << 0 << 0;
}

void PlotCommandTest::statsGivesTheFiguresOfTheRunsAsked()
{
    QFETCH(QStringList, range);
    QFETCH(int, lows);
    QFETCH(int, highs);
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("runs.csv"));
    QVERIFY(Write(recording, Recording(RecordFormat::Csv, 400, 50, 201)));
    const Outcome done = Vantrel(QStringList{"--stats", recording} + range);
    // An empty selection must fail with status 8 and print no figures at all.
    if (lows + highs == 0) {
        QCOMPARE(done.status, 8);
        QVERIFY2(done.err.contains("holds no runs from"), qPrintable(done.err));
        QVERIFY(done.out.isEmpty());
        return;
    }
    QCOMPARE(done.status, 0);
    const QStringList lines = done.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The header line, with its newline, must equal FiguresHeader().
    QCOMPARE(lines[0] + QLatin1Char('\n'), FiguresHeader());
    const QStringList fields = lines[1].split(QLatin1Char(','));
    QCOMPARE(fields.size(), 8);
    // What the records say of each half's mean.
    const double low = FormatVolts(MeanVolts(50), QLocale::c()).toDouble();
    const double high = FormatVolts(MeanVolts(201), QLocale::c()).toDouble();
    const int runs = lows + highs;
    // A mean weighted by run count. For ten of each, it is halfway between low and high.
    const double mean = (lows * low + highs * high) / runs;
    // The sample standard deviation, dividing by runs - 1. For ten of each, that is 19.
    const double sd = std::sqrt((lows * (low - mean) * (low - mean)
                                 + highs * (high - mean) * (high - mean))
                                / (runs - 1));
    // The third field holds the number of runs asked for.
    QCOMPARE(fields[2].toInt(), runs);
    QVERIFY2(std::abs(fields[3].toDouble() - mean) < 0.0006, qPrintable(lines[1]));
    QVERIFY2(std::abs(fields[4].toDouble() - sd) < 0.00006, qPrintable(lines[1]));
    // Field 5 must hold the low value whenever any low runs were asked for, and field 6 the high
    // value whenever any high runs were. With one half alone, both hold that half's value.
    QCOMPARE(fields[5].toDouble(), lows ? low : high);
    QCOMPARE(fields[6].toDouble(), highs ? high : low);
    // A step up is a rise; a flat span has none.
    QCOMPARE(fields[7].toDouble() > 0, lows > 0 && highs > 0);
    QCOMPARE(fields[7].toDouble() == 0, lows == 0 || highs == 0);
    // From the first run asked for to the last.
    const int first = lows ? 200 - lows : 200;
    // Fields 0 and 1 are ISO times with milliseconds. With ten of each, they are the times of run
    // 190 and run 209.
    QCOMPARE(QDateTime::fromString(fields[0], Qt::ISODateWithMs), Nine.addMSecs(500 * first));
    QCOMPARE(QDateTime::fromString(fields[1], Qt::ISODateWithMs),
             Nine.addMSecs(500 * (first + runs - 1)));
}

// The test process needs no GUI; pictures are read back with QImage.
QTEST_GUILESS_MAIN(PlotCommandTest)
#include "tst_plotcommand.moc"
