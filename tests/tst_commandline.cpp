// The real program's command line, with no display, against the simulated
// device on a pseudo-terminal: records, exit statuses, the end on signals,
// the port list.
#include "measure/volts.h"
#include "simdevice_client.h"
#include "support/lockfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QTest>

#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program as a user runs it from a script: no display, COM4 and COM3
// where the test says.
struct Program
{
    // With `com4` empty, neither port is named in the environment; a
    // configuration folder of the test's own stands in for the user's.
    explicit Program(const QString &com4, const QString &com3 = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VANTREL_COM4", "VANTREL_COM3"})
            env.remove(QString::fromLatin1(name));
        if (!com4.isEmpty()) {
            env.insert(QStringLiteral("VANTREL_COM4"), com4);
            env.insert(QStringLiteral("VANTREL_COM3"), com3.isEmpty() ? com4 : com3);
        }
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        Process.setProcessEnvironment(env);
        Process.setProgram(QStringLiteral(VANTREL_PROGRAM));
    }

    // Runs the program as the unprivileged user "nobody", where the test runs
    // as root; false where that cannot be.
    bool AsAnotherUser()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return false;
        QFile::setPermissions(Config.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                  | QFile::ReadOther | QFile::ExeOther);
        Process.setProgram(QStringLiteral("setpriv"));
        Prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                  QStringLiteral(VANTREL_PROGRAM)};
        return true;
    }

    // Writes the user's ports file.
    bool WritePortsFile(const QByteArray &text)
    {
        QFile file(PortsFilePath());
        return QDir(Config.path()).mkpath(QStringLiteral("vantrel"))
            && file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    QString PortsFilePath() const { return Config.filePath(QStringLiteral("vantrel/ports.conf")); }

    // Runs to the end, at most `boundMs`; false if it did not end by then.
    bool Run(const QStringList &arguments, int boundMs)
    {
        Process.setArguments(Prefix + arguments);
        Process.start();
        if (Process.waitForFinished(boundMs))
            return Collect();
        Process.kill();
        Process.waitForFinished();
        return false;
    }

    bool Collect()
    {
        Out += QString::fromLocal8Bit(Process.readAllStandardOutput());
        Err += QString::fromLocal8Bit(Process.readAllStandardError());
        return Process.exitStatus() == QProcess::NormalExit;
    }

    QStringList OutLines() const { return Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir Config;
    QProcess Process;
    QStringList Prefix;
    QString Out, Err;
};

// A csv record's fields: time, port, device, 24 readings, mean, min, max, sd.
constexpr int CsvFields = 3 + 24 + 1 + 3;

// Records as lines, each checked whole: a csv header first, then records of
// all their fields; false, with what is wrong, where one is not.
bool WholeCsvLines(const QByteArray &text, int &records, QString &wrong)
{
    records = 0;
    if (!text.endsWith('\n')) {
        wrong = QStringLiteral("no line end at the end");
        return false;
    }
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const bool header = lines[i].startsWith("time,port,device,");
        if (header != (i == 0) || lines[i].count(',') != CsvFields - 1) {
            wrong = QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromLatin1(lines[i]));
            return false;
        }
        records += header ? 0 : 1;
    }
    return true;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The volts of a reading and of the mean of 24, as the window computes them,
// with a point.
QString Volts(int reading)
{
    return ToVolts(std::int16_t(reading), QLocale::c());
}
QString MeanOf(const QList<int> &readings)
{
    double total = 0;
    for (int r : readings)
        total += r;
    return FormatVolts(double(float(total / 24)) * 5.083 / 255, QLocale::c());
}
// The lowest, the highest and the sample standard deviation, in volts.
QStringList SpreadOf(const QList<int> &readings)
{
    double total = 0, squares = 0;
    for (int r : readings)
        total += r;
    for (int r : readings)
        squares += (r - total / 24) * (r - total / 24);
    return {Volts(*std::min_element(readings.begin(), readings.end())),
            Volts(*std::max_element(readings.begin(), readings.end())),
            FormatVolts(std::sqrt(squares / 23) * 5.083 / 255, QLocale::c())};
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void recordsShowWhatTheDeviceSent_data();
    void recordsShowWhatTheDeviceSent();
    void failuresHaveTheirStatus_data();
    void failuresHaveTheirStatus();
    void signalsEndItCleanly_data();
    void signalsEndItCleanly();
    void listsThePortsPresent();
    void portsFileLeadsAPortToItsDevice_data();
    void portsFileLeadsAPortToItsDevice();
    void withoutADisplay_data();
    void withoutADisplay();
    void failingOutputEndsIt_data();
    void failingOutputEndsIt();
    void appendingKeepsOneHeader();
    void outputGoesToAFileADay();
    void aFileADayChangesAtLocalMidnight();
    void fileTakesWholeRecordsOnly();
    void secondWriterIsRefused_data();
    void secondWriterIsRefused();
    void stalledReaderDoesNotHoldIt_data();
    void stalledReaderDoesNotHoldIt();
    void portsFilesAreUntrusted_data();
    void portsFilesAreUntrusted();
    void optionsAreStrict_data();
    void optionsAreStrict();
    void heldDeviceNamesItsHolder();
    void ownerOnlyDeviceGetsNoGroupAdvice();
    void deviceTooLongToLockIsNotBusy();
};

void CommandLineTest::recordsShowWhatTheDeviceSent_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
}

void CommandLineTest::recordsShowWhatTheDeviceSent()
{
    QFETCH(QString, format);
    SimDevice device(
        {QStringLiteral("--pattern"), QStringLiteral("noise:5"), QStringLiteral("--line-time")});
    QVERIFY(device.IsUp());
    Program program(device.LinkPath());
    // Two runs of well under a second each, 500 ms apart.
    QVERIFY(program.Run({"--measure", "--runs", "2", "--format", format}, 2 * 1500 + 1000));
    QCOMPARE(program.Process.exitCode(), 0);
    QCOMPARE(program.Err, QString());
    QCOMPARE(device.WaitFor(QStringLiteral("answer "), 64), 64);
    const QList<int> sent = device.Answers(); // no reading of noise is 0

    QStringList lines = program.OutLines();
    if (format == QLatin1String("csv")) {
        const QString header = lines.takeFirst();
        QVERIFY2(header.startsWith(QLatin1String("time,port,device,reading1_V,"))
                     && header.endsWith(QLatin1String(",reading24_V,mean_V,min_V,max_V,sd_V")),
                 qPrintable(header));
    }
    QCOMPARE(lines.size(), 2);
    for (int run = 0; run < 2; ++run) {
        const QList<int> table = sent.mid(32 * run, 24);
        QStringList volts;
        for (int r : table)
            volts << Volts(r);
        QString time, port, where, mean;
        QStringList shown, spread;
        if (format == QLatin1String("csv")) {
            const QStringList fields = lines[run].split(QLatin1Char(','));
            QCOMPARE(fields.size(), CsvFields);
            time = fields[0];
            port = fields[1];
            where = fields[2];
            shown = fields.mid(3, 24);
            mean = fields[27];
            spread = fields.mid(28);
        } else {
            QJsonParseError error;
            const QJsonObject record
                = QJsonDocument::fromJson(lines[run].toUtf8(), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            time = record[QStringLiteral("time")].toString();
            port = record[QStringLiteral("port")].toString();
            where = record[QStringLiteral("device")].toString();
            for (const QJsonValue &v : record[QStringLiteral("volts")].toArray())
                shown << QString::number(v.toDouble(), 'f', 3);
            mean = QString::number(record[QStringLiteral("mean")].toDouble(), 'f', 3);
            for (const char *name : {"min", "max", "sd"})
                spread << QString::number(record[QLatin1String(name)].toDouble(), 'f', 3);
            QList<int> raw;
            for (const QJsonValue &v : record[QStringLiteral("raw")].toArray())
                raw << v.toInt();
            QCOMPARE(raw, table);
        }
        QVERIFY2(QDateTime::fromString(time, Qt::ISODateWithMs).isValid(), qPrintable(time));
        QVERIFY2(time.contains(QLatin1Char('.')), qPrintable(time));
        QCOMPARE(port, QStringLiteral("COM4"));
        QCOMPARE(where, device.LinkPath());
        QCOMPARE(shown, volts);
        QCOMPARE(mean, MeanOf(table));
        QCOMPARE(spread, SpreadOf(table));
    }
}

void CommandLineTest::failuresHaveTheirStatus_data()
{
    QTest::addColumn<QStringList>("device");    // the simulated device's faults
    QTest::addColumn<QStringList>("arguments"); // after --measure
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of standard error
    QTest::addColumn<int>("designedMs");  // how long it takes by design
    // Ten unanswered exchanges of 200 ms and nine quiet times of 105 ms.
    const int silent = 10 * 200 + 9 * 105;
    QTest::newRow("silent device")
        << QStringList{"--silent"} << QStringList{} << 4 << "No answer from the device" << silent;
    QTest::newRow("device reads 0 V")
        << QStringList{"--zeros"} << QStringList{} << 5 << "The device reads 0 V" << 200;
    QTest::newRow("no port") << QStringList{} << QStringList{"--port", "COM3"} << 3
                             << "COM3 not available" << 0;
    QTest::newRow("neither port") << QStringList{} << QStringList{} << 3 << "COM Interface Error"
                                  << 0;
    QTest::newRow("usage") << QStringList{} << QStringList{"--runs", "many"} << 2
                           << "--runs takes a number" << 0;
}

void CommandLineTest::failuresHaveTheirStatus()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, designedMs);
    SimDevice sim(device);
    QVERIFY(sim.IsUp());
    QTemporaryDir elsewhere;
    const QString missing = elsewhere.filePath(QStringLiteral("no-such-device"));
    // The missing rows point the port they name, or both, at nothing.
    const bool noPort = status == 3;
    Program program(noPort && arguments.isEmpty() ? missing : sim.LinkPath(),
                    noPort ? missing : QString());
    QVERIFY(program.Run(QStringList{"--measure"} + arguments,
                        std::max(2 * designedMs, designedMs + 1000) + 1000));
    QCOMPARE(program.Process.exitCode(), status);
    QCOMPARE(program.Out, QString()); // no record, no header
    QVERIFY2(program.Err.contains(message), qPrintable(program.Err));
    if (noPort)
        QVERIFY2(program.Err.contains(missing), qPrintable(program.Err));
    QCOMPARE(LockFilesFor(sim.LinkPath()), QStringList{});
}

void CommandLineTest::signalsEndItCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void CommandLineTest::signalsEndItCleanly()
{
    QFETCH(int, signal);
    // A reading every 20 ms: a run takes about 0.7 s, so the signal most
    // likely comes during one.
    SimDevice device({QStringLiteral("--pattern"), QStringLiteral("ramp"),
                      QStringLiteral("--latency"), QStringLiteral("20")});
    QVERIFY(device.IsUp());
    Program program(device.LinkPath());
    program.Process.setArguments({"--measure", "--runs", "0"});
    program.Process.start();
    QVERIFY(program.Process.waitForStarted());
    // Two records, or a hang.
    QElapsedTimer waited;
    waited.start();
    while (program.OutLines().size() < 3 && waited.elapsed() < 2 * 2000 + 1000) {
        program.Process.waitForReadyRead(100);
        program.Collect();
    }
    QVERIFY(program.OutLines().size() >= 3);
    ::kill(pid_t(program.Process.processId()), signal);
    QVERIFY(program.Process.waitForFinished(2 * 1000 + 1000));
    program.Collect();
    QCOMPARE(program.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.Process.exitCode(), 0);
    QVERIFY(program.Out.endsWith(QLatin1Char('\n')));
    for (const QString &line : program.OutLines())
        QCOMPARE(line.count(QLatin1Char(',')), CsvFields - 1);
    QCOMPARE(LockFilesFor(device.LinkPath()), QStringList{});
    QCOMPARE(program.Err, QString());
}

void CommandLineTest::listsThePortsPresent()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    Program program(device.LinkPath(), QStringLiteral("/dev/vantrel-no-such-port"));
    QVERIFY(program.Run({"--list-ports"}, 5000));
    QCOMPARE(program.Process.exitCode(), 0);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        QVERIFY2(program.OutLines().contains(info.systemLocation()), qPrintable(program.Out));
    // A pseudo-terminal is no serial port the system reports: COM4 is said to
    // lead elsewhere.
    QVERIFY2(
        program.Out.contains(
            QStringLiteral("COM4 leads to %1, which is not among them.").arg(device.LinkPath())),
        qPrintable(program.Out));
}

void CommandLineTest::portsFileLeadsAPortToItsDevice_data()
{
    QTest::addColumn<bool>("environment"); // VANTREL_COM4 names a missing device
    QTest::addColumn<bool>("malformed");   // the file has a line that says nothing
    QTest::newRow("the user's file") << false << false;
    QTest::newRow("a malformed line beside") << false << true;
    QTest::newRow("the environment wins") << true << false;
}

void CommandLineTest::portsFileLeadsAPortToItsDevice()
{
    QFETCH(bool, environment);
    QFETCH(bool, malformed);
    SimDevice device;
    QVERIFY(device.IsUp());
    QTemporaryDir elsewhere;
    const QString missing = elsewhere.filePath(QStringLiteral("no-such-device"));
    Program program(environment ? missing : QString());
    QVERIFY(QDir(program.Config.path()).mkpath(QStringLiteral("vantrel")));
    const QString path = program.Config.filePath(QStringLiteral("vantrel/ports.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray text = "# COM4 is the simulated device\n"
        + QByteArray(malformed ? "COM4 /dev/ttyUSB0\n" : "")
        + "COM4 = " + device.LinkPath().toLocal8Bit() + "\n";
    file.write(text);
    file.close();
    const QDateTime written = QFileInfo(path).lastModified();

    QVERIFY(program.Run({"--measure", "--port", "COM4"}, 1500 + 1000));
    if (environment) {
        QCOMPARE(program.Process.exitCode(), 3);
        QVERIFY2(program.Err.contains(missing), qPrintable(program.Err));
    } else {
        QCOMPARE(program.Process.exitCode(), 0);
        QCOMPARE(program.OutLines().size(), 2);
        QCOMPARE(program.OutLines()[1].section(QLatin1Char(','), 2, 2), device.LinkPath());
        // The line it could not use is named, with its file and number.
        QCOMPARE(program.Err.contains(QStringLiteral("%1, line 2").arg(path)), malformed);
    }
    file.open(QIODevice::ReadOnly);
    QCOMPARE(file.readAll(), text); // only ever read
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

void CommandLineTest::withoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // a part of what it prints
    QTest::newRow("the window") << QStringList{} << 1 << "the window system could not start";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << "--measure";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Vantrel ";
}

void CommandLineTest::withoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    QTemporaryDir elsewhere;
    Program program(elsewhere.filePath(QStringLiteral("no-such-device")));
    QVERIFY(program.Run(arguments, 5000));
    QCOMPARE(program.Process.exitCode(), status);
    QVERIFY2((program.Out + program.Err).contains(says), qPrintable(program.Out + program.Err));
}

void CommandLineTest::failingOutputEndsIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "full": a full disk; "goes": a reader that takes a part of the first
    // record, then goes; "gone": a pipe whose reader has gone before.
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("status");
    const QStringList measure{"--measure", "--runs", "0"};
    QTest::newRow("full disk") << measure << "full" << 6;
    QTest::newRow("reader goes away") << measure << "goes" << 7;
    // The commands that only answer: their answer is all they do.
    for (const char *command : {"--help", "--version", "--list-ports"}) {
        QTest::addRow("%s to a full disk", command) << QStringList{command} << "full" << 6;
        QTest::addRow("%s to a closed pipe", command) << QStringList{command} << "gone" << 7;
    }
}

void CommandLineTest::failingOutputEndsIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, status);
    SimDevice device;
    QVERIFY(device.IsUp());
    Program program(device.LinkPath());
    QProcess head;
    head.setStandardOutputFile(QProcess::nullDevice());
    int gone[2] = {-1, -1};
    QCOMPARE(::pipe2(gone, O_CLOEXEC), 0);
    const auto closeGone = qScopeGuard([&] {
        ::close(gone[0]);
        ::close(gone[1]);
    });
    if (output == QLatin1String("full")) {
        program.Process.setStandardOutputFile(QStringLiteral("/dev/full"));
    } else if (output == QLatin1String("goes")) {
        program.Process.setStandardOutputProcess(&head);
        head.start(QStringLiteral("head"), {"-c", "300"});
        QVERIFY(head.waitForStarted());
    } else {
        ::close(std::exchange(gone[0], -1));
        const int writeEnd = gone[1];
        program.Process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }
    program.Process.setArguments(arguments);
    program.Process.start();
    QVERIFY(program.Process.waitForStarted());
    // It ends with the first record, or at the latest right after the next
    // run.
    QVERIFY(program.Process.waitForFinished(2 * 1500 + 1000));
    program.Collect();
    QCOMPARE(program.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.Process.exitCode(), status);
    if (status == 6)
        QVERIFY2(program.Err.contains(QLatin1String("No space left on device")),
                 qPrintable(program.Err));
    else
        QCOMPARE(program.Err, QString());
    QCOMPARE(LockFilesFor(device.LinkPath()), QStringList{});
    head.kill();
    head.waitForFinished();
}

void CommandLineTest::appendingKeepsOneHeader()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("readings.csv"));
    for (int invocation = 0; invocation < 2; ++invocation) {
        Program program(device.LinkPath());
        program.Process.setStandardOutputFile(log, QIODevice::Append);
        QVERIFY(program.Run({"--measure"}, 1500 + 1000));
        QCOMPARE(program.Process.exitCode(), 0);
    }
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // the header, two records, the end
    QVERIFY(lines[0].startsWith("time,port,device,"));
    for (int record : {1, 2})
        QCOMPARE(lines[record].count(','), CsvFields - 1);
}

void CommandLineTest::outputGoesToAFileADay()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    QTemporaryDir folder;
    Program program(device.LinkPath());
    constexpr int Runs = 3;
    QVERIFY(program.Run({"--measure", "--runs", QString::number(Runs), "--output",
                         folder.filePath(QStringLiteral("lab-%Y-%m-%d.csv"))},
                        2 * Runs * 1500 + 1000));
    QCOMPARE(program.Process.exitCode(), 0);
    QVERIFY2(program.Out.isEmpty(), qPrintable(program.Out));
    // One file for the day, or two where the runs crossed midnight: each
    // a whole recording holding the runs that ended on its date.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    QVERIFY2(files.size() == 1 || files.size() == 2, qPrintable(files.join(QLatin1Char(' '))));
    int total = 0;
    for (const QString &name : files) {
        const QByteArray text = Contents(folder.filePath(name));
        int records = 0;
        QString wrong;
        QVERIFY2(WholeCsvLines(text, records, wrong), qPrintable(wrong));
        total += records;
        for (const QByteArray &line : text.split('\n').mid(1, records)) {
            const QDateTime end = QDateTime::fromString(QString::fromLatin1(line.left(
                                                            line.indexOf(','))),
                                                        Qt::ISODateWithMs);
            QCOMPARE(name, end.toLocalTime().toString(QStringLiteral("'lab-'yyyy-MM-dd'.csv'")));
        }
    }
    QCOMPARE(total, Runs);
}

void CommandLineTest::aFileADayChangesAtLocalMidnight()
{
    const QString faketime
        = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    if (!QFile::exists(faketime))
        QSKIP("libfaketime is not installed (apt-get install faketime)");
    SimDevice device;
    QVERIFY(device.IsUp());
    QTemporaryDir folder;
    Program program(device.LinkPath());
    // The wall clock alone starts two seconds before a local midnight and
    // goes on from there; the monotonic clock, which paces the runs, is
    // the machine's.
    QProcessEnvironment env = program.Process.processEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), faketime);
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2026-03-01 23:59:58"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_RESET"), QStringLiteral("1"));
    // Preloaded before the sanitizer's runtime, which then lets it be.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    program.Process.setProcessEnvironment(env);
    const QString days[2] = {folder.filePath(QStringLiteral("lab-2026-03-01.csv")),
                             folder.filePath(QStringLiteral("lab-2026-03-02.csv"))};
    program.Process.setArguments({"--measure", "--runs", "0", "--output",
                                  folder.filePath(QStringLiteral("lab-%Y-%m-%d.csv"))});
    program.Process.start();
    QVERIFY(program.Process.waitForStarted());
    // Until the new day's file holds a run (some four runs after midnight).
    QElapsedTimer waited;
    waited.start();
    while (Contents(days[1]).count('\n') < 2 && waited.elapsed() < 2 * (2000 + 4 * 1500) + 1000)
        QTest::qWait(50);
    ::kill(pid_t(program.Process.processId()), SIGTERM);
    QVERIFY(program.Process.waitForFinished(2 * 1000 + 1000));
    program.Collect();
    QCOMPARE(program.Process.exitCode(), 0);
    // Each day's file a whole recording with its header, holding the runs
    // that ended on its date, and no others: none lost or doubled at the
    // change, as the runs' times follow one another half a second apart.
    QList<QDateTime> ends;
    for (int day = 0; day < 2; ++day) {
        const QByteArray text = Contents(days[day]);
        int records = 0;
        QString wrong;
        QVERIFY2(WholeCsvLines(text, records, wrong), qPrintable(days[day] + QLatin1String(": ") + wrong));
        for (const QByteArray &line : text.split('\n').mid(1, records)) {
            ends << QDateTime::fromString(QString::fromLatin1(line.left(line.indexOf(','))),
                                          Qt::ISODateWithMs);
            QCOMPARE(ends.last().toLocalTime().date(), QDate(2026, 3, 1 + day));
        }
    }
    QVERIFY2(Contents(days[1]).count('\n') >= 2, qPrintable(program.Err));
    for (qsizetype k = 1; k < ends.size(); ++k)
        QVERIFY(ends[k - 1] < ends[k]);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

void CommandLineTest::fileTakesWholeRecordsOnly()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    QTemporaryDir folder;
    // A file whose last line another program did not end: the next record
    // is on a line of its own.
    const QString cut = folder.filePath(QStringLiteral("cut.csv"));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("notes\nhalf a line") == 17);
    file.close();
    Program onCut(device.LinkPath());
    onCut.Process.setStandardOutputFile(cut, QIODevice::Append);
    QVERIFY(onCut.Run({"--measure"}, 1500 + 1000));
    QCOMPARE(onCut.Process.exitCode(), 0);
    QList<QByteArray> lines = Contents(cut).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QByteArray("half a line"));
    QCOMPARE(lines[2].count(','), CsvFields - 1);

    // A disk that fills mid-record (a file size limit, as ulimit -f or
    // systemd's LimitFSIZE set it, whose signal would end the program in
    // the middle of a record): status 6, and the file ends with the last
    // whole record.
    const QString log = folder.filePath(QStringLiteral("readings.csv"));
    Program filling(device.LinkPath());
    filling.Process.setStandardOutputFile(log, QIODevice::Append);
    filling.Process.setChildProcessModifier([] {
        struct sigaction usual
        {
        };
        usual.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &usual, nullptr);
        const rlimit limit{900, 900};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QVERIFY(filling.Run({"--measure", "--runs", "0"}, 10 * 1500 + 1000));
    QCOMPARE(filling.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(filling.Process.exitCode(), 6);
    int records = 0;
    QString wrong;
    QVERIFY2(WholeCsvLines(Contents(log), records, wrong), qPrintable(wrong));
    QVERIFY(records >= 1);
    QVERIFY2(filling.Err.contains(QStringLiteral("Writing to \"%1\" failed: File too large. Runs "
                                                 "that reached it: %2;")
                                      .arg(log)
                                      .arg(records)),
             qPrintable(filling.Err));
    QCOMPARE(LockFilesFor(device.LinkPath()), QStringList{});

    // Room made: two more whole records under the one header.
    Program after(device.LinkPath());
    after.Process.setStandardOutputFile(log, QIODevice::Append);
    QVERIFY(after.Run({"--measure", "--runs", "2"}, 2 * 1500 + 1000));
    QCOMPARE(after.Process.exitCode(), 0);
    int now = 0;
    QVERIFY2(WholeCsvLines(Contents(log), now, wrong), qPrintable(wrong));
    QCOMPARE(now, records + 2);
}

void CommandLineTest::secondWriterIsRefused_data()
{
    QTest::addColumn<bool>("shared");
    // Each program opens the file itself (two services, each with >>).
    QTest::newRow("opened by each") << false;
    // One open file handed to both, as a shell hands its own with
    // { vantrel ... & vantrel ... & } >> readings.csv, and holds it after.
    QTest::newRow("one open file") << true;
}

void CommandLineTest::secondWriterIsRefused()
{
    QFETCH(bool, shared);
    SimDevice first, second;
    QVERIFY(first.IsUp() && second.IsUp());
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("readings.csv"));
    const int opened = ::open(QFile::encodeName(log).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(opened >= 0);
    const auto closeOpened = qScopeGuard([opened] { ::close(opened); });
    auto sendTo = [&](Program &program) {
        if (shared)
            program.Process.setChildProcessModifier([opened] { ::dup2(opened, STDOUT_FILENO); });
        else
            program.Process.setStandardOutputFile(log, QIODevice::Append);
    };
    Program writing(first.LinkPath());
    sendTo(writing);
    writing.Process.setArguments({"--measure", "--runs", "0"});
    writing.Process.start();
    QVERIFY(writing.Process.waitForStarted());
    const auto end = qScopeGuard([&] {
        if (writing.Process.processId() > 0)
            ::kill(pid_t(writing.Process.processId()), SIGTERM);
        writing.Process.waitForFinished(2 * 1000 + 1000);
    });
    // Its first record is in the file: it holds the file from here.
    QElapsedTimer waited;
    waited.start();
    while (Contents(log).count('\n') < 2 && waited.elapsed() < 2 * 2000 + 1000)
        QTest::qWait(20);
    QVERIFY(Contents(log).count('\n') >= 2);

    // Refused before its port is opened, naming the file and who writes it.
    Program refused(second.LinkPath());
    sendTo(refused);
    QVERIFY(refused.Run({"--measure"}, 1500 + 1000));
    QCOMPARE(refused.Process.exitCode(), 6);
    QVERIFY2(refused.Err.contains(QStringLiteral("Standard output is \"%1\", and another program "
                                                 "is writing to it: pid %2 (vantrel)")
                                      .arg(log)
                                      .arg(writing.Process.processId())),
             qPrintable(refused.Err));
    QCOMPARE(second.WaitFor(QStringLiteral("request "), 1, 0), 0);

    QVERIFY(writing.Process.processId() > 0);
    ::kill(pid_t(writing.Process.processId()), SIGTERM);
    QVERIFY(writing.Process.waitForFinished(2 * 1000 + 1000));
    QCOMPARE(writing.Process.exitCode(), 0);
    int before = 0;
    QString wrong;
    QVERIFY2(WholeCsvLines(Contents(log), before, wrong), qPrintable(wrong));
    QVERIFY(before >= 1);

    // The lock ended with its program, though the file is still open here:
    // a writer from elsewhere is let in.
    Program next(second.LinkPath());
    next.Process.setStandardOutputFile(log, QIODevice::Append);
    QVERIFY(next.Run({"--measure", "--runs", "1"}, 1500 + 1000));
    QCOMPARE(next.Process.exitCode(), 0);
    int after = 0;
    QVERIFY2(WholeCsvLines(Contents(log), after, wrong), qPrintable(wrong));
    QCOMPARE(after, before + 1);
}

void CommandLineTest::stalledReaderDoesNotHoldIt_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void CommandLineTest::stalledReaderDoesNotHoldIt()
{
    QFETCH(int, signal);
    SimDevice device;
    QVERIFY(device.IsUp());
    // A reader that stopped reading: a pipe of one page, full before the
    // program starts.
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const auto closeEnds = qScopeGuard([&] {
        ::close(ends[0]);
        ::close(ends[1]);
    });
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const QByteArray filler(512, 'x');
    qint64 filled = 0;
    for (ssize_t n; (n = ::write(ends[1], filler.constData(), std::size_t(filler.size()))) > 0;)
        filled += n;
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);
    Program program(device.LinkPath());
    const int out = ends[1];
    program.Process.setChildProcessModifier([out] { ::dup2(out, STDOUT_FILENO); });
    program.Process.setArguments({"--measure", "--runs", "0"});
    program.Process.start();
    QVERIFY(program.Process.waitForStarted());
    // Its first run is done: its record waits for room that never comes.
    QCOMPARE(device.WaitFor(QStringLiteral("answer "), 32, 2 * 2000 + 1000), 32);
    ::kill(pid_t(program.Process.processId()), signal);
    QVERIFY(program.Process.waitForFinished(2 * 1000 + 1000));
    program.Collect();
    QCOMPARE(program.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.Process.exitCode(), 0);
    QCOMPARE(LockFilesFor(device.LinkPath()), QStringList{});
    // The record in progress was dropped whole: the pipe holds only what
    // was there.
    QByteArray left(int(filled) + 4096, '\0');
    const ssize_t got = ::read(ends[0], left.data(), std::size_t(left.size()));
    QCOMPARE(qint64(got), filled);
    QCOMPARE(left.left(int(got)).count('x'), int(filled));
}

void CommandLineTest::portsFilesAreUntrusted_data()
{
    // The user's ports file (or what stands in its place), and a part of
    // what the program must say of it. With a device, COM4 leads to it by
    // the environment, and --measure takes a run too.
    QTest::addColumn<QString>("kind"); // fifo, folder, unreadable, or a file's bytes
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("says");
    const QByteArray huge = "COM4 " + QByteArray(1000000, 'x') + "\n";
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << "is not a regular file (it is a FIFO)";
    QTest::newRow("a folder") << "folder" << QByteArray()
                              << "is not a regular file (it is a folder)";
    QTest::newRow("unreadable") << "unreadable" << QByteArray("COM4=/dev/ttyS0\n")
                                << "could not be read: Permission denied";
    QTest::newRow("a megabyte line") << "file" << huge << "(1000005 characters in all)";
    QTest::newRow("terminal escapes")
        << "file" << QByteArray("COM4=/dev/\x1b]0;owned\x07\x1b[2J\n") << "\\x1b]0;owned\\x07";
    QTest::newRow("a name given twice")
        << "file" << QByteArray("COM3=/dev/ttyS9\r\nCOM3 = /dev/ttyS8  # the new adapter\r\n")
        << "line 1: \"COM3=/dev/ttyS9\" names a port that line 2 names again; line 2 counts";
}

void CommandLineTest::portsFilesAreUntrusted()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, says);
    SimDevice device;
    QVERIFY(device.IsUp());
    Program program(device.LinkPath());
    QVERIFY(QDir(program.Config.path()).mkpath(QStringLiteral("vantrel")));
    const QString path = program.PortsFilePath();
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(program.WritePortsFile(text));
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            if (::geteuid() == 0 && !program.AsAnotherUser())
                QSKIP("root reads every file, and no other user is at hand");
        }
    }
    // A FIFO would hold the program for ever: the bound only catches that.
    for (const QStringList &arguments :
         {QStringList{"--list-ports"}, QStringList{"--measure", "--port", "COM3"}}) {
        program.Out.clear();
        program.Err.clear();
        QVERIFY2(program.Run(arguments, 5000), qPrintable(arguments.join(QLatin1Char(' '))));
        const QString said = program.Out + program.Err;
        QVERIFY2(said.contains(says), qPrintable(said));
        QVERIFY2(said.contains(path), qPrintable(said));
        // Quoted, shortened, escaped: nothing of the file reaches the
        // terminal raw.
        QVERIFY2(said.size() < 8000, qPrintable(QString::number(said.size())));
        QVERIFY(!said.contains(QChar(0x1b)) && !said.contains(QChar(0x07)));
        QVERIFY2(!said.contains(QLatin1String("make the file")), qPrintable(said));
    }
    if (kind == QLatin1String("file") && text.contains("COM3 = ")) { // the later line counts
        QProcessEnvironment env = program.Process.processEnvironment();
        env.remove(QStringLiteral("VANTREL_COM3"));
        program.Process.setProcessEnvironment(env);
        program.Out.clear();
        QVERIFY(program.Run({"--list-ports"}, 5000));
        QVERIFY2(program.Out.contains(QLatin1String("COM3 leads to /dev/ttyS8,")),
                 qPrintable(program.Out));
    }
}

void CommandLineTest::optionsAreStrict_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("device"); // COM4's and COM3's; none there when empty
    // With no display, the window would end with status 1: 2 shows that the
    // options were refused before any window.
    QTest::newRow("a misspelt option")
        << QStringList{"--mesure"} << "Unknown option 'mesure'" << QString();
    QTest::newRow("--output with a field no file's name has")
        << QStringList{"--measure", "--output", "lab-%A.csv"} << "%A is no field" << QString();
    QTest::newRow("--record with --measure")
        << QStringList{"--measure", "--record", "a.csv"} << "--record goes with the window"
        << QString();
    QTest::newRow("--record with a field no file's name has")
        << QStringList{"--record", "lab-%q.csv"} << "%q is no field" << QString();
    QTest::newRow("an argument with --measure")
        << QStringList{"--measure", "COM4"} << "unexpected argument \"COM4\"" << QString();
    QTest::newRow("--format with --list-ports")
        << QStringList{"--list-ports", "--format", "xml"} << "go with --measure" << QString();
    QTest::newRow("--runs alone") << QStringList{"--runs", "2"} << "go with --measure" << QString();
    QTest::newRow("a window's option with --measure")
        << QStringList{"--measure", "-platform", "offscreen"} << "-platform is for the window"
        << QString();
    QTest::newRow("a number that is not")
        << QStringList{"--measure", "--runs", "many"} << "--runs takes a number" << QString();
    // Tags: only on influx lines, and only what line protocol can carry.
    QTest::newRow("--tag with csv") << QStringList{"--measure", "--tag", "bench=A"}
                                    << "--tag goes with --format influx" << QString();
    QTest::newRow("--tag without a value")
        << QStringList{"--measure", "--format", "influx", "--tag", "bench"} << "KEY=VALUE"
        << QString();
    QTest::newRow("--tag ending in a backslash")
        << QStringList{"--measure", "--format", "influx", "--tag", "bench=A\\"}
        << "cannot end in a backslash" << QString();
    QTest::newRow("--tag the program sets")
        << QStringList{"--measure", "--format", "influx", "--tag", "host=lab"}
        << "sets the tag host itself" << QString();
    QTest::newRow("--tag twice") << QStringList{"--measure", "--format", "influx", "--tag",
                                                "a=1",       "--tag",    "a=2"}
                                 << "the tag a is given twice" << QString();
    QStringList longTags{"--measure", "--format", "influx"};
    for (int k = 0; k < 30; ++k)
        longTags << "--tag" << QStringLiteral("t%1=%2").arg(k).arg(QString(250, QLatin1Char('v')));
    QTest::newRow("tags longer than a line") << longTags << "a line is at most 4096" << QString();
    // Tags that leave room for a device name of a few hundred bytes, and a
    // device whose name line protocol escapes to twice its length.
    QStringList roomyTags{"--measure", "--format", "influx"};
    for (int k = 0; k < 13; ++k)
        roomyTags << "--tag" << QStringLiteral("t%1=%2").arg(k).arg(QString(250, QLatin1Char('v')));
    QString commas = QStringLiteral("/tmp/");
    while (commas.size() < 243)
        commas += QStringLiteral(", ");
    QTest::newRow("a device name escaped past a line")
        << roomyTags << "a line is at most 4096" << commas;
    QTest::newRow("--tag with a line end")
        << QStringList{"--measure", "--format", "influx", "--tag", "a=1\n2"} << "control characters"
        << QString();
}

void CommandLineTest::optionsAreStrict()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(QString, device);
    QTemporaryDir elsewhere;
    Program program(device.isEmpty() ? elsewhere.filePath(QStringLiteral("no-such-device"))
                                     : device);
    QVERIFY(program.Run(arguments, 5000));
    QCOMPARE(program.Process.exitCode(), 2);
    QCOMPARE(program.Out, QString());
    QVERIFY2(program.Err.contains(says), qPrintable(program.Err));
    QVERIFY2(program.Err.contains(QLatin1String("usage: vantrel")), qPrintable(program.Err));
}

void CommandLineTest::heldDeviceNamesItsHolder()
{
    // The device by its own name under /dev, held by a second program (this
    // program, measuring on): its lock file there names it.
    SimDevice device;
    QVERIFY(device.IsUp());
    const QString pts = device.PtyPath();
    QVERIFY(pts.startsWith(QLatin1String("/dev/")));
    Program holder(pts);
    // Ended as a user would, whatever the verdict, so that its lock goes.
    const auto release = qScopeGuard([&holder] {
        holder.Process.terminate();
        holder.Process.waitForFinished(5000);
    });
    holder.Process.setArguments({"--measure", "--runs", "0"});
    holder.Process.start();
    QVERIFY(holder.Process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (holder.OutLines().isEmpty() && waited.elapsed() < 1500 + 1000) {
        holder.Process.waitForReadyRead(100);
        holder.Collect();
    }
    QVERIFY(!holder.OutLines().isEmpty()); // it has the port
    QCOMPARE(LockFilesFor(pts).size(), 1);

    Program program(pts);
    QVERIFY(program.Run({"--measure", "--port", "COM4"}, 5000));
    QCOMPARE(program.Process.exitCode(), 3);
    const QString pid = QStringLiteral("pid %1").arg(holder.Process.processId());
    QVERIFY2(
        program.Err.contains(QStringLiteral("another program is using this port: %1").arg(pid)),
        qPrintable(program.Err));
    QVERIFY2(program.Err.contains(QLatin1String("run the command again")), qPrintable(program.Err));
    holder.Process.terminate();
    QVERIFY(holder.Process.waitForFinished(5000));
    QCOMPARE(holder.Process.exitCode(), 0);
    QCOMPARE(LockFilesFor(pts), QStringList{});
}

void CommandLineTest::ownerOnlyDeviceGetsNoGroupAdvice()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    const QString pts = device.PtyPath();
    const QByteArray name = QFile::encodeName(pts);
    // Only root may use it; the program runs as another user, and names the
    // device by its bare name, as Qt opens it: under /dev.
    if (::geteuid() != 0)
        QSKIP("making a device root's alone takes root");
    QCOMPARE(::chown(name.constData(), 0, 0), 0);
    QCOMPARE(::chmod(name.constData(), 0600), 0);
    for (const QString &named : {pts, pts.mid(5)}) {
        Program program(named);
        if (!program.AsAnotherUser())
            QSKIP("no other user is at hand");
        QVERIFY(program.Run({"--measure", "--port", "COM4"}, 5000));
        QCOMPARE(program.Process.exitCode(), 3);
        QVERIFY2(program.Err.contains(QLatin1String("Only its owner, \"root\", may use it")),
                 qPrintable(program.Err));
        QVERIFY2(!program.Err.contains(QLatin1String("adduser")), qPrintable(program.Err));
    }
}

void CommandLineTest::deviceTooLongToLockIsNotBusy()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    // The port's lock file is named after the path, which is longer than a
    // file name may be.
    QTemporaryDir folder;
    const QString link = folder.filePath(QString(250, QLatin1Char('d')));
    QVERIFY(QFile::link(device.LinkPath(), link));
    Program program(link);
    QVERIFY(program.Run({"--measure", "--port", "COM4"}, 5000));
    QCOMPARE(program.Process.exitCode(), 3);
    QVERIFY2(program.Err.contains(QLatin1String("too long for the lock file"))
                 && !program.Err.contains(QLatin1String("another program")),
             qPrintable(program.Err));
    QCOMPARE(device.WaitFor(QStringLiteral("request "), 1, 0), 0);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
