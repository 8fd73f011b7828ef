// The plot, checked by its pixels.
#include "app/vantrel.h"
#include "measure/plot.h"
#include "measure/plotsurface.h"
#include "support/fakeseriallibrary.h"
#include "support/messagelog.h"

#include <QTest>

namespace {

const QColor Green(0, 255, 0);
const QColor White(Qt::white);

// Plot units fill the whole area: x = 500 lands on the last pixel column and
// y = 260 on the last row.
int Column(const QImage &image, double x)
{
    return qRound(x * (image.width() - 1) / 500.0);
}
int Row(const QImage &image, double y)
{
    return qRound(y * (image.height() - 1) / 260.0);
}

QColor At(const QImage &image, double x, double y)
{
    return image.pixelColor(Column(image, x), Row(image, y));
}

} // namespace

class PlotTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gridLinesHaveTheirColoursAndOrder();
    void gridSpansTheWholeArea();
    void barsRunFromTheirBase_data();
    void barsRunFromTheirBase();
    void barsOutsideTheAreaAreClipped();
    void pictureSurvivesHidingAndShowing();

private:
    FakeSerialLibrary *Library = nullptr;
    MessageLog *Messages = nullptr;
    Vantrel *Window = nullptr;
    PlotSurface *Plot = nullptr;
    QColor Foreground;
};

void PlotTest::init()
{
    Library = new FakeSerialLibrary;
    Messages = new MessageLog;
    Window = new Vantrel(*Library, Messages->Function());
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window));
    Plot = Window->Picture1;
    Foreground = Plot->palette().color(QPalette::ButtonText);
    QVERIFY(Foreground != Green && Foreground != White);
    DrawGrid(*Plot);
}

void PlotTest::cleanup()
{
    delete Window;
    delete Messages;
    delete Library;
}

void PlotTest::gridLinesHaveTheirColoursAndOrder()
{
    const QImage &p = Plot->Picture();
    QCOMPARE(p.size(), Plot->size() * Plot->devicePixelRatio());
    // Verticals, seen above y = 10 where no horizontal lies.
    for (int k = 0; k <= 20; ++k)
        QCOMPARE(At(p, 25 * k, 5), k % 5 == 0 && k > 0 ? Foreground : Green);
    QCOMPARE(At(p, 12, 5), White);
    QCOMPARE(At(p, 490, 5), White);
    // Horizontals, seen between the verticals at x = 0 and 25.
    for (int k = 1; k <= 10; ++k) {
        const int y = 25 * k + 10;
        QCOMPARE(At(p, 12, y), y == 135 || y == 260 ? Foreground : Green);
    }
    QCOMPARE(At(p, 12, 10), Foreground);
    QCOMPARE(At(p, 12, 22), White);
    // Later lines lie over earlier ones: green horizontals over foreground
    // verticals, foreground horizontals over green verticals.
    QCOMPARE(At(p, 125, 35), Green);
    QCOMPARE(At(p, 375, 85), Green);
    QCOMPARE(At(p, 25, 135), Foreground);
    QCOMPARE(At(p, 0, 10), Foreground);
}

void PlotTest::gridSpansTheWholeArea()
{
    const QImage &p = Plot->Picture();
    const int right = p.width() - 1;
    const int bottom = p.height() - 1;
    QCOMPARE(p.pixelColor(right, Row(p, 5)), Foreground);    // x = 500
    QCOMPARE(p.pixelColor(Column(p, 12), bottom), Foreground); // y = 260
    QCOMPARE(p.pixelColor(0, Row(p, 5)), Green);              // x = 0
    QCOMPARE(p.pixelColor(Column(p, 12), 0), White);          // nothing at y = 0
    // One pixel wide: beside a line is background.
    QCOMPARE(p.pixelColor(Column(p, 250) + 1, Row(p, 5)), White);
    QCOMPARE(p.pixelColor(Column(p, 250) - 1, Row(p, 5)), White);
    QCOMPARE(p.pixelColor(Column(p, 12), Row(p, 135) + 1), White);
}

void PlotTest::barsRunFromTheirBase_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("base");
    QTest::newRow("result bar, base 260") << 6 << 100 << 260;
    QTest::newRow("acquisition bar, base 200") << 6 << 100 << 200;
    QTest::newRow("full scale, base 260") << 156 << 255 << 260;
    QTest::newRow("low reading runs downward") << 11 << 4 << 260;
}

void PlotTest::barsRunFromTheirBase()
{
    QFETCH(int, slot);
    QFETCH(int, reading);
    QFETCH(int, base);
    const QImage before = Plot->Picture().copy();
    DrawBar(*Plot, slot, reading, base);
    const QImage &p = Plot->Picture();
    const int column = Column(p, slot);
    const int from = Row(p, 250);
    const int to = Row(p, base - reading);
    for (int row = 0; row < p.height(); ++row) {
        const bool onBar = row >= std::min(from, to) && row <= std::max(from, to);
        QCOMPARE(p.pixelColor(column, row), onBar ? Foreground : before.pixelColor(column, row));
    }
    // Nothing else changed.
    for (int x = 0; x < p.width(); ++x)
        if (x != column)
            for (int y = 0; y < p.height(); y += 7)
                QCOMPARE(p.pixelColor(x, y), before.pixelColor(x, y));
}

void PlotTest::barsOutsideTheAreaAreClipped()
{
    DrawBar(*Plot, 156, 255, 200); // ends at y = -55
    const QImage &p = Plot->Picture();
    QCOMPARE(p.pixelColor(Column(p, 156), 0), Foreground);
    QCOMPARE(p.pixelColor(Column(p, 156), Row(p, 250)), Foreground);
}

void PlotTest::pictureSurvivesHidingAndShowing()
{
    for (int slot = 1; slot < 160; slot += 5)
        DrawBar(*Plot, slot, slot, 200);
    QApplication::processEvents();
    const QImage drawn = Plot->Picture().convertToFormat(QImage::Format_RGB32);
    Window->showMinimized();
    Window->hide();
    QApplication::processEvents();
    Window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(Window));
    const QImage shown = Plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, drawn);
}

QTEST_MAIN(PlotTest)
#include "tst_plot.moc"
