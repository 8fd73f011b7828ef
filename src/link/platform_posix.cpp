// POSIX side of the serial layer (see platform.h).
#include "link/platform.h"

#include <QFileInfo>

#include <termios.h>

namespace {

// The termios speed for a baud rate, or B0 for a rate termios has no name for
// (Qt then sets it through a driver-specific call, which it checks itself).
speed_t SpeedFor(qint32 baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

tcflag_t SizeFor(QSerialPort::DataBits bits)
{
    switch (bits) {
    case QSerialPort::Data5: return CS5;
    case QSerialPort::Data6: return CS6;
    case QSerialPort::Data7: return CS7;
    default: return CS8;
    }
}

} // namespace

bool LineSettingsTook(qintptr handle, const LineSettings &wanted)
{
    termios tio{};
    if (::tcgetattr(static_cast<int>(handle), &tio) != 0)
        return false;

    const speed_t speed = SpeedFor(wanted.baud);
    if (speed != B0 && (::cfgetospeed(&tio) != speed || ::cfgetispeed(&tio) != speed))
        return false;
    if ((tio.c_cflag & CSIZE) != SizeFor(wanted.dataBits))
        return false;
    if (((tio.c_cflag & CSTOPB) != 0) != (wanted.stopBits == QSerialPort::TwoStop))
        return false;

    const bool parityOn = (tio.c_cflag & PARENB) != 0;
    if (parityOn != (wanted.parity != QSerialPort::NoParity))
        return false;
    if (parityOn) {
        const bool odd = (tio.c_cflag & PARODD) != 0;
#ifdef CMSPAR
        const bool sticky = (tio.c_cflag & CMSPAR) != 0;
#else
        const bool sticky = wanted.parity == QSerialPort::MarkParity
            || wanted.parity == QSerialPort::SpaceParity;
#endif
        switch (wanted.parity) {
        case QSerialPort::EvenParity: return !odd && !sticky;
        case QSerialPort::OddParity: return odd && !sticky;
        case QSerialPort::MarkParity: return odd && sticky;
        case QSerialPort::SpaceParity: return !odd && sticky;
        default: return false;
        }
    }
    return true;
}

bool DeviceMayBePresent(const QString &device)
{
    return QFileInfo::exists(device);
}
