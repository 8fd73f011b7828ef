// The trend: what it keeps of each run, how a view gathers runs into pixel
// columns, its axes, and its window over the real main window on a clock
// that moves only when the test says.
#include "window/trendwindow.h"
#include "window/trendsource.h"
#include "measure/completedrun.h"
#include "measure/measurement.h"
#include "history/spanfigures.h"
#include "history/trend.h"
#include "drawing/trendpicture.h"
#include "measure/volts.h"
#include "records/records.h"
#include "records/recordfile.h"
#include "support/windowfixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <sys/stat.h>
#include <ctime>
#include <numeric>

namespace {

// A run at `at` on both clocks.
TrendPoint Point(qint64 at, float mean, float min, float max)
{
    return {at, at, mean, min, max, 0};
}

QString AccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A csv recording's lines for runs at `first` + 500 ms each, reading
// `reading` each.
QByteArray CsvRuns(int first, int count, std::int16_t reading)
{
    QString text;
    for (int k = first; k < first + count; ++k) {
        CompletedRun run;
        run.end = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addMSecs(500 * k);
        run.port = QStringLiteral("COM4");
        run.device = QStringLiteral("/dev/ttyS3");
        run.readings.fill(reading);
        run.average = reading;
        run.spread = SpreadOf(run.readings);
        text += FormatRecord(run, RecordFormat::Csv);
    }
    return text.toUtf8();
}

bool Append(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Append)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

} // namespace

class TrendTest : public QObject
{
    Q_OBJECT

private slots:
    void runsSpreadIsItsTableReadings();
    void keepsRunsUpToItsCapacity();
    void spanFiguresMatchKnownSpans_data();
    void spanFiguresMatchKnownSpans();
    void columnsHoldTheirRunsLowestAndHighest();
    void columnsOfManyRunsMatchTheRunsOneByOne_data();
    void columnsOfManyRunsMatchTheRunsOneByOne();
    void voltTicksAreRoundAndCoverTheData_data();
    void voltTicksAreRoundAndCoverTheData();
    void clockTicksFallOnWholeTimes_data();
    void clockTicksFallOnWholeTimes();
    void clockTicksStayWholeAcrossDaylightSaving_data();
    void clockTicksStayWholeAcrossDaylightSaving();
    void wallClockStepsNeitherHideNorMoveRuns_data();
    void wallClockStepsNeitherHideNorMoveRuns();
    void onlyARunOnItsOwnIsADot_data();
    void onlyARunOnItsOwnIsADot();
    void windowShowsEveryRunAndPauseFreezesIt();
    void liveSpanEndsAtThePresent();
    void recordingWindowFollowsItsFile();
    void recordingWindowShowsAFolderAsOneHistory();
    void readingARecordingCanBeCancelled();
    void everyKeyHoldsWhenTheRunsChange();
    void theKeysFollowTheWheel();
    void figuresOfTheRunsInViewOrBetweenMarks();
    void aRecordingsFiguresAreThoseOfStats();
    void voltTicksNeverMoreThanFit_data();
    void voltTicksNeverMoreThanFit();
    void windowExportsWhatIsInView();
    void aFileDroppedOnEitherWindowOpens();
    void recordingWindowSaysWhatItCannotRead_data();
    void recordingWindowSaysWhatItCannotRead();
};

void TrendTest::runsSpreadIsItsTableReadings()
{
    std::array<std::int16_t, TableCells> readings{};
    readings.fill(100);
    QCOMPARE(SpreadOf(readings).sd, 0.0);
    // 12 of 90 and 12 of 110: mean 100, each 10 away; n - 1 = 23.
    for (std::size_t k = 0; k < readings.size(); ++k)
        readings[k] = std::int16_t(k % 2 ? 110 : 90);
    const RunSpread spread = SpreadOf(readings);
    QCOMPARE(spread.min, std::int16_t(90));
    QCOMPARE(spread.max, std::int16_t(110));
    QVERIFY(std::fabs(spread.sd - std::sqrt(24 * 100.0 / 23)) < 1e-12);
}

void TrendTest::keepsRunsUpToItsCapacity()
{
    TrendHistory trend(3);
    for (int k = 1; k <= 5; ++k)
        trend.Add(Point(k * 500, float(k), 0, 0));
    QCOMPARE(trend.Size(), std::size_t(3));
    QCOMPARE(trend.Dropped(), std::size_t(2));
    QCOMPARE(trend.At(0).at, qint64(1500));
    QCOMPARE(trend.At(2).at, qint64(2500));
    QCOMPARE(trend.FirstFrom(2000, 3), std::size_t(1));
    QCOMPARE(trend.FirstFrom(2001, 3), std::size_t(2));
    QCOMPARE(trend.FirstFrom(9000, 2), std::size_t(2)); // none among the first two
    // Runs are numbered as they came: 0 and 1 are gone, 2 .. 4 kept.
    QCOMPARE(trend.Added(), std::uint64_t(5));
    QCOMPARE(trend.KeptBelow(1), std::size_t(0));
    QCOMPARE(trend.KeptBelow(4), std::size_t(2));
    QCOMPARE(trend.KeptBelow(99), std::size_t(3));
    // A run handed in with a time before the latest's keeps the order.
    trend.Add(Point(1000, 6, 0, 0));
    QCOMPARE(trend.At(2).at, qint64(2500));
    QCOMPARE(trend.At(2).wall, qint64(1000));
}

void TrendTest::spanFiguresMatchKnownSpans_data()
{
    // Runs half a second apart from `start` (ms): `first` volts, rising by
    // `slope` volts an hour, then `step` volts more from the middle run on.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("runs");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("step");
    QTest::newRow("one run") << qint64(0) << 1 << 2.5 << 0.0 << 0.0;
    QTest::newRow("a constant") << qint64(1'000) << 600 << 1.234 << 0.0 << 0.0;
    QTest::newRow("a ramp") << qint64(0) << 7'201 << 1.0 << 0.5 << 0.0;
    QTest::newRow("a falling ramp") << qint64(0) << 1'000 << 4.0 << -2.0 << 0.0;
    QTest::newRow("a step") << qint64(0) << 1'000 << 1.0 << 0.0 << 3.0;
    // Two years of runs from 2026, near full scale: the sums must not lose
    // the small spread to the large offsets.
    QTest::newRow("far from zero") << qint64(1'780'000'000'000) << 2'000'000 << 4.9 << 0.0001
                                   << 0.0;
}

void TrendTest::spanFiguresMatchKnownSpans()
{
    QFETCH(qint64, start);
    QFETCH(int, runs);
    QFETCH(double, first);
    QFETCH(double, slope);
    QFETCH(double, step);
    constexpr double HoursARun = 0.5 / 3600;
    TrendHistory trend(TrendHistory::RecordingCapacity);
    trend.Add(Point(start - 500, 9, 9, 9)); // before the span
    std::vector<double> means;
    for (int k = 0; k < runs; ++k) {
        means.push_back(first + slope * k * HoursARun + (k >= runs / 2 ? step : 0.0));
        trend.Add(Point(start + 500 * qint64(k), float(means.back()), 0, 5));
    }
    trend.Add(Point(start + 500 * qint64(runs), 0, 0, 0)); // after it
    const SpanFigures figures = FiguresOf(trend, 1, std::size_t(runs) + 1);

    // What the runs kept (as floats) give, by the textbook formulas in
    // long double.
    long double sum = 0, low = HUGE_VALL, high = -HUGE_VALL;
    for (double &mean : means) {
        mean = double(float(mean));
        sum += mean;
        low = std::min<long double>(low, mean);
        high = std::max<long double>(high, mean);
    }
    const long double mean = sum / runs;
    long double squares = 0, products = 0, times = 0;
    const long double midTime = (runs - 1) / 2.0L * HoursARun;
    for (int k = 0; k < runs; ++k) {
        const long double time = k * HoursARun - midTime;
        squares += (means[std::size_t(k)] - mean) * (means[std::size_t(k)] - mean);
        products += time * (means[std::size_t(k)] - mean);
        times += time * time;
    }
    QCOMPARE(figures.runs, qint64(runs));
    QCOMPARE(figures.firstWall, start);
    QCOMPARE(figures.lastWall, start + 500 * qint64(runs - 1));
    const double tolerance = 1e-9;
    QVERIFY2(std::abs(figures.mean - double(mean)) < tolerance, qPrintable(QString::number(figures.mean, 'g', 17)));
    QCOMPARE(figures.low, double(low));
    QCOMPARE(figures.high, double(high));
    const double sd = runs > 1 ? double(std::sqrt(squares / (runs - 1))) : 0.0;
    QVERIFY2(std::abs(figures.sd - sd) < tolerance,
             qPrintable(QStringLiteral("%1, not %2").arg(figures.sd, 0, 'g', 17).arg(sd, 0, 'g', 17)));
    const double drift = times > 0 ? double(products / times) : 0.0;
    QVERIFY2(std::abs(figures.driftPerHour - drift) < tolerance * std::max(1.0, std::abs(drift)),
             qPrintable(QStringLiteral("%1, not %2")
                            .arg(figures.driftPerHour, 0, 'g', 17)
                            .arg(drift, 0, 'g', 17)));
    // A ramp's drift is its slope, within what floats keep of the means.
    if (step == 0 && runs > 1)
        QVERIFY2(std::abs(figures.driftPerHour - slope) < 1e-6 + 1e-4 * std::abs(slope),
                 qPrintable(QString::number(figures.driftPerHour, 'g', 17)));
    QCOMPARE(FiguresOf(trend, 0, 0).runs, qint64(0));
}

void TrendTest::columnsHoldTheirRunsLowestAndHighest()
{
    TrendHistory trend;
    // Four columns of 1000 ms from 10000: two runs in the first, none in the
    // second, one in the third; one before and one at the end are outside.
    trend.Add(Point(9'999, 1, 1, 1));
    trend.Add(Point(10'000, 50, 40, 60));
    trend.Add(Point(10'999, 30, 20, 70));
    trend.Add(Point(12'500, 80, 75, 85));
    trend.Add(Point(14'000, 99, 99, 99));
    const std::vector<TrendColumn> columns = TrendColumns(trend, trend.Size(), 10'000, 14'000, 4);
    QCOMPARE(columns.size(), std::size_t(4));
    QCOMPARE(columns[0].runs, 2);
    QCOMPARE(columns[0].meanFirst, 50.f);
    QCOMPARE(columns[0].meanLast, 30.f);
    QCOMPARE(columns[0].meanLow, 30.f);
    QCOMPARE(columns[0].meanHigh, 50.f);
    QCOMPARE(columns[0].low, 20.f);
    QCOMPARE(columns[0].high, 70.f);
    QCOMPARE(columns[1].runs, 0);
    QCOMPARE(columns[2].runs, 1);
    QCOMPARE(columns[2].low, 75.f);
    QCOMPARE(columns[3].runs, 0);
    // A paused view counts only the runs it had.
    QCOMPARE(TrendColumns(trend, 2, 10'000, 14'000, 4)[0].runs, 1);
}

void TrendTest::columnsOfManyRunsMatchTheRunsOneByOne_data()
{
    QTest::addColumn<std::size_t>("capacity");
    QTest::addColumn<int>("columns");
    QTest::newRow("all kept, a column a few runs") << std::size_t(100'000) << 997;
    QTest::newRow("all kept, a column many blocks") << std::size_t(100'000) << 7;
    // The oldest let go in the middle of a block: that block is partly gone.
    QTest::newRow("the oldest let go") << std::size_t(40'000) << 61;
}

void TrendTest::columnsOfManyRunsMatchTheRunsOneByOne()
{
    QFETCH(std::size_t, capacity);
    QFETCH(int, columns);
    TrendHistory trend(capacity);
    std::uint32_t noise = 12345;
    for (int k = 0; k < 50'003; ++k) {
        noise = noise * 1103515245u + 12345u;
        const float mean = float(noise >> 16 & 1023) / 200;
        trend.Add(Point(qint64(k) * 500 + (noise & 3), mean, mean - float(noise >> 8 & 7) / 10,
                        mean + float(noise >> 4 & 7) / 10));
    }
    const qint64 from = trend.At(0).at + 1'234, to = trend.At(trend.Size() - 1).at - 5'678;
    const std::vector<TrendColumn> got = TrendColumns(trend, trend.Size(), from, to, columns);
    std::vector<TrendColumn> expected(static_cast<std::size_t>(columns));
    const double perColumn = double(to - from) / columns;
    for (std::size_t i = 0; i < trend.Size(); ++i) {
        const TrendPoint &point = trend.At(i);
        if (point.at < from || point.at >= to)
            continue;
        TrendColumn &column = expected[std::size_t(double(point.at - from) / perColumn)];
        if (column.runs++ == 0) {
            column.meanLow = column.meanHigh = column.meanFirst = point.mean;
            column.low = point.min;
            column.high = point.max;
            column.firstAt = point.at;
        }
        column.meanLow = std::min(column.meanLow, point.mean);
        column.meanHigh = std::max(column.meanHigh, point.mean);
        column.low = std::min(column.low, point.min);
        column.high = std::max(column.high, point.max);
        column.meanLast = point.mean;
        column.lastAt = point.at;
    }
    for (int c = 0; c < columns; ++c) {
        const TrendColumn &a = got[std::size_t(c)], &b = expected[std::size_t(c)];
        QVERIFY2(a.runs == b.runs && a.meanLow == b.meanLow && a.meanHigh == b.meanHigh
                     && a.low == b.low && a.high == b.high && a.meanFirst == b.meanFirst
                     && a.meanLast == b.meanLast && a.firstAt == b.firstAt && a.lastAt == b.lastAt,
                 qPrintable(QStringLiteral("column %1: %2 runs, %3 expected").arg(c).arg(a.runs).arg(b.runs)));
    }
    // Kept in at most 40 bytes a run, blocks and all.
    QVERIFY(trend.MemoryBytes() <= trend.Size() * 40);
}

void TrendTest::voltTicksAreRoundAndCoverTheData_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("decimals");
    QTest::newRow("full scale") << 0.0 << 5.083 << 0;
    QTest::newRow("a tenth") << 2.50 << 2.60 << 2;
    QTest::newRow("one step of the device") << 2.541 << 2.561 << 3;
    QTest::newRow("below zero") << -0.3 << 0.3 << 1;
}

void TrendTest::voltTicksAreRoundAndCoverTheData()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, decimals);
    const AxisTicks ticks = VoltTicks(low, high, 6);
    QVERIFY(ticks.values.size() >= 3 && ticks.values.size() <= 6);
    QCOMPARE(ticks.decimals, decimals);
    // 1, 2 or 5 times a power of ten apart, evenly, from within a step of
    // either end.
    const double step = ticks.values[1] - ticks.values[0];
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    QVERIFY2(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6
                 || std::fabs(mantissa - 5) < 1e-6,
             qPrintable(QString::number(step)));
    QVERIFY(ticks.values.front() >= low - 1e-9 && ticks.values.front() - low < step + 1e-9);
    QVERIFY(ticks.values.back() <= high + 1e-9 && high - ticks.values.back() < step + 1e-9);
    for (std::size_t i = 1; i < ticks.values.size(); ++i)
        QVERIFY(std::fabs(ticks.values[i] - ticks.values[i - 1] - step) < 1e-9);
    // What the labels show is the tick itself.
    for (double value : ticks.values)
        QCOMPARE(QString::number(value, 'f', ticks.decimals).toDouble(), value);
}

void TrendTest::voltTicksNeverMoreThanFit_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("far from zero") << 1e14 << 1e14 + 0.1;
    QTest::newRow("further still") << 1e15 << 1e15 + 0.1;
    QTest::newRow("no width there") << 1e300 << 1e300 * (1 + 1e-15);
    QTest::newRow("to infinity") << 0.0 << qInf();
    QTest::newRow("not a number") << qQNaN() << 1.0;
    QTest::newRow("the widest") << -1e308 << 1e308;
}

void TrendTest::voltTicksNeverMoreThanFit()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const AxisTicks ticks = VoltTicks(low, high, 6);
    QVERIFY(ticks.values.size() <= 13);
    for (double value : ticks.values)
        QVERIFY(std::isfinite(value));
    // And a drawing of such runs ends, whatever it shows.
    TrendHistory runs;
    runs.Add({0, 0, float(low), float(low), float(high), 0});
    runs.Add({500, 500, float(high), float(low), float(high), 0});
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawTrend(painter, image.rect(), runs, TrendSpanOf(runs, runs.Added(), 0));
}

void TrendTest::clockTicksFallOnWholeTimes_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("a minute") << qint64(60'000) << qint64(10'000) << "HH:mm:ss";
    QTest::newRow("ten minutes") << qint64(600'000) << qint64(120'000) << "HH:mm";
    QTest::newRow("an hour") << qint64(3'600'000) << qint64(600'000) << "HH:mm";
    QTest::newRow("a day") << qint64(86'400'000) << qint64(21'600'000) << "HH:mm";
    QTest::newRow("three days") << qint64(3) * 86'400'000 << qint64(43'200'000) << "d MMM HH:mm";
    // Calendar steps (0): local midnights, of days, Mondays, months, years.
    QTest::newRow("ten days") << qint64(10) * 86'400'000 << qint64(0) << "d MMM";
    QTest::newRow("three weeks") << qint64(21) * 86'400'000 << qint64(0) << "d MMM";
    QTest::newRow("a month") << qint64(31) * 86'400'000 << qint64(0) << "d MMM";
    QTest::newRow("a year") << qint64(366) * 86'400'000 << qint64(0) << "MMM yyyy";
    QTest::newRow("twenty years") << qint64(7305) * 86'400'000 << qint64(0) << "yyyy";
}

void TrendTest::clockTicksFallOnWholeTimes()
{
    QFETCH(qint64, span);
    QFETCH(qint64, step);
    QFETCH(QString, pattern);
    const qint64 from = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 7, 250)).toMSecsSinceEpoch();
    const TimeTicks ticks = ClockTicks(from, from + span, 6);
    QCOMPARE(ticks.pattern, pattern);
    QVERIFY(!ticks.values.empty() && ticks.values.size() <= 7);
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ticks.values[i]);
        QVERIFY(ticks.values[i] >= from && ticks.values[i] < from + span);
        if (step > 0) {
            QVERIFY2((local.time().msecsSinceStartOfDay() % step) == 0,
                     qPrintable(local.toString()));
            if (i > 0)
                QCOMPARE(ticks.values[i] - ticks.values[i - 1], step);
            continue;
        }
        QCOMPARE(local.time(), QTime(0, 0));
        if (pattern == QLatin1String("MMM yyyy"))
            QCOMPARE(local.date().day(), 1);
        if (pattern == QLatin1String("yyyy"))
            QCOMPARE(local.date().dayOfYear(), 1);
        // Evenly: the same number of days, Mondays, months or years apart.
        if (i > 1) {
            const QDate a = QDateTime::fromMSecsSinceEpoch(ticks.values[i - 2]).date();
            const QDate b = QDateTime::fromMSecsSinceEpoch(ticks.values[i - 1]).date();
            const QDate c = local.date();
            if (pattern == QLatin1String("d MMM"))
                QCOMPARE(b.daysTo(c), a.daysTo(b));
            else
                QCOMPARE(c.year() * 12 + c.month() - b.year() * 12 - b.month(),
                         b.year() * 12 + b.month() - a.year() * 12 - a.month());
        }
        // Weeks begin on Monday.
        if (i > 0 && pattern == QLatin1String("d MMM")
            && QDateTime::fromMSecsSinceEpoch(ticks.values[i - 1]).date().daysTo(local.date()) == 7)
            QCOMPARE(local.date().dayOfWeek(), 1);
    }
    // Panned by a third of its width, the ticks still in view stay where
    // they were: a tick belongs to the clock or the calendar, not the view.
    const qint64 shift = span / 3;
    const TimeTicks panned = ClockTicks(from + shift, from + span + shift, 6);
    QCOMPARE(panned.pattern, ticks.pattern);
    for (qint64 tick : ticks.values)
        if (tick >= from + shift)
            QVERIFY2(std::find(panned.values.begin(), panned.values.end(), tick)
                         != panned.values.end(),
                     qPrintable(QDateTime::fromMSecsSinceEpoch(tick).toString()));
}

void TrendTest::clockTicksStayWholeAcrossDaylightSaving_data()
{
    QTest::addColumn<QDateTime>("from"); // UTC
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("step"); // between whole local times
    // Central Europe, by its rule, so that no time zone database is needed.
    QTest::newRow("summer time ends") << QDateTime(QDate(2026, 10, 24), QTime(18, 0), Qt::UTC)
                                      << qint64(14 * 3'600'000) << qint64(3 * 3'600'000);
    QTest::newRow("summer time begins") << QDateTime(QDate(2026, 3, 28), QTime(19, 0), Qt::UTC)
                                        << qint64(14 * 3'600'000) << qint64(3 * 3'600'000);
    QTest::newRow("an hour across the end") << QDateTime(QDate(2026, 10, 25), QTime(0, 20), Qt::UTC)
                                            << qint64(3'600'000) << qint64(600'000);
    // A day each, local midnights: one day 25 hours long.
    QTest::newRow("days across the end") << QDateTime(QDate(2026, 10, 22), QTime(12, 0), Qt::UTC)
                                           << qint64(5) * 86'400'000 << qint64(86'400'000);
}

void TrendTest::clockTicksStayWholeAcrossDaylightSaving()
{
    QFETCH(QDateTime, from);
    QFETCH(qint64, span);
    QFETCH(qint64, step);
    const QByteArray zone = qgetenv("TZ");
    const auto restore = qScopeGuard([&] {
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        ::tzset();
    });
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    const qint64 start = from.toMSecsSinceEpoch();
    QVERIFY(QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc()
            != QDateTime::fromMSecsSinceEpoch(start + span).offsetFromUtc());
    const TimeTicks ticks = ClockTicks(start, start + span, 6);
    QVERIFY(ticks.values.size() >= 3);
    QString seen;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ticks.values[i]);
        seen += local.toString(QStringLiteral("d HH:mm")) + QLatin1Char(' ');
        QVERIFY2(local.time().msecsSinceStartOfDay() % step == 0, qPrintable(seen));
        QVERIFY(ticks.values[i] >= start && ticks.values[i] < start + span);
        // An hour more or less where the offset changes.
        QVERIFY2(i == 0 || std::abs(ticks.values[i] - ticks.values[i - 1] - step) <= 3'600'000,
                 qPrintable(seen));
    }
}

void TrendTest::wallClockStepsNeitherHideNorMoveRuns_data()
{
    QTest::addColumn<qint64>("step");  // of the wall clock, after 35 s of runs
    QTest::addColumn<bool>("paused");  // the view, from before the step
    QTest::addColumn<int>("capacity"); // of the trend
    const int plenty = 1000;
    QTest::newRow("back 1 s") << qint64(-1'000) << false << plenty;
    QTest::newRow("back 30 s") << qint64(-30'000) << false << plenty;
    QTest::newRow("back 3 h") << qint64(-3 * 3'600'000) << false << plenty;
    QTest::newRow("forward 30 s") << qint64(30'000) << false << plenty;
    QTest::newRow("forward 5 h") << qint64(5 * 3'600'000) << false << plenty;
    // Full: the oldest runs go while the view is paused on them.
    QTest::newRow("back 30 s, paused, full") << qint64(-30'000) << true << 200;
    QTest::newRow("forward 1 h, paused, full") << qint64(3'600'000) << true << 200;
}

void TrendTest::wallClockStepsNeitherHideNorMoveRuns()
{
    QFETCH(qint64, step);
    QFETCH(bool, paused);
    QFETCH(int, capacity);
    // Auto's pace: a run every 500 ms on the monotonic clock; the wall clock
    // steps once, after 70 runs, and 160 more (80 s) follow.
    constexpr int Before = 70, After = 160;
    TrendHistory runs{std::size_t(capacity)};
    qint64 now = 0; // the monotonic clock, at the latest run
    TrendWindow window(runs, [&now] { return now; }, nullptr);
    window.Span->setCurrentIndex(window.Span->findText(QStringLiteral("Last minute")));
    const qint64 wallStart = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).toMSecsSinceEpoch();
    qint64 offset = wallStart;
    auto add = [&](int k) {
        const auto mean = float(100 + k % 50);
        now = qint64(k) * 500;
        runs.Add({now, now + offset, mean, mean - 5, mean + 5, 1});
        window.RunAdded();
    };
    QImage image(600, 300, QImage::Format_RGB32);
    auto draw = [&] {
        QPainter painter(&image);
        DrawTrend(painter, image.rect(), runs, window.Plot->Shown());
    };
    for (int k = 1; k <= Before; ++k)
        add(k);
    if (paused)
        window.SetPaused(true);
    const TrendSpan before = window.Plot->Shown();
    offset += step;
    for (int k = Before + 1; k <= Before + After; ++k) {
        add(k);
        if (k % 10 == 0)
            draw(); // under the sanitizers: nothing written outside a buffer
    }
    draw();

    const TrendSpan view = window.Plot->Shown();
    const QString latest = AccessibleName(window.Latest);
    if (paused) {
        // Frozen on the same runs and times, though runs it shows went.
        QCOMPARE(runs.Dropped(), std::uint64_t(Before + After - capacity));
        QCOMPARE(view.upTo, before.upTo);
        QCOMPARE(view.from, before.from);
        QCOMPARE(view.to, before.to);
        QVERIFY2(latest.startsWith(QStringLiteral("%1 runs; latest at 09:00:35").arg(Before)),
                 qPrintable(latest));
        QVERIFY2(latest.endsWith(QStringLiteral("(paused; %1 runs since)").arg(After)),
                 qPrintable(latest));
        return;
    }
    // Every run of the last minute in view, the newest last: 120 runs at
    // 500 ms, whatever the wall clock did.
    const std::vector<TrendColumn> columns
        = TrendColumns(runs, runs.KeptBelow(view.upTo), view.from, view.to, 600);
    int shown = 0;
    for (const TrendColumn &column : columns)
        shown += column.runs;
    QCOMPARE(shown, 120);
    QCOMPARE(view.to, qint64(Before + After) * 500 + 1);
    const QString lastWall = QDateTime::fromMSecsSinceEpoch(runs.At(runs.Size() - 1).wall)
                                 .toString(QStringLiteral("HH:mm:ss"));
    QVERIFY2(latest.startsWith(
                 QStringLiteral("%1 runs; latest at %2").arg(Before + After).arg(lastWall)),
             qPrintable(latest));
    // The axis is labelled with each stretch's own wall clock: a tick's label
    // is the time of the runs beside it.
    const std::vector<TimeAxisTick> ticks = TimeAxisTicks(columns, view, 600, 60);
    QVERIFY(!ticks.empty());
    for (const TimeAxisTick &tick : ticks) {
        QVERIFY(tick.at >= view.from && tick.at < view.to);
        const TrendPoint &beside
            = runs.At(std::min(runs.FirstFrom(tick.at, runs.Size()), runs.Size() - 1));
        const qint64 stepped = beside.at <= qint64(Before) * 500 ? 0 : step;
        const qint64 differs = (tick.wall - tick.at) - (wallStart + stepped);
        QVERIFY2(std::abs(differs) <= 500,
                 qPrintable(QDateTime::fromMSecsSinceEpoch(tick.wall).toString()));
        for (const TimeAxisTick &other : ticks)
            QVERIFY(&other == &tick
                    || std::abs(other.at - tick.at) * 600 >= 60 * (view.to - view.from));
    }
}

void TrendTest::onlyARunOnItsOwnIsADot_data()
{
    QTest::addColumn<QList<qint64>>("times"); // of the runs, after the first
    QTest::addColumn<int>("height");          // of the first run's mean, in pixels
    QTest::newRow("alone: a dot") << QList<qint64>{0} << 3;
    QTest::newRow("joined by the next: a line") << QList<qint64>{0, 5'000} << 1;
    QTest::newRow("the next too far to join: a dot") << QList<qint64>{0, 20'000} << 3;
}

void TrendTest::onlyARunOnItsOwnIsADot()
{
    QFETCH(QList<qint64>, times);
    QFETCH(int, height);
    TrendHistory trend;
    for (qint64 at : times)
        trend.Add(Point(1'000'000 + at, 100, 90, 110));
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawTrend(painter, image.rect(), trend, TrendSpanOf(trend, trend.Added(), 0));
    painter.end();

    // The band is light green, the mean dark green; the leftmost column with
    // either is the first run's (or its dot's edge).
    auto green = [](QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 20; };
    auto dark = [](QRgb pixel) { return qGreen(pixel) < 128; };
    for (int x = 0; x < image.width(); ++x) {
        int greens = 0, means = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            greens += green(pixel);
            means += green(pixel) && dark(pixel);
        }
        if (greens > 0) {
            QCOMPARE(means, height);
            return;
        }
    }
    QFAIL("no run drawn");
}

void TrendTest::windowShowsEveryRunAndPauseFreezesIt()
{
    FakeStation station;
    Vantrel &window = station.Window;
    // A minute of runs every 500 ms, each reading k..k+23 and 8 more.
    auto run = [&](int k) {
        for (int slot = 0; slot < 32; ++slot)
            station.Library.Readings.push_back(std::int16_t(k + slot % 24));
        station.Wall = station.Wall.addMSecs(500);
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    };
    for (int k = 1; k <= 120; ++k)
        run(k);
    QCOMPARE(window.Trend.Size(), std::size_t(120));
    for (int k = 1; k <= 120; ++k) {
        const TrendPoint &point = window.Trend.At(std::size_t(k - 1));
        QCOMPARE(point.mean, float(ReadingsToVolts(k + 11.5)));
        QCOMPARE(point.min, float(ReadingsToVolts(k)));
        QCOMPARE(point.max, float(ReadingsToVolts(k + 23)));
        QCOMPARE(point.wall,
                 QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addMSecs(500 * k).toMSecsSinceEpoch());
        // Placed by the window's monotonic clock, which its runs moved.
        QVERIFY(k == 1 || point.at > window.Trend.At(std::size_t(k - 2)).at);
    }

    QVERIFY(window.ShowTrend->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_T));
    QVERIFY(window.Label(3)->actions().contains(window.ShowTrend));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(window.LiveTrend);
    TrendWindow &trend = *window.LiveTrend;
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    // The size it was given and smaller: its text takes what room there is.
    QCOMPARE(trend.size(), QSize(760, 420));
    trend.resize(480, 320);
    QCOMPARE(trend.size(), QSize(480, 320));
    trend.resize(760, 420);
    // What a screen reader hears: the count and the latest run's values.
    const QString latest
        = QStringLiteral("120 runs; latest at 09:01:00: mean %1 V, min %2 V, max %3 V")
              .arg(FormatVolts(ReadingsToVolts(131.5)), ToVolts(120), ToVolts(143));
    QVERIFY2(AccessibleName(trend.Latest).startsWith(latest),
             qPrintable(AccessibleName(trend.Latest)));
    QVERIFY2(AccessibleName(trend.Plot).contains(latest), qPrintable(AccessibleName(trend.Plot)));
    QCOMPARE(trend.Plot->Shown().upTo, std::uint64_t(120));

    // Every view draws; the last minute holds the last 120 runs.
    for (int index = trend.Span->count() - 1; index >= 0; --index) {
        trend.Span->setCurrentIndex(index);
        QVERIFY(!trend.Plot->grab().isNull());
    }
    trend.Span->setCurrentIndex(trend.Span->findText(QStringLiteral("Last minute")));
    QCOMPARE(trend.Plot->Shown().to - trend.Plot->Shown().from, qint64(60'000));
    QCOMPARE(window.Trend.FirstFrom(trend.Plot->Shown().from, 120), std::size_t(0));

    // Paused: runs go on into the trend, the view stays as it was.
    const QImage before = trend.Plot->grab().toImage();
    QTest::mouseClick(trend.Pause, Qt::LeftButton);
    QCOMPARE(trend.Pause->text(), QStringLiteral("Resume"));
    QCoreApplication::processEvents();
    const PaintCounter counter(trend.Plot);
    for (int k = 121; k <= 130; ++k)
        run(k);
    QCoreApplication::processEvents();
    QCOMPARE(counter.Paints, 0); // nothing moved, nothing to draw again
    QCOMPARE(window.Trend.Size(), std::size_t(130));
    QCOMPARE(trend.Plot->Shown().upTo, std::uint64_t(120));
    QVERIFY(AccessibleName(trend.Latest).startsWith(latest));
    QVERIFY(AccessibleName(trend.Latest).endsWith(QStringLiteral("(paused; 10 runs since)")));
    QCOMPARE(trend.Plot->grab().toImage(), before);
    // Resumed: caught up.
    QTest::keyClick(trend.Pause, Qt::Key_Space);
    QCOMPARE(trend.Pause->text(), QStringLiteral("Pause"));
    QCOMPARE(trend.Plot->Shown().upTo, std::uint64_t(130));
    QVERIFY(
        AccessibleName(trend.Latest).startsWith(QStringLiteral("130 runs; latest at 09:01:05")));
    QVERIFY(trend.Plot->grab().toImage() != before);

    // Escape closes it; the main window's close closes it too.
    QTest::keyClick(&trend, Qt::Key_Escape);
    QTRY_VERIFY(!window.LiveTrend);
    window.ShowTrend->trigger();
    QVERIFY(window.LiveTrend && window.LiveTrend->isVisible());
    window.close();
    QTRY_VERIFY(!window.LiveTrend);
}

void TrendTest::recordingWindowFollowsItsFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("runs.csv"));
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 3, 50)));
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    TrendWindow window(path, nullptr);
    window.show();
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("runs.csv")));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("3 runs")), 5000);
    // Appended as --measure appends: seen at the next look, within a second.
    QVERIFY(Append(path, CsvRuns(3, 2, 60)));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("5 runs")), 5000);

    // The wheel zooms; Home shows everything again.
    const TrendSpan whole = window.Plot->Shown();
    const QPointF middle = window.Plot->rect().center();
    QWheelEvent wheel(middle, window.Plot->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.Plot, &wheel);
    QVERIFY(window.Plot->Shown().to - window.Plot->Shown().from < whole.to - whole.from);
    QTest::keyClick(window.Plot, Qt::Key_Home);
    QCOMPARE(window.Plot->Shown().from, whole.from);
    QCOMPARE(window.Plot->Shown().to, whole.to);
    // The keyboard's cursor reads run by run.
    QTest::keyClick(window.Plot, Qt::Key_Right);
    QTest::keyClick(window.Plot, Qt::Key_Right);
    const QString read = AccessibleName(window.Readout);
    QVERIFY2(read.contains(QStringLiteral("mean ")) && read.contains(QStringLiteral("09:00:0")),
             qPrintable(read));

    // Cut short: read again from the start, and said.
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 2, 70),
                   QIODevice::WriteOnly | QIODevice::Truncate));
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("cut short")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("2 runs")), 5000);
    // Only read: what was written is what is there.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 2, 70));
    }
    QVERIFY(before.size() > 0);

    // Replaced by another file whose runs follow on, as a rotation does:
    // the runs read stay, and the new ones follow.
    const QString next = folder.filePath(QStringLiteral("next.csv"));
    const auto replace = [&](const QByteArray &bytes) {
        return Append(next, bytes, QIODevice::WriteOnly | QIODevice::Truncate)
            && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData())
                   == 0;
    };
    QVERIFY(replace(RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(100, 4, 80)));
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("rotated log")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("6 runs")), 5000);

    // Gone: said, and followed again when it is back.
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("waiting for it")), 5000);
    QVERIFY(replace(RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(200, 3, 80)));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("9 runs")), 5000);
    QVERIFY(!window.Notes->text().contains(QStringLiteral("waiting for it")));

    // Rewritten with other runs, earlier than those shown: read again.
    QVERIFY(replace(RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(10, 4, 90)));
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("read again")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("4 runs")), 5000);
}

void TrendTest::readingARecordingCanBeCancelled()
{
    // Four of the parts a file is read in. Until the window takes the
    // first parts, the reading waits: cancelled before, it never ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.csv"));
    QByteArray bytes = RecordHeader(RecordFormat::Csv).toUtf8();
    int runs = 0;
    for (; bytes.size() < 4 * RecordingPartBytes; runs += 1000)
        bytes += CsvRuns(runs, 1000, 50);
    QVERIFY(Append(path, bytes));
    RecordingRuns source(QStringList{path}, nullptr);
    QSignalSpy loaded(&source, &TrendSource::Loaded);
    QVERIFY(!source.Cancel().isEmpty());
    QCOMPARE(loaded.size(), 1);
    QVERIFY(source.Cancel().isEmpty()); // nothing left to cancel
    QTest::qWait(200);
    QVERIFY2(source.Runs().Added() < std::uint64_t(runs),
             qPrintable(QString::number(source.Runs().Added())));
    QCOMPARE(loaded.size(), 1);
}

void TrendTest::recordingWindowShowsAFolderAsOneHistory()
{
    // A file a day, as --measure --output writes them, and a note beside.
    constexpr int Day = 2 * 86'400; // runs
    QTemporaryDir folder;
    const QByteArray header = RecordHeader(RecordFormat::Csv).toUtf8();
    const QString first = folder.filePath(QStringLiteral("lab-1.csv"));
    QVERIFY(Append(first, header + CsvRuns(0, 3, 50)));
    QVERIFY(Append(folder.filePath(QStringLiteral("lab-2.csv")), header + CsvRuns(Day, 3, 201)));
    QVERIFY(Append(folder.filePath(QStringLiteral("notes.txt")), "bench A, probe 2\n"));
    // Written in the order of their days, the note last: the last day's is
    // followed, not the note.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, age] : {std::pair{"lab-1.csv", 3}, {"lab-2.csv", 2}, {"notes.txt", 1}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(-60 * age), QFileDevice::FileModificationTime));
    }
    TrendWindow window(QStringList{folder.path()}, nullptr);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("6 runs")), 5000);
    QVERIFY2(window.Notes->text().contains(QStringLiteral("notes.txt\" is passed over")),
             qPrintable(window.Notes->text()));
    const TrendHistory &runs = window.History();
    QVERIFY(runs.At(2).mean < runs.At(3).mean);
    QVERIFY(runs.At(2).wall < runs.At(3).wall);

    // A new day's file: picked up and followed, its runs after the others;
    // a note put in the folder first, and a file named as a recording that
    // is none, are let be.
    QVERIFY(Append(folder.filePath(QStringLiteral("later.txt")), "probe 3 from tomorrow\n"));
    QVERIFY(Append(folder.filePath(QStringLiteral("broken.csv")), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("broken.csv\" is passed over")),
                             5000);
    const QString third = folder.filePath(QStringLiteral("lab-3.csv"));
    QVERIFY(Append(third, header + CsvRuns(2 * Day, 2, 100)));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("8 runs")), 5000);
    QVERIFY(Append(third, CsvRuns(2 * Day + 2, 1, 100)));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("9 runs")), 5000);
    QVERIFY2(window.Notes->text().contains(QStringLiteral("a new file")),
             qPrintable(window.Notes->text()));

    // A file of the first day's hours, copied in later: everything is read
    // again, in time order, and the overlap said.
    QVERIFY(Append(folder.filePath(QStringLiteral("lab-1b.csv")), header + CsvRuns(1, 2, 60)));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("11 runs")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("overlap")), 5000);
    for (std::size_t k = 1; k < runs.Size(); ++k)
        QVERIFY(runs.At(k - 1).wall <= runs.At(k).wall);
    // No save replaces a file it shows.
    QString failure;
    QVERIFY(!window.SavePictureTo(first, failure));
    QVERIFY2(failure.contains(QStringLiteral("recording this window shows")), qPrintable(failure));
}

void TrendTest::everyKeyHoldsWhenTheRunsChange()
{
    // A recording's window zoomed in, its cursor on a run, when the file is
    // rewritten with fewer runs; and the live trend with its cursor on a run
    // that has since been let go. No key may reach for a run not kept.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("runs.csv"));
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 40, 50)));
    TrendWindow recording(path, nullptr);
    recording.show();
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(recording.Plot).contains(QStringLiteral("40 runs")),
                             5000);
    TrendHistory live(8);
    qint64 now = 0;
    TrendWindow trend(live, [&now] { return now; }, nullptr);
    for (int k = 0; k < 40; ++k) {
        now = 1'000'000 + 500 * k;
        live.Add(Point(now, 1, 1, 1));
        trend.RunAdded();
    }
    const QList<int> keys{Qt::Key_Right, Qt::Key_Left, Qt::Key_Up,   Qt::Key_Down,
                          Qt::Key_Plus,  Qt::Key_Minus, Qt::Key_Backspace, Qt::Key_Home};
    for (TrendWindow *window : {&recording, &trend}) {
        QTest::keyClick(window->Plot, Qt::Key_Up);
        QTest::keyClick(window->Plot, Qt::Key_Up);
        QTest::keyClick(window->Plot, Qt::Key_Right);
        QVERIFY(window->Plot->Cursor());
    }
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 3, 70),
                   QIODevice::WriteOnly | QIODevice::Truncate));
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(recording.Plot).contains(QStringLiteral("3 runs")),
                             5000);
    for (int k = 40; k < 100; ++k) {
        live.Add(Point(1'000'000 + 500 * k, 2, 2, 2));
        trend.RunAdded();
    }
    for (TrendWindow *window : {&recording, &trend})
        for (int key : keys) {
            QTest::keyClick(window->Plot, Qt::Key(key));
            const std::optional<std::uint64_t> cursor = window->Plot->Cursor();
            if (cursor)
                QVERIFY2(*cursor >= window->History().Dropped()
                             && *cursor < window->History().Added(),
                         qPrintable(QString::number(*cursor)));
            window->Plot->repaint();
        }
    // The cursor is on a kept run again, and read out.
    QTest::keyClick(recording.Plot, Qt::Key_Right);
    QVERIFY(AccessibleName(recording.Readout).contains(QStringLiteral("Run ")));
}

void TrendTest::figuresOfTheRunsInViewOrBetweenMarks()
{
    // A ramp of 0.01 V a run, a run each half second: 72 V an hour.
    TrendHistory runs;
    constexpr int Count = 200;
    for (int k = 0; k < Count; ++k)
        runs.Add(Point(1'000'000 + 500 * k, 0.01f * float(k), 0, 5));
    TrendWindow window(runs, [] { return 1'000'000 + 500 * Count; }, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // What Copy figures puts on the clipboard, as csv fields.
    auto copied = [&window] {
        window.CopyFigures->trigger();
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'),
                                                                          Qt::SkipEmptyParts);
        return lines.size() == 2 && lines[0] + QLatin1Char('\n') == FiguresHeader()
            ? lines[1].split(QLatin1Char(','))
            : QStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Figures).startsWith(QStringLiteral("In view: 200 runs")),
                             5000);
    QStringList all = copied();
    QCOMPARE(all.size(), 8);
    QCOMPARE(all[2].toInt(), Count);
    QVERIFY2(std::abs(all[3].toDouble() - 0.01 * (Count - 1) / 2) < 0.0006, qPrintable(all.join(',')));
    QVERIFY2(std::abs(all[7].toDouble() - 72) < 0.001, qPrintable(all.join(',')));

    // Two marks, nine runs apart: the ten runs from one to the other.
    QTest::keyClick(window.Plot, Qt::Key_M);
    const std::optional<std::uint64_t> last = window.Plot->Cursor();
    QVERIFY(last && *last >= 9);
    for (int k = 0; k < 9; ++k)
        QTest::keyClick(window.Plot, Qt::Key_Left);
    QTest::keyClick(window.Plot, Qt::Key_M);
    QTRY_VERIFY_WITH_TIMEOUT(
        AccessibleName(window.Figures).startsWith(QStringLiteral("Between the marks: 10 runs")), 5000);
    const QStringList marked = copied();
    QCOMPARE(marked.size(), 8);
    QCOMPARE(marked[2].toInt(), 10);
    QVERIFY2(std::abs(marked[3].toDouble() - 0.01 * (double(*last) - 4.5)) < 0.0006,
             qPrintable(marked.join(',')));
    QVERIFY2(std::abs(marked[7].toDouble() - 72) < 0.001, qPrintable(marked.join(',')));
    // Shift+M: the runs in view again.
    QTest::keyClick(window.Plot, Qt::Key_M, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Figures).startsWith(QStringLiteral("In view: 200 runs")),
                             5000);
}

void TrendTest::aRecordingsFiguresAreThoseOfStats()
{
    // 1.0 V for the first half, 4.0 V for the second: the window and
    // --stats give the same figures of it, to the last digit.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("step.csv"));
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 500, 50)
                             + CsvRuns(500, 501, 201)));
    TrendWindow window(path, nullptr);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(
        AccessibleName(window.Figures).startsWith(QStringLiteral("In view: 1,001 runs")), 5000);
    window.CopyFigures->trigger();
    const QString copied = QApplication::clipboard()->text();
    QProcess stats;
    stats.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("--stats"), path});
    QVERIFY(stats.waitForFinished(30'000));
    QCOMPARE(stats.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(stats.readAllStandardOutput()), copied);
    // The mean of 500 runs of one and 501 of the other.
    const double low = FormatVolts(MeanVolts(50), QLocale::c()).toDouble();
    const double high = FormatVolts(MeanVolts(201), QLocale::c()).toDouble();
    QCOMPARE(copied.split(QLatin1Char('\n')).value(1).section(QLatin1Char(','), 3, 3),
             FormatVolts((500 * low + 501 * high) / 1001, QLocale::c()));
}

void TrendTest::theKeysFollowTheWheel()
{
    TrendHistory runs;
    for (int k = 0; k < 100; ++k)
        runs.Add(Point(1'000'000 + 500 * k, 1, 1, 1));
    TrendWindow window(runs, [] { return 1'050'000; }, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Span->setFocus();
    const TrendSpan whole = window.Plot->Shown();
    const QPointF middle = window.Plot->rect().center();
    QWheelEvent wheel(middle, window.Plot->mapToGlobal(middle), {}, {0, 240}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.Plot, &wheel);
    QVERIFY(window.Plot->Shown().to - window.Plot->Shown().from < whole.to - whole.from);
    // The span box no longer claims the span it showed.
    QCOMPARE(window.Span->currentText(), QStringLiteral("Zoomed"));
    // Home, pressed where the focus is, shows everything again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(window.Plot->Shown().from, whole.from);
    QCOMPARE(window.Plot->Shown().to, whole.to);
    QCOMPARE(window.Span->currentText(), QStringLiteral("Everything"));
    QCOMPARE(window.Span->findText(QStringLiteral("Zoomed")), -1);
}

void TrendTest::liveSpanEndsAtThePresent()
{
    TrendHistory runs;
    qint64 now = 0;
    TrendWindow window(runs, [&now] { return now; }, nullptr);
    window.Span->setCurrentIndex(window.Span->findText(QStringLiteral("Last minute")));
    for (int k = 1; k <= 10; ++k) {
        now = 100'000 + k * 500;
        runs.Add(Point(now, 1, 1, 1));
        window.RunAdded();
    }
    QCOMPARE(window.Plot->Shown().to, now + 1);
    QCOMPARE(window.Plot->Shown().to - window.Plot->Shown().from, qint64(60'000));
    // Auto stopped two minutes ago: the last minute is empty, not the last
    // minute that had runs.
    now += 120'000;
    window.CatchUp();
    QCOMPARE(window.Plot->Shown().to, now + 1);
    QVERIFY(window.Plot->Shown().from > runs.At(runs.Size() - 1).at);
    // Paused, it stays where it was.
    window.SetPaused(true);
    const TrendSpan paused = window.Plot->Shown();
    now += 30'000;
    window.CatchUp();
    QCOMPARE(window.Plot->Shown().from, paused.from);
    QCOMPARE(window.Plot->Shown().to, paused.to);
}

void TrendTest::windowExportsWhatIsInView()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("runs.csv"));
    const QByteArray runsBytes = CsvRuns(0, 40, 50);
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + runsBytes));
    TrendWindow window(path, nullptr);
    window.resize(760, 420);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(window.Plot).contains(QStringLiteral("40 runs")), 5000);
    // Zoomed in on the middle: about half the runs in view.
    QTest::keyClick(window.Plot, Qt::Key_Plus);
    const TrendSpan shown = window.Plot->Shown();
    const QList<QByteArray> lines = runsBytes.split('\n');
    QByteArray expected = RecordHeader(RecordFormat::Csv).toUtf8();
    int inView = 0;
    for (int k = 0; k < 40; ++k) {
        const qint64 at = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addMSecs(500 * k).toMSecsSinceEpoch();
        if (at >= shown.from && at < shown.to) {
            expected += lines.at(k) + '\n';
            ++inView;
        }
    }
    QVERIFY2(inView > 5 && inView < 40, qPrintable(QString::number(inView)));

    // The runs in view, as the recording holds them.
    QSignalSpy saved(&window, &TrendWindow::RunsSaved);
    const QString out = folder.filePath(QStringLiteral("out.csv"));
    window.SaveRunsTo(out);
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.at(0).at(0).toString(), QString());
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);

    // The view as pictures: a PNG of the plot's size, a well-formed SVG.
    QString failure;
    QVERIFY(window.SavePictureTo(folder.filePath(QStringLiteral("v.png")), failure));
    QCOMPARE(QImage(folder.filePath(QStringLiteral("v.png"))).size(), window.Plot->size());
    QVERIFY(window.SavePictureTo(folder.filePath(QStringLiteral("v.svg")), failure));
    QFile svg(folder.filePath(QStringLiteral("v.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // A folder that is not there: said, and no file.
    QVERIFY(!window.SavePictureTo(folder.filePath(QStringLiteral("none/v.png")), failure));
    QVERIFY(failure.contains(QStringLiteral("could not be written")));
    window.SaveRunsTo(folder.filePath(QStringLiteral("none/out.csv")));
    QVERIFY(saved.wait(5000));
    QVERIFY(saved.at(1).at(0).toString().contains(QStringLiteral("could not be written")));

    // The live trend writes what it keeps of its runs in view.
    TrendHistory live;
    qint64 now = 0;
    TrendWindow liveWindow(live, [&now] { return now; }, nullptr);
    for (int k = 0; k < 5; ++k) {
        now = 1'000'000 + k * 500;
        live.Add({now, 1'770'000'000'000 + k * 500, 2.5f, 2.f, 3.f, 0.25f});
        liveWindow.RunAdded();
    }
    QSignalSpy liveSaved(&liveWindow, &TrendWindow::RunsSaved);
    liveWindow.SaveRunsTo(folder.filePath(QStringLiteral("live.csv")));
    QVERIFY(liveSaved.wait(5000));
    QFile liveFile(folder.filePath(QStringLiteral("live.csv")));
    QVERIFY(liveFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> liveLines = liveFile.readAll().trimmed().split('\n');
    QCOMPARE(liveLines.size(), 6);
    QCOMPARE(liveLines.at(0), QByteArray("time,mean_V,min_V,max_V,sd_V"));
    QVERIFY2(liveLines.at(1).endsWith(",2.500,2.000,3.000,0.250"), liveLines.at(1).constData());
    // What the program writes, it opens: the live trend's runs as a
    // recording of their own.
    TrendWindow reopened(folder.filePath(QStringLiteral("live.csv")), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(reopened.Plot).contains(QStringLiteral("5 runs")), 5000);

    // Never over a file being recorded, nor over the recording shown: each
    // refused with a message, and left as it was.
    const QString recorded = folder.filePath(QStringLiteral("recorded.csv"));
    RecordFile recording(RecordHeader(RecordFormat::Csv).toUtf8());
    QString reason;
    QVERIFY(recording.Open(recorded, reason));
    QVERIFY(recording.Append(CsvRuns(0, 2, 60), reason));
    for (const QString &target : {recorded, path}) {
        const QByteArray before = [&] {
            QFile file(target);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        window.SaveRunsTo(target);
        QVERIFY(saved.wait(5000) || saved.size() > 0);
        const QString said = saved.takeLast().at(0).toString();
        QVERIFY2(said.contains(QStringLiteral("was left as it is"))
                     && said.contains(target == path ? QStringLiteral("recording this window")
                                                     : QStringLiteral("recording to it")),
                 qPrintable(said));
        QVERIFY(!window.SavePictureTo(target, failure));
        QVERIFY2(failure.contains(QStringLiteral("was left as it is")), qPrintable(failure));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

void TrendTest::recordingWindowSaysWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("content"); // none: a folder
    QTest::addColumn<QString>("says");
    QTest::newRow("an empty folder") << QByteArray() << "holds no files";
    QTest::newRow("a FIFO, never waited on") << QByteArray("fifo") << "FIFO";
    QTest::newRow("empty") << QByteArray("") << "it is empty";
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\n", 7) << "binary";
    QTest::newRow("another program's csv") << QByteArray("a,b\n1,2\n")
                                           << "not a recording of this program";
    QTest::newRow("the text format") << QByteArray("2026-03-01 09:00:00  COM4  /dev/ttyS3  1.0\n")
                                     << "text format";
}

void TrendTest::recordingWindowSaysWhatItCannotRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("r.csv"));
    if (content.isNull())
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("r.csv")));
    else if (content == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(Append(path, content));
    TrendWindow window(path, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window.Notes->text().contains(QStringLiteral("cannot be read")), 5000);
    QVERIFY2(window.Notes->text().contains(says), qPrintable(window.Notes->text()));
    QVERIFY(AccessibleName(window.Plot).contains(QStringLiteral("No runs")));
}

void TrendTest::aFileDroppedOnEitherWindowOpens()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dropped.csv"));
    QVERIFY(Append(path, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(0, 3, 50)));
    FakeStation station;
    auto drop = [&path](QWidget *on, QStringList files = {}) {
        QVERIFY(on->acceptDrops());
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &file : files.isEmpty() ? QStringList{path} : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &event);
    };
    auto opened = [&station, &path] {
        QList<TrendWindow *> windows;
        for (TrendWindow *window : station.Window.findChildren<TrendWindow *>())
            if (window->Recordings() == QStringList{path})
                windows << window;
        return windows;
    };
    // Several files dropped at once open as one.
    const QString other = folder.filePath(QStringLiteral("other.csv"));
    QVERIFY(Append(other, RecordHeader(RecordFormat::Csv).toUtf8() + CsvRuns(10, 2, 60)));
    {
        drop(&station.Window, {path, other});
        TrendWindow *together = nullptr;
        for (TrendWindow *window : station.Window.findChildren<TrendWindow *>())
            if (window->Recordings() == QStringList{path, other})
                together = window;
        QVERIFY(together);
        QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(together->Plot).contains(QStringLiteral("5 runs")),
                                 5000);
    }
    drop(&station.Window);
    QCOMPARE(opened().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleName(opened().first()->Plot).contains(QStringLiteral("3 runs")),
                             5000);
    // On a recording's window: one more, over the main window.
    drop(opened().first());
    QCOMPARE(opened().size(), 2);
    // The main window's menu offers it too.
    QVERIFY(station.Window.Label(1)->actions().contains(station.Window.OpenRecording));
    QCOMPARE(station.Window.OpenRecording->shortcut(), QKeySequence(QKeySequence::Open));
}

QTEST_MAIN(TrendTest)
#include "tst_trend.moc"
