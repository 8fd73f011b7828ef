#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One serial port present on this computer, as a user needs to know it to
// point COM4 or COM3 at it.
struct PortListing
{
    QString device;       // e.g. "/dev/ttyUSB0", or "COM7" on Windows
    QString stableName;   // a name that survives replugging, e.g. under /dev/serial/by-id
    QString description;  // as the driver or the device says; may be empty
    QString manufacturer; // may be empty
    QString serialNumber; // may be empty
    QString vidPid;       // "0403:6001" for a USB device, else empty
    QStringList ports;    // which of COM4 and COM3 lead to it now
};

struct PortsConfig;

// Every serial port present, in the system's order; `config` says where
// COM4 and COM3 lead.
QList<PortListing> ListPorts(const PortsConfig &config);

// The program's ports, COM4 then COM3.
inline const QStringList ProgramPorts{QStringLiteral("COM4"), QStringLiteral("COM3")};

// Whether two device paths name the same device (links followed).
bool SameDevice(const QString &a, const QString &b);
