// Long use: runs back to back against a device that misbehaves at random,
// and against a good one, through the real window and serial layer.
// VANTREL_CHAOS_RUNS sets the number of chaotic runs (100 by default),
// VANTREL_CHAOS_SEED the device's seed.
#include "measure/volts.h"
#include "support/pairing.h"
#include "support/windowfixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// A started station: the device up, the window on screen, its port open.
bool Started(DeviceStation &station)
{
    return station.Device.IsUp() && station.Fixture.Open() && station.Messages.Prompts.isEmpty();
}

} // namespace

class EnduranceTest : public QObject
{
    Q_OBJECT

private slots:
    void thousandRunsLeaveNoDescriptorsBehind();
    void chaoticDeviceNeverMixesUpReadings();
};

void EnduranceTest::thousandRunsLeaveNoDescriptorsBehind()
{
    DeviceStation station({QStringLiteral("--pattern"), QStringLiteral("noise")}, false);
    QVERIFY(Started(station));
    QTest::mouseClick(station.Window.Command1, Qt::LeftButton);
    const int before = OpenDescriptors();
    for (int run = 0; run < 1000; ++run)
        station.Window.Command1->click();
    QCOMPARE(station.Messages.Prompts, QStringList{});
    QCOMPARE(OpenDescriptors(), before);
}

void EnduranceTest::chaoticDeviceNeverMixesUpReadings()
{
    const int runs = qEnvironmentVariableIsSet("VANTREL_CHAOS_RUNS")
        ? qEnvironmentVariableIntValue("VANTREL_CHAOS_RUNS")
        : 100;
    const QString seed = qEnvironmentVariableIsSet("VANTREL_CHAOS_SEED")
        ? qEnvironmentVariable("VANTREL_CHAOS_SEED")
        : QStringLiteral("20261212");
    DeviceStation station(
        {QStringLiteral("--chaos"), seed, QStringLiteral("--pattern"), QStringLiteral("noise")});
    QVERIFY(Started(station));

    int completed = 0, noAnswer = 0, zeroVolts = 0;
    qint64 longestHeld = 0;
    for (int run = 0; run < runs; ++run) {
        station.Messages.Prompts.clear();
        const qsizetype exchangesBefore = station.Library.Exchanges.size();
        QElapsedTimer held;
        held.start();
        station.Window.Command1->click();
        const qint64 ms = held.elapsed();
        longestHeld = std::max(longestHeld, ms);
        // Each exchange waits 200 ms at most, then at most the quiet bound;
        // twice that catches a hang with room for a loaded machine.
        const qsizetype exchanges = station.Library.Exchanges.size() - exchangesBefore;
        QVERIFY2(ms <= 2 * exchanges * (200 + QtSerialLibrary::QuietBoundMilliseconds) + 1000,
                 qPrintable(QStringLiteral("run %1: %2 exchanges held the window %3 ms")
                                .arg(run + 1)
                                .arg(exchanges)
                                .arg(ms)));
        const QStringList &prompts = station.Messages.Prompts;
        if (prompts.isEmpty()) {
            ++completed;
            for (int k = 1; k <= 24; ++k)
                QCOMPARE(station.Window.Label(k)->text(),
                         ToVolts(station.Window.Samples[std::size_t(5 * k - 4)]));
        } else {
            QCOMPARE(prompts.size(), 1);
            // A user reads the message before the next Start; a device that
            // hung up is back within 200 ms.
            QTest::qWait(250);
            if (prompts.first() == QLatin1String("No answer from the device"))
                ++noAnswer;
            else if (prompts.first() == QLatin1String("The device reads 0 V"))
                ++zeroVolts;
            else
                QFAIL(qPrintable(prompts.first()));
        }
        station.Device.Lines(); // keeps the device's report pipe flowing
    }
    station.Device.WaitFor(QStringLiteral("answer "), 1, 100);
    const QMap<int, SimDevice::Exchange> sent = station.Device.ExchangesByRequest();
    // The chaotic device keeps its late answers within 250 ms of their
    // requests; one that a loaded machine lets out later breaks the layer's
    // promise, and the readings it makes wrong are excused by their times.
    const QSet<qsizetype> outside
        = OutsideThePromise(station.Library.Exchanges, sent,
                            qint64(QtSerialLibrary::LateAnswerMilliseconds) * 1'000'000);
    const QStringList problems = PairingProblems(station.Library.Exchanges, sent, outside);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join(QLatin1Char('\n'))));

    int taken = 0;
    for (const RecordingLibrary::Exchange &e : station.Library.Exchanges)
        taken += e.reading > 0 ? 1 : 0;
    const QStringList lines = station.Device.Lines();
    qInfo("chaos: %d runs: %d completed, %d gave up with no answer, %d with 0 V; "
          "%lld exchanges, %d readings taken, all paired with their own requests but %lld "
          "that a device later than promised made wrong; "
          "device: %lld requests, %lld hang-ups; longest run %lld ms",
          runs, completed, noAnswer, zeroVolts, qlonglong(station.Library.Exchanges.size()), taken,
          qlonglong(outside.size()),
          qlonglong(lines.filter(QRegularExpression(QStringLiteral("^request "))).size()),
          qlonglong(lines.filter(QRegularExpression(QStringLiteral("^hangup"))).size()),
          longestHeld);
    QCOMPARE(completed + noAnswer + zeroVolts, runs);
    QVERIFY(completed > 0);
}

QTEST_MAIN(EnduranceTest)
#include "tst_endurance.moc"
