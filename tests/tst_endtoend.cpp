// The real window and serial layer against the simulated device on a
// pseudo-terminal.
// Device faults and their messages are in tst_faults.
#include "measure/volts.h"
#include "support/windowfixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <numeric>

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void startShowsWhatTheDeviceSent();
    void autoRepeatsEveryHalfSecond();
};

void EndToEndTest::startShowsWhatTheDeviceSent()
{
    DeviceStation station({QStringLiteral("--pattern"), QStringLiteral("noise:7")});
    QVERIFY(station.Device.IsUp());
    QVERIFY(station.Fixture.Open());
    QVERIFY(station.Messages.Prompts.isEmpty());
    station.Fixture.Start();
    QCOMPARE(station.Device.WaitFor(QStringLiteral("answer "), 32), 32);

    const QList<int> sent = station.Device.Answers();
    QCOMPARE(sent.size(), 32);
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(station.Window.Label(k)->text(), ToVolts(std::int16_t(sent[k - 1])));
    const double mean = std::accumulate(sent.begin(), sent.begin() + 24, 0.0) / 24;
    QCOMPARE(station.Window.Label(25)->text(), FormatVolts(double(float(mean)) * 5.083 / 255));
    QCOMPARE(station.Device.RequestSettings().value(0), QStringLiteral("38400,N,8,2"));
}

void EndToEndTest::autoRepeatsEveryHalfSecond()
{
    // The period itself is the benchmark's to measure; here each tick must
    // come, and start one whole run, well within twice the period.
    DeviceStation station({QStringLiteral("--pattern"), QStringLiteral("ramp")});
    QVERIFY(station.Device.IsUp());
    QVERIFY(station.Fixture.Open());
    QList<qint64> runStarts;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(station.Window.Timer1, &QTimer::timeout, &station.Window,
                     [&] { runStarts << clock.elapsed(); });
    QTest::mouseClick(station.Window.Command2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(runStarts.size() >= 4, 4 * 1000 + 1000);
    station.Window.close();
    QVERIFY2(runStarts.first() <= 1000, qPrintable(QString::number(runStarts.first())));
    for (int i = 1; i < runStarts.size(); ++i) {
        const qint64 gap = runStarts[i] - runStarts[i - 1];
        QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
    }
    QCOMPARE(station.Device.WaitFor(QStringLiteral("answer "), 32 * int(runStarts.size())),
             32 * int(runStarts.size()));
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
