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
#include <QSerialPortInfo>
#include <QTest>

#include <csignal>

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
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VANTREL_COM4",
                                 "VANTREL_COM3"})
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

    // Runs to the end, at most `boundMs`; false if it did not end by then.
    bool Run(const QStringList &arguments, int boundMs)
    {
        Process.setArguments(arguments);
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
    QString Out, Err;
};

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
    SimDevice device({QStringLiteral("--pattern"), QStringLiteral("noise:5"),
                      QStringLiteral("--line-time")});
    QVERIFY(device.IsUp());
    Program program(device.LinkPath());
    // Two runs of well under a second each, 500 ms apart.
    QVERIFY(program.Run({"--measure", "--runs", "2", "--format", format}, 2 * 1500 + 1000));
    QCOMPARE(program.Process.exitCode(), 0);
    QCOMPARE(program.Err, QString());
    QCOMPARE(device.WaitFor(QStringLiteral("answer "), 64), 64);
    const QList<int> sent = device.Answers(); // no reading of noise is 0

    QStringList lines = program.OutLines();
    if (format == QLatin1String("csv"))
        QVERIFY(lines.takeFirst().startsWith(QLatin1String("time,port,device,reading1_V,")));
    QCOMPARE(lines.size(), 2);
    for (int run = 0; run < 2; ++run) {
        const QList<int> table = sent.mid(32 * run, 24);
        QStringList volts;
        for (int r : table)
            volts << Volts(r);
        QString time, port, where, mean;
        QStringList shown;
        if (format == QLatin1String("csv")) {
            const QStringList fields = lines[run].split(QLatin1Char(','));
            QCOMPARE(fields.size(), 3 + 24 + 1);
            time = fields[0];
            port = fields[1];
            where = fields[2];
            shown = fields.mid(3, 24);
            mean = fields[27];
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
    QTest::newRow("silent device") << QStringList{"--silent"} << QStringList{} << 4
                                   << "No answer from the device" << silent;
    QTest::newRow("device reads 0 V")
        << QStringList{"--zeros"} << QStringList{} << 5 << "The device reads 0 V" << 200;
    QTest::newRow("no port") << QStringList{} << QStringList{"--port", "COM3"} << 3
                             << "COM3 not available" << 0;
    QTest::newRow("neither port")
        << QStringList{} << QStringList{} << 3 << "COM Interface Error" << 0;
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
        QCOMPARE(line.count(QLatin1Char(',')), 3 + 24);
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
    QVERIFY2(program.Out.contains(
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
        + QByteArray(malformed ? "COM4 /dev/ttyUSB0\n" : "") + "COM4 = "
        + device.LinkPath().toLocal8Bit() + "\n";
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

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
