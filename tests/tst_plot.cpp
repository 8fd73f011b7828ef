// The plot, checked by its pixels. Expectations come from the picture
// itself (lines found by scanning, bars counted), not from the plot's own
// mapping of units to pixels.
#include "window/plotsurface.h"
#include "drawing/plot.h"
#include "measure/measurement.h"

#include <QTest>

namespace {

const QColor Green(0, 255, 0);
const QColor White(Qt::white);

// Where along a scan the picture is not white, and in which colour.
struct Mark
{
    int at;
    QColor colour;
};

// Along row `y` (across), or down column `x`.
QList<Mark> Scan(const QImage &image, int line, bool across)
{
    QList<Mark> marks;
    const int length = across ? image.width() : image.height();
    for (int at = 0; at < length; ++at) {
        const QColor colour = across ? image.pixelColor(at, line) : image.pixelColor(line, at);
        if (colour != White)
            marks.push_back({at, colour});
    }
    return marks;
}

QList<Mark> ScanRow(const QImage &image, int y)
{
    return Scan(image, y, true);
}

QList<Mark> ScanColumn(const QImage &image, int x)
{
    return Scan(image, x, false);
}

QList<int> Where(const QList<Mark> &marks, const QColor &colour)
{
    QList<int> at;
    for (const Mark &m : marks)
        if (m.colour == colour)
            at << m.at;
    return at;
}

// `got` is within a pixel of `fraction` of the way along `pixels`.
bool Near(int got, double fraction, int pixels)
{
    return std::abs(got - fraction * (pixels - 1)) <= 1.0;
}

} // namespace

class PlotTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gridLinesAreWhereAndWhatTheyShouldBe();
    void laterGridLinesLieOverEarlierOnes();
    void barsStandAtTheirSlotsFromTheirBase();
    void barsOutsideTheAreaAreClipped();
    void pictureSurvivesHidingAndShowing();

private:
    PlotSurface *Plot = nullptr;
    QColor Foreground;
};

void PlotTest::init()
{
    Plot = new PlotSurface(nullptr);
    Plot->resize(137, 297); // Picture1's size in logical pixels
    Plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(Plot));
    Foreground = Plot->Picture().ForegroundColour();
    QVERIFY(Foreground != Green && Foreground != White);
}

void PlotTest::cleanup()
{
    delete Plot;
}

void PlotTest::gridLinesAreWhereAndWhatTheyShouldBe()
{
    DrawGrid(Plot->Picture());
    const QImage &p = Plot->Picture().Image();
    QCOMPARE(p.size(), Plot->size() * Plot->devicePixelRatio());

    // Across the top, above every horizontal: 21 one-pixel verticals, from
    // the first column to the last, the four foreground ones at quarters.
    const QList<Mark> across = ScanRow(p, 1);
    QCOMPARE(across.size(), 21);
    QCOMPARE(across.first().at, 0);
    QCOMPARE(across.first().colour, Green);
    QCOMPARE(across.last().at, p.width() - 1);
    const QList<int> quarters = Where(across, Foreground);
    QCOMPARE(quarters.size(), 4);
    for (int k = 1; k <= 4; ++k)
        QVERIFY2(Near(quarters[k - 1], k / 4.0, p.width()),
                 qPrintable(QString::number(quarters[k - 1])));
    for (int k = 0; k <= 20; ++k)
        QVERIFY(Near(across[k].at, k / 20.0, p.width()));

    // Down the middle of the first field: nothing above y = 10, then a
    // horizontal every 25 units to the last row (y = 135 and 260 are green
    // lines under foreground ones), foreground at y = 10, 135 and 260.
    const QList<Mark> down = ScanColumn(p, (across[0].at + across[1].at) / 2);
    QCOMPARE(down.size(), 11);
    QCOMPARE(down.last().at, p.height() - 1);
    const QList<int> strong = Where(down, Foreground);
    QCOMPARE(strong.size(), 3);
    QVERIFY(Near(strong[0], 10 / 260.0, p.height()));
    QVERIFY(Near(strong[1], 135 / 260.0, p.height()));
    QCOMPARE(strong[2], p.height() - 1);
    for (int k = 0; k <= 10; ++k)
        QVERIFY(Near(down[k].at, (25 * k + 10) / 260.0, p.height()));
}

void PlotTest::laterGridLinesLieOverEarlierOnes()
{
    DrawGrid(Plot->Picture());
    const QImage &p = Plot->Picture().Image();
    const QList<Mark> across = ScanRow(p, 1);
    const QList<Mark> down = ScanColumn(p, (across[0].at + across[1].at) / 2);
    const int foregroundColumn = Where(across, Foreground).first();
    const int greenColumn = across[1].at;
    const int greenRow = down[1].at;
    const int foregroundRow = Where(down, Foreground)[1];
    QCOMPARE(p.pixelColor(foregroundColumn, greenRow), Green);      // green horizontal over
    QCOMPARE(p.pixelColor(greenColumn, foregroundRow), Foreground); // foreground horizontal over
}

void PlotTest::barsStandAtTheirSlotsFromTheirBase()
{
    Plot->Picture().Clear();
    for (int slot = 1; slot < 160; slot += 5)
        DrawBar(Plot->Picture(), slot, 100, slot < 80 ? ResultBase : AcquisitionBase);
    DrawBar(Plot->Picture(), 161, 4, ResultBase); // a low reading runs downward from 250
    const QImage &p = Plot->Picture().Image();

    // 33 bars, one column each, in the left third.
    const int middle = int(0.8 * (p.height() - 1)); // y = 208: every bar crosses it
    const QList<Mark> bars = ScanRow(p, middle);
    QCOMPARE(bars.size(), 32);
    QVERIFY(Near(bars.first().at, 1 / 500.0, p.width()));
    QVERIFY(bars.last().at < p.width() / 3);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Mark &bar = bars[i];
        QCOMPARE(bar.colour, Foreground);
        const QList<Mark> column = ScanColumn(p, bar.at);
        const int slot = 1 + 5 * int(i);
        const double top = (slot < 80 ? ResultBase : AcquisitionBase) - 100;
        QVERIFY2(Near(column.first().at, top / 260.0, p.height()),
                 qPrintable(QStringLiteral("bar at column %1 starts at row %2")
                                .arg(bar.at)
                                .arg(column.first().at)));
        QVERIFY(Near(column.last().at, 250 / 260.0, p.height()));
        QCOMPARE(column.size(), column.last().at - column.first().at + 1); // unbroken
    }
    const QList<Mark> belowAll = ScanRow(p, int(253 / 260.0 * (p.height() - 1)));
    QCOMPARE(belowAll.size(), 1);
    const QList<Mark> low = ScanColumn(p, belowAll.first().at);
    QVERIFY(Near(low.first().at, 250 / 260.0, p.height()));
    QVERIFY(Near(low.last().at, 256 / 260.0, p.height()));
}

void PlotTest::barsOutsideTheAreaAreClipped()
{
    Plot->Picture().Clear();
    DrawBar(Plot->Picture(), 156, 255, AcquisitionBase); // ends at y = -55
    const QImage &p = Plot->Picture().Image();
    const QList<Mark> bar = ScanRow(p, 0);
    QCOMPARE(bar.size(), 1);
    QCOMPARE(ScanColumn(p, bar.first().at).size(),
             ScanColumn(p, bar.first().at).last().at + 1); // from the top row down
}

void PlotTest::pictureSurvivesHidingAndShowing()
{
    DrawGrid(Plot->Picture());
    for (int slot = 1; slot < 160; slot += 5)
        DrawBar(Plot->Picture(), slot, slot, AcquisitionBase);
    QApplication::processEvents();
    const QImage drawn = Plot->Picture().Image().convertToFormat(QImage::Format_RGB32);
    Plot->showMinimized();
    Plot->hide();
    QApplication::processEvents();
    Plot->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(Plot));
    const QImage shown = Plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, drawn);
}

QTEST_MAIN(PlotTest)
#include "tst_plot.moc"
