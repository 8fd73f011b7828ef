// Port selection through its view: every situation of the port state table,
// against a fake library that records its calls, with the window's two port
// boxes wired as the window wires them, and no window.
#include "window/portbox.h"
#include "link/portselection.h"
#include "support/fakeseriallibrary.h"

#include <QTest>

namespace {

// A box state as the window's procedures count it: unchecked 0, checked 1,
// indeterminate 2.
int BoxState(const QCheckBox *box)
{
    switch (box->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        // Unchecked, and any other state, counts as 0.
        default: return 0;
    }
}

// The two boxes and the view, wired as the window wires them: a box's new
// state runs SelectPort before the call that set it returns.
struct Ports
{
    // Check1 is checked before the connections are made, so this first state runs no SelectPort
    // and calls no library function.
    Ports()
    {
        Check1.setCheckState(Qt::Checked);
        // Each box's state change calls SelectPort with the box's text as the port name. Sender
        // and receiver share a thread, so it runs inside click() itself.
        for (PortBox *box : {&Check1, &Check2})
            QObject::connect(box, BoxStateChanged, box,
                             [this, box] { SelectPort(View, box->text()); });
    }

    // Any text other than Check1's maps to Check2.
    PortBox &Box(const QString &port) { return port == Check1.text() ? Check1 : Check2; }

    // Library, the boxes, Prompts and Tried are declared before View, so they are built before
    // View's initializer takes Library and its callbacks use them.
    FakeSerialLibrary Library;
    // Box 1 is COM4 and box 2 is COM3, as check1 and check2 in the table count them.
    PortBox Check1{QStringLiteral("COM4"), nullptr};
    PortBox Check2{QStringLiteral("COM3"), nullptr};
    QStringList Prompts;
    QList<QList<LinkStatus>> Tried;
    // The view reads and sets a port's mark through its box. Each failure appends its prompt and
    // the statuses tried together, so Tried[i] belongs to Prompts[i].
    PortSelectionContext View{Library, [this](const QString &port) { return Box(port).Mark(); },
                           [this](const QString &port, PortMark mark) { Box(port).SetMark(mark); },
                           [this](const QString &prompt, const QList<LinkStatus> &tried) {
                               Prompts << prompt;
                               Tried << tried;
                           }};
};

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
    QTest::addColumn<QStringList>("failing"); // settings texts that do not open
    QTest::addColumn<QStringList>("actions"); // click1, click2, close, after the load
    QTest::addColumn<QStringList>("calls");   // every library call, load included
    QTest::addColumn<QString>("openPort");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("check2");
    QTest::addColumn<QStringList>("messages");

    // Ports opened at load use settings ending in 2, and ports opened from a box use settings
    // ending in 1. The calls list shows which path opened a port.
    const QString com4Start = "OPENCOM COM4:38400,N,8,2";
    const QString com3Start = "OPENCOM COM3:38400,N,8,2";
    const QString com4Box = "OPENCOM COM4:38400,N,8,1";
    const QString com3Box = "OPENCOM COM3:38400,N,8,1";
    const QString close = "CLOSECOM";
    const QStringList bothStartFail{"COM4:38400,N,8,2", "COM3:38400,N,8,2"};

    QTest::newRow("load, COM4 opens") << QStringList{} << QStringList{} << QStringList{com4Start}
                                      << "COM4:38400,N,8,2" << 1 << 0 << QStringList{};
    // COM4 fails at load and COM3 opens. Box 2 is then left indeterminate (2) and box 1 unchecked.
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
    // Clicking the checked COM4 box unchecks it with no library call; COM4 stays open with its
    // load settings.
    QTest::newRow("a box becomes unchecked by a click")
        << QStringList{} << QStringList{"click1"} << QStringList{com4Start} << "COM4:38400,N,8,2"
        << 0 << 0 << QStringList{};
    QTest::newRow("the open port's box checked again reopens it with 1 stop bit")
        << QStringList{} << QStringList{"click1", "click1"}
        << QStringList{com4Start, close, com4Box} << "COM4:38400,N,8,1" << 1 << 0 << QStringList{};
    QTest::newRow("indeterminate COM3 box clicked becomes checked and reopens COM3")
        << QStringList{"COM4:38400,N,8,2"} << QStringList{"click2"}
        << QStringList{com4Start, com3Start, close, com3Box} << "COM3:38400,N,8,1" << 0 << 1
        << QStringList{};
    QTest::newRow("switching back and forth")
        << QStringList{} << QStringList{"click2", "click1"}
        << QStringList{com4Start, close, com3Box, close, com4Box} << "COM4:38400,N,8,1" << 1 << 0
        << QStringList{};
    QTest::newRow("unload") << QStringList{} << QStringList{"close"}
                            << QStringList{com4Start, close} << "" << 1 << 0 << QStringList{};
    // CLOSECOM is still issued when nothing opened at load.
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

    Ports ports;
    // Failures are set before the load, so OpenStartupPort already meets them.
    ports.Library.Failing = QSet<QString>(failing.begin(), failing.end());
    OpenStartupPort(ports.View);
    // Actions run in the row's order; any other string is ignored.
    for (const QString &action : actions) {
        if (action == QLatin1String("click1"))
            ports.Check1.click();
        else if (action == QLatin1String("click2"))
            ports.Check2.click();
        else if (action == QLatin1String("close"))
            ClosePort(ports.View);
    }

    QCOMPARE(ports.Library.Calls, calls);
    QCOMPARE(ports.Library.OpenPort, openPort);
    QCOMPARE(BoxState(&ports.Check1), check1);
    QCOMPARE(BoxState(&ports.Check2), check2);
    QCOMPARE(ports.Prompts, messages);
    // Each failure tells what the library said of every port it tried.
    for (qsizetype i = 0; i < ports.Prompts.size(); ++i) {
        // A failure at load tried both ports; a box's failure tried only its own port.
        const bool startUp = ports.Prompts[i] == QLatin1String("COM Interface Error");
        QCOMPARE(ports.Tried[i].size(), startUp ? 2 : 1);
        for (const LinkStatus &tried : ports.Tried[i]) {
            // Every setting reported as tried is one the row made fail, and each fails with
            // NoDevice.
            QVERIFY(failing.contains(tried.settings));
            QCOMPARE(tried.problem, LinkProblem::NoDevice);
        }
    }
}

// QTEST_MAIN starts an application object, which the PortBox widgets need.
QTEST_MAIN(PortSelectionTest)
#include "tst_portselection.moc"
