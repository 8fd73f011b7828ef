#pragma once

#include "link/seriallibrary.h"

#include <QElapsedTimer>
#include <QSerialPort>

// The serial library over Qt Serial Port. Every wait is a QSerialPort wait,
// that is a poll() or WaitForMultipleObjects() in the operating system.
//
// A device that goes away (adapter unplugged, line hung up) shows itself as a
// wait that fails with anything but a timeout, or as a port that was ready to
// read and gave nothing. The port is then closed, so the routines act as with
// no port open until the next OPENCOM.
class QtSerialLibrary final : public SerialLibrary
{
public:
    QtSerialLibrary() = default;
    ~QtSerialLibrary() override;

    std::int16_t OPENCOM(const char *settings) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void SENDBYTE(std::int16_t value) override;
    void DELAY(double milliseconds) override;
    std::int16_t READBYTE() override;

private:
    void ReleaseLostPort();

    QSerialPort Port;
    QElapsedTimer ExchangeClock;
    int ByteMilliseconds = 1; // one byte's time on the line, rounded up
};
