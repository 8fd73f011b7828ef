// Windows side of the serial layer (see platform.h).
#include "link/platform.h"

#include "link/system.h"

#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <cmath>

// Returns "pid N (name)" for a running process, or "pid N" when its image path cannot be had. It
// returns empty for a pid of zero or less, for a process that cannot be opened, and for one that
// has exited; pid 4120 running C:\Tools\term.exe gives "pid 4120 (term)".
QString ProcessDescription(qint64 pid)
{
    if (pid <= 0)
        return {};
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return {};
    DWORD status = 0;
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    const bool running = ::GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    // Both queries run before CloseHandle because each needs the open handle.
    const bool named = ::QueryFullProcessImageNameW(process, 0, image, &size);
    ::CloseHandle(process);
    if (!running)
        return {};
    // On success, size holds the characters written without the terminating null, so exactly the
    // path is converted.
    const QString name = named
        ? QFileInfo(QString::fromWCharArray(image, int(size))).completeBaseName()
        : QString();
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                          : QStringLiteral("pid %1 (%2)").arg(pid).arg(name);
}

// Reads the driver's DCB back and names the first wanted setting it does not hold, checking baud,
// then data bits, stop bits and parity. It returns empty when all match, and "line settings" when
// the state cannot be read.
QString SettingNotTaken(QSerialPort &port, const LineSettings &wanted)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommState(port.handle(), &dcb))
        return QStringLiteral("line settings");

    BYTE parity = NOPARITY;
    // NoParity, and any value not listed, is compared as NOPARITY.
    switch (wanted.parity) {
        case QSerialPort::EvenParity: parity = EVENPARITY; break;
        case QSerialPort::OddParity: parity = ODDPARITY; break;
        case QSerialPort::MarkParity: parity = MARKPARITY; break;
        case QSerialPort::SpaceParity: parity = SPACEPARITY; break;
        default: break;
    }
    // Any stop-bit setting other than TwoStop is compared as ONESTOPBIT.
    const BYTE stopBits = wanted.stopBits == QSerialPort::TwoStop ? TWOSTOPBITS : ONESTOPBIT;
    if (dcb.BaudRate != static_cast<DWORD>(wanted.baud))
        return QStringLiteral("baud rate %1").arg(wanted.baud);
    if (dcb.ByteSize != static_cast<BYTE>(wanted.dataBits))
        return QStringLiteral("%1 data bits").arg(int(wanted.dataBits));
    if (dcb.StopBits != stopBits)
        return QStringLiteral("%1 stop bits").arg(wanted.stopBits == QSerialPort::TwoStop ? 2 : 1);
    if (dcb.Parity != parity)
        return QStringLiteral("parity");
    return {};
}

void RequestLowLatency(QSerialPort &)
{
    // The latency timer of a USB adapter is a setting of its driver here
    // (Device Manager, the port's advanced settings); a program cannot ask.
}

InputWait WaitForInput(QSerialPort &port, std::chrono::nanoseconds wait)
{
    // Bytes already buffered count at once, so a zero wait serves as a single look.
    if (port.bytesAvailable() > 0)
        return InputWait::Arrived;
    // The wait is rounded up to whole milliseconds: 1.2 ms waits 2 ms, and zero stays zero.
    const int ms = int(std::ceil(double(wait.count()) / 1e6));
    // Clearing first makes error() after a failed wait describe this wait only.
    port.clearError();
    if (port.waitForReadyRead(ms))
        return port.bytesAvailable() > 0 ? InputWait::Arrived : InputWait::Gone;
    const QSerialPort::SerialPortError error = port.error();
    // A timeout, or no error at all, means only that nothing came; any other error means the port
    // is gone.
    return error == QSerialPort::TimeoutError || error == QSerialPort::NoError ? InputWait::TimedOut
                                                                               : InputWait::Gone;
}

bool DeviceMayBePresent(const QString &)
{
    // COM ports are not files that can be looked at; opening is the test.
    return true;
}

OpenProblem ExplainOpenFailure(const QString &, QSerialPort::SerialPortError error,
                               const QString &systemMessage)
{
    switch (error) {
        case QSerialPort::DeviceNotFoundError: return {LinkProblem::NoDevice, {}};
        // Windows answers "access denied" when another program has the port open.
        case QSerialPort::PermissionError: return {LinkProblem::Busy, {}};
        default: return {LinkProblem::Other, systemMessage};
    }
}

QString StableNameOf(const QString &)
{
    // A COM port's number is its stable name: Windows keeps it per adapter.
    return {};
}

QStringList LockFolders()
{
    return {};
}

// A COM name is its own system location, so SameDevice compares COM names as text.
QString SystemLocationOf(const QString &device)
{
    return device;
}

QString LockFileName(const QString &)
{
    return {};
}

// Checks the path before opening, so a folder or other non-file comes back as NotRegular with a
// reason instead of being opened; an open failure gives Unreadable with Qt's error text.
SettingsFile::State OpenRegularFile(const QString &path, QFile &file, QString &reason)
{
    const QFileInfo info(path);
    if (!info.exists())
        return SettingsFile::State::Absent;
    if (!info.isFile()) {
        reason = info.isDir() ? QStringLiteral("a folder") : QStringLiteral("not a file");
        return SettingsFile::State::NotRegular;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return SettingsFile::State::Unreadable;
    }
    return SettingsFile::State::Read;
}
