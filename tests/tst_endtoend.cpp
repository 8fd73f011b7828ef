// The real window and serial layer against the simulated device on a
// pseudo-terminal.
#include "app/vantrel.h"
#include "link/qtseriallibrary.h"
#include "measure/volts.h"
#include "support/messagelog.h"
#include "simdevice_client.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <numeric>

namespace {

struct Station
{
    SimDevice Device;
    QtSerialLibrary Library;
    MessageLog Messages;
    std::unique_ptr<Vantrel> Window;

    explicit Station(const QStringList &deviceArguments)
        : Device(deviceArguments)
    {
        Device.MapPort();
        Window = std::make_unique<Vantrel>(Library, Messages.Function());
        Window->Load();
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()))
            qFatal("window not exposed");
    }
};

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void startShowsWhatTheDeviceSent();
    void autoRepeatsEveryHalfSecond();
    void silentDeviceEndsInTheMessage();
    void hangUpMidRunEndsInTheMessage();
};

void EndToEndTest::startShowsWhatTheDeviceSent()
{
    Station station({QStringLiteral("--pattern"), QStringLiteral("noise:7")});
    QVERIFY(station.Device.IsUp());
    QVERIFY(station.Messages.Prompts.isEmpty());
    QTest::mouseClick(station.Window->Command1, Qt::LeftButton);
    QCOMPARE(station.Device.WaitFor(QStringLiteral("answer "), 32), 32);

    const QList<int> sent = station.Device.Answers();
    QCOMPARE(sent.size(), 32);
    for (int k = 1; k <= 24; ++k)
        QCOMPARE(station.Window->Label(k)->text(), ToVolts(std::int16_t(sent[k - 1])));
    const double mean = std::accumulate(sent.begin(), sent.begin() + 24, 0.0) / 24;
    QCOMPARE(station.Window->Label(25)->text(), FormatVolts(double(float(mean)) * 5.083 / 255));
    QCOMPARE(station.Device.RequestSettings().value(0), QStringLiteral("38400,N,8,2"));
}

void EndToEndTest::autoRepeatsEveryHalfSecond()
{
    Station station({QStringLiteral("--pattern"), QStringLiteral("ramp")});
    QVERIFY(station.Device.IsUp());
    QList<qint64> runStarts;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(station.Window->Timer1, &QTimer::timeout, station.Window.get(),
                     [&] { runStarts << clock.elapsed(); });
    QTest::mouseClick(station.Window->Command2, Qt::LeftButton);
    QTest::qWait(2300);
    station.Window->close();
    QVERIFY2(runStarts.size() >= 4 && runStarts.size() <= 5,
             qPrintable(QString::number(runStarts.size())));
    for (int i = 1; i < runStarts.size(); ++i) {
        const qint64 gap = runStarts[i] - runStarts[i - 1];
        QVERIFY2(gap > 400 && gap < 600, qPrintable(QString::number(gap)));
    }
    QCOMPARE(station.Device.WaitFor(QStringLiteral("answer "), 32 * int(runStarts.size())),
             32 * int(runStarts.size()));
}

void EndToEndTest::silentDeviceEndsInTheMessage()
{
    Station station({QStringLiteral("--silent")});
    QVERIFY(station.Device.IsUp());
    QElapsedTimer clock;
    qint64 messageAfter = -1;
    station.Messages.OnShow = [&](const QString &) { messageAfter = clock.elapsed(); };
    clock.start();
    QTest::mouseClick(station.Window->Command1, Qt::LeftButton);
    QCOMPARE(station.Messages.Prompts, QStringList{"No answer from the device"});
    QVERIFY2(messageAfter >= 1900 && messageAfter < 3000, qPrintable(QString::number(messageAfter)));
    QCOMPARE(station.Window->Label(1)->text(), QStringLiteral("L1"));
    QCOMPARE(station.Window->Label(25)->text(), ToVolts(-1));
}

void EndToEndTest::hangUpMidRunEndsInTheMessage()
{
    Station station({QStringLiteral("--hangup-after"), QStringLiteral("10")});
    QVERIFY(station.Device.IsUp());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(station.Window->Command1, Qt::LeftButton);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(station.Messages.Prompts, QStringList{"No answer from the device"});
    QCOMPARE(station.Device.WaitFor(QStringLiteral("hangup"), 1), 1);
    QCOMPARE(station.Window->Label(1)->text(), QStringLiteral("L1"));
    // The window lives on: another Start ends the same way, at once.
    QTest::mouseClick(station.Window->Command1, Qt::LeftButton);
    QCOMPARE(station.Messages.Prompts.size(), 2);
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
