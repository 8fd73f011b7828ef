// Device faults, one row each, against the real window, the real serial
// layer and the simulated device on a pseudo-terminal. Every row runs the
// same body: it checks its own outcome, that no run held the window past the
// bound that catches a hang, that every reading taken was its own request's
// answer, and that nothing of the port (lock file, handle) is left once the
// window has gone.
#include "measure/volts.h"
#include "support/lockfiles.h"
#include "support/pairing.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A second program that opens COM4 and either keeps it until killed or dies
// at once without closing it, as a crashed program would.
pid_t OtherProgramOpens(bool dieAtOnce)
{
    // The child goes on with Qt, which is only safe when no other thread of
    // the test can hold a lock as it forks: that lock would stay locked in
    // the child for ever. Qt Test's watchdog only waits, holding none.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList others;
    for (const QString &thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(thread + QStringLiteral("/comm")));
        const QString name
            = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : thread;
        if (thread.toLongLong() != ::getpid() && name != QLatin1String("QtTest Watchdog"))
            others << name;
    }
    if (!others.isEmpty()) {
        qWarning("the test runs other threads (%s): it cannot fork a second program",
                 qPrintable(others.join(QStringLiteral(", "))));
        return -1;
    }
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // It goes with the test, whatever becomes of the test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        QtSerialLibrary library;
        const char opened = char(library.OPENCOM("COM4:38400,N,8,2"));
        if (::write(ready[1], &opened, 1) != 1 || dieAtOnce)
            ::_exit(0);
        for (;;)
            ::pause();
    }
    // A child that never tells fails the row in seconds, not at Qt Test's
    // timeout.
    char opened = 0;
    pollfd tell{ready[0], POLLIN, 0};
    const bool told
        = ::poll(&tell, 1, 10'000) == 1 && ::read(ready[0], &opened, 1) == 1 && opened == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (dieAtOnce)
        ::waitpid(pid, nullptr, 0);
    return told ? pid : -1;
}

// How long an exchange waits for its answer, at most.
constexpr int Wait = 200;

// The most a run may hold the window before it counts as hung: twice its
// designed time, or that time and a second, whichever is longer, so that a
// loaded machine under sanitizers has room.
qint64 HangBound(qint64 designedMs)
{
    return std::max(2 * designedMs, designedMs + 1000);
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
    QTest::addColumn<QString>("setup");      // "", missing, dangling, held, stale-lock
    QTest::addColumn<QStringList>("device"); // the simulated device's arguments
    QTest::addColumn<int>("runs");           // Start clicks, 500 ms apart
    QTest::addColumn<QString>("message");    // the last run's message, or none
    QTest::addColumn<int>("designedMs");     // the longest a run takes by design
    QTest::addColumn<int>("readout");        // Label25's reading after a message, or 0
    // The device's answer from which its answers change length, or 0.
    QTest::addColumn<int>("changeAt");
    // The longest one exchange takes by design, where the run's length is
    // not: a device that answers just after the wait, which the program
    // takes when it wakes late. 0: the run's designedMs alone.
    QTest::addColumn<int>("exchangeMs");

    const QString noAnswer = "No answer from the device";
    const QStringList ramp{"--pattern", "ramp"};
    const QStringList lineEnd = ramp + QStringList{"--suffix", "13,10", "--line-time"};
    // A run that gives up on a silent device: 10 unanswered exchanges of
    // 200 ms, each but the last followed by the quiet time.
    const int silentRun = 10 * Wait + 9 * QtSerialLibrary::QuietMilliseconds;
    // The exchange that learns the answer's length again waits its whole
    // 200 ms, after a quiet line.
    const int relearn = QtSerialLibrary::QuietBoundMilliseconds + Wait;
    QTest::newRow("port missing") << "missing" << ramp << 1 << noAnswer << 0 << -1 << 0 << 0;
    QTest::newRow("dangling link") << "dangling" << ramp << 1 << noAnswer << 0 << -1 << 0 << 0;
    QTest::newRow("port held by another program")
        << "held" << ramp << 1 << noAnswer << 0 << -1 << 0 << 0;
    QTest::newRow("stale lock file") << "stale-lock" << ramp << 1 << "" << 50 << 0 << 0 << 0;
    QTest::newRow("silent device")
        << "" << QStringList{"--silent"} << 1 << noAnswer << silentRun << -1 << 0 << 0;
    // Every exchange of a device that answers after the wait takes at most
    // this: the answer is dropped when it comes, or taken when the wait
    // ended late enough to see it.
    const int late = QtSerialLibrary::LateAnswerMilliseconds + QtSerialLibrary::SettleMilliseconds;
    // Real-time rows: each says what delay of the device's would flip it.
    // Flips when an answer leaves more than 250 ms after its request (the
    // device scheduled 55 ms or more late): the next exchange may take it,
    // and is excused by the measured times.
    QTest::newRow("late by 205 to 250 ms")
        << "" << (ramp + QStringList{"--late", "205:250"}) << 1 << noAnswer
        << 10 * (QtSerialLibrary::LateAnswerMilliseconds + QtSerialLibrary::SettleMilliseconds)
        << -1 << 0 << late;
    // An answer more than 200 ms after its request (50 ms, then 10 ms, late)
    // misses its exchange: the slot is asked again, and the table still
    // shows what was taken; past 250 ms it is excused as above.
    // Beyond the promise on purpose: the readings it makes wrong are excused
    // by their times, and the rest (no hang, pairing, the port let go) holds.
    QTest::newRow("later than promised, 300 to 350 ms")
        << "" << (ramp + QStringList{"--late", "300:350"}) << 1 << noAnswer
        << 10 * (QtSerialLibrary::LateAnswerMilliseconds + QtSerialLibrary::SettleMilliseconds)
        << -1 << 0 << late;
    QTest::newRow("just in time, 150 ms")
        << "" << (ramp + QStringList{"--latency", "150"}) << 1 << "" << 32 * 150 << 0 << 0 << 0;
    QTest::newRow("just in time, 190 ms")
        << "" << (ramp + QStringList{"--latency", "190"}) << 1 << "" << 32 * 190 << 0 << 0 << 0;
    QTest::newRow("extra bytes after each answer")
        << "" << (ramp + QStringList{"--extra", "3"}) << 3 << "" << 50 << 0 << 0 << 0;
    QTest::newRow("value and line end, at line speed")
        << "" << lineEnd << 3 << "" << 50 << 0 << 0 << 0;
    // A line end more than 200 ms after its request (160 ms, then 100 ms,
    // late) makes an answer short: the length is learned again; past
    // 250 ms it may be taken as a reading, and is excused by its time.
    QTest::newRow("value and line end 5 to 40 ms late")
        << "" << (lineEnd + QStringList{"--suffix-delay", "5:40"}) << 3 << "" << 32 * 41 << 0 << 0
        << 0;
    QTest::newRow("value and line end 0 to 100 ms late")
        << "" << (lineEnd + QStringList{"--suffix-delay", "0:100"}) << 2 << "" << 32 * 101 << 0 << 0
        << 0;
    QTest::newRow("line end from the 40th answer on")
        << "" << (lineEnd + QStringList{"--suffix-from", "40"}) << 3 << "" << 50 + relearn << 0
        << 40 << 0;
    QTest::newRow("line end until the 40th answer")
        << "" << (lineEnd + QStringList{"--suffix-until", "40"}) << 3 << "" << 50 + Wait + relearn
        << 0 << 0 << 0;
    QTest::newRow("zeros only") << "" << QStringList{"--zeros"} << 1 << "The device reads 0 V" << 50
                                << 0 << 0 << 0;
    for (int at : {0, 10, 31})
        QTest::addRow("hang-up at exchange %d", at)
            << "" << (ramp + QStringList{"--hangup-after", QString::number(at)}) << 2 << noAnswer
            << 50 << -1 << 0 << 0;
    QTest::newRow("hang-up in the middle of a wait")
        << ""
        << (ramp + QStringList{"--hangup-after", "5", "--latency", "150", "--hangup-wait", "60"})
        << 1 << noAnswer << 6 * 150 << -1 << 0 << 0;
    // Once back, the port's answers are learned anew.
    QTest::newRow("hang-up, then the device is back")
        << "" << (ramp + QStringList{"--hangup-after", "10", "--return-after", "200"}) << 2 << ""
        << 50 + Wait << 0 << 0 << 0;
}

void FaultTest::faults()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, device);
    QFETCH(int, runs);
    QFETCH(QString, message);
    QFETCH(int, designedMs);
    QFETCH(int, readout);
    QFETCH(int, changeAt);
    QFETCH(int, exchangeMs);

    QTemporaryDir elsewhere;
    pid_t other = 0;
    {
        DeviceStation station(device);
        SimDevice &sim = station.Device;
        // However the row ends, the other program ends too, and the lock
        // file that it or a crash left goes; the window clears its own.
        const auto cleanUp = qScopeGuard([&] {
            if (other > 0) {
                const pid_t held = std::exchange(other, 0);
                ::kill(held, SIGKILL);
                ::waitpid(held, nullptr, 0);
            }
            RemoveStaleLockFiles(sim.LinkPath());
            qunsetenv("VANTREL_COM4");
            qunsetenv("VANTREL_COM3");
        });
        QVERIFY(sim.IsUp());
        if (setup == QLatin1String("missing")) {
            qputenv("VANTREL_COM4",
                    elsewhere.filePath(QStringLiteral("no-such-device")).toLocal8Bit());
            qputenv("VANTREL_COM3",
                    elsewhere.filePath(QStringLiteral("no-such-device")).toLocal8Bit());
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

        QVERIFY(station.Fixture.Open());
        const bool portOpened = station.Messages.Prompts.isEmpty();
        QCOMPARE(portOpened, setup.isEmpty() || setup == QLatin1String("stale-lock"));

        QList<qsizetype> runFrom; // each run's first exchange
        QStringList tableBefore, prompts;
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                QTest::qWait(500);
            station.Messages.Prompts.clear();
            tableBefore = station.Fixture.Table();
            runFrom << station.Library.Exchanges.size();
            station.Fixture.Start();
            prompts = station.Messages.Prompts;
        }
        runFrom << station.Library.Exchanges.size();
        const QList<RecordingLibrary::Exchange> &taken = station.Library.Exchanges;
        qsizetype answered = 0;
        for (const RecordingLibrary::Exchange &e : taken)
            answered += e.reading >= 0 ? 1 : 0;
        if (sim.IsUp())
            QVERIFY(sim.WaitFor(QStringLiteral("answer "), int(answered)) >= answered);
        const QMap<int, SimDevice::Exchange> sent = sim.ExchangesByRequest();
        // Readings that the device's own lateness made wrong, by the times
        // measured: the layer promises nothing for them.
        const QSet<qsizetype> outside = OutsideThePromise(
            taken, sent, qint64(QtSerialLibrary::LateAnswerMilliseconds) * 1'000'000);

        for (int run = 0; run < runs; ++run) {
            // A run holds the window from its first request to its last
            // reading (a give-up's message, built afterwards, is not the
            // run's); an exchange outside the promise may take a reading
            // that starts the run afresh, so each stretch between them
            // counts alone. The first exchange on an open port learns the
            // answer's length in its whole wait.
            qint64 stretchFrom = -1;
            qsizetype stretchStart = 0;
            for (qsizetype i = runFrom[run]; i < runFrom[run + 1]; ++i) {
                if (stretchFrom < 0 || outside.contains(i + 1)) {
                    stretchFrom = taken[i].sentAt;
                    stretchStart = i;
                }
                const qint64 heldMs = (taken[i].readAt - stretchFrom) / 1'000'000;
                const qint64 exchanges = i - stretchStart + 1;
                const qint64 designed = std::max<qint64>(designedMs, exchanges * exchangeMs);
                QVERIFY2(heldMs <= HangBound(designed + (portOpened ? Wait : 0)),
                         qPrintable(QStringLiteral("run %1 held the window %2 ms, %3 exchanges")
                                        .arg(run + 1)
                                        .arg(heldMs)
                                        .arg(exchanges)));
            }
        }
        // A device that answers just after the wait (the rows with an
        // exchange bound) is missed by design; a wait that ended late takes
        // it (rightly), and the run may then go on where it would have given
        // up.
        const QSet<qsizetype> takenLate = exchangeMs > 0
            ? TakenAfterTheirWait(taken, sent, qint64(Wait) * 1'000'000)
            : QSet<qsizetype>{};
        bool lastRunOutside = false;
        for (qsizetype i = runFrom[runs - 1]; i < runFrom[runs]; ++i)
            lastRunOutside = lastRunOutside || outside.contains(i + 1) || takenLate.contains(i + 1);
        if (lastRunOutside) {
            qInfo("exchanges outside the layer's promise, or answers taken after their wait: "
                  "the last run's outcome is not checked");
        } else if (message.isEmpty()) {
            QCOMPARE(prompts, QStringList{});
            // The table shows what the device sent in answer to the run's
            // first 24 accepted exchanges.
            const QList<RecordingLibrary::Exchange> last = taken.mid(runFrom[runs - 1]);
            const QList<int> values = SentFor(last, sent);
            QStringList shown;
            for (qsizetype i = 0; i < last.size() && shown.size() < TableCells; ++i)
                if (last[i].reading > 0)
                    shown << ToVolts(std::int16_t(values[i]));
            QCOMPARE(station.Fixture.Table(), shown);
        } else {
            QCOMPARE(prompts, QStringList{message});
            QCOMPARE(station.Fixture.Table(), tableBefore);
            QCOMPARE(station.Window.Label(ReadoutLabelNumber)->text(),
                     ToVolts(std::int16_t(readout)));
        }
        // From a change of the answers' length until the serial layer learns
        // it again (an exchange that waits its whole 200 ms, after a quiet
        // line), the new bytes may be taken as readings; not after.
        QSet<qsizetype> excused = outside;
        if (changeAt > 0) {
            qsizetype learning = changeAt;
            while (learning < taken.size()
                   && taken[learning].readAt - taken[learning].sentAt < 190'000'000)
                excused << ++learning;
            QVERIFY2(learning < taken.size(), "the answers' new length was never learned");
        }
        const QStringList problems = PairingProblems(taken, sent, excused);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        station.Window.close();

        if (other > 0) {
            const pid_t held = std::exchange(other, 0);
            ::kill(held, SIGKILL);
            ::waitpid(held, nullptr, 0);
            // The other program died holding its lock; it is ours to clear.
            RemoveStaleLockFiles(sim.LinkPath());
        }
        // Nothing of the port is left behind.
        QCOMPARE(LockFilesFor(sim.LinkPath()), QStringList{});
        QCOMPARE(OpenDescriptors(sim.PtyPath()), 0);
    }
}

QTEST_MAIN(FaultTest)
#include "tst_faults.moc"
