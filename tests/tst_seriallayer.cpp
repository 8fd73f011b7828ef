// The real serial layer against the simulated device on a pseudo-terminal.
#include "link/qtseriallibrary.h"
#include "simdevice_client.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// One exchange as the measurement run makes it; returns the reading.
std::int16_t Exchange(SerialLibrary &library, double waitMs = 200)
{
    library.TIMEINIT();
    library.SENDBYTE(1);
    library.DELAY(waitMs);
    return library.READBYTE();
}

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
    void hangUpMidUseEndsAtOnce();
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
    // A prompt device is not waited for the whole 200 ms.
    QVERIFY2(ms < 200, qPrintable(QString::number(ms)));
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
    QVERIFY2(ms >= 149 && ms < 250, qPrintable(QString::number(ms)));
}

void SerialLayerTest::strayBytesAreDiscarded_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::newRow("extra bytes after each answer") << QStringList{"--extra", "3"};
    QTest::newRow("stale bytes between exchanges") << QStringList{"--stale", "2"};
}

void SerialLayerTest::strayBytesAreDiscarded()
{
    QFETCH(QStringList, fault);
    SimDevice device(fault + QStringList{"--pattern", "sequence:10,20,30,40,50"});
    QVERIFY(device.IsUp());
    device.MapPort();
    QtSerialLibrary library;
    QCOMPARE(library.OPENCOM("COM4:38400,N,8,1"), 1);
    QList<int> readings;
    for (int i = 0; i < 5; ++i) {
        readings << Exchange(library);
        if (fault.contains(QLatin1String("--stale"))) // on the line before the next request
            QCOMPARE(device.WaitFor(QStringLiteral("stale "), i + 1), i + 1);
    }
    QCOMPARE(readings, (QList<int>{10, 20, 30, 40, 50}));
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
    QVERIFY2(ms < 100, qPrintable(QString::number(ms)));
    QCOMPARE(device.WaitFor(QStringLiteral("hangup"), 1), 1);
}

void SerialLayerTest::noPortOpenReturnsAtOnce()
{
    QtSerialLibrary library;
    library.CLOSECOM();
    std::int16_t reading = 0;
    const qint64 ms = MillisecondsOf([&] { reading = Exchange(library); });
    QCOMPARE(reading, std::int16_t(-1));
    QVERIFY2(ms < 20, qPrintable(QString::number(ms)));
}

QTEST_GUILESS_MAIN(SerialLayerTest)
#include "tst_seriallayer.moc"
