// Settings texts and port names.
#include "link/linesettings.h"
#include "link/portnames.h"

#include <QTest>

// Data-driven Qt Test case. Each *_data slot builds named rows, and its partner slot runs once per
// row, reading the columns with QFETCH.
class LineSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesSettings_data();
    void parsesSettings();
    void mapsPortNames_data();
    void mapsPortNames();
};

void LineSettingsTest::parsesSettings_data()
{
    // The columns after "valid" are fetched only for rows that must parse, so invalid rows may
    // hold any values there.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    const int none = QSerialPort::NoParity;
    // Adds a row that must parse, with the expected port, baud, parity as an int, data bits, and
    // stop bits given as 1 or 2.
    auto good = [](const char *row, QByteArray text, const char *port, int baud, int parity,
                   int data, int stop) {
        QTest::newRow(row) << text << true << QString::fromLatin1(port) << baud << parity << data
                           << stop;
    };
    auto bad = [](const char *row, QByteArray text) {
        // Invalid rows carry a null port and zeros, which parsesSettings never fetches.
        QTest::newRow(row) << text << false << QString() << 0 << 0 << 0 << 0;
    };
    good("start-up COM4", "COM4:38400,N,8,2", "COM4", 38400, none, 8, 2);
    good("start-up COM3", "COM3:38400,N,8,2", "COM3", 38400, none, 8, 2);
    good("box COM4", "COM4:38400,N,8,1", "COM4", 38400, none, 8, 1);
    good("box COM3", "COM3:38400,N,8,1", "COM3", 38400, none, 8, 1);
    good("even 7 bits", "COM1:9600,E,7,1", "COM1", 9600, QSerialPort::EvenParity, 7, 1);
    good("odd", "COM12:115200,O,8,1", "COM12", 115200, QSerialPort::OddParity, 8, 1);
    good("mark 5 bits", "COM2:1200,M,5,2", "COM2", 1200, QSerialPort::MarkParity, 5, 2);
    // COM256 is the highest port that is accepted. COM257, COM0 and COM04 are rejected below.
    good("space 6 bits", "COM256:300,S,6,1", "COM256", 300, QSerialPort::SpaceParity, 6, 1);

    bad("empty", "");
    bad("no colon", "COM438400,N,8,2");
    bad("no port", ":38400,N,8,2");
    bad("other port name", "LPT1:38400,N,8,2");
    bad("port 0", "COM0:38400,N,8,2");
    bad("port leading zero", "COM04:38400,N,8,2");
    bad("port too high", "COM257:38400,N,8,2");
    bad("lower-case port", "com4:38400,N,8,2");
    bad("three fields", "COM4:38400,N,8");
    bad("five fields", "COM4:38400,N,8,2,1");
    bad("trailing comma", "COM4:38400,N,8,2,");
    bad("baud zero", "COM4:0,N,8,2");
    bad("baud negative", "COM4:-38400,N,8,2");
    bad("baud plus", "COM4:+38400,N,8,2");
    bad("baud huge", "COM4:99999999999,N,8,2");
    bad("baud text", "COM4:fast,N,8,2");
    bad("parity lower-case", "COM4:38400,n,8,2");
    bad("parity word", "COM4:38400,NO,8,2");
    bad("parity unknown", "COM4:38400,X,8,2");
    bad("data 4", "COM4:38400,N,4,2");
    bad("data 9", "COM4:38400,N,9,2");
    bad("stop 0", "COM4:38400,N,8,0");
    bad("stop 1.5", "COM4:38400,N,8,1.5");
    bad("stop 3", "COM4:38400,N,8,3");
    bad("space inside", "COM4: 38400,N,8,2");
    bad("second colon", "COM4:38400:N,8,2");
}

void LineSettingsTest::parsesSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // The view spans exactly text.size() bytes, so the empty row passes an empty view and no
    // terminator is relied on.
    const auto settings
        = ParseSettings(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(settings.has_value(), valid);
    // For an invalid text, only the empty optional is checked.
    if (!valid)
        return;
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QCOMPARE(settings->port, port);
    QCOMPARE(settings->baud, baud);
    QCOMPARE(int(settings->parity), parity);
    QCOMPARE(int(settings->dataBits), dataBits);
    // TwoStop maps to 2 and every other stop-bit value maps to 1, matching the 1 or 2 kept in the
    // rows.
    QCOMPARE(settings->stopBits == QSerialPort::TwoStop ? 2 : 1, stopBits);
}

void LineSettingsTest::mapsPortNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("file"); // the user's ports file
    QTest::addColumn<QString>("device");
    // This file has one line, for COM4. COM3 has no line, so the COM3 row falls back to the
    // default device name.
    const QByteArray file = "COM4=/dev/ttyUSB1\n";
#ifdef Q_OS_WIN
    // On Windows, a COM name is expected to be used unchanged as the device.
    QTest::newRow("COM4 plain") << "COM4" << QByteArray() << QByteArray() << "COM4";
#else
    // Elsewhere, an unmapped COMn is expected at /dev/ttyS(n-1): COM4 gives /dev/ttyS3 and COM1
    // gives /dev/ttyS0.
    QTest::newRow("COM4 plain") << "COM4" << QByteArray() << QByteArray() << "/dev/ttyS3";
    QTest::newRow("COM1 plain") << "COM1" << QByteArray() << QByteArray() << "/dev/ttyS0";
    QTest::newRow("COM4 in the file") << "COM4" << QByteArray() << file << "/dev/ttyUSB1";
    QTest::newRow("COM3 not in the file") << "COM3" << QByteArray() << file << "/dev/ttyS2";
#endif
    // The environment variable wins over the file. The file maps COM4 to /dev/ttyUSB1, but
    // /dev/ttyUSB0 is expected here.
    QTest::newRow("COM4 mapped") << "COM4" << QByteArray("/dev/ttyUSB0") << file << "/dev/ttyUSB0";
    QTest::newRow("COM3 mapped") << "COM3" << QByteArray("/tmp/sim/device") << QByteArray()
                                 << "/tmp/sim/device";
}

void LineSettingsTest::mapsPortNames()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, file);
    QFETCH(QString, device);
    // Each row's file text is parsed under the name ports.conf and becomes the only file in the
    // config.
    const PortsConfig config{{ParsePortsFile(QStringLiteral("ports.conf"), file)}};
    const QByteArray variable = "VANTREL_" + port.toLatin1();
    // The variable is cleared for rows without a value, so a value left in the process environment
    // cannot change the result.
    if (environment.isEmpty())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), environment);
    QCOMPARE(DeviceForPort(port, config), device);
    // The variable is cleared again so that later rows and tests start without it.
    qunsetenv(variable.constData());
}

QTEST_APPLESS_MAIN(LineSettingsTest)
#include "tst_linesettings.moc"
