// Zoom, pan, Home and Back as logic: views handed in, no clock, no screen.
#include "drawing/trendnavigation.h"

#include <QTest>

class TrendNavigationTest : public QObject
{
    Q_OBJECT

private slots:
    void zoomKeepsThePointUnderThePointer_data();
    void zoomKeepsThePointUnderThePointer();
    void everyViewStaysWithinBounds_data();
    void everyViewStaysWithinBounds();
    void homeFollowsAndBackReturns();
};

void TrendNavigationTest::zoomKeepsThePointUnderThePointer_data()
{
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("kept"); // where the point kept in place is
    QTest::newRow("in at the left quarter") << 0.25 << 0.5 << 0.25;
    QTest::newRow("out at the right edge") << 1.0 << 4.0 << 1.0;
    QTest::newRow("in at the middle") << 0.5 << 0.8 << 0.5;
    // The pointer over the axes' labels, beside the plot: its nearest edge.
    QTest::newRow("left of the plot") << -0.4 << 0.5 << 0.0;
    QTest::newRow("right of the plot") << 2.5 << 0.5 << 1.0;
}

void TrendNavigationTest::zoomKeepsThePointUnderThePointer()
{
    QFETCH(double, at);
    QFETCH(double, factor);
    QFETCH(double, kept);
    TrendNavigation navigation;
    const TimeRange day{1'000'000'000'000, 1'000'086'400'000};
    QVERIFY(navigation.Following());
    navigation.Zoom(day, at, factor);
    QVERIFY(!navigation.Following());
    const TimeRange zoomed = navigation.View(day);
    QCOMPARE(zoomed.to - zoomed.from, qint64(86'400'000 * factor));
    const double pivot = double(day.from) + kept * 86'400'000;
    QVERIFY(std::abs(double(zoomed.from) + kept * double(zoomed.to - zoomed.from) - pivot) <= 1);
    // What following would show no longer matters.
    QCOMPARE(navigation.View({0, 1}), zoomed);
}

void TrendNavigationTest::everyViewStaysWithinBounds_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("factor"); // each step's zoom, 0 for a move
    QTest::addColumn<double>("move");   // each step's move, in widths
    QTest::newRow("closer than a second") << 100 << 0.5 << 0.0;
    QTest::newRow("further than a thousand years") << 200 << 2.0 << 0.0;
    QTest::newRow("far into the future") << 1000 << 0.0 << 1e9;
    QTest::newRow("far into the past") << 1000 << 0.0 << -1e9;
}

void TrendNavigationTest::everyViewStaysWithinBounds()
{
    QFETCH(int, steps);
    QFETCH(double, factor);
    QFETCH(double, move);
    TrendNavigation navigation;
    TimeRange view{0, 60'000};
    for (int k = 0; k < steps; ++k) {
        if (factor > 0)
            navigation.Zoom(view, 0.3, factor);
        else
            navigation.Move(view, move);
        view = navigation.View({});
        QVERIFY(view.to - view.from >= TrendNavigation::ShortestSpan);
        QVERIFY(view.to - view.from <= TrendNavigation::LongestSpan);
        QVERIFY(std::abs(view.from) <= TrendNavigation::FurthestTime);
    }
    // Nonsense in, no change.
    navigation.Zoom(view, 0.5, std::nan(""));
    navigation.Zoom(view, 0.5, -1);
    navigation.Move(view, std::numeric_limits<double>::infinity());
    QCOMPARE(navigation.View({}), view);
}

void TrendNavigationTest::homeFollowsAndBackReturns()
{
    TrendNavigation navigation;
    const TimeRange whole{0, 100'000};
    navigation.Zoom(whole, 0.5, 0.5); // 25 000 .. 75 000
    const TimeRange zoomed = navigation.View(whole);
    // A drag: remembered once, at its start, however many steps it takes.
    navigation.Move(zoomed, 0.1);
    navigation.Move(zoomed, 0.2, false);
    navigation.Move(zoomed, 0.3, false);
    QCOMPARE(navigation.View(whole), (TimeRange{40'000, 90'000}));
    navigation.Home();
    QVERIFY(navigation.Following());
    QCOMPARE(navigation.View({5, 10}), (TimeRange{5, 10}));
    QVERIFY(navigation.Back()); // before Home: the dragged view
    QCOMPARE(navigation.View(whole), (TimeRange{40'000, 90'000}));
    QVERIFY(navigation.Back()); // before the drag
    QCOMPARE(navigation.View(whole), zoomed);
    QVERIFY(navigation.Back()); // before the zoom: following
    QVERIFY(navigation.Following());
    QVERIFY(!navigation.Back());
    // Home while following changes nothing, and Back keeps at most its limit.
    navigation.Home();
    QVERIFY(!navigation.Back());
    for (int k = 0; k < 250; ++k)
        navigation.Move(whole, k + 1);
    int backs = 0;
    while (navigation.Back())
        ++backs;
    QCOMPARE(backs, int(TrendNavigation::Remembered));
}

QTEST_GUILESS_MAIN(TrendNavigationTest)
#include "tst_trendnavigation.moc"
