#pragma once

// The serial layer's only platform-specific code: platform_posix.cpp and
// platform_windows.cpp implement these. Everything else goes through Qt.

#include "link/linesettings.h"
#include "link/seriallibrary.h"

#include <QSerialPort>

#include <chrono>

// Reads the line settings back from the open `port` and names the first of
// `wanted` that did not take ("parity", "data bits", ...), or returns an empty
// text when all did. Drivers may accept a request and quietly keep other
// settings (a pseudo-terminal keeps 8 data bits and no parity whatever it is
// asked), which Qt does not see.
QString SettingNotTaken(QSerialPort &port, const LineSettings &wanted);

// Asks the driver of the open `port` to hand over received bytes at once
// instead of collecting them; quietly does nothing where it cannot.
void RequestLowLatency(QSerialPort &port);

enum class InputWait { Arrived, TimedOut, Gone };

// Waits in the operating system, at most `wait`, for input on the open `port`.
// Arrived: there is input in the port's buffer (bytesAvailable() > 0).
// Gone: the device went away (hung up, unplugged). The wait is as fine as the
// platform allows: sub-millisecond on POSIX, whole milliseconds on Windows.
// A zero wait only looks.
InputWait WaitForInput(QSerialPort &port, std::chrono::nanoseconds wait);

// Whether the device may be there to open: false only when it surely is not
// (on POSIX, no such path, or a link that leads nowhere). Costs a stat().
bool DeviceMayBePresent(const QString &device);

// The device that Qt Serial Port opens for `device`: on POSIX a bare name
// such as "ttyUSB0" is taken under /dev, as Qt does; every other name as it
// stands.
QString SystemLocationOf(const QString &device);

// The name of the lock file that Qt Serial Port keeps for `device` while it
// holds it open, as Qt forms it ("LCK..ttyUSB0" for /dev/ttyUSB0); it is in
// one of LockFolders(). Empty on Windows, which locks a port itself.
QString LockFileName(const QString &device);

// Why `device` did not open, given what Qt reported.
struct OpenProblem
{
    LinkProblem problem = LinkProblem::Other;
    QString detail;
};
OpenProblem ExplainOpenFailure(const QString &device, QSerialPort::SerialPortError error,
                               const QString &systemMessage);

// A name for `device` that survives replugging and renumbering (on Linux the
// link under /dev/serial/by-id that leads to it), or empty when there is none.
QString StableNameOf(const QString &device);

// The folders where a port's lock file may be, in the order Qt Serial Port
// tries them (src/link/lockfolders.list, then the temporary folder). None on
// Windows, which locks a port itself.
QStringList LockFolders();
