// Windows side of the serial layer (see platform.h).
#include "link/platform.h"

#include <windows.h>

bool LineSettingsTook(qintptr handle, const LineSettings &wanted)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommState(reinterpret_cast<HANDLE>(handle), &dcb))
        return false;

    BYTE parity = NOPARITY;
    switch (wanted.parity) {
    case QSerialPort::EvenParity: parity = EVENPARITY; break;
    case QSerialPort::OddParity: parity = ODDPARITY; break;
    case QSerialPort::MarkParity: parity = MARKPARITY; break;
    case QSerialPort::SpaceParity: parity = SPACEPARITY; break;
    default: break;
    }
    const BYTE stopBits = wanted.stopBits == QSerialPort::TwoStop ? TWOSTOPBITS : ONESTOPBIT;
    return dcb.BaudRate == static_cast<DWORD>(wanted.baud)
        && dcb.ByteSize == static_cast<BYTE>(wanted.dataBits) && dcb.Parity == parity
        && dcb.StopBits == stopBits;
}

bool DeviceMayBePresent(const QString &)
{
    // COM ports are not files that can be looked at; opening is the test.
    return true;
}
