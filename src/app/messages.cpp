/*
 * Builds the explanatory text for ports that did not open and for runs that gave up. WhyNotOpen
 * turns each LinkStatus problem into a sentence naming the port and its device. For a missing
 * device or a dangling link, it adds the serial ports present and advice on pointing the port at
 * one of them. PortsPresent lists the ports lazily and keeps the list, so one message asks the
 * system at most once, however many ports it covers. GiveUpDetails spells out the line settings
 * through ParseSettings and falls back to the raw settings string when they do not parse.
 */
#include "app/messages.h"

#include "link/linesettings.h"
#include "link/portlist.h"
#include "link/portnames.h"

#include <QStringList>

#include <optional>

namespace {

// The port is the settings text before the first colon; for example, "COM4:..." gives "COM4". Text
// with no colon is returned whole.
QString PortOf(const LinkStatus &link)
{
    return link.settings.section(QLatin1Char(':'), 0, 0);
}

// "COM4 (/dev/ttyS3)"
QString PortAndDevice(const LinkStatus &link)
{
    const QString port = PortOf(link);
    // The device appears in parentheses only when it is known and differs from the port name.
    return link.device.isEmpty() || link.device == port
        ? port
        : QStringLiteral("%1 (%2)").arg(port, link.device);
}

// The ports present, as a sentence. Listing them asks the system (udev),
// which can take a while on a busy machine: a message lists them once.
QString SerialPortsHere(const QList<PortListing> &present)
{
    QStringList ports;
    for (const PortListing &port : present) {
        QStringList about;
        // Description and manufacturer are joined only when not empty, giving "device
        // (description, manufacturer)", or just the device when both are empty.
        for (const QString &part : {port.description, port.manufacturer})
            if (!part.isEmpty())
                about << part;
        ports << (about.isEmpty() ? port.device
                                  : QStringLiteral("%1 (%2)").arg(
                                      port.device, about.join(QStringLiteral(", "))));
    }
    if (ports.isEmpty())
        return QStringLiteral("This computer has no serial port that the system reports.");
    return QStringLiteral("Serial ports on this computer: %1.")
        .arg(ports.join(QStringLiteral("; ")));
}

QString HowToPointAt(const QString &port, const QList<PortListing> &present)
{
#ifdef Q_OS_WIN
    // On Windows the advice points to Device Manager and an environment variable, so the listing
    // is not used.
    Q_UNUSED(present);
    return QStringLiteral("Device Manager (Ports) shows which COM number the adapter got; "
                          "to use another one as %1, set VANTREL_%1 to it, for example "
                          "VANTREL_%1=COM7.")
        .arg(port);
#else
    return QStringLiteral("To use one of them as %1, %2").arg(port, PortsFileAdvice(port, present));
#endif
}

// The ports present, asked of the system the first time a message needs them.
class PortsPresent
{
public:
    const QList<PortListing> &operator()()
    {
        // A listing that comes back empty is still kept, so the system is not asked again.
        if (!Listed)
            Listed = ListPorts();
        return *Listed;
    }

private:
    std::optional<QList<PortListing>> Listed;
};

QString WhyNotOpen(const LinkStatus &link, PortsPresent &ports)
{
    const QString port = PortOf(link);
    const QString where = PortAndDevice(link);
    switch (link.problem) {
        // Only this case and a dangling link list the ports, so other problems never ask the
        // system.
        case LinkProblem::NoDevice: {
            const QList<PortListing> &present = ports();
            return QStringLiteral("%1: there is no such device. %2 %3")
                .arg(where, SerialPortsHere(present), HowToPointAt(port, present));
        }
        case LinkProblem::DanglingLink: {
            const QList<PortListing> &present = ports();
            return QStringLiteral("%1: the link leads to %2, which does not exist; the device is "
                                  "unplugged or was renamed. %3 %4")
                .arg(where, link.detail, SerialPortsHere(present), HowToPointAt(port, present));
        }
        case LinkProblem::PermissionDenied:
            return QStringLiteral("%1: you may not open this device. It belongs to the group "
                                  "\"%2\": add your user to that group (on Debian: sudo adduser "
                                  "$USER %2), then log out and in again.")
                .arg(where, link.detail);
        case LinkProblem::Busy:
            // The other program is named only when detail is not empty.
            return link.detail.isEmpty()
                ? QStringLiteral("%1: another program is using this port. Close it, then check "
                                 "the port's box again.")
                      .arg(where)
                : QStringLiteral("%1: another program is using this port: %2. Close it, then "
                                 "check the port's box again.")
                      .arg(where, link.detail);
        case LinkProblem::SettingRefused:
            return QStringLiteral("%1: the driver would not take this setting: %2. The device may "
                                  "not be a serial port, or its driver cannot do that.")
                .arg(where, link.detail);
        case LinkProblem::BadSettings:
            return QStringLiteral("\"%1\" is not a valid port setting.").arg(link.settings);
        case LinkProblem::Other:
        // Other and None fall through to the generic sentence, which adds detail when there is
        // any.
        case LinkProblem::None: break;
    }
    return link.detail.isEmpty() ? QStringLiteral("%1 did not open.").arg(where)
                                 : QStringLiteral("%1 did not open: %2.").arg(where, link.detail);
}

// "38400 baud, no parity, 8 data bits, 2 stop bits"
QString LineSettingsText(const QString &settings)
{
    const auto parsed = ParseSettings(settings.toStdString());
    // Settings that do not parse are shown as given.
    if (!parsed)
        return settings;
    // Any parity not listed below, including none, reads as "no parity".
    const char *parity = "no parity";
    switch (parsed->parity) {
        case QSerialPort::EvenParity: parity = "even parity"; break;
        case QSerialPort::OddParity: parity = "odd parity"; break;
        case QSerialPort::MarkParity: parity = "mark parity"; break;
        case QSerialPort::SpaceParity: parity = "space parity"; break;
        default: break;
    }
    // Only TwoStop reads as 2; any other value, including one and a half, reads as 1.
    const int stop = parsed->stopBits == QSerialPort::TwoStop ? 2 : 1;
    return QStringLiteral("%1 baud, %2, %3 data bits, %4 stop bit%5")
        .arg(parsed->baud)
        .arg(QLatin1String(parity))
        .arg(int(parsed->dataBits))
        .arg(stop)
        .arg(stop == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString OpenFailureDetails(const QList<LinkStatus> &tried)
{
    // One PortsPresent is shared by every tried port, so several missing devices lead to a single
    // listing.
    PortsPresent ports;
    QStringList reasons;
    for (const LinkStatus &link : tried)
        reasons << WhyNotOpen(link, ports);
    // Ignored lines of the ports files come after the per-port reasons; all parts are separated by
    // blank lines.
    const QStringList ignored = PortsFileProblems();
    if (!ignored.isEmpty())
        reasons << QStringLiteral("Lines of the ports files that were ignored:\n%1")
                       .arg(ignored.join(QLatin1Char('\n')));
    return reasons.join(QStringLiteral("\n\n"));
}

QString PortsFileAdvice(const QString &port, const QList<PortListing> &present)
{
    QStringList lines;
    // Each present port proposes one line, preferring its stable name to its device path.
    for (const PortListing &listed : present)
        lines << QStringLiteral("%1=%2").arg(
            port, listed.stableName.isEmpty() ? listed.device : listed.stableName);
    // With no ports present, a placeholder by-id path is proposed instead.
    if (lines.isEmpty())
        lines << QStringLiteral("%1=/dev/serial/by-id/usb-...").arg(port);
    // value(0) gives an empty string when there are no ports files.
    const QString file = PortsFiles().value(0);
    return QStringLiteral("add %1 to %2 (make the file if it is not there; the program only "
                          "reads it), or start the program with VANTREL_%3 set to the device.")
        .arg(lines.size() == 1
                 ? QStringLiteral("the line %1").arg(lines.first())
                 : QStringLiteral("one of the lines %1").arg(lines.join(QStringLiteral(", "))),
             file, port);
}

QString GiveUpPrompt(GiveUpReason reason)
{
    return reason == GiveUpReason::ReadsZero ? QStringLiteral("The device reads 0 V")
                                             : QStringLiteral("No answer from the device");
}

QString GiveUpDetails(GiveUpReason reason, const LinkStatus &link)
{
    // Empty settings mean no port was ever opened.
    if (link.settings.isEmpty())
        return QStringLiteral("No port is open. Check the COM4 or COM3 box to open the device's "
                              "port.");
    // A fresh PortsPresent serves this single explanation.
    if (link.problem != LinkProblem::None) {
        PortsPresent ports;
        return QStringLiteral("No port is open. %1").arg(WhyNotOpen(link, ports));
    }
    const QString asked = QStringLiteral("Asked on %1 at %2.")
                              .arg(PortAndDevice(link), LineSettingsText(link.settings));
    // Any reason other than ReadsZero is explained as no answer, as in GiveUpPrompt.
    if (reason == GiveUpReason::ReadsZero)
        return QStringLiteral("%1 The device answered 0 %2 times in a row. Check that its input "
                              "is connected and that it is measuring.")
            .arg(asked, QString::number(MaxRejectedReadings));
    return QStringLiteral("%1 Check the cable, that the device is switched on, and that its "
                          "own line settings match these.")
        .arg(asked);
}
