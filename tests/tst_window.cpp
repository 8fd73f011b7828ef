// The window: layout, texts, fonts, focus and the routing of its events.
#include "window/plotsurface.h"
#include "window/portbox.h"
#include "window/vantrel.h"
#include "measure/volts.h"
#include "support/windowfixture.h"

#include <QAbstractEventDispatcher>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Converts twips to pixels at 15 twips per pixel, truncating each value; e.g. Twips(120, 240,
// 2055, 4455) gives QRect(8, 16, 137, 297).
QRect Twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

// Every test builds its own FakeStation, so the window, the fake serial library, the recorded
// messages and the fixture start fresh in each one.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void controlsSitAtTheirPlaces_data();
    void controlsSitAtTheirPlaces();
    void startsWithItsInitialTextsAndStates();
    void resizingMovesNothing();
    void readingTextsFitEveryLabel_data();
    void readingTextsFitEveryLabel();
    void tabOrderStartsAtThePlot();
    void eventsReachTheirOperations();
    void autoEnablesTheTimerOnce();
    void boxClickNeverGivesIndeterminate();
    void ticksWaitWhileAPortMessageIsOpen();
    void giveUpStopsAutoAndSaysWhy();
    void startDuringARunMakesOneMoreRun();
    void closeDuringARunWaitsForIt();
    void closeStopsAutoBeforeThePort();
    void screenReadersCanNameEveryControl();
    void copyPutsTheLastCompleteRunOnTheClipboard();
};

void WindowTest::controlsSitAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<qreal>("pointSize");
    // A point size of 0 means the font is not checked, which is used for the plot only.
    QTest::newRow("Picture1") << "Picture1" << Twips(120, 240, 2055, 4455) << qreal(0);
    QTest::newRow("Command1") << "Command1" << Twips(240, 5520, 1095, 375) << 9.75;
    QTest::newRow("Command2") << "Command2" << Twips(1680, 5520, 975, 375) << 9.75;
    QTest::newRow("Check1") << "Check1" << Twips(3240, 5280, 1095, 495) << 9.75;
    QTest::newRow("Check2") << "Check2" << Twips(4560, 5280, 1095, 495) << 9.75;
    // Label1 to Label25 in order, in twips as left, top, width and height; the loop below gives
    // the 25th label 24 points and all others 18.
    const int labels[25][4]
        = {{2280, 360, 1095, 375},  {2280, 960, 1215, 375},  {2280, 1560, 1215, 375},
           {2280, 2160, 1335, 375}, {2280, 3000, 1215, 375}, {2280, 3720, 1215, 375},
           {4080, 360, 1215, 375},  {4080, 960, 1215, 375},  {4080, 1560, 1335, 495},
           {4080, 2160, 1455, 495}, {4080, 3000, 1335, 495}, {4080, 3720, 1455, 495},
           {5760, 360, 1455, 495},  {5760, 960, 1455, 495},  {5760, 1560, 1335, 495},
           {5760, 2160, 1455, 495}, {5760, 2880, 1335, 495}, {5760, 3720, 1455, 495},
           {7680, 360, 1455, 495},  {7680, 960, 1455, 375},  {7680, 1560, 1455, 495},
           {7680, 2160, 1455, 495}, {7680, 2880, 1455, 495}, {7680, 3720, 1455, 495},
           {6720, 4800, 3135, 735}};
    for (int k = 1; k <= 25; ++k) {
        const auto &l = labels[k - 1];
        const QString name = QStringLiteral("Label%1").arg(k);
        QTest::newRow(qPrintable(name))
            << name << Twips(l[0], l[1], l[2], l[3]) << (k == 25 ? 24.0 : 18.0);
    }
}

void WindowTest::controlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(qreal, pointSize);
    FakeStation shown;
    // The control is found by object name, so renaming a widget breaks this lookup before anything
    // else.
    const auto *control = shown.Window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (pointSize > 0) {
        QCOMPARE(control->font().pointSizeF(), pointSize);
        QVERIFY(control->font().bold());
        // The first family of the chain that this system has, resolved once.
        const QStringList chain{"MS Sans Serif", "Microsoft Sans Serif", "Arial",
                                "Liberation Sans"};
        // The chain is walked from its end to its start, and each family the system has overwrites
        // the one before; the last overwrite is therefore the earliest available one. With only
        // Arial and Liberation Sans installed, Liberation Sans is set first and Arial then
        // replaces it. If none is installed, the first name stays.
        QString expected = chain.first();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (QFontDatabase::families().contains(*it, Qt::CaseInsensitive))
                expected = *it;
        QCOMPARE(control->font().family(), expected);
    }
}

void WindowTest::startsWithItsInitialTextsAndStates()
{
    FakeStation shown;
    Vantrel &w = shown.Window;
    QCOMPARE(w.windowTitle(), QStringLiteral("ADR7-250"));
    // 10665 by 6345 twips gives 711 by 423 pixels.
    QCOMPARE(w.size(), QSize(10665 / 15, 6345 / 15));
    // Only in runs that set a scale factor must the window's pixel ratio equal it.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) // the high-DPI runs
        QCOMPARE(w.devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    QCOMPARE(w.Command1->text(), QStringLiteral("Start"));
    QCOMPARE(w.Command2->text(), QStringLiteral("Auto"));
    QCOMPARE(w.Check1->text(), QStringLiteral("COM4"));
    QCOMPARE(w.Check2->text(), QStringLiteral("COM3"));
    QCOMPARE(w.Check1->checkState(), Qt::Checked);
    QCOMPARE(w.Check2->checkState(), Qt::Unchecked);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 500);
    for (int k = 1; k <= 25; ++k)
        QCOMPARE(w.Label(k)->text(), QStringLiteral("L%1").arg(k));
    // Before any run, every pixel of the rendered plot must be white.
    const QImage plot = w.Picture1->grab().toImage();
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x)
            QCOMPARE(plot.pixelColor(x, y), QColor(Qt::white));
}

void WindowTest::resizingMovesNothing()
{
    FakeStation shown;
    const QRect before = shown.Window.Label(25)->geometry();
    // The window is both shrunk and grown, and after each the controls keep their twip positions,
    // so nothing may reflow them.
    shown.Window.resize(400, 300);
    QCOMPARE(shown.Window.Label(25)->geometry(), before);
    shown.Window.resize(1200, 900);
    QCOMPARE(shown.Window.Label(25)->geometry(), before);
    QCOMPARE(shown.Window.Picture1->geometry(), Twips(120, 240, 2055, 4455));
}

void WindowTest::readingTextsFitEveryLabel_data()
{
    QTest::addColumn<int>("label");
    for (int k = 1; k <= 25; ++k)
        QTest::newRow(qPrintable(QStringLiteral("Label%1").arg(k))) << k;
}

void WindowTest::readingTextsFitEveryLabel()
{
    QFETCH(int, label);
    FakeStation shown;
    QLabel *cell = shown.Window.Label(label);
    // The metrics come from the label's own font, so the check follows whichever family the chain
    // resolved to on this system.
    const QFontMetrics metrics(cell->font());
    // The widest texts a cell can show; the text sits top-left in the cell.
    for (const QString &text :
         {QStringLiteral("5.083"), QStringLiteral("-0.020"), QStringLiteral("0.000")}) {
        // The failure text names the resolved family, because widths differ between fallback
        // fonts.
        QVERIFY2(metrics.horizontalAdvance(text) <= cell->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 is %2 px in a %3 px cell (%4)")
                                .arg(text)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(cell->contentsRect().width())
                                .arg(QFontInfo(cell->font()).family())));
        // The ascent plus the tight box's bottom below the baseline is how far the glyphs reach
        // down from the top of the cell, which must stay within its height.
        QVERIFY(metrics.tightBoundingRect(text).bottom() + metrics.ascent()
                <= cell->contentsRect().height());
    }
}

void WindowTest::tabOrderStartsAtThePlot()
{
    FakeStation shown;
    Vantrel &w = shown.Window;
    // Focus is only set once the window is active, so checking before this could see no focus
    // widget.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.Picture1));
    // After Command2, Tab wraps round to the plot, closing the cycle.
    const QList<QWidget *> order{w.Command1, w.Check1, w.Check2, w.Command2, w.Picture1};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void WindowTest::eventsReachTheirOperations()
{
    FakeStation shown;
    FakeSerialLibrary &library = shown.Library;

    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    // One run calls TIMEINIT 32 times, which is how every test here counts runs.
    QCOMPARE(library.CallCount("TIMEINIT"), 32); // Start runs one measurement

    library.Calls.clear();
    // Emitting the timer's signal directly stands in for a tick without waiting 500 ms.
    QVERIFY(QMetaObject::invokeMethod(shown.Window.Timer1, "timeout"));
    QCOMPARE(library.CallCount("TIMEINIT"), 32); // and so does a tick

    library.Calls.clear();
    QTest::mouseClick(shown.Window.Check2, Qt::LeftButton);
    QCOMPARE(library.Calls.last(), QStringLiteral("OPENCOM COM3:38400,N,8,1"));

    library.Calls.clear();
    // Auto only starts the timer: no library call may happen until a tick.
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    QVERIFY(shown.Window.Timer1->isActive());
    QVERIFY(library.Calls.isEmpty());

    shown.Window.close();
    QCOMPARE(library.Calls.last(), QStringLiteral("CLOSECOM"));
}

void WindowTest::autoEnablesTheTimerOnce()
{
    FakeStation shown;
    QTimer *timer = shown.Window.Timer1;
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    QVERIFY(timer->isActive());
    // The id is kept to tell the same running timer apart from a restarted one, which the
    // dispatcher would register anew.
    const int id = timer->timerId();
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    // The same one timer goes on at its interval: not a second one, and not
    // the first one started again.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->timerId(), id);
    QCOMPARE(timer->interval(), 500);
    // The dispatcher must hold exactly one registration for this timer object.
    QCOMPARE(QAbstractEventDispatcher::instance()->registeredTimers(timer).size(), 1);
    QCOMPARE(shown.Window.findChildren<QTimer *>().size(), 1);
    // Each tick is one run.
    for (int tick = 1; tick <= 2; ++tick) {
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(shown.Library.CallCount("TIMEINIT"), 32 * tick);
    }
}

void WindowTest::boxClickNeverGivesIndeterminate()
{
    FakeStation shown;
    PortBox *box = shown.Window.Check2;
    // Code may put the box into the partial state, but clicks go Checked, Unchecked, Checked,
    // Unchecked from there.
    box->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(box->checkState(), Qt::PartiallyChecked); // code may set it
    QList<Qt::CheckState> states;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(box, Qt::LeftButton);
        states << box->checkState();
    }
    QCOMPARE(states,
             (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
}

void WindowTest::ticksWaitWhileAPortMessageIsOpen()
{
    FakeStation shown;
    // The fake library refuses to open this settings string, so selecting COM3 ends in the "COM3
    // not available" message.
    shown.Library.Failing.insert(QStringLiteral("COM3:38400,N,8,1"));
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    int exchangesWhileOpen = -1;
    // The callback runs while the message is on screen: three ticks fall due and events are
    // processed, yet no run may start.
    shown.Messages.OnShow = [&](const QString &) {
        // Ticks fall due while the box is open.
        for (int tick = 0; tick < 3; ++tick)
            QMetaObject::invokeMethod(shown.Window.Timer1, "timeout");
        QCoreApplication::processEvents();
        exchangesWhileOpen = shown.Library.CallCount("TIMEINIT");
    };
    QTest::mouseClick(shown.Window.Check2, Qt::LeftButton);
    QCOMPARE(shown.Messages.Prompts, QStringList{"COM3 not available"});
    QCOMPARE(exchangesWhileOpen, 0);
    // COM4 ends unchecked even though opening COM3 failed.
    QCOMPARE(shown.Window.Check1->checkState(), Qt::Unchecked);
    // One held tick runs once the selection has finished.
    const qsizetype selected = shown.Library.Calls.size();
    QCoreApplication::processEvents();
    QCOMPARE(shown.Library.Calls.indexOf(QStringLiteral("TIMEINIT")), selected);
    QCOMPARE(shown.Library.CallCount("TIMEINIT"), 32);
}

void WindowTest::giveUpStopsAutoAndSaysWhy()
{
    FakeStation shown;
    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    // The table from a good run is kept to show that the failed run below does not change it.
    const QStringList table = shown.Fixture.Table();
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    shown.Library.Repeat = 0;
    bool autoStoppedBeforeMessage = false;
    shown.Messages.OnShow
        = [&](const QString &) { autoStoppedBeforeMessage = !shown.Window.Timer1->isActive(); };
    QVERIFY(QMetaObject::invokeMethod(shown.Window.Timer1, "timeout"));
    QCOMPARE(shown.Messages.Prompts, QStringList{"The device reads 0 V"});
    QVERIFY(autoStoppedBeforeMessage);
    QCOMPARE(shown.Fixture.Table(), table);
    // The details name the port, its device and settings.
    const QString details = shown.Messages.Details.value(0);
    // The message's details must name the port, its device path and each setting listed here.
    for (const char *part :
         {"COM4", "/dev/fake-COM4", "38400 baud", "no parity", "8 data bits", "2 stop bits"})
        QVERIFY2(details.contains(QLatin1String(part)), qPrintable(details));
    // Auto starts the repeat again.
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    QVERIFY(shown.Window.Timer1->isActive());
}

void WindowTest::startDuringARunMakesOneMoreRun()
{
    FakeStation shown;
    // The one way into the window during a run: its give-up message, whose
    // event loop delivers a Start click.
    shown.Library.Readings.assign(std::size_t(MaxRejectedReadings), -1);
    int exchangesAtMessage = -1;
    shown.Messages.OnShow = [&](const QString &) {
        // The Start click arrives inside the message's event loop; the exchange count taken right
        // after shows that it did not begin a run there.
        shown.Window.Command1->click();
        exchangesAtMessage = shown.Library.Exchanges;
    };
    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    QCOMPARE(exchangesAtMessage, MaxRejectedReadings); // the click waited
    QCOMPARE(shown.Library.Exchanges, MaxRejectedReadings);
    // Once the message has closed, the queued Start runs one full run of 32 exchanges, and it
    // shows no second message.
    QCoreApplication::processEvents();
    QCOMPARE(shown.Library.Exchanges, MaxRejectedReadings + 32);
    QCOMPARE(shown.Messages.Prompts.size(), 1);
}

void WindowTest::closeDuringARunWaitsForIt()
{
    FakeStation shown;
    // At the third exchange a close is queued, so it can only arrive after the run has returned to
    // the event loop.
    shown.Library.OnRead = [&](int exchange) {
        if (exchange == 3)
            QMetaObject::invokeMethod(&shown.Window, &QWidget::close, Qt::QueuedConnection);
    };
    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    QVERIFY(shown.Window.isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!shown.Window.isVisible());
    // Four full runs' worth of calls would be 4 calls for each of 32 exchanges; the 128 calls plus
    // CLOSECOM show that the run completed before the port was closed.
    QCOMPARE(shown.Library.Calls.size(), 32 * 4 + 1);
    QCOMPARE(shown.Library.Calls.last(), QStringLiteral("CLOSECOM"));
    // Label1 showing the text for 128 shows that the run's results were written out before the
    // window closed.
    QCOMPARE(shown.Window.Label(1)->text(), ToVolts(128)); // the run had finished
}

void WindowTest::closeStopsAutoBeforeThePort()
{
    FakeStation shown;
    QTest::mouseClick(shown.Window.Command2, Qt::LeftButton);
    // A tick that is due as the window closes, and one held by a message.
    QMetaObject::invokeMethod(shown.Window.Timer1, "timeout", Qt::QueuedConnection);
    QVERIFY(shown.Window.close());
    QVERIFY(!shown.Window.Timer1->isActive());
    // Closing makes exactly one library call.
    QCOMPARE(shown.Library.Calls, QStringList{"CLOSECOM"});
    QCoreApplication::processEvents();
    QCOMPARE(shown.Library.Calls, QStringList{"CLOSECOM"}); // no run, no message after it
    QVERIFY(shown.Messages.Prompts.isEmpty());
}

void WindowTest::screenReadersCanNameEveryControl()
{
    FakeStation shown;
    Vantrel &w = shown.Window;
    struct Expected
    {
        QWidget *control;
        QAccessible::Role role;
        QString name;
    };
    // Labels 1 and 24 stand for the reading cells and Label 25 for the mean; the names carry "no
    // reading yet" until a run has filled them.
    const QList<Expected> controls{
        {w.Picture1, QAccessible::Graphic, "Plot of the readings"},
        {w.Command1, QAccessible::Button, "Start"},
        {w.Command2, QAccessible::Button, "Auto"},
        {w.Check1, QAccessible::CheckBox, "COM4"},
        {w.Check2, QAccessible::CheckBox, "COM3"},
        {w.Label(1), QAccessible::StaticText, "Reading 1: no reading yet"},
        {w.Label(24), QAccessible::StaticText, "Reading 24: no reading yet"},
        {w.Label(25), QAccessible::StaticText, "Mean: no reading yet"},
    };
    for (const Expected &e : controls) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(e.control);
        QVERIFY2(a && a->isValid(), qPrintable(e.name));
        QCOMPARE(a->role(), e.role);
        QCOMPARE(a->text(QAccessible::Name), e.name);
    }
    // The COM4 box's description names its port, and its accessible checked state mirrors the box.
    QVERIFY(QAccessible::queryAccessibleInterface(w.Check1)
                ->text(QAccessible::Description)
                .contains(QLatin1String("COM4")));
    QVERIFY(QAccessible::queryAccessibleInterface(w.Check1)->state().checked);

    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(w.Label(7));
    QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("no reading yet"));
    // Every reading becomes 255, which ToVolts shows as 5.083; since all are equal, the mean shows
    // the same.
    shown.Library.Repeat = 255;
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("5.083 V"));
    // The value adds the unit, and the name puts "Reading 7: " before that value.
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Reading 7: 5.083 V"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.Label(25))->text(QAccessible::Name),
             QStringLiteral("Mean: 5.083 V"));
}

void WindowTest::copyPutsTheLastCompleteRunOnTheClipboard()
{
    FakeStation shown;
    // The known text shows that Ctrl+C before any run leaves the clipboard untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&shown.Window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // no run yet

    // Readings 7, 14, and so on up to 224 give the run 32 distinct values.
    for (int k = 1; k <= 32; ++k)
        shown.Library.Readings.push_back(std::int16_t(7 * k));
    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    QStringList asShown = shown.Fixture.Table();
    // The expected cells are the table's texts followed by the readout label's text, as they
    // appear on screen.
    asShown << shown.Window.Label(ReadoutLabelNumber)->text();
    // A run that gives up keeps the last complete one on the clipboard.
    shown.Library.Repeat = -1;
    QTest::mouseClick(shown.Window.Command1, Qt::LeftButton);
    QCOMPARE(shown.Messages.Prompts, QStringList{"No answer from the device"});

    // Ctrl+C, and the table's menu.
    for (int way = 0; way < 2; ++way) {
        // The clipboard is cleared for each way, so the second way cannot pass on the first way's
        // text.
        QGuiApplication::clipboard()->clear();
        if (way == 0)
            QTest::keyClick(&shown.Window, Qt::Key_C, Qt::ControlModifier);
        else
            QVERIFY(shown.Window.Label(7)->actions().contains(shown.Window.CopyReadings));
        if (way == 1)
            shown.Window.CopyReadings->trigger();
        const QStringList rows
            = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Skipping empty parts drops the trailing newline, leaving exactly a header row and one
        // data row.
        QCOMPARE(rows.size(), 2);
        const QStringList header = rows[0].split(QLatin1Char('\t'));
        const QStringList cells = rows[1].split(QLatin1Char('\t'));
        // One timestamp column, 24 reading columns and one more column for the readout label.
        QCOMPARE(header.size(), 1 + 24 + 1);
        QVERIFY(
            QDateTime::fromString(cells.value(0), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        // After the timestamp, the cells must match the texts shown on screen, in order.
        QCOMPARE(cells.mid(1), asShown);
    }
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
