// The texts under each message box's prompt: for every reason a port may
// not open, and for a run that gives up. Reasons that cannot be produced on
// this machine (permission denied, as root) are checked here by their words.
#include "window/messagebox.h"
#include "messages/messages.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// What the library says of a port it tried.
LinkStatus Tried(const char *settings, const QString &device, LinkProblem problem,
                 const QString &detail = {}, const PortsConfig &portsFiles = {})
{
    // Builds the status of one tried port. settings is the text form such as COM4:38400,N,8,1.
    // detail and portsFiles default to empty.
    LinkStatus link;
    link.settings = QString::fromLatin1(settings);
    link.device = device;
    link.problem = problem;
    link.detail = detail;
    link.portsFiles = portsFiles;
    return link;
}

} // namespace

class MessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void openFailuresSayWhyAndWhatToDo_data();
    void openFailuresSayWhyAndWhatToDo();
    void bothStartUpPortsAreExplained();
    void commandLineSpeaksOfCommands();
    void adviceFitsThePortsFile_data();
    void adviceFitsThePortsFile();
    void untrustedTextIsQuotedShortAndEscaped_data();
    void untrustedTextIsQuotedShortAndEscaped();
    void giveUpNamesThePortAndWhatToCheck_data();
    void giveUpNamesThePortAndWhatToCheck();
    void devicePathsShowAsTheyAre();
    void messageBoxesShowTextAsItIs();
};

void MessagesTest::openFailuresSayWhyAndWhatToDo_data()
{
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("says");
    // Every message must name both the COM port and the device it maps to.
    const QStringList where{"COM4", "/dev/ttyS3"};
    // For a missing device, the text should point at a COM4= line in the ports file and at the
    // VANTREL_COM4 variable as ways to map the port.
    QTest::newRow("no such device")
        << int(LinkProblem::NoDevice) << ""
        << (where + QStringList{"no such device", "vantrel/ports.conf", "COM4=", "VANTREL_COM4"});
    QTest::newRow("dangling link")
        << int(LinkProblem::DanglingLink) << "/dev/ttyUSB7"
        << (where + QStringList{"/dev/ttyUSB7", "does not exist", "VANTREL_COM4"});
    QTest::newRow("permission denied")
        << int(LinkProblem::PermissionDenied) << "dialout"
        << (where + QStringList{"may not open", "\"dialout\"", "log out and in again"});
    QTest::newRow("only its owner may")
        << int(LinkProblem::OwnerOnly) << "root"
        << (where + QStringList{"may not open", "Only its owner, \"root\"", "(udev)"});
    QTest::newRow("held, holder known")
        << int(LinkProblem::Busy) << "pid 4242 (minicom)"
        << (where + QStringList{"another program", "pid 4242 (minicom)", "Close it"});
    // With no holder known, the text still says another program holds the port, without a name.
    QTest::newRow("held, holder unknown")
        << int(LinkProblem::Busy) << "" << (where + QStringList{"another program", "Close it"});
    QTest::newRow("a setting not taken") << int(LinkProblem::SettingRefused) << "parity"
                                         << (where + QStringList{"would not take", "parity"});
    QTest::newRow("anything else") << int(LinkProblem::Other) << "Input/output error"
                                   << (where + QStringList{"did not open", "Input/output error"});
}

void MessagesTest::openFailuresSayWhyAndWhatToDo()
{
    QFETCH(int, problem);
    QFETCH(QString, detail);
    QFETCH(QStringList, says);
    // OpenFailureDetails takes a list of tried ports and an audience. Here it gets a single failed
    // port, for the window.
    const QString text = OpenFailureDetails(
        {Tried("COM4:38400,N,8,1", "/dev/ttyS3", LinkProblem(problem), detail)}, Audience::Window);
    for (const QString &part : says)
        QVERIFY2(text.contains(part),
                 qPrintable(QStringLiteral("\"%1\" lacks \"%2\"").arg(text, part)));
    // Joining a group is advised only for the group that may use the device.
    QCOMPARE(text.contains(QLatin1String("adduser")),
             problem == int(LinkProblem::PermissionDenied));
}

void MessagesTest::commandLineSpeaksOfCommands()
{
    const LinkStatus held
        = Tried("COM4:38400,N,8,2", "/dev/ttyS3", LinkProblem::Busy, QStringLiteral("pid 7 (cu)"));
    // Same failure for both audiences. Only the window text may mention the box, and only the
    // command-line text tells the user to run the command again.
    const QString window = OpenFailureDetails({held}, Audience::Window);
    const QString command = OpenFailureDetails({held}, Audience::CommandLine);
    QVERIFY2(window.contains(QLatin1String("box")), qPrintable(window));
    QVERIFY2(!command.contains(QLatin1String("box")), qPrintable(command));
    QVERIFY2(command.contains(QLatin1String("run the command again")), qPrintable(command));
    // The command-line give-up text with an empty port status must also avoid the word box.
    const QString none = GiveUpDetails(GiveUpReason::NoAnswer, {}, Audience::CommandLine);
    QVERIFY2(!none.contains(QLatin1String("box")), qPrintable(none));
}

void MessagesTest::adviceFitsThePortsFile_data()
{
    QTest::addColumn<int>("state"); // 0 absent, 1 a file that was read, 2 a FIFO there
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QString>("never");
    // With no file, the advice must include making it. Once a file was read, it only says to add
    // the line. With a FIFO there, it says to fix the path instead of adding a line.
    QTest::newRow("absent") << 0 << QStringList{"add the line COM4=", "make the file"} << "";
    QTest::newRow("read") << 1 << QStringList{"add the line COM4="} << "make the file";
    QTest::newRow("a FIFO in its place")
        << 2
        << QStringList{"make /home/u/.config/vantrel/ports.conf a file that you can read",
                       "is not a regular file (it is a FIFO)"}
        << "add the line";
}

void MessagesTest::adviceFitsThePortsFile()
{
    QFETCH(int, state);
    QFETCH(QStringList, says);
    QFETCH(QString, never);
    const QString path = QStringLiteral("/home/u/.config/vantrel/ports.conf");
    // The second field is true once state is above zero.
    PortsFile file{path, state > 0, {}, {}};
    // A FIFO in place is reported as a NotRegular problem, and its description "a FIFO" reappears
    // in the expected text.
    if (state == 2)
        file.problems.append(
            {PortsFileProblem::Kind::NotRegular, path, 0, {}, 0, QStringLiteral("a FIFO")});
    const QString text = OpenFailureDetails(
        {Tried("COM4:38400,N,8,2", "/dev/ttyS3", LinkProblem::NoDevice, {}, PortsConfig{{file}})},
        Audience::CommandLine);
    for (const QString &part : says)
        QVERIFY2(text.contains(part), qPrintable(text));
    if (!never.isEmpty())
        QVERIFY2(!text.contains(never), qPrintable(text));
}

void MessagesTest::untrustedTextIsQuotedShortAndEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "COM4=/dev/ttyUSB0"
                           << "\"COM4=/dev/ttyUSB0\"";
    // The escape character becomes \x1b, so the terminal sequence is shown as characters rather
    // than acted on.
    QTest::newRow("terminal escape") << "COM4=\x1b[31mred\x1b[0m"
                                     << "\"COM4=\\x1b[31mred\\x1b[0m\"";
    // Tab and CR use short escapes. DEL and the C1 control U+0085 use \x with two hex digits.
    QTest::newRow("tab, CR, DEL, C1") << "a\tb\rc\x7f\u0085"
                                      << "\"a\\tb\\rc\\x7f\\x85\"";
    QTest::newRow("right-to-left override") << "ab\u202Ecd"
                                            << "\"ab\\u202ecd\"";
    // Printable non-ASCII characters pass through unchanged.
    QTest::newRow("non-ASCII stays") << "/dev/caf\u00e9"
                                     << "\"/dev/caf\u00e9\"";
    // A million characters are cut to QuotedLength and closed by an ellipsis inside the quotes,
    // followed by the full length.
    const QString long_(1000000, QLatin1Char('x'));
    QTest::newRow("a megabyte")
        << long_
        << QStringLiteral("\"%1\u2026\" (1000000 characters in all)").arg(long_.left(QuotedLength));
}

void MessagesTest::untrustedTextIsQuotedShortAndEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Quoted(text), shown);
}

void MessagesTest::bothStartUpPortsAreExplained()
{
    const QString text = OpenFailureDetails(
        {Tried("COM4:38400,N,8,2", "/dev/ttyS3", LinkProblem::NoDevice),
         Tried("COM3:38400,N,8,2", "/dev/ttyS2", LinkProblem::Busy, QStringLiteral("pid 7 (cu)"))},
        Audience::Window);
    // Both ports appear as "COMn (device)", in the order they were tried.
    const qsizetype com4 = text.indexOf(QLatin1String("COM4 (/dev/ttyS3)"));
    const qsizetype com3 = text.indexOf(QLatin1String("COM3 (/dev/ttyS2)"));
    QVERIFY2(com4 >= 0 && com3 > com4, qPrintable(text));
    QVERIFY(text.contains(QLatin1String("pid 7 (cu)")));
}

void MessagesTest::giveUpNamesThePortAndWhatToCheck_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("check");
    // Each reason has its own prompt and a word naming what to check.
    QTest::newRow("no answer") << int(GiveUpReason::NoAnswer) << "No answer from the device"
                               << "cable";
    QTest::newRow("0 V") << int(GiveUpReason::ReadsZero) << "The device reads 0 V"
                         << "input";
}

void MessagesTest::giveUpNamesThePortAndWhatToCheck()
{
    QFETCH(int, reason);
    QFETCH(QString, prompt);
    QFETCH(QString, check);
    QCOMPARE(GiveUpPrompt(GiveUpReason(reason)), prompt);
    const QString text = GiveUpDetails(GiveUpReason(reason),
                                       Tried("COM3:38400,N,8,1", "/dev/ttyUSB0", LinkProblem::None),
                                       Audience::Window);
    // The details name the port with its device and spell out the settings, with the singular
    // "stop bit" for one.
    for (const char *part :
         {"COM3 (/dev/ttyUSB0)", "38400 baud, no parity, 8 data bits, 1 stop bit."})
        QVERIFY2(text.contains(QLatin1String(part)), qPrintable(text));
    QVERIFY2(text.contains(check), qPrintable(text));
    // With no port open, the details say so instead.
    const QString none = GiveUpDetails(
        GiveUpReason(reason), Tried("COM4:38400,N,8,1", "/dev/ttyS3", LinkProblem::NoDevice),
        Audience::Window);
    QVERIFY2(none.contains(QLatin1String("No port is open")), qPrintable(none));
    QVERIFY2(none.contains(QLatin1String("no such device")), qPrintable(none));
}

void MessagesTest::devicePathsShowAsTheyAre()
{
    // Placeholders in a path must not take in the text built around it.
    const QString path = QStringLiteral("/dev/serial/by-id/usb-%1-%2-port0");
    // Every failure kind is checked with the same path, which contains %1 and %2.
    for (LinkProblem problem :
         {LinkProblem::NoDevice, LinkProblem::DanglingLink, LinkProblem::PermissionDenied,
          LinkProblem::Busy, LinkProblem::SettingRefused, LinkProblem::Other}) {
        const QString text = OpenFailureDetails(
            {Tried("COM4:38400,N,8,1", path, problem, QStringLiteral("%2 detail"))},
            Audience::Window);
        // The path must appear intact. If a message filled its QString::arg placeholders after
        // inserting the path, the path's %1 and %2 would be replaced and this check would fail.
        QVERIFY2(text.contains(QStringLiteral("COM4 (%1)").arg(path)), qPrintable(text));
        if (problem != LinkProblem::NoDevice) // the one reason without a detail
            QVERIFY2(text.contains(QLatin1String("%2 detail")), qPrintable(text));
    }
    for (GiveUpReason reason : {GiveUpReason::NoAnswer, GiveUpReason::ReadsZero}) {
        const QString text = GiveUpDetails(
            reason, Tried("COM4:38400,N,8,2", path, LinkProblem::None), Audience::Window);
        QVERIFY2(text.contains(QStringLiteral("COM4 (%1)").arg(path)), qPrintable(text));
        // ReadsZero details are expected to report the zero readings as "0 10 times".
        if (reason == GiveUpReason::ReadsZero)
            QVERIFY2(text.contains(QLatin1String("0 10 times")), qPrintable(text));
    }
}

void MessagesTest::messageBoxesShowTextAsItIs()
{
    // A device path or a process name that looks like markup stays text.
    const QString prompt = QStringLiteral("<b>COM4</b> not available");
    const QString details = QStringLiteral("/dev/<i>odd</i>: held by pid 7 (<u>cu</u>)");
    QStringList shown;
    // The zero timer fires inside the modal loop that ShowModalMessage runs. It finds the open
    // box, collects its non-empty plain-text labels and closes the box so the call returns.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->textFormat() == Qt::PlainText)
                shown << label->text();
        box->close();
    });
    ShowModalMessage(nullptr, prompt, details);
    // Exactly two such labels are expected, the prompt and the details, with their markup shown as
    // literal characters.
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.contains(prompt));
    QVERIFY(shown.contains(details));
}

QTEST_MAIN(MessagesTest)
#include "tst_messages.moc"
