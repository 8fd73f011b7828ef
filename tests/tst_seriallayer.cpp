// The real serial layer against the simulated device on a pseudo-terminal.
#include "link/qtseriallibrary.h"
#include "simdevice_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One exchange as the measurement run makes it; returns the reading.
std::int16_t Exchange(SerialLibrary &library, double waitMs = 200)
{
    library.TIMEINIT();
    library.SENDBYTE(1);
    library.DELAY(waitMs);
    return library.READBYTE();
}

// What the serial layer traces while it lives ("answers are 4 bytes long",
// "learning the answers' length again: ..."), a line each; other messages go
// where they went.
class LinkTrace
{
public:
    LinkTrace()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vantrel.link.debug=true"));
        Lines().clear();
        Before() = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (qstrcmp(context.category, "vantrel.link") == 0)
                    Lines() << message;
                else if (Before())
                    Before()(type, context, message);
            });
    }
    ~LinkTrace()
    {
        qInstallMessageHandler(Before());
        QLoggingCategory::setFilterRules(QString());
    }
    // The lines that begin with `start`.
    QStringList Starting(const QString &start) const
    {
        QStringList found;
        for (const QString &line : Lines())
            if (line.startsWith(start))
                found << line;
        return found;
    }

private:
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }
    static QtMessageHandler &Before()
    {
        static QtMessageHandler before = nullptr;
        return before;
    }
};

qint64 MillisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.elapsed();
}

} // namespace

class SerialLayerTest : public QObject
{
    Q_OBJECT

private slots:
    void settingsArriveAsSet_data();
    void settingsArriveAsSet();
    void exchangeReturnsTheDevicesByte();
    void silenceGivesMinusOneAfterTheWait();
    void strayBytesAreDiscarded_data();
    void strayBytesAreDiscarded();
    void refusedOrBadSettingsOpenNothing_data();
    void refusedOrBadSettingsOpenNothing();
    void heldPortCannotBeOpenedTwice();
    void failedOpensSayWhy_data();
    void failedOpensSayWhy();
    void hangUpMidUseEndsAtOnce();
    void failedReopenKeepsItsReason();
    void slowRoutinesKeepTheirBounds_data();
    void slowRoutinesKeepTheirBounds();
    void noPortOpenReturnsAtOnce();
};

void SerialLayerTest::settingsArriveAsSet_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("seen");
    QTest::newRow("start-up COM4") << QByteArray("COM4:38400,N,8,2") << "38400,N,8,2";
    QTest::newRow("start-up COM3") << QByteArray("COM3:38400,N,8,2") << "38400,N,8,2";
    QTest::newRow("box COM4") << QByteArray("COM4:38400,N,8,1") << "38400,N,8,1";
    QTest::newRow("box COM3") << QByteArray("COM3:38400,N,8,1") << "38400,N,8,1";
    QTest::newRow("other baud") << QByteArray("COM4:9600,N,8,1") << "9600,N,8,1";
}

void SerialLayerTest::settingsArriveAsSet()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, seen);
    SimDevice device;
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM(settings.constData()), 1);
    QCOMPARE(Exchange(library), 128);
    QCOMPARE(device.WaitFor(QStringLiteral("request "), 1), 1);
    QCOMPARE(device.RequestSettings(), QStringList{seen});
}

void SerialLayerTest::exchangeReturnsTheDevicesByte()
{
    SimDevice device({QStringLiteral("--pattern"), QStringLiteral("sequence:255,0,7,200")});
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,2"), 1);
    QList<int> readings;
    const qint64 ms = MillisecondsOf([&] {
        for (int i = 0; i < 4; ++i)
            readings << Exchange(library);
    });
    QCOMPARE(readings, (QList<int>{255, 0, 7, 200}));
    // A prompt device is not waited for the whole 200 ms of each exchange.
    QVERIFY2(ms < 4 * 200, qPrintable(QString::number(ms)));
}

void SerialLayerTest::silenceGivesMinusOneAfterTheWait()
{
    SimDevice device({QStringLiteral("--silent")});
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,2"), 1);
    std::int16_t reading = 0;
    const qint64 ms = MillisecondsOf([&] { reading = Exchange(library, 150); });
    QCOMPARE(reading, std::int16_t(-1));
    // The whole wait, never less; more only on a loaded machine.
    QVERIFY2(ms >= 149 && ms < 150 + 1000, qPrintable(QString::number(ms)));
}

void SerialLayerTest::strayBytesAreDiscarded_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<int>("exchanges");
    // Whether every answer is taken whole at its learned length, so that its
    // length is learned once: the extra bytes come with the answer, and are
    // framed as part of it; stale ones come after, and are not.
    QTest::addColumn<bool>("framed");
    QTest::newRow("extra bytes after each answer") << QStringList{"--extra", "3"} << 100 << true;
    QTest::newRow("stale bytes between exchanges") << QStringList{"--stale", "2"} << 100 << false;
    // Later than the first exchange's wait, which learns the answers' length
    // and so cannot tell a stray byte from an answer: the drain before the
    // next request is what keeps it from being read as the next reading.
    QTest::newRow("a stale byte after the first exchange's wait")
        << QStringList{"--stale", "1", "--stale-after", "230"} << 3 << false;
}

void SerialLayerTest::strayBytesAreDiscarded()
{
    QFETCH(QStringList, fault);
    QFETCH(int, exchanges);
    QFETCH(bool, framed);
    const LinkTrace trace;
    SimDevice device(fault + QStringList{"--pattern", "sequence:10,20,30,40,50"});
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,1"), 1);
    QList<int> readings;
    for (int i = 0; i < exchanges; ++i) {
        readings << Exchange(library);
        if (fault.contains(QLatin1String("--stale"))) // on the line before the next request
            QCOMPARE(device.WaitFor(QStringLiteral("stale "), i + 1), i + 1);
    }
    for (int i = 0; i < exchanges; ++i)
        QCOMPARE(readings[i], 10 * (i % 5 + 1));
    // An answer framed short of its length would leave its reading right,
    // but wait out every exchange's bound and learn the length each time.
    if (framed) {
        QCOMPARE(trace.Starting(QStringLiteral("answers are ")),
                 QStringList{QStringLiteral("answers are 4 bytes long")});
        QCOMPARE(trace.Starting(QStringLiteral("learning the answers' length again")),
                 QStringList{});
    }
}

void SerialLayerTest::refusedOrBadSettingsOpenNothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    // A pseudo-terminal keeps 8 data bits and no parity whatever it is asked.
    QTest::newRow("parity the line refuses") << QByteArray("COM4:38400,E,8,1");
    QTest::newRow("data bits the line refuses") << QByteArray("COM4:38400,N,7,1");
    QTest::newRow("malformed") << QByteArray("COM4:38400,N,8");
    QTest::newRow("unmapped port") << QByteArray("COM9:38400,N,8,1");
}

void SerialLayerTest::refusedOrBadSettingsOpenNothing()
{
    QFETCH(QByteArray, settings);
    SimDevice device;
    QVERIFY(device.IsUp());
    device.MapPort();
    qputenv("VANTREL_COM9", "/nonexistent/vantrel-device");
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM(settings.constData()), 0);
    QCOMPARE(Exchange(library), -1);
    QCOMPARE(device.WaitFor(QStringLiteral("request "), 1, 100), 0);
    qunsetenv("VANTREL_COM9");
}

void SerialLayerTest::heldPortCannotBeOpenedTwice()
{
    SimDevice device;
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary first;
    QtSerialLibrary second;
    QCOMPARE(first.OPENCOM("COM4:38400,N,8,2"), 1);
    QCOMPARE(second.OPENCOM("COM4:38400,N,8,2"), 0);
    QCOMPARE(Exchange(first), 128);
    first.CLOSECOM();
    QCOMPARE(second.OPENCOM("COM4:38400,N,8,2"), 1);
    QCOMPARE(Exchange(second), 128);
}

void SerialLayerTest::failedOpensSayWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("detail"); // a part of the detail, or empty for none
    QTest::newRow("missing") << "missing" << QByteArray("COM4:38400,N,8,2")
                             << int(LinkProblem::NoDevice) << "";
    QTest::newRow("dangling link")
        << "dangling" << QByteArray("COM4:38400,N,8,2") << int(LinkProblem::DanglingLink) << "gone";
    QTest::newRow("held by another program")
        << "held" << QByteArray("COM4:38400,N,8,2") << int(LinkProblem::Busy) << "pid ";
    QTest::newRow("a setting not taken")
        << "" << QByteArray("COM4:38400,E,8,2") << int(LinkProblem::SettingRefused) << "parity";
    QTest::newRow("malformed") << "" << QByteArray("COM4:38400") << int(LinkProblem::BadSettings)
                               << "";
    // Permission denied cannot be made to happen for root; its wording is
    // checked in tst_messages.
    if (::geteuid() != 0)
        QTest::newRow("permission denied") << "no-access" << QByteArray("COM4:38400,N,8,2")
                                           << int(LinkProblem::PermissionDenied) << "";
}

void SerialLayerTest::failedOpensSayWhy()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, settings);
    QFETCH(int, problem);
    QFETCH(QString, detail);
    SimDevice device;
    QVERIFY(device.IsUp());
    device.MapPort();
    QTemporaryDir elsewhere;
    QString path = device.LinkPath();
    pid_t other = 0;
    int release[2] = {-1, -1}; // closing [1] lets the other program end cleanly
    if (setup == QLatin1String("missing")) {
        path = elsewhere.filePath(QStringLiteral("no-such-device"));
    } else if (setup == QLatin1String("dangling")) {
        path = elsewhere.filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), path));
    } else if (setup == QLatin1String("held")) {
        int ready[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(release) == 0);
        other = ::fork();
        if (other == 0) {
            ::close(release[1]);
            {
                QtSerialLibrary holder;
                const char opened = char(holder.OPENCOM("COM4:38400,N,8,2"));
                char end = 0;
                if (::write(ready[1], &opened, 1) == 1) [[maybe_unused]]
                    const ssize_t got = ::read(release[0], &end, 1);
            } // closes the port and removes its lock
            ::_exit(0);
        }
        ::close(release[0]);
        char opened = 0;
        QVERIFY(::read(ready[0], &opened, 1) == 1 && opened == 1);
        ::close(ready[0]);
        ::close(ready[1]);
    } else if (setup == QLatin1String("no-access")) {
        QVERIFY(QFile::setPermissions(device.PtyPath(), QFileDevice::Permissions()));
    }
    qputenv("VANTREL_COM4", path.toLocal8Bit());

    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM(settings.constData()), 0);
    const LinkStatus status = library.Status();
    if (other > 0) {
        ::close(release[1]);
        ::waitpid(other, nullptr, 0);
    }
    QCOMPARE(int(status.problem), problem);
    QCOMPARE(status.settings, QString::fromLatin1(settings));
    if (problem != int(LinkProblem::BadSettings))
        QCOMPARE(status.device, path);
    if (detail.isEmpty())
        QVERIFY2(status.detail.isEmpty() || problem == int(LinkProblem::PermissionDenied),
                 qPrintable(status.detail));
    else
        QVERIFY2(status.detail.contains(detail), qPrintable(status.detail));
    if (setup == QLatin1String("held"))
        QVERIFY2(status.detail.contains(QString::number(other)), qPrintable(status.detail));
    // Nothing is open after a failure.
    QCOMPARE(Exchange(library), -1);
}

void SerialLayerTest::hangUpMidUseEndsAtOnce()
{
    SimDevice device({QStringLiteral("--hangup-after"), QStringLiteral("2")});
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,2"), 1);
    QCOMPARE(Exchange(library), 128);
    QCOMPARE(Exchange(library), 128);
    // The third request finds the line hung up, and so do all after it.
    QList<int> readings;
    const qint64 ms = MillisecondsOf([&] {
        for (int i = 0; i < 5; ++i)
            readings << Exchange(library);
    });
    QCOMPARE(readings, QList<int>(5, -1));
    // At once: far below even one exchange's wait (1000 only for a loaded machine).
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QCOMPARE(library.Status().device, device.LinkPath());
    QCOMPARE(device.WaitFor(QStringLiteral("hangup"), 1), 1);
}

void SerialLayerTest::failedReopenKeepsItsReason()
{
    // The port is opened through a link of the user's; the device goes away
    // and the link is left leading nowhere, as when an adapter is unplugged.
    SimDevice device({QStringLiteral("--hangup-after"), QStringLiteral("1")});
    QVERIFY(device.IsUp());
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("adapter"));
    QVERIFY(QFile::link(device.PtyPath(), link));
    qputenv("VANTREL_COM4", QFile::encodeName(link));
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,2"), 1);
    QCOMPARE(Exchange(library), 128);
    QCOMPARE(Exchange(library), -1); // the hang-up
    const QString gone = folder.filePath(QStringLiteral("unplugged"));
    QVERIFY(QFile::remove(link) && QFile::link(gone, link));
    QCOMPARE(Exchange(library), -1); // tries to open it again, and cannot
    const LinkStatus status = library.Status();
    QCOMPARE(status.problem, LinkProblem::DanglingLink);
    QCOMPARE(status.detail, gone);
    QCOMPARE(status.device, link);
    qunsetenv("VANTREL_COM4");
}

void SerialLayerTest::slowRoutinesKeepTheirBounds_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<int>("boundMs"); // the routine's own bound, from seriallibrary.h
    QTest::addRow("TIMEINIT after an unanswered exchange")
        << QStringList{"--silent"} << QtSerialLibrary::QuietBoundMilliseconds;
    QTest::addRow("TIMEINIT after a late answer")
        << QStringList{"--late", "240"} << QtSerialLibrary::QuietBoundMilliseconds;
    QTest::addRow("TIMEINIT after a lost port")
        << QStringList{"--hangup-after", "0", "--return-after", "0"}
        << QtSerialLibrary::QuietBoundMilliseconds;
}

void SerialLayerTest::slowRoutinesKeepTheirBounds()
{
    QFETCH(QStringList, device);
    QFETCH(int, boundMs);
    SimDevice sim(device);
    QVERIFY(sim.IsUp());
    sim.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,2"), 1);
    // Twice the bound, or the bound and a second: room for a loaded machine.
    const qint64 hang = std::max(2 * boundMs, boundMs + 1000);
    for (int i = 0; i < 3; ++i) {
        library.TIMEINIT();
        library.SENDBYTE(1);
        const qint64 delayMs = MillisecondsOf([&] { library.DELAY(200); });
        QVERIFY2(delayMs < 200 + 1000, qPrintable(QString::number(delayMs)));
        library.READBYTE();
        const qint64 ms = MillisecondsOf([&] { library.TIMEINIT(); });
        QVERIFY2(ms < hang, qPrintable(QStringLiteral("TIMEINIT took %1 ms").arg(ms)));
    }
}

void SerialLayerTest::noPortOpenReturnsAtOnce()
{
    QtSerialLibrary library;
    library.CLOSECOM();
    std::int16_t reading = 0;
    const qint64 ms = MillisecondsOf([&] { reading = Exchange(library); });
    QCOMPARE(reading, std::int16_t(-1));
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
}

QTEST_GUILESS_MAIN(SerialLayerTest)
#include "tst_seriallayer.moc"
