/*
 * Lists the serial ports Qt finds on this computer and, for each, which of the program's port
 * names lead to it now. ListPorts resolves every name in ProgramPorts through DeviceForPort with
 * the given config, then through SystemLocationOf, and matches the result against each port's
 * system location with SameDevice. SameDevice compares the text first and then canonical paths, so
 * a link and its target count as one device.
 */
#include "link/portlist.h"

#include "link/platform.h"
#include "link/portnames.h"

#include <QFileInfo>
#include <QSerialPortInfo>

bool SameDevice(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // canonicalFilePath is empty for a path that does not exist, so the emptiness check keeps two
    // missing paths from matching each other.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QList<PortListing> ListPorts(const PortsConfig &config)
{
    QList<PortListing> listed;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortListing port;
        port.device = info.systemLocation();
        port.stableName = StableNameOf(port.device);
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        // Both ids are written as four lowercase hex digits, so vendor 0x403 and product 0x6001
        // give "0403:6001".
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.vidPid = QStringLiteral("%1:%2")
                              .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                              .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        for (const QString &name : ProgramPorts)
            if (SameDevice(SystemLocationOf(DeviceForPort(name, config)), port.device))
                port.ports << name;
        listed << port;
    }
    return listed;
}
