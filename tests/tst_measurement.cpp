// The measurement run against a scripted fake library, through the real window.
#include "app/vantrel.h"
#include "measure/measurement.h"
#include "measure/plotsurface.h"
#include "measure/volts.h"
#include "support/shownwindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The library calls of `count` exchanges.
QStringList Exchanges(int count)
{
    QStringList calls;
    for (int i = 0; i < count; ++i)
        calls << QStringList{"TIMEINIT", "SENDBYTE 1", "DELAY 200", "READBYTE"};
    return calls;
}

struct Bench : ShownWindow
{
    void Run() { QTest::mouseClick(Window.Command1, Qt::LeftButton); }
};

// Records the text Label25 had each time it was painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QLabel *label) : Label(label) { label->installEventFilter(this); }
    QStringList Painted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == Label && event->type() == QEvent::Paint)
            Painted << Label->text();
        return false;
    }

private:
    QLabel *Label;
};

} // namespace

class MeasurementTest : public QObject
{
    Q_OBJECT

private slots:
    void everyExchangeIsTheSameFourCalls();
    void acceptsThirtyTwoReadingsInEveryFifthSlot();
    void rejectedReadingIsStoredShownAndAskedAgain();
    void fullScaleShowsEverywhere();
    void meanIsHeldInSinglePrecision();
    void lastSlotsAreInNeitherTableNorMean();
    void secondRunKeepsTheFirstTableUntilItsResults();
    void readingsAppearOnScreenAsTheyArrive();
    void rejectionsCountOnlyInARow();
    void givesUpAfterTenRejections_data();
    void givesUpAfterTenRejections();
    void slowRunShowsTheBusyCursor();
    void fastRunLeavesTheCursorAlone();
    void startDuringARunMakesOneMoreRun();
    void closeDuringARunWaitsForIt();
};

void MeasurementTest::everyExchangeIsTheSameFourCalls()
{
    Bench bench;
    bench.Library.Readings = {0, -1};
    bench.Run();
    QCOMPARE(bench.Library.Calls, Exchanges(34));
}

void MeasurementTest::acceptsThirtyTwoReadingsInEveryFifthSlot()
{
    Bench bench;
    bench.Window.Samples.fill(-7); // marks slots that the run must leave alone
    for (int i = 1; i <= 32; ++i)
        bench.Library.Readings.push_back(std::int16_t(i * 7));
    bench.Run();
    QCOMPARE(bench.Library.Exchanges, 32);
    for (int s = 0; s <= 1000; ++s) {
        const bool written = s >= 1 && s <= 156 && (s - 1) % 5 == 0;
        QCOMPARE(bench.Window.Samples[std::size_t(s)],
                 std::int16_t(written ? ((s - 1) / 5 + 1) * 7 : -7));
    }
}

void MeasurementTest::rejectedReadingIsStoredShownAndAskedAgain()
{
    Bench bench;
    bench.Library.Readings = {255, 0, 100};
    QString label25AtThirdExchange;
    bench.Library.OnRead = [&](int exchange) {
        if (exchange == 3)
            label25AtThirdExchange = bench.Window.Label(25)->text();
    };
    bench.Run();
    QCOMPARE(bench.Library.Exchanges, 33);
    QCOMPARE(label25AtThirdExchange, QStringLiteral("0.000"));
    QCOMPARE(bench.Window.Samples[1], std::int16_t(255));
    QCOMPARE(bench.Window.Samples[6], std::int16_t(100));
    QCOMPARE(bench.Window.Label(1)->text(), QStringLiteral("5.083"));
    QCOMPARE(bench.Window.Label(2)->text(), ToVolts(100));
}

void MeasurementTest::fullScaleShowsEverywhere()
{
    Bench bench;
    bench.Library.Repeat = 255;
    bench.Run();
    for (int k = 1; k <= 25; ++k)
        QCOMPARE(bench.Window.Label(k)->text(), QStringLiteral("5.083"));
}

void MeasurementTest::meanIsHeldInSinglePrecision()
{
    Bench bench;
    // Sum 1 + 2 + ... + 24 + 1 = 301; 301 / 24 = 12.541666... has no exact float.
    for (int i = 1; i <= 24; ++i)
        bench.Library.Readings.push_back(std::int16_t(i));
    bench.Library.Repeat = 1;
    bench.Library.Readings.front() = 2;
    bench.Run();
    const double mean = 301.0 / 24;
    QCOMPARE(bench.Window.Total, mean);
    QCOMPARE(bench.Window.Average, float(mean));
    QVERIFY(double(bench.Window.Average) != mean);
    QCOMPARE(bench.Window.Label(25)->text(), FormatVolts(double(float(mean)) * 5.083 / 255));
    QCOMPARE(bench.Window.Label(25)->text(), QStringLiteral("0.250"));
}

void MeasurementTest::lastSlotsAreInNeitherTableNorMean()
{
    Bench bench;
    for (int i = 0; i < 24; ++i)
        bench.Library.Readings.push_back(10);
    bench.Library.Repeat = 255; // slots 121 .. 156
    bench.Run();
    QCOMPARE(bench.Window.Samples[121], std::int16_t(255));
    QCOMPARE(bench.Table(), QStringList(24, ToVolts(10)));
    QCOMPARE(bench.Window.Label(25)->text(), ToVolts(10));
}

void MeasurementTest::secondRunKeepsTheFirstTableUntilItsResults()
{
    Bench bench;
    bench.Library.Repeat = 50;
    bench.Run();
    const QStringList first = bench.Table();
    QCOMPARE(first, QStringList(24, ToVolts(50)));

    bench.Library.Repeat = 200;
    QList<QStringList> tablesDuringRun;
    bench.Library.OnRead = [&](int) { tablesDuringRun << bench.Table(); };
    bench.Run();
    QCOMPARE(tablesDuringRun.size(), 32);
    for (const QStringList &table : tablesDuringRun)
        QCOMPARE(table, first);
    QCOMPARE(bench.Table(), QStringList(24, ToVolts(200)));
}

void MeasurementTest::readingsAppearOnScreenAsTheyArrive()
{
    Bench bench;
    QApplication::processEvents();
    PaintWatch watch(bench.Window.Label(25));
    bench.Library.Readings = {30, 0, 60, 90};
    QStringList paintedBeforeExchange;
    bench.Library.OnRead = [&](int exchange) {
        if (exchange >= 2 && exchange <= 4)
            paintedBeforeExchange << watch.Painted.value(watch.Painted.size() - 1);
    };
    bench.Run();
    // Each exchange's reading was on screen before the next one was asked.
    QCOMPARE(paintedBeforeExchange, (QStringList{ToVolts(30), ToVolts(0), ToVolts(60)}));
}

void MeasurementTest::rejectionsCountOnlyInARow()
{
    Bench bench;
    for (int slot = 0; slot < 32; ++slot) {
        for (int i = 0; i < MaxRejectedReadings - 1; ++i)
            bench.Library.Readings.push_back(slot % 2 ? 0 : -1);
        bench.Library.Readings.push_back(42);
    }
    bench.Run();
    QCOMPARE(bench.Library.Exchanges, 32 * MaxRejectedReadings);
    QVERIFY(bench.Messages.Prompts.isEmpty());
    QCOMPARE(bench.Table(), QStringList(24, ToVolts(42)));
}

void MeasurementTest::givesUpAfterTenRejections_data()
{
    QTest::addColumn<int>("rejected");
    QTest::addColumn<int>("acceptedFirst");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing comes") << -1 << 0 << "No answer from the device";
    QTest::newRow("device reads zero") << 0 << 0 << "The device reads 0 V";
    QTest::newRow("fails after five readings") << -1 << 5 << "No answer from the device";
    QTest::newRow("zeros after five readings") << 0 << 5 << "The device reads 0 V";
}

void MeasurementTest::givesUpAfterTenRejections()
{
    QFETCH(int, rejected);
    QFETCH(int, acceptedFirst);
    QFETCH(QString, message);
    Bench bench;
    bench.Library.Repeat = 77;
    bench.Run(); // a complete run whose table must survive
    const QStringList table = bench.Table();

    QTest::mouseClick(bench.Window.Command2, Qt::LeftButton);
    QVERIFY(bench.Window.Timer1->isActive());
    bench.Library.Exchanges = 0;
    bench.Library.Readings.assign(std::size_t(acceptedFirst), 99);
    bench.Library.Repeat = std::int16_t(rejected);
    bool timerStoppedBeforeMessage = false;
    bench.Messages.OnShow = [&](const QString &) {
        timerStoppedBeforeMessage = !bench.Window.Timer1->isActive();
    };
    bench.Run();

    QCOMPARE(bench.Library.Exchanges, acceptedFirst + MaxRejectedReadings);
    QCOMPARE(bench.Messages.Prompts, QStringList{message});
    QVERIFY(timerStoppedBeforeMessage);
    QVERIFY(!bench.Window.Timer1->isActive());
    QCOMPARE(bench.Table(), table);
    QCOMPARE(bench.Window.Label(25)->text(), ToVolts(std::int16_t(rejected)));

    // Auto starts the repeat again.
    QTest::mouseClick(bench.Window.Command2, Qt::LeftButton);
    QVERIFY(bench.Window.Timer1->isActive());
}

void MeasurementTest::slowRunShowsTheBusyCursor()
{
    Bench bench;
    bench.Library.SlowDelays = 6;
    bench.Library.SlowMilliseconds = 60;
    QList<bool> busy;
    QList<qint64> at;
    QElapsedTimer clock;
    bench.Library.OnRead = [&](int) {
        at << clock.elapsed();
        busy << (QApplication::overrideCursor() != nullptr);
    };
    clock.start();
    bench.Run();
    QVERIFY(QApplication::overrideCursor() == nullptr); // gone with the run
    for (qsizetype i = 1; i < busy.size(); ++i) {
        // What READBYTE sees is what the exchange before it left.
        if (at[i - 1] > BusyAfterMilliseconds + 20)
            QVERIFY2(busy[i], qPrintable(QString::number(at[i - 1])));
        if (at[i - 1] < BusyAfterMilliseconds - 20)
            QVERIFY2(!busy[i], qPrintable(QString::number(at[i - 1])));
    }
    QVERIFY(busy.last());
}

void MeasurementTest::fastRunLeavesTheCursorAlone()
{
    Bench bench;
    int busyExchanges = 0;
    bench.Library.OnRead = [&](int) {
        busyExchanges += QApplication::overrideCursor() != nullptr ? 1 : 0;
    };
    bench.Run();
    bench.Library.Repeat = -1; // and a give-up without waiting
    bench.Run();
    QCOMPARE(busyExchanges, 0);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void MeasurementTest::startDuringARunMakesOneMoreRun()
{
    Bench bench;
    bench.Library.OnRead = [&](int exchange) {
        if (exchange == 5) // a click that comes in while the run is busy
            QMetaObject::invokeMethod(bench.Window.Command1, &QPushButton::click,
                                      Qt::QueuedConnection);
    };
    bench.Run();
    QCOMPARE(bench.Library.Exchanges, 32);
    QTRY_COMPARE(bench.Library.Exchanges, 64);
    QCOMPARE(bench.Library.Calls, Exchanges(64)); // one after the other, never interleaved
}

void MeasurementTest::closeDuringARunWaitsForIt()
{
    Bench bench;
    bench.Library.OnRead = [&](int exchange) {
        if (exchange == 3)
            QMetaObject::invokeMethod(&bench.Window, &QWidget::close, Qt::QueuedConnection);
    };
    bench.Run();
    QVERIFY(bench.Window.isVisible());
    QTRY_VERIFY(!bench.Window.isVisible());
    QCOMPARE(bench.Library.Calls.size(), 32 * 4 + 1);
    QCOMPARE(bench.Library.Calls.last(), QStringLiteral("CLOSECOM"));
    QCOMPARE(bench.Window.Label(1)->text(), ToVolts(128)); // the run had finished
}

QTEST_MAIN(MeasurementTest)
#include "tst_measurement.moc"
