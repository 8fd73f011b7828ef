// Port selection: every situation of the port state table, against a fake
// library that records its calls, through the real window.
#include "app/portbox.h"
#include "app/vantrel.h"
#include "support/fakeseriallibrary.h"
#include "support/messagelog.h"

#include <QTest>

namespace {

// A box state as the window's procedures count it: unchecked 0, checked 1,
// indeterminate 2.
int BoxState(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

} // namespace

class PortSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
};

void PortSelectionTest::stateTable_data()
{
    QTest::addColumn<QStringList>("failing");   // settings texts that do not open
    QTest::addColumn<QStringList>("actions");   // click1, click2, close, after the load
    QTest::addColumn<QStringList>("calls");     // every library call, load included
    QTest::addColumn<QString>("openPort");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("check2");
    QTest::addColumn<QStringList>("messages");

    const QString com4Start = "OPENCOM COM4:38400,N,8,2";
    const QString com3Start = "OPENCOM COM3:38400,N,8,2";
    const QString com4Box = "OPENCOM COM4:38400,N,8,1";
    const QString com3Box = "OPENCOM COM3:38400,N,8,1";
    const QString close = "CLOSECOM";
    const QStringList bothStartFail{"COM4:38400,N,8,2", "COM3:38400,N,8,2"};

    QTest::newRow("load, COM4 opens")
        << QStringList{} << QStringList{} << QStringList{com4Start} << "COM4:38400,N,8,2" << 1 << 0
        << QStringList{};
    QTest::newRow("load, COM4 fails, COM3 opens")
        << QStringList{"COM4:38400,N,8,2"} << QStringList{} << QStringList{com4Start, com3Start}
        << "COM3:38400,N,8,2" << 0 << 2 << QStringList{};
    QTest::newRow("load, both fail")
        << bothStartFail << QStringList{} << QStringList{com4Start, com3Start} << "" << 0 << 2
        << QStringList{"COM Interface Error"};
    QTest::newRow("COM4 box becomes checked, port opens")
        << QStringList{"COM4:38400,N,8,2"} << QStringList{"click1"}
        << QStringList{com4Start, com3Start, close, com4Box} << "COM4:38400,N,8,1" << 1 << 0
        << QStringList{};
    QTest::newRow("COM4 box becomes checked, open fails")
        << (bothStartFail + QStringList{"COM4:38400,N,8,1"}) << QStringList{"click1"}
        << QStringList{com4Start, com3Start, close, com4Box} << "" << 0 << 0
        << QStringList{"COM Interface Error", "COM4 not available"};
    QTest::newRow("COM3 box becomes checked, port opens")
        << QStringList{} << QStringList{"click2"} << QStringList{com4Start, close, com3Box}
        << "COM3:38400,N,8,1" << 0 << 1 << QStringList{};
    QTest::newRow("COM3 box becomes checked, open fails")
        << QStringList{"COM3:38400,N,8,1"} << QStringList{"click2"}
        << QStringList{com4Start, close, com3Box} << "" << 0 << 0
        << QStringList{"COM3 not available"};
    QTest::newRow("a box becomes unchecked by a click")
        << QStringList{} << QStringList{"click1"} << QStringList{com4Start} << "COM4:38400,N,8,2"
        << 0 << 0 << QStringList{};
    QTest::newRow("the open port's box checked again reopens it with 1 stop bit")
        << QStringList{} << QStringList{"click1", "click1"}
        << QStringList{com4Start, close, com4Box} << "COM4:38400,N,8,1" << 1 << 0
        << QStringList{};
    QTest::newRow("indeterminate COM3 box clicked becomes checked and reopens COM3")
        << QStringList{"COM4:38400,N,8,2"} << QStringList{"click2"}
        << QStringList{com4Start, com3Start, close, com3Box} << "COM3:38400,N,8,1" << 0 << 1
        << QStringList{};
    QTest::newRow("switching back and forth")
        << QStringList{} << QStringList{"click2", "click1"}
        << QStringList{com4Start, close, com3Box, close, com4Box} << "COM4:38400,N,8,1" << 1 << 0
        << QStringList{};
    QTest::newRow("unload")
        << QStringList{} << QStringList{"close"} << QStringList{com4Start, close} << "" << 1 << 0
        << QStringList{};
    QTest::newRow("unload with no port open still closes")
        << bothStartFail << QStringList{"close"} << QStringList{com4Start, com3Start, close} << ""
        << 0 << 2 << QStringList{"COM Interface Error"};
}

void PortSelectionTest::stateTable()
{
    QFETCH(QStringList, failing);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, calls);
    QFETCH(QString, openPort);
    QFETCH(int, check1);
    QFETCH(int, check2);
    QFETCH(QStringList, messages);

    FakeSerialLibrary library;
    library.Failing = QSet<QString>(failing.begin(), failing.end());
    MessageLog log;
    bool shown = false;
    Vantrel window(library, log.Function());
    // The start-up message comes before the window is shown.
    log.OnShow = [&](const QString &) { shown = shown || window.isVisible(); };
    window.Load();
    QVERIFY(!shown);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const QString &action : actions) {
        if (action == QLatin1String("click1"))
            QTest::mouseClick(window.Check1, Qt::LeftButton);
        else if (action == QLatin1String("click2"))
            QTest::mouseClick(window.Check2, Qt::LeftButton);
        else if (action == QLatin1String("close"))
            QVERIFY(window.close());
    }

    QCOMPARE(library.Calls, calls);
    QCOMPARE(library.OpenPort, openPort);
    QCOMPARE(BoxState(window.Check1), check1);
    QCOMPARE(BoxState(window.Check2), check2);
    QCOMPARE(log.Prompts, messages);
}

QTEST_MAIN(PortSelectionTest)
#include "tst_portselection.moc"
