#pragma once

#include "link/linesettings.h"
#include "link/seriallibrary.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <optional>

// The serial library over Qt Serial Port. Every wait is a QSerialPort wait,
// that is a poll() or WaitForMultipleObjects() in the operating system.
//
// A device that goes away (adapter unplugged, line hung up) shows itself as a
// wait that fails with anything but a timeout, or as a port that was ready to
// read and gave nothing. The port is then released at once, and each later
// exchange first tries, quietly, to open it again as it was; CLOSECOM or
// another OPENCOM ends those tries.
//
// Readings are paired with their requests: an exchange that got no answer
// is followed by a quiet time in which anything the device still sends is
// dropped, so that a late answer is never taken for the next request's.
class QtSerialLibrary final : public SerialLibrary
{
public:
    // After an unanswered exchange: how long the late answer is waited for,
    // how long the line must then be silent, and the most that all this may
    // take when the device keeps talking. An answer later than the exchange's
    // wait plus QuietMilliseconds cannot be told from the next one's.
    static constexpr int QuietMilliseconds = 105;
    static constexpr int SettleMilliseconds = 10;
    static constexpr int QuietBoundMilliseconds = 300;

    QtSerialLibrary() = default;
    ~QtSerialLibrary() override;

    std::int16_t OPENCOM(const char *settings) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void SENDBYTE(std::int16_t value) override;
    void DELAY(double milliseconds) override;
    std::int16_t READBYTE() override;

private:
    bool Open(const LineSettings &settings);
    void Close();
    void ReleaseLostPort();
    void TryReopen();
    void WaitForQuiet();
    void DropInput();

    QSerialPort Port;
    std::optional<LineSettings> Settings; // of the open port, or of the lost one
    bool Lost = false;
    QElapsedTimer ExchangeClock;
    QElapsedTimer SinceUnanswered; // valid while an unanswered exchange wants quiet
};
