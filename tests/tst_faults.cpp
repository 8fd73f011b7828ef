// Device faults, one row each, against the real window, the real serial
// layer and the simulated device on a pseudo-terminal. Every row checks its
// own outcome and that the window was never held past its bound, that every
// reading taken was its own request's answer, and that nothing of the port
// (lock file, handle) is left once the window has gone.
#include "app/vantrel.h"
#include "link/qtseriallibrary.h"
#include "measure/volts.h"
#include "simdevice_client.h"
#include "support/messagelog.h"
#include "support/pairing.h"
#include "support/recordinglibrary.h"
#include "support/shownwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

// A second program that opens COM4 and either keeps it until killed or dies
// at once without closing it, as a crashed program would.
pid_t OtherProgramOpens(bool dieAtOnce)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        QtSerialLibrary library;
        const char opened = char(library.OPENCOM("COM4:38400,N,8,2"));
        if (::write(ready[1], &opened, 1) != 1 || dieAtOnce)
            ::_exit(0);
        for (;;)
            ::pause();
    }
    char opened = 0;
    const bool told = ::read(ready[0], &opened, 1) == 1 && opened == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (dieAtOnce)
        ::waitpid(pid, nullptr, 0);
    return told ? pid : -1;
}

// Lock files that name `path`, wherever Qt puts them.
QStringList LockFilesFor(const QString &path)
{
    QString key = path;
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const char *folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"})
        for (const QString &name : QDir(QLatin1String(folder)).entryList({"LCK..*"}, QDir::Files))
            if (name.contains(key))
                found << QLatin1String(folder) + QLatin1Char('/') + name;
    return found;
}

// This process's open descriptors that lead to `device`.
int DescriptorsOn(const QString &device)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == device ? 1 : 0;
    return count;
}

} // namespace

class FaultTest : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
};

void FaultTest::faults_data()
{
    QTest::addColumn<QString>("setup");       // "", missing, dangling, held, stale-lock, paced
    QTest::addColumn<QStringList>("device");  // the simulated device's arguments
    QTest::addColumn<int>("runs");            // Start clicks, 500 ms apart
    QTest::addColumn<QString>("message");     // the last run's message, or none
    QTest::addColumn<int>("boundMs");         // the longest a run may hold the window: at
                                              // most 200 ms an exchange, 10 rejections a slot

    const QString noAnswer = "No answer from the device";
    const QStringList ramp{"--pattern", "ramp"};
    QTest::newRow("port missing") << "missing" << ramp << 1 << noAnswer << 50;
    QTest::newRow("dangling link") << "dangling" << ramp << 1 << noAnswer << 50;
    QTest::newRow("port held by another program") << "held" << ramp << 1 << noAnswer << 50;
    QTest::newRow("stale lock file") << "stale-lock" << ramp << 1 << "" << 1000;
    QTest::newRow("silent device") << "" << QStringList{"--silent"} << 1 << noAnswer << 3000;
    QTest::newRow("late by 205 to 300 ms")
        << "" << (ramp + QStringList{"--late", "205:300"}) << 1 << noAnswer
        << 10 * (300 + QtSerialLibrary::SettleMilliseconds) + 100;
    QTest::newRow("just in time, 150 ms")
        << "" << (ramp + QStringList{"--latency", "150"}) << 1 << "" << 32 * 200 + 300;
    QTest::newRow("just in time, 190 ms")
        << "" << (ramp + QStringList{"--latency", "190"}) << 1 << "" << 32 * 200 + 300;
    // Paced exchanges: the device's stray bytes, sent 1 ms after each answer,
    // lie waiting before every request.
    QTest::newRow("stale bytes before each request, 500 exchanges")
        << "paced" << (ramp + QStringList{"--stale", "2"}) << 500 << "" << 50;
    QTest::newRow("extra bytes after each answer")
        << "" << (ramp + QStringList{"--extra", "3"}) << 3 << "" << 1000;
    QTest::newRow("zeros only") << "" << QStringList{"--zeros"} << 1 << "The device reads 0 V"
                                << 1000;
    for (int at : {0, 10, 31})
        QTest::addRow("hang-up at exchange %d", at)
            << "" << (ramp + QStringList{"--hangup-after", QString::number(at)}) << 1
            << noAnswer << 1000;
    QTest::newRow("hang-up in the middle of a wait")
        << "" << (ramp + QStringList{"--hangup-after", "5", "--latency", "150", "--hangup-wait", "60"})
        << 1 << noAnswer << 1000;
    QTest::newRow("hang-up, then the device is back")
        << "" << (ramp + QStringList{"--hangup-after", "10", "--return-after", "200"}) << 2 << ""
        << 1000;
}

void FaultTest::faults()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, device);
    QFETCH(int, runs);
    QFETCH(QString, message);
    QFETCH(int, boundMs);

    SimDevice sim(device);
    QVERIFY(sim.IsUp());
    sim.MapPort();
    QTemporaryDir elsewhere;
    pid_t other = 0;
    if (setup == QLatin1String("missing")) {
        qputenv("VANTREL_COM4", elsewhere.filePath(QStringLiteral("no-such-device")).toLocal8Bit());
        qputenv("VANTREL_COM3", elsewhere.filePath(QStringLiteral("no-such-device")).toLocal8Bit());
    } else if (setup == QLatin1String("dangling")) {
        const QString link = elsewhere.filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), link));
        qputenv("VANTREL_COM4", link.toLocal8Bit());
        qputenv("VANTREL_COM3", link.toLocal8Bit());
    } else if (setup == QLatin1String("held")) {
        other = OtherProgramOpens(false);
        QVERIFY(other > 0);
    } else if (setup == QLatin1String("stale-lock")) {
        QVERIFY(OtherProgramOpens(true) > 0);
        QVERIFY(!LockFilesFor(sim.LinkPath()).isEmpty()); // left behind by the "crash"
    }

    {
        QtSerialLibrary real;
        RecordingLibrary library(real);
        MessageLog messages;
        Vantrel window(library, messages.Function());
        window.Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool portOpened = messages.Prompts.isEmpty();
        QCOMPARE(portOpened, setup.isEmpty() || setup == QLatin1String("stale-lock")
                                 || setup == QLatin1String("paced"));

        for (int exchange = 0; setup == QLatin1String("paced") && exchange < runs; ++exchange) {
            QElapsedTimer held;
            held.start();
            library.TIMEINIT();
            library.SENDBYTE(1);
            library.DELAY(200);
            QVERIFY(library.READBYTE() > 0);
            QVERIFY(held.elapsed() <= boundMs);
            // The stray bytes are on the line before the next request.
            QCOMPARE(sim.WaitFor(QStringLiteral("stale "), exchange + 1), exchange + 1);
        }
        for (int run = 0; setup != QLatin1String("paced") && run < runs; ++run) {
            if (run > 0)
                QTest::qWait(500);
            messages.Prompts.clear();
            const QStringList tableBefore = TableTexts(window);
            QElapsedTimer held;
            held.start();
            QTest::mouseClick(window.Command1, Qt::LeftButton);
            QVERIFY2(held.elapsed() <= boundMs,
                     qPrintable(QStringLiteral("run %1 held the window %2 ms")
                                    .arg(run + 1)
                                    .arg(held.elapsed())));
            const bool last = run == runs - 1;
            if (!last)
                continue;
            if (message.isEmpty()) {
                QCOMPARE(messages.Prompts, QStringList{});
                for (int k = 1; k <= 24; ++k)
                    QCOMPARE(window.Label(k)->text(),
                             ToVolts(window.Samples[std::size_t(5 * k - 4)]));
            } else {
                QCOMPARE(messages.Prompts, QStringList{message});
                QCOMPARE(TableTexts(window), tableBefore);
            }
        }
        if (sim.IsUp())
            sim.WaitFor(QStringLiteral("answer "), 1, 100);
        const QStringList problems = PairingProblems(library.Exchanges, sim.ExchangesByRequest());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        window.close();
    }

    if (other > 0) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }
    // Nothing of the port is left behind (the other program's lock is its own).
    if (other == 0)
        QCOMPARE(LockFilesFor(sim.LinkPath()), QStringList{});
    QCOMPARE(DescriptorsOn(sim.PtyPath()), 0);
    qunsetenv("VANTREL_COM4");
    qunsetenv("VANTREL_COM3");
}

QTEST_MAIN(FaultTest)
#include "tst_faults.moc"
