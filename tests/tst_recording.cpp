// Recording runs to a file: the sink itself (whole records only, a header
// when the file starts empty, a line end where it lacks one, one writer at a
// time, only regular files), and recording from the real window through its
// menu and the file dialog, on a fake device.
#include "measure/volts.h"
#include "records/recorder.h"
#include "records/records.h"
#include "records/recordfile.h"
#include "support/windowfixture.h"
#include "window/filework.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets writes to files fail past `bytes` ("File too large"), as a full disk
// fails them, until the guard goes. The sink, once open, keeps the limit's
// signal from ending the program.
auto LimitFileSize(rlim_t bytes)
{
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return qScopeGuard([before] { ::setrlimit(RLIMIT_FSIZE, &before); });
}

// A disk whose syncs wait until the test lets them go, as a slow disk (an SD
// card, a network share) holds a sync for a second or more.
struct HeldDisk
{
    // On the disk's thread, before each sync.
    void Sync()
    {
        Entered.release();
        Go.acquire();
        ++Syncs;
    }
    // A sync has begun and waits.
    bool Holding() { return Entered.tryAcquire(1, 10000); }

    QSemaphore Entered, Go;
    std::atomic<int> Syncs = 0;
};

// The run numbered `k`, ending k half-seconds after nine.
CompletedRun RunNumbered(int k)
{
    CompletedRun run;
    run.end = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::OffsetFromUTC, 3600).addMSecs(500 * k);
    run.port = QStringLiteral("COM4");
    run.device = QStringLiteral("/dev/ttyS3");
    run.readings.fill(std::int16_t(k % 256));
    return run;
}

// The end times of the records in the csv file at `path`, in file order;
// empty when any line is not a whole record.
QList<QDateTime> RecordEnds(const QString &path)
{
    QList<QDateTime> ends;
    const QByteArray text = Contents(path);
    if (!text.endsWith('\n'))
        return {};
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() != 31)
            return {};
        ends << QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
    }
    return ends;
}

QList<QDateTime> EndsOfRuns(int from, int to)
{
    QList<QDateTime> ends;
    for (int k = from; k <= to; ++k)
        ends << RunNumbered(k).end;
    return ends;
}

// Answers the file dialog that `action` opens with `path`.
void ChooseInDialog(QAction *action, const QString &path)
{
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    action->trigger();
    QVERIFY2(answered, "no file dialog");
}

} // namespace

class RecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void fileTakesWholeRecordsOnly();
    void fileMustBeARegularFile_data();
    void fileMustBeARegularFile();
    void windowRecordsEveryCompleteRun();
    void theTrendBeginsWithTheRecordingsRuns_data();
    void theTrendBeginsWithTheRecordingsRuns();
    void readingTheRecordingsRunsCanBeCancelled();
    void failedWriteStopsRecordingNotMeasuring();
    void titleKeepsTheFileName();
    void slowDiskTakesWhatWaitsInOneGroup();
    void stuckDiskLosesOnlyWhatWaits();
    void windowShowsADiskThatIsBehind();
    void aStuckDiskHoldsUpOnlyItsOwnFile();
};

void RecordingTest::fileTakesWholeRecordsOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    QString reason;
    {
        RecordFile file("header\n");
        QVERIFY(file.Open(path, reason));
        QVERIFY(file.Append("one\n", reason));
        QCOMPARE(Contents(path), QByteArray("header\none\n"));
    }
    // Another program appends, without a lock, a line it does not end.
    QFile other(path);
    QVERIFY(other.open(QIODevice::Append) && other.write("cut") == 3);
    other.close();
    RecordFile file("header\n");
    QVERIFY(file.Open(path, reason));
    QVERIFY(file.Append("two\n", reason)); // on a line of its own, without a header
    QVERIFY(other.open(QIODevice::Append) && other.write("theirs\n") == 7);
    other.close();
    {
        // Room for one record more and half of the next: that half is taken
        // back, and only that: what the other program wrote stays.
        const auto limit = LimitFileSize(rlim_t(Contents(path).size() + 6 + 3));
        QVERIFY(file.Append("three\n", reason));
        QVERIFY(!file.Append("four\n", reason));
        QCOMPARE(reason, QStringLiteral("File too large"));
    }
    QCOMPARE(Contents(path), QByteArray("header\none\ncut\ntwo\ntheirs\nthree\n"));
    QVERIFY(file.Append("five\n", reason)); // room again: whole records go on
    QCOMPARE(Contents(path), QByteArray("header\none\ncut\ntwo\ntheirs\nthree\nfive\n"));

    // A second sink on the file is refused while this one writes it, with
    // the program that does.
    RecordFile second("header\n");
    QVERIFY(!second.Open(path, reason));
    QVERIFY2(
        reason.startsWith(QStringLiteral("another program is writing to it"))
            && (reason.contains(QStringLiteral("pid %1 (").arg(QCoreApplication::applicationPid()))
                || !QFile::exists(QStringLiteral("/proc/locks"))),
        qPrintable(reason));
    file.Close();
    QVERIFY(second.Open(path, reason));

    // Moved, as a rotation moves a log: still written, under its new name.
    const QString moved = path + QStringLiteral(".1");
    QVERIFY(QFile::rename(path, moved));
    QVERIFY2(second.Append("six\n", reason), qPrintable(reason));
    QVERIFY(Contents(moved).endsWith("five\nsix\n"));
    // Replaced by another file (removed, as far as its name goes): writes
    // would go where nobody finds them.
    QFile other2(path);
    QVERIFY(other2.open(QIODevice::WriteOnly) && other2.write("x\n") == 2);
    other2.close();
    QCOMPARE(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()),
             0);
    QVERIFY(!second.Append("seven\n", reason));
    QVERIFY2(reason.startsWith(QStringLiteral("the file was removed or another took its name")),
             qPrintable(reason));
}

void RecordingTest::fileMustBeARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
}

void RecordingTest::fileMustBeARegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(kind);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(kind));
    else
        path = QStringLiteral("/dev/full");
    RecordFile file;
    QString reason;
    QVERIFY(!file.Open(path, reason)); // and returns: a FIFO is not waited on
    QCOMPARE(reason, QStringLiteral("it is not a regular file"));
}

void RecordingTest::windowRecordsEveryCompleteRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    FakeStation station;
    Vantrel &window = station.Window;
    QVERIFY(window.Label(1)->actions().contains(window.RecordRuns));
    QCOMPARE(window.RecordRuns->text(), QStringLiteral("Record runs to file…"));
    QCOMPARE(window.RecordRuns->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QList<int> first; // the first reading of each run recorded
    auto run = [&](int k) {
        for (int slot = 0; slot < 32; ++slot)
            station.Library.Readings.push_back(std::int16_t(k + slot));
        station.Wall = station.Wall.addMSecs(500);
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    };

    run(1); // before recording: not in the file
    ChooseInDialog(window.RecordRuns, path);
    QCOMPARE(window.RecordRuns->text(), QStringLiteral("Stop recording"));
    for (int k = 2; k <= 4; ++k)
        run(k);
    station.Library.Repeat = -1; // a run that gives up is not recorded
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    station.Library.Repeat = 128;
    run(5);
    QTRY_COMPARE(window.Recorder.Written(), 4);
    QCOMPARE(window.windowTitle(), QStringLiteral("ADR7-250 (recording: 4 runs to %1)").arg(path));
    window.RecordRuns->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ADR7-250"));
    QCOMPARE(window.RecordRuns->text(), QStringLiteral("Record runs to file…"));
    run(6); // stopped: not in the file

    // The same file again: its header is not written twice.
    ChooseInDialog(window.RecordRuns, path);
    run(7);
    QTRY_COMPARE(window.Recorder.Written(), 1);
    window.close();

    const QList<QByteArray> lines = Contents(path).split('\n');
    QCOMPARE(lines.size(), 1 + 5 + 1); // header, five records, the last line end
    QVERIFY(lines[0].startsWith("time,port,device,reading1_V,"));
    QVERIFY(lines.last().isEmpty());
    const QList<int> recorded{2, 3, 4, 5, 7};
    for (int i = 0; i < recorded.size(); ++i) {
        const QList<QByteArray> fields = lines[i + 1].split(',');
        QCOMPARE(fields.size(), 31);
        QCOMPARE(QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs),
                 QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addMSecs(500 * recorded[i]));
        QCOMPARE(fields[1], QByteArray("COM4"));
        QCOMPARE(QString::fromLatin1(fields[3]), ToVolts(std::int16_t(recorded[i]), QLocale::c()));
        QCOMPARE(QString::fromLatin1(fields[26]),
                 ToVolts(std::int16_t(recorded[i] + 23), QLocale::c()));
    }
}

void RecordingTest::theTrendBeginsWithTheRecordingsRuns_data()
{
    QTest::addColumn<QString>("pattern"); // what is recorded to
    QTest::addColumn<QString>("file");    // the file that holds runs already
    QTest::addColumn<int>("clockStep");   // seconds the wall clock moved since
    QTest::newRow("one file") << "runs.csv" << "runs.csv" << 0;
    QTest::newRow("today's file of a file a day") << "lab-%F.csv" << "lab-2026-03-01.csv" << 0;
    // Live runs stamped before the file's last: still after them.
    QTest::newRow("a wall clock set back since") << "runs.csv" << "runs.csv" << -300;
}

void RecordingTest::theTrendBeginsWithTheRecordingsRuns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, file);
    QFETCH(int, clockStep);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // A thousand runs from 09:00, recorded before a restart.
    constexpr int Before = 1000;
    {
        QFile recording(path);
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write(RecordHeader(RecordFormat::Csv).toUtf8());
        for (int k = 0; k < Before; ++k)
            recording.write(FormatRecord(RunNumbered(k), RecordFormat::Csv).toUtf8());
    }
    FakeStation station;
    Vantrel &window = station.Window;
    auto run = [&] {
        for (int slot = 0; slot < 32; ++slot)
            station.Library.Readings.push_back(std::int16_t(100));
        station.Wall = station.Wall.addMSecs(500);
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    };
    station.Wall = RunNumbered(Before).end.toLocalTime().addSecs(clockStep);
    run(); // before recording began: in the trend, not in the file
    const qint64 firstLive = station.Wall.toMSecsSinceEpoch();
    QSignalSpy progress(window.Live, &TrendSource::Progress);
    window.StartRecording(dir.filePath(pattern));
    run();
    window.ShowTrend->trigger();
    QVERIFY(window.LiveTrend);
    // The file's runs first, then the live ones, each once.
    QTRY_COMPARE_WITH_TIMEOUT(window.Trend.Added(), std::uint64_t(Before + 2), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window.LiveTrend->Latest->text().startsWith(QStringLiteral("1,002 runs"))
                                 || window.LiveTrend->Latest->text().startsWith(QStringLiteral("1002 runs")),
                             5000);
    for (std::size_t k = 0; k < Before; ++k)
        QCOMPARE(window.Trend.At(k).wall, RunNumbered(int(k)).end.toMSecsSinceEpoch());
    QCOMPARE(window.Trend.At(Before).wall, firstLive);
    // Its reading said how far it had come, to its end.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0), progress.last().at(1));
    QCOMPARE(window.Trend.At(Before + 1).wall, firstLive + 500);
    for (std::size_t k = 1; k < window.Trend.Size(); ++k)
        QVERIFY(window.Trend.At(k - 1).at <= window.Trend.At(k).at);
    QVERIFY(window.Trend.Capacity() > TrendHistory::DefaultCapacity);
    // The file gains the live run recorded, after its own.
    run();
    QTRY_COMPARE(window.Recorder.Written(), 2);
    QCOMPARE(window.Trend.Added(), std::uint64_t(Before + 3));
    QCOMPARE(RecordEnds(path).size(), Before + 2);
    window.close();
}

void RecordingTest::readingTheRecordingsRunsCanBeCancelled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    {
        QFile recording(path);
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write(RecordHeader(RecordFormat::Csv).toUtf8());
        for (int k = 0; k < 1000; ++k)
            recording.write(FormatRecord(RunNumbered(k), RecordFormat::Csv).toUtf8());
    }
    FakeStation station;
    Vantrel &window = station.Window;
    station.Wall = RunNumbered(1000).end.toLocalTime();
    window.StartRecording(path);
    QVERIFY(window.Live->Cancel().contains(QStringLiteral("cancelled")));
    // The reading ends, and nothing of it comes after.
    QTRY_VERIFY(window.Live->findChildren<FileWork *>().isEmpty());
    for (int slot = 0; slot < 32; ++slot)
        station.Library.Readings.push_back(std::int16_t(100));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTRY_COMPARE(window.Recorder.Written(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(window.Trend.Added(), std::uint64_t(1));
    QCOMPARE(RecordEnds(path).size(), 1001);
    QVERIFY(window.Live->Cancel().isEmpty()); // nothing left to cancel
    window.close();
}

void RecordingTest::failedWriteStopsRecordingNotMeasuring()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    FakeStation station;
    Vantrel &window = station.Window;

    // A device where a file is chosen: refused, nothing recorded, and told
    // in a notice that does not hold up Auto.
    QTest::mouseClick(window.Command2, Qt::LeftButton); // Auto
    ChooseInDialog(window.RecordRuns, QStringLiteral("/dev/full"));
    QMessageBox *refused = nullptr;
    QTRY_VERIFY((refused = window.findChild<QMessageBox *>()));
    QCOMPARE(refused->text(), QStringLiteral("The runs cannot be recorded"));
    QVERIFY2(refused->informativeText().contains(QStringLiteral("\"/dev/full\""))
                 && refused->informativeText().contains(QStringLiteral("not a regular file")),
             qPrintable(refused->informativeText()));
    QVERIFY(!refused->isModal());
    QVERIFY(!window.Recorder.IsRecording());
    QCOMPARE(window.windowTitle(), QStringLiteral("ADR7-250"));
    QVERIFY(window.Timer1->isActive());
    refused->close();
    QTRY_VERIFY(!window.findChild<QMessageBox *>());

    ChooseInDialog(window.RecordRuns, path);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTRY_COMPARE(window.Recorder.Written(), 1);
    // The disk fills during the next record.
    const auto limit = LimitFileSize(rlim_t(Contents(path).size() + 100));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTRY_VERIFY(!window.Recorder.IsRecording());
    QCOMPARE(window.windowTitle(), QStringLiteral("ADR7-250"));
    QMessageBox *notice = nullptr;
    QTRY_VERIFY((notice = window.findChild<QMessageBox *>()));
    QCOMPARE(notice->text(), QStringLiteral("Recording stopped"));
    QVERIFY2(notice->informativeText().contains(QStringLiteral("\"%1\"").arg(path))
                 && notice->informativeText().contains(QStringLiteral("File too large"))
                 && notice->informativeText().contains(QStringLiteral("stopped after 1 run;")),
             qPrintable(notice->informativeText()));
    QVERIFY(!notice->isModal());
    // The measurement goes on.
    QVERIFY(window.Timer1->isActive());
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(station.Messages.Prompts, QStringList{});
    const QList<QByteArray> lines = Contents(path).split('\n');
    QCOMPARE(lines.size(), 1 + 1 + 1);
    QCOMPARE(lines[1].split(',').size(), 31);
}

void RecordingTest::titleKeepsTheFileName()
{
    QTemporaryDir dir;
    const QString folders = QStringLiteral("%1/%2/bench-A1")
                                .arg(QString(70, QLatin1Char('a')), QString(20, QLatin1Char('b')));
    QVERIFY(QDir(dir.path()).mkpath(folders));
    const QString path = dir.filePath(folders + QStringLiteral("/runs-2026-03-01.csv"));
    FakeStation station;
    ChooseInDialog(station.Window.RecordRuns, path);
    // The name whole, and the nearest folders that fit.
    const QString title = station.Window.windowTitle();
    QVERIFY2(title.startsWith(QStringLiteral("ADR7-250 (recording: 0 runs to …/"))
                 && title.endsWith(
                     QStringLiteral("/bbbbbbbbbbbbbbbbbbbb/bench-A1/runs-2026-03-01.csv)")),
             qPrintable(title));
    QVERIFY(title.size() < 100);
}

void RecordingTest::slowDiskTakesWhatWaitsInOneGroup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    HeldDisk disk;
    RunRecorder recorder(nullptr, [&disk] { disk.Sync(); });
    recorder.Start(path);
    recorder.Record(RunNumbered(1));
    QVERIFY(disk.Holding());
    // While the first run's sync takes its time, runs wait, up to the
    // bound; past it they are dropped and counted.
    constexpr int Past = 5;
    for (int k = 2; k <= RunRecorder::BacklogLimit + Past; ++k)
        recorder.Record(RunNumbered(k));
    QCOMPARE(recorder.Waiting(), RunRecorder::BacklogLimit);
    QCOMPARE(recorder.Dropped(), Past);
    // Stopped: the runs dropped are told, once, not left in the title alone.
    QSignalSpy told(&recorder, &RunRecorder::RunsDropped);
    recorder.Stop();
    recorder.Stop();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).at(0).toString(), path);
    QCOMPARE(told.at(0).at(1).toInt(), Past);
    // The first sync ends, and every run that waited goes in one more.
    disk.Go.release(2);
    QCOMPARE(recorder.Finish(10000), 0);
    QCOMPARE(disk.Syncs.load(), 2);
    QCOMPARE(recorder.Written(), RunRecorder::BacklogLimit);
    QCOMPARE(RecordEnds(path), EndsOfRuns(1, RunRecorder::BacklogLimit));
}

void RecordingTest::stuckDiskLosesOnlyWhatWaits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    HeldDisk disk;
    RunRecorder recorder(nullptr, [&disk] { disk.Sync(); });
    recorder.Start(path);
    for (int k = 1; k <= 3; ++k) {
        recorder.Record(RunNumbered(k));
        QVERIFY(disk.Holding());
        disk.Go.release();
        QTRY_COMPARE(recorder.Written(), k);
    }
    // A disk that stops answering at the end: what waits is counted lost.
    recorder.Record(RunNumbered(4));
    QVERIFY(disk.Holding());
    recorder.Record(RunNumbered(5));
    QCOMPARE(recorder.Finish(100), 2);
    QCOMPARE(recorder.Written(), 3);
    // Back again: its thread ends with both written.
    disk.Go.release(2);
    QCOMPARE(recorder.Finish(10000), 0);
    QCOMPARE(RecordEnds(path), EndsOfRuns(1, 5));
}

void RecordingTest::windowShowsADiskThatIsBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    FakeStation station;
    HeldDisk disk;
    station.SlowDisk = [&disk] { disk.Sync(); };
    Vantrel &window = station.Window;
    auto run = [&] {
        for (int slot = 0; slot < 32; ++slot)
            station.Library.Readings.push_back(std::int16_t(slot));
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    };
    ChooseInDialog(window.RecordRuns, path);
    run();
    QVERIFY(disk.Holding());
    run();
    run();
    QCOMPARE(
        window.windowTitle(),
        QStringLiteral("ADR7-250 (recording: 0 runs to %1; 3 waiting for the disk)").arg(path));
    disk.Go.release(2);
    QTRY_COMPARE(window.Recorder.Written(), 3);
    QCOMPARE(window.windowTitle(), QStringLiteral("ADR7-250 (recording: 3 runs to %1)").arg(path));

    // Closed while the disk holds two runs and never answers in time: the
    // user is told which runs the file lacks.
    run();
    QVERIFY(disk.Holding());
    run();
    window.close();
    QCOMPARE(station.Messages.Prompts, QStringList{QStringLiteral("Runs not recorded")});
    QVERIFY2(station.Messages.Details.value(0).startsWith(
                 QStringLiteral("The last 2 runs could not be written to \"%1\"").arg(path)),
             qPrintable(station.Messages.Details.value(0)));
    disk.Go.release(2);
    QCOMPARE(window.Recorder.Finish(10000), 0);
    QCOMPARE(RecordEnds(path).size(), 5);
}

QTEST_MAIN(RecordingTest)
void RecordingTest::aStuckDiskHoldsUpOnlyItsOwnFile()
{
    // The first recording's disk takes its first sync and never answers in
    // time (a network share gone); the second file is on a disk that works.
    QTemporaryDir dir;
    const QString stuck = dir.filePath(QStringLiteral("share.csv"));
    const QString local = dir.filePath(QStringLiteral("local.csv"));
    HeldDisk disk;
    std::atomic<bool> first{true};
    RunRecorder recorder(
        nullptr,
        [&] {
            if (first.exchange(false))
                disk.Sync();
        },
        50);
    QSignalSpy dropped(&recorder, &RunRecorder::RunsDropped);
    recorder.Start(stuck);
    recorder.Record(RunNumbered(1));
    QVERIFY(disk.Holding());
    recorder.Record(RunNumbered(2)); // waits behind the stuck sync
    // Said once it has held runs a while.
    QTRY_VERIFY(recorder.Stalled().contains(QStringLiteral("has not answered")));
    QVERIFY(recorder.Stalled().contains(QStringLiteral("share.csv")));

    // Stopped, and a recording to the other file begun: its runs are all
    // written, none held behind the stuck file, and counted as its own.
    recorder.Start(local);
    QCOMPARE(recorder.Written(), 0);
    QCOMPARE(recorder.Waiting(), 0);
    for (int k = 3; k <= 5; ++k)
        recorder.Record(RunNumbered(k));
    QTRY_COMPARE(recorder.Written(), 3);
    QCOMPARE(recorder.Waiting(), 0);
    QCOMPARE(RecordEnds(local), EndsOfRuns(3, 5));
    QVERIFY(!recorder.Stalled().contains(QStringLiteral("local.csv")));
    QCOMPARE(dropped.count(), 0);

    // The end does not wait past its bound for the stuck one, and counts
    // what it holds.
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(recorder.Finish(200), 2);
    QVERIFY(ending.elapsed() < 200 + 1000);
    disk.Go.release();
    QCOMPARE(recorder.Finish(10000), 0);
    QCOMPARE(RecordEnds(stuck), EndsOfRuns(1, 2));
}

#include "tst_recording.moc"
