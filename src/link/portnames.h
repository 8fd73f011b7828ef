#pragma once

#include <QString>
#include <QStringList>

// The operating-system device behind a port name such as "COM4", the first
// that names one of:
// - the environment variable VANTREL_COM4;
// - on Windows, the name itself;
// - the line "COM4=DEVICE" of the user's ports file, then of the system's
//   (see PortsFiles());
// - /dev/ttyS3 (the port's number less one).
QString DeviceForPort(const QString &portName);

// The ports files, the user's first ($XDG_CONFIG_HOME/vantrel/ports.conf, by
// default ~/.config/vantrel/ports.conf), then the system's
// (/etc/vantrel/ports.conf). Lines are "COMn=DEVICE"; "#" begins a comment
// line. The program only reads them. None on Windows.
QStringList PortsFiles();

// The lines of the ports files that say nothing the program can use, as
// "FILE, line N: TEXT"; the rest of each file still counts.
QStringList PortsFileProblems();
