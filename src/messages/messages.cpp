/*
 * Builds the text of the program's failure and status messages from link and ports-file state, and
 * only returns strings. For a port that would not open, WhyNotOpen picks its wording by the
 * LinkProblem. Only for a missing or dangling device does it also list the serial ports present
 * and say how to point the port name at one of them. That listing is asked of the system lazily,
 * at most once per message, through a shared PortsPresent. Text from outside (device paths, file
 * lines, details) passes through Printable or Quoted, which escape control and format characters
 * and cut long text. The Audience only changes how the step of trying again is worded.
 */
#include "messages/messages.h"

#include "link/linesettings.h"
#include "link/portlist.h"
#include "link/portnames.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// section() gives the text before the first colon, or all of it when there is none: settings
// "COM4:38400" give "COM4".
QString PortOf(const LinkStatus &link)
{
    return link.settings.section(QLatin1Char(':'), 0, 0);
}

// "COM4 (/dev/ttyS3)"
QString PortAndDevice(const LinkStatus &link)
{
    const QString port = PortOf(link);
    // The device shows in parentheses only when it is known and differs from the port name, so a
    // port opened by its own device path is not named twice. The device is escaped, as it comes
    // from the system.
    return link.device.isEmpty() || link.device == port
        ? port
        : QStringLiteral("%1 (%2)").arg(port, Printable(link.device));
}

// The ports present, as a sentence. Listing them asks the system (udev),
// which can take a while on a busy machine: a message lists them once.
QString SerialPortsHere(const QList<PortListing> &present)
{
    QStringList ports;
    // Each port shows as its device, followed in parentheses by whichever of its description and
    // manufacturer are not empty, joined by a comma.
    for (const PortListing &port : present) {
        QStringList about;
        for (const QString &part : {port.description, port.manufacturer})
            if (!part.isEmpty())
                about << part;
        ports << (about.isEmpty() ? port.device
                                  : QStringLiteral("%1 (%2)").arg(
                                      port.device, about.join(QStringLiteral(", "))));
    }
    // An empty list gets its own sentence rather than "Serial ports on this computer: ."
    if (ports.isEmpty())
        return QStringLiteral("This computer has no serial port that the system reports.");
    return QStringLiteral("Serial ports on this computer: %1.")
        .arg(ports.join(QStringLiteral("; ")));
}

QString HowToPointAt(const QString &port, const QList<PortListing> &present,
                     const PortsConfig &config)
{
#ifdef Q_OS_WIN
    // On Windows the advice names only the environment variable, so neither the ports present nor
    // the ports files play a part.
    Q_UNUSED(present);
    Q_UNUSED(config);
    return QStringLiteral("Device Manager (Ports) shows which COM number the adapter got; "
                          "to use another one as %1, set VANTREL_%1 to it, for example "
                          "VANTREL_%1=COM7.")
        .arg(port);
#else
    // Elsewhere this follows the sentence from SerialPortsHere, so "one of them" refers to the
    // ports it has just listed.
    return QStringLiteral("To use one of them as %1, %2")
        .arg(port, PortsFileAdvice(port, present, config));
#endif
}

// The ports present, asked of the system the first time a message needs them.
class PortsPresent
{
public:
    // Config is held by reference, so the PortsConfig given must outlive this object. Both callers
    // make it from a value that lasts for the whole message.
    explicit PortsPresent(const PortsConfig &config)
        : Config(config)
    {}

    const QList<PortListing> &operator()()
    {
        // The optional tells "not asked yet" from "asked, and none found", so an empty answer is
        // not asked of the system again.
        if (!Listed)
            Listed = ListPorts(Config);
        return *Listed;
    }

    const PortsConfig &Config;

private:
    std::optional<QList<PortListing>> Listed;
};

QString WhyNotOpen(const LinkStatus &link, PortsPresent &ports, Audience audience)
{
    // The retry step matches the face: a box to check in the window, a command to run again on the
    // command line.
    const QString again = audience == Audience::Window
        ? QStringLiteral("check the port's box again")
        : QStringLiteral("run the command again");
    const QString port = PortOf(link);
    const QString where = PortAndDevice(link);
    switch (link.problem) {
        // Only this case and DanglingLink call ports(), so the slow listing of the system's ports
        // happens only when a device is missing.
        case LinkProblem::NoDevice: {
            const QList<PortListing> &present = ports();
            return QStringLiteral("%1: there is no such device. %2 %3")
                .arg(where, SerialPortsHere(present), HowToPointAt(port, present, ports.Config));
        }
        case LinkProblem::DanglingLink: {
            const QList<PortListing> &present = ports();
            return QStringLiteral("%1: the link leads to %2, which does not exist; the device is "
                                  "unplugged or was renamed. %3 %4")
                .arg(where, Printable(link.detail), SerialPortsHere(present),
                     HowToPointAt(port, present, ports.Config));
        }
        // Here link.detail is the device's group, named twice: once in the sentence and once in
        // the adduser command.
        case LinkProblem::PermissionDenied:
            return QStringLiteral("%1: you may not open this device. It belongs to the group "
                                  "\"%2\": add your user to that group (on Debian: sudo adduser "
                                  "$USER %2), then log out and in again.")
                .arg(where, link.detail);
        case LinkProblem::OwnerOnly:
            return QStringLiteral("%1: you may not open this device. Only its owner, \"%2\", may "
                                  "use it, and no group may: the user guide's section \"Letting "
                                  "a user open the device (udev)\" shows how to give it a group "
                                  "that you are in.")
                .arg(where, link.detail);
        // When there is a detail, it follows a colon. Without one, the sentence ends with the
        // retry step alone.
        case LinkProblem::Busy:
            return link.detail.isEmpty()
                ? QStringLiteral("%1: another program is using this port. Close it, then %2.")
                      .arg(where, again)
                : QStringLiteral("%1: another program is using this port: %2. Close it, then %3.")
                      .arg(where, Printable(link.detail), again);
        case LinkProblem::SettingRefused:
            return QStringLiteral("%1: the driver would not take this setting: %2. The device may "
                                  "not be a serial port, or its driver cannot do that.")
                .arg(where, link.detail);
        case LinkProblem::BadSettings:
            // The whole settings text is quoted, because the problem lies in that text and not in
            // a device.
            return QStringLiteral("%1 is not a valid port setting.").arg(Quoted(link.settings));
        case LinkProblem::Other:
        case LinkProblem::None: break;
    }
    // Other and None share a generic sentence that adds the detail only when there is one.
    return link.detail.isEmpty()
        ? QStringLiteral("%1 did not open.").arg(where)
        : QStringLiteral("%1 did not open: %2.").arg(where, Printable(link.detail));
}

// "38400 baud, no parity, 8 data bits, 2 stop bits"
QString LineSettingsText(const QString &settings)
{
    const auto parsed = ParseSettings(settings.toStdString());
    // Settings that do not parse are shown as they stand rather than dropped.
    if (!parsed)
        return settings;
    const char *parity = "no parity";
    // Any parity not named below, NoParity included, keeps the default "no parity".
    switch (parsed->parity) {
        case QSerialPort::EvenParity: parity = "even parity"; break;
        case QSerialPort::OddParity: parity = "odd parity"; break;
        case QSerialPort::MarkParity: parity = "mark parity"; break;
        case QSerialPort::SpaceParity: parity = "space parity"; break;
        default: break;
    }
    // Only TwoStop gives 2, and the plural "s" follows the number: 2 gives "2 stop bits", any
    // other value "1 stop bit".
    const int stop = parsed->stopBits == QSerialPort::TwoStop ? 2 : 1;
    return QStringLiteral("%1 baud, %2, %3 data bits, %4 stop bit%5")
        .arg(parsed->baud)
        .arg(QLatin1String(parity))
        .arg(int(parsed->dataBits))
        .arg(stop)
        .arg(stop == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString OpenFailureDetails(const QList<LinkStatus> &tried, Audience audience)
{
    // The ports files are taken as the last attempt read them. When nothing was tried, a
    // default-constructed PortsConfig is used.
    const PortsConfig config = tried.isEmpty() ? PortsConfig() : tried.last().portsFiles;
    // One PortsPresent serves every link tried, so the system is asked for its ports at most once,
    // however many links failed.
    PortsPresent ports(config);
    QStringList reasons;
    for (const LinkStatus &link : tried)
        reasons << WhyNotOpen(link, ports, audience);
    QStringList ignored;
    for (const PortsFileProblem &problem : PortsFileProblems(config))
        ignored << PortsFileProblemText(problem);
    // The ports-file problems are added only when there are any. Every block is separated from the
    // next by a blank line.
    if (!ignored.isEmpty())
        reasons << QStringLiteral("What the ports files hold that was not used:\n%1")
                       .arg(ignored.join(QLatin1Char('\n')));
    return reasons.join(QStringLiteral("\n\n"));
}

QString PortsFileAdvice(const QString &port, const QList<PortListing> &present,
                        const PortsConfig &config)
{
    QStringList lines;
    // Every other listing is proposed by its stable name, or by its device path when it has none.
    for (const PortListing &listed : present)
        if (!listed.ports.contains(port)) // already leads there
            lines << QStringLiteral("%1=%2").arg(
                port, Printable(listed.stableName.isEmpty() ? listed.device : listed.stableName));
    // With nothing to propose, a sample by-id path shows the form the line takes.
    if (lines.isEmpty())
        lines << QStringLiteral("%1=/dev/serial/by-id/usb-...").arg(port);
    const QString line = lines.size() == 1
        ? QStringLiteral("the line %1").arg(lines.first())
        : QStringLiteral("one of the lines %1").arg(lines.join(QStringLiteral(", ")));
    // The advice concerns the config's first ports file. When the config has none, the first path
    // PortsFiles() gives is used, marked as not present, so the text says to make it.
    const PortsFile file = config.files.value(0, PortsFile{PortsFiles().value(0), false, {}, {}});
    const bool usable = std::none_of(file.problems.cbegin(), file.problems.cend(),
                                     [](const PortsFileProblem &p) { return p.line == 0; });
    QString where;
    if (!file.present)
        where = QStringLiteral("add %1 to %2 (make the file; the program only reads it)")
                    .arg(line, Printable(file.path));
    else if (usable)
        where = QStringLiteral("add %1 to %2").arg(line, Printable(file.path));
    else
        where = QStringLiteral("make %1 a file that you can read, holding %2")
                    .arg(Printable(file.path), line);
    return QStringLiteral("%1, or start the program with VANTREL_%2 set to the device.")
        .arg(where, port);
}

QString PortsFileProblemText(const PortsFileProblem &problem)
{
    using Kind = PortsFileProblem::Kind;
    // One arg() call each: a path may hold "%1" of its own.
    const QString file = Printable(problem.file);
    // The "FILE, line N: text" prefix is built for every kind, but only the kinds about a single
    // line use it.
    const QString line = QStringLiteral("%1, line %2: %3")
                             .arg(file, QString::number(problem.line), Quoted(problem.text));
    switch (problem.kind) {
        case Kind::NotRegular:
            return QStringLiteral("%1 is not a regular file (it is %2); it was not read.")
                .arg(file, problem.reason);
        case Kind::Unreadable:
            return QStringLiteral("%1 could not be read: %2.").arg(file, problem.reason);
        case Kind::TooLarge:
            return QStringLiteral("%1 is larger than %2 KiB, more than a ports file holds; it "
                                  "was not read.")
                .arg(file, QString::number(PortsFileLimit / 1024));
        case Kind::NotUnderstood: return line + QStringLiteral(" is not of the form COMn=DEVICE.");
        case Kind::NotText:
            return line + QStringLiteral(" holds control characters or is not UTF-8 text.");
        case Kind::GivenTwice:
            // arg() applies only to the appended sentence, so its %1 becomes problem.other while
            // the quoted line from the file stays as it is.
            return line
                + QStringLiteral(" names a port that line %1 names again; line %1 counts.")
                      .arg(problem.other);
    }
    // A kind not handled above yields just the file name.
    return file;
}

namespace {

// At most QuotedLength characters of `text`, escaped; `cut` says whether
// more followed.
QString Escaped(const QString &text, bool &cut)
{
    QString shown;
    qsizetype used = 0;
    // The loop checks the output's length, so an escape begun just under QuotedLength is written
    // whole and may carry the output a few characters past it.
    for (; used < text.size() && shown.size() < QuotedLength; ++used) {
        const QChar c = text[used];
        switch (c.unicode()) {
            case '\t': shown += QLatin1String("\\t"); break;
            case '\n': shown += QLatin1String("\\n"); break;
            case '\r': shown += QLatin1String("\\r"); break;
            default:
                // C0 and C1 controls, and marks that reorder or hide text.
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                    shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
                else if (c.category() == QChar::Other_Format)
                    shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    shown += c;
                // A high surrogate takes its low surrogate along in the same step, so the cut
                // never splits a character outside the Basic Multilingual Plane. Afterwards, used
                // points past both.
                if (c.isHighSurrogate() && used + 1 < text.size())
                    shown += text[++used];
        }
    }
    // cut compares the input consumed with the input's length. A 150-character line with no
    // escapes stops with used at 120, so cut is true.
    cut = used < text.size();
    return shown;
}

QString CutNote(const QString &text)
{
    // The count is text.size(), the length of the whole original text in UTF-16 units.
    return QStringLiteral(" (%1 characters in all)").arg(text.size());
}

} // namespace

QString Printable(const QString &text)
{
    bool cut = false;
    const QString shown = Escaped(text, cut);
    // A cut text gets an ellipsis and its full length. Two hundred plain characters show as the
    // first 120, then "…", then " (200 characters in all)".
    return cut ? shown + QChar(0x2026) + CutNote(text) : shown;
}

QString Quoted(const QString &text)
{
    bool cut = false;
    const QString shown = Escaped(text, cut);
    // The ellipsis goes inside the quotes and the length note after the closing quote, so the
    // quotes enclose only text taken from the original.
    return cut ? QLatin1Char('"') + shown + QChar(0x2026) + QLatin1Char('"') + CutNote(text)
               : QLatin1Char('"') + shown + QLatin1Char('"');
}

QString Quoted(const QByteArray &text)
{
    // Bytes that are not UTF-8 show as U+FFFD; what is shown is text.
    return Quoted(QString::fromUtf8(text));
}

QString GiveUpPrompt(GiveUpReason reason)
{
    return reason == GiveUpReason::ReadsZero ? QStringLiteral("The device reads 0 V")
                                             : QStringLiteral("No answer from the device");
}

QString GiveUpDetails(GiveUpReason reason, const LinkStatus &link, Audience audience)
{
    // Empty settings mean no port was opened. Only the window's text says which boxes open one.
    if (link.settings.isEmpty())
        return audience == Audience::Window
            ? QStringLiteral("No port is open. Check the COM4 or COM3 box to open the "
                             "device's port.")
            : QStringLiteral("No port is open.");
    // A port that failed to open is explained as for an open failure, with its own PortsPresent,
    // so ports are listed only if the problem needs them.
    if (link.problem != LinkProblem::None) {
        PortsPresent ports(link.portsFiles);
        return QStringLiteral("No port is open. %1").arg(WhyNotOpen(link, ports, audience));
    }
    // Otherwise the port opened. The text names it, and its line settings in words.
    const QString asked = QStringLiteral("Asked on %1 at %2.")
                              .arg(PortAndDevice(link), LineSettingsText(link.settings));
    if (reason == GiveUpReason::ReadsZero)
        return QStringLiteral("%1 The device answered 0 %2 times in a row. Check that its input "
                              "is connected and that it is measuring.")
            .arg(asked, QString::number(MaxRejectedReadings));
    return QStringLiteral("%1 Check the cable, that the device is switched on, and that its "
                          "own line settings match these.")
        .arg(asked);
}

QString PortsFileWarnings()
{
    QString text;
    // The ports files are read afresh here. Each problem's line ends in a newline, so the text can
    // go to standard error as it is.
    for (const PortsFileProblem &problem : PortsFileProblems(ReadPortsFiles()))
        text += QStringLiteral("vantrel: not used: %1\n").arg(PortsFileProblemText(problem));
    return text;
}
