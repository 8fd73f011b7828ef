// The measurement run through its view, against a scripted fake library on
// a fake clock, shown as the window shows it (labels, plot, screen pace,
// busy cursor) but with no window around it, and no wall clock.
#include "window/plotsurface.h"
#include "window/runonscreen.h"
#include "measure/measurement.h"
#include "measure/volts.h"
#include "support/fakeseriallibrary.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace {

// The library calls of `count` exchanges.
QStringList Exchanges(int count)
{
    // Each exchange is expected as exactly these four calls in this order. For example,
    // Exchanges(2) lists eight calls.
    QStringList calls;
    for (int i = 0; i < count; ++i)
        calls << QStringList{"TIMEINIT", "SENDBYTE 1", "DELAY 200", "READBYTE"};
    return calls;
}

// What a run works on, as the window would hand it over, on screen so that
// paints can be watched.
struct RunFixture
{
    // The frame pace in milliseconds handed to RunOnScreen. screenFollowsAtTheDisplaysPace checks
    // that paints are at least this far apart on the fake clock.
    static constexpr qint64 Frame = 16;

    RunFixture()
    {
        // The table labels start as L1, L2 and so on, and the readout as L25, so any text the run
        // writes differs from the starting text.
        for (int k = 0; k < TableCells; ++k)
            Table[std::size_t(k)] = new QLabel(QStringLiteral("L%1").arg(k + 1), &Window);
        Plot->resize(137, 297);
        Window.show();
        // Paint events reach only exposed widgets, so the whole test program stops if the window
        // never becomes exposed.
        if (!QTest::qWaitForWindowExposed(&Window))
            qFatal("not exposed");
    }

    void Run()
    {
        // The display is built anew on each call, from the same widgets and the fake library's
        // clock. A second run therefore draws on the labels that the first run left.
        RunOnScreen display(*Plot, Table, *Readout, Library.Clock(), Frame);
        // RunMeasurement returns a reason only when it gives up, so a completed run adds nothing
        // to GaveUp. Samples, Total and Average stay in the fixture for the test to read
        // afterwards.
        if (const std::optional<GiveUpReason> reason
            = RunMeasurement({Library, display, Samples, Total, Average}))
            GaveUp << *reason;
    }
    QStringList TableTexts() const
    {
        QStringList texts;
        for (const QLabel *label : Table)
            texts << label->text();
        return texts;
    }

    // Tests script this before Run. Readings are served in order, then Repeat answers every
    // further read, as the exchange counts in the tests show.
    FakeSerialLibrary Library;
    // Window must stay declared before Plot, Table and Readout, because their initializers make
    // them its children.
    QWidget Window;
    PlotSurface *Plot = new PlotSurface(&Window);
    std::array<QLabel *, TableCells> Table{};
    QLabel *Readout = new QLabel(QStringLiteral("L25"), &Window);
    // Value-initialized to zeros. The run writes accepted readings into it by slot, and a later
    // run writes into the same buffer.
    SampleBuffer Samples{};
    double Total = 0;
    float Average = 0;
    QList<GiveUpReason> GaveUp;
};

// Records, for each paint of a label, the clock and the text it showed.
class PaintWatch : public QObject
{
public:
    PaintWatch(QLabel *label, const FakeSerialLibrary &library)
        : Label(label)
        , Library(library)
    {
        label->installEventFilter(this);
    }
    QList<QPair<qint64, QString>> Painted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Library.Now is the fake clock, so the recorded times are fake milliseconds, not wall
        // time.
        if (object == Label && event->type() == QEvent::Paint)
            Painted << qMakePair(Library.Now, Label->text());
        // Returning false lets the label paint as usual.
        return false;
    }

private:
    QLabel *Label;
    const FakeSerialLibrary &Library;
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
    void rejectionsCountOnlyInARow();
    void givesUpAfterTenRejections_data();
    void givesUpAfterTenRejections();
    void busyCursorOnlyOnceARunHasHeldTheWindow_data();
    void busyCursorOnlyOnceARunHasHeldTheWindow();
    void screenFollowsAtTheDisplaysPace_data();
    void screenFollowsAtTheDisplaysPace();
};

void MeasurementTest::everyExchangeIsTheSameFourCalls()
{
    RunFixture run;
    // Both 0 and -1 are rejected and asked again, so the run makes 32 accepted exchanges plus 2
    // extra ones: 34 in all.
    run.Library.Readings = {0, -1};
    run.Run();
    QCOMPARE(run.Library.Calls, Exchanges(34));
}

void MeasurementTest::acceptsThirtyTwoReadingsInEveryFifthSlot()
{
    RunFixture run;
    run.Samples.fill(-7); // marks slots that the run must leave alone
    for (int i = 1; i <= 32; ++i)
        run.Library.Readings.push_back(std::int16_t(i * 7));
    run.Run();
    QCOMPARE(run.Library.Exchanges, 32);
    for (int s = 0; s <= 1000; ++s) {
        // Reading n lands in slot 5(n-1)+1, giving slots 1, 6, 11, up to 156. Slot 156 holds
        // (155/5+1)*7 = 224. Slot 0 and every other slot keep -7.
        const bool written = s >= 1 && s <= 156 && (s - 1) % 5 == 0;
        QCOMPARE(run.Samples[std::size_t(s)], std::int16_t(written ? ((s - 1) / 5 + 1) * 7 : -7));
    }
}

void MeasurementTest::rejectedReadingIsStoredShownAndAskedAgain()
{
    RunFixture run;
    // 255 is accepted into slot 1, the 0 is rejected, and 100 fills slot 6. That costs one extra
    // exchange, for 33 in all.
    run.Library.Readings = {255, 0, 100};
    QString readoutAtThirdExchange;
    // OnRead fires at each READBYTE with the exchange number. At the third, the readout is
    // expected to show the rejected 0 read in exchange two.
    run.Library.OnRead = [&](int exchange) {
        if (exchange == 3)
            readoutAtThirdExchange = run.Readout->text();
    };
    run.Run();
    QCOMPARE(run.Library.Exchanges, 33);
    QCOMPARE(readoutAtThirdExchange, QStringLiteral("0.000"));
    QCOMPARE(run.Samples[1], std::int16_t(255));
    QCOMPARE(run.Samples[6], std::int16_t(100));
    // 255 is full scale and formats as 5.083.
    QCOMPARE(run.Table[0]->text(), QStringLiteral("5.083"));
    QCOMPARE(run.Table[1]->text(), ToVolts(100));
}

void MeasurementTest::fullScaleShowsEverywhere()
{
    RunFixture run;
    run.Library.Repeat = 255;
    run.Run();
    QCOMPARE(run.TableTexts(), QStringList(24, QStringLiteral("5.083")));
    QCOMPARE(run.Readout->text(), QStringLiteral("5.083"));
}

void MeasurementTest::meanIsHeldInSinglePrecision()
{
    RunFixture run;
    // Sum 2 + 2 + 3 + ... + 24 = 301; 301 / 24 = 12.541666... has no exact float.
    for (int i = 1; i <= 24; ++i)
        run.Library.Readings.push_back(std::int16_t(i));
    // Reads after the 24th return 1. They fall in the last slots, which the mean ignores.
    run.Library.Repeat = 1;
    // Changing the first reading from 1 to 2 gives the sum of 301 stated above.
    run.Library.Readings.front() = 2;
    run.Run();
    const double mean = 301.0 / 24;
    // Total holds the exact double. Average holds its float rounding, which the next check shows
    // differs from the double.
    QCOMPARE(run.Total, mean);
    QCOMPARE(run.Average, float(mean));
    QVERIFY(double(run.Average) != mean);
    // The readout uses the float mean widened back to double: about 12.5417 × 5.083 / 255 ≈
    // 0.24999, shown as 0.250.
    QCOMPARE(run.Readout->text(), FormatVolts(double(float(mean)) * 5.083 / 255));
    QCOMPARE(run.Readout->text(), QStringLiteral("0.250"));
}

void MeasurementTest::lastSlotsAreInNeitherTableNorMean()
{
    RunFixture run;
    for (int i = 0; i < 24; ++i)
        run.Library.Readings.push_back(10);
    // After 24 readings of 10, the remaining eight accepted readings are 255, in slots 121, 126,
    // and so on to 156. They reach Samples but leave the table and readout at 10.
    run.Library.Repeat = 255; // slots 121 .. 156
    run.Run();
    QCOMPARE(run.Samples[121], std::int16_t(255));
    QCOMPARE(run.TableTexts(), QStringList(24, ToVolts(10)));
    QCOMPARE(run.Readout->text(), ToVolts(10));
}

void MeasurementTest::secondRunKeepsTheFirstTableUntilItsResults()
{
    RunFixture run;
    run.Library.Repeat = 50;
    run.Run();
    const QStringList first = run.TableTexts();
    QCOMPARE(first, QStringList(24, ToVolts(50)));

    run.Library.Repeat = 200;
    QList<QStringList> tablesDuringRun;
    // Captures the table at each of the 32 reads. Every capture must equal the first run's table.
    run.Library.OnRead = [&](int) { tablesDuringRun << run.TableTexts(); };
    run.Run();
    QCOMPARE(tablesDuringRun.size(), 32);
    for (const QStringList &table : tablesDuringRun)
        QCOMPARE(table, first);
    // The table switches to the new readings only once the second run ends.
    QCOMPARE(run.TableTexts(), QStringList(24, ToVolts(200)));
}

void MeasurementTest::rejectionsCountOnlyInARow()
{
    RunFixture run;
    for (int slot = 0; slot < 32; ++slot) {
        for (int i = 0; i < MaxRejectedReadings - 1; ++i)
            run.Library.Readings.push_back(slot % 2 ? 0 : -1);
        run.Library.Readings.push_back(42);
    }
    run.Run();
    // Each slot costs MaxRejectedReadings exchanges: the rejections plus the accepted 42.
    QCOMPARE(run.Library.Exchanges, 32 * MaxRejectedReadings);
    QVERIFY(run.GaveUp.isEmpty());
    QCOMPARE(run.TableTexts(), QStringList(24, ToVolts(42)));
}

void MeasurementTest::givesUpAfterTenRejections_data()
{
    QTest::addColumn<int>("rejected");
    QTest::addColumn<int>("acceptedFirst");
    QTest::addColumn<int>("reason");
    const int noAnswer = int(GiveUpReason::NoAnswer);
    const int zero = int(GiveUpReason::ReadsZero);
    // The rejected value -1 must give NoAnswer and 0 must give ReadsZero, with or without five
    // accepted readings first.
    QTest::newRow("nothing comes") << -1 << 0 << noAnswer;
    QTest::newRow("device reads zero") << 0 << 0 << zero;
    QTest::newRow("fails after five readings") << -1 << 5 << noAnswer;
    QTest::newRow("zeros after five readings") << 0 << 5 << zero;
}

void MeasurementTest::givesUpAfterTenRejections()
{
    QFETCH(int, rejected);
    QFETCH(int, acceptedFirst);
    QFETCH(int, reason);
    RunFixture run;
    run.Library.Repeat = 77;
    run.Run(); // a complete run whose table must survive
    const QStringList table = run.TableTexts();

    // Exchanges is reset so that the second run's count stands alone.
    run.Library.Exchanges = 0;
    // acceptedFirst readings of 99 come first, then the rejected value for every read after them.
    run.Library.Readings.assign(std::size_t(acceptedFirst), 99);
    run.Library.Repeat = std::int16_t(rejected);
    run.Run();

    // For example, 5 accepted reads plus MaxRejectedReadings rejected ones, and no exchange after
    // the give-up.
    QCOMPARE(run.Library.Exchanges, acceptedFirst + MaxRejectedReadings);
    QCOMPARE(run.GaveUp, QList<GiveUpReason>{GiveUpReason(reason)});
    QCOMPARE(run.TableTexts(), table);
    // The readout is left showing the last rejected reading.
    QCOMPARE(run.Readout->text(), ToVolts(std::int16_t(rejected)));
}

void MeasurementTest::busyCursorOnlyOnceARunHasHeldTheWindow_data()
{
    QTest::addColumn<int>("slowDelays");
    QTest::addColumn<int>("slowMs");
    QTest::addColumn<int>("rejected");
    // Rows without slow delays keep every exchange short. The rejected value -1 makes a row end in
    // a give-up instead of a full run.
    QTest::newRow("six slow exchanges") << 6 << 60 << 128;
    QTest::newRow("fast run") << 0 << 0 << 128;
    QTest::newRow("fast give-up") << 0 << 0 << -1;
    QTest::newRow("silent device, 200 ms each") << 1000 << 200 << -1;
}

void MeasurementTest::busyCursorOnlyOnceARunHasHeldTheWindow()
{
    QFETCH(int, slowDelays);
    QFETCH(int, slowMs);
    QFETCH(int, rejected);
    RunFixture run;
    run.Library.SlowDelays = slowDelays;
    run.Library.SlowMilliseconds = slowMs;
    run.Library.Repeat = std::int16_t(rejected);
    // Times are taken relative to the fake clock at the start, the same scale as
    // BusyAfterMilliseconds.
    const qint64 start = run.Library.Now;
    QList<bool> busy;
    QList<qint64> heldAt;
    run.Library.OnRead = [&](int) {
        heldAt << run.Library.Now - start;
        // Records whether a busy cursor is set, as seen from inside each READBYTE.
        busy << (QGuiApplication::overrideCursor() != nullptr);
    };
    run.Run();
    QVERIFY(QGuiApplication::overrideCursor() == nullptr); // gone with the run
    // What READBYTE sees is what the exchange before it left.
    for (qsizetype i = 1; i < busy.size(); ++i)
        QVERIFY2(busy[i] == (heldAt[i - 1] > BusyAfterMilliseconds),
                 qPrintable(QStringLiteral("exchange %1 at %2 ms").arg(i + 1).arg(heldAt[i - 1])));
}

void MeasurementTest::screenFollowsAtTheDisplaysPace_data()
{
    QTest::addColumn<int>("exchangeMs");
    QTest::addColumn<int>("rejected"); // readings after the first five, or 128 for none
    // 3 ms exchanges come faster than 16 ms frames, so paints must skip readings. 40 ms exchanges
    // come slower, so each reading can get its own paint.
    QTest::newRow("readings faster than frames") << 3 << 128;
    QTest::newRow("readings slower than frames") << 40 << 128;
    QTest::newRow("give-up") << 3 << -1;
}

void MeasurementTest::screenFollowsAtTheDisplaysPace()
{
    QFETCH(int, exchangeMs);
    QFETCH(int, rejected);
    RunFixture run;
    run.Library.ExchangeMilliseconds = exchangeMs;
    run.Library.Readings = {11, 22, 33, 44, 55};
    run.Library.Repeat = std::int16_t(rejected);
    // The reading expected from each exchange: 11, 22, up to 55 for the first five, then the
    // repeated value.
    auto reading = [&](int exchange) {
        return exchange <= 5 ? std::int16_t(11 * exchange) : std::int16_t(rejected);
    };
    // Flushes the paints from showing the window before the watch is installed, so only the run's
    // paints are recorded.
    QApplication::processEvents(); // the first show's paints
    PaintWatch watch(run.Readout, run.Library);
    QList<qint64> arrivals; // when each reading came in
    run.Library.OnRead = [&](int exchange) {
        // The first read has no earlier reading to check.
        if (exchange == 1)
            return;
        // The reading before is in the readout the moment it came in.
        QCOMPARE(run.Readout->text(), ToVolts(reading(exchange - 1)));
        // Each exchange takes exchangeMs on the fake clock, so now minus exchangeMs is when the
        // previous reading came in.
        arrivals << run.Library.Now - exchangeMs;
    };
    run.Run();

    // At most one paint a frame during the run (the last one is the catch-up).
    for (qsizetype i = 1; i + 1 < watch.Painted.size(); ++i)
        QVERIFY2(watch.Painted[i].first - watch.Painted[i - 1].first >= RunFixture::Frame,
                 qPrintable(QStringLiteral("paints at %1 and %2 ms")
                                .arg(watch.Painted[i - 1].first)
                                .arg(watch.Painted[i].first)));
    // Every reading reaches the screen within a frame, or with the next
    // reading when that one takes longer.
    const qint64 allowed = std::max<qint64>(RunFixture::Frame, exchangeMs);
    // With 3 ms exchanges, a reading must be painted within 16 ms of arriving. With 40 ms
    // exchanges, it must be painted within 40 ms.
    for (const qint64 at : arrivals) {
        bool shown = false;
        for (const auto &paint : watch.Painted)
            shown = shown || (paint.first >= at && paint.first <= at + allowed);
        QVERIFY2(shown, qPrintable(QStringLiteral("reading at %1 ms never painted").arg(at)));
    }
    // Up to date the moment the run ends or gives up.
    QVERIFY(!watch.Painted.isEmpty());
    // The last paint must show the final readout text, at the fake time when the run returned.
    QCOMPARE(watch.Painted.last().second, run.Readout->text());
    QCOMPARE(watch.Painted.last().first, run.Library.Now);
}

QTEST_MAIN(MeasurementTest)
#include "tst_measurement.moc"
