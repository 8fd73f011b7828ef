#include "link/qtseriallibrary.h"

#include "link/platform.h"
#include "link/portnames.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int WriteBoundMilliseconds = 100;

int ByteTimeMilliseconds(const LineSettings &s)
{
    const int bits = 1 + int(s.dataBits) + (s.parity == QSerialPort::NoParity ? 0 : 1)
        + (s.stopBits == QSerialPort::TwoStop ? 2 : 1);
    return int(std::ceil(1000.0 * bits / s.baud));
}

// Rounded to the nearest millisecond, the unit of Qt's waits, so that a chain
// of waits neither gains nor loses time on the whole.
int MillisecondsLeft(double total, const QElapsedTimer &clock)
{
    return int(std::lround(total - double(clock.nsecsElapsed()) / 1e6));
}

} // namespace

QtSerialLibrary::~QtSerialLibrary()
{
    Port.close();
}

std::int16_t QtSerialLibrary::OPENCOM(const char *settings)
{
    Close();
    const auto wanted = ParseSettings(settings ? settings : "");
    if (!wanted || !Open(*wanted))
        return 0;
    Settings = wanted;
    return 1;
}

void QtSerialLibrary::CLOSECOM()
{
    Close();
}

void QtSerialLibrary::TIMEINIT()
{
    if (Lost)
        TryReopen();
    if (Port.isOpen() && SinceUnanswered.isValid())
        WaitForQuiet();
    ExchangeClock.start();
    if (Port.isOpen())
        DropInput();
}

void QtSerialLibrary::SENDBYTE(std::int16_t value)
{
    if (!Port.isOpen())
        return;
    const char byte = char(value & 0xff);
    Port.clearError();
    if (Port.write(&byte, 1) != 1) {
        ReleaseLostPort();
        return;
    }
    // flush() hands the byte to the driver without waiting; only a full
    // output queue makes us wait, and then for a bounded time.
    if (Port.flush() || Port.bytesToWrite() == 0)
        return;
    const int bound = WriteBoundMilliseconds + ByteTimeMilliseconds(*Settings);
    if (!Port.waitForBytesWritten(bound) && Port.error() != QSerialPort::TimeoutError)
        ReleaseLostPort();
}

void QtSerialLibrary::DELAY(double milliseconds)
{
    if (!ExchangeClock.isValid())
        ExchangeClock.start();
    while (Port.isOpen() && Port.bytesAvailable() == 0) {
        const int left = MillisecondsLeft(milliseconds, ExchangeClock);
        if (left <= 0) {
            SinceUnanswered.start();
            return;
        }
        Port.clearError();
        if (Port.waitForReadyRead(left)) {
            if (Port.bytesAvailable() == 0) // readable, yet nothing came: hung up
                ReleaseLostPort();
            continue;
        }
        if (Port.error() != QSerialPort::TimeoutError && Port.error() != QSerialPort::NoError)
            ReleaseLostPort();
    }
}

std::int16_t QtSerialLibrary::READBYTE()
{
    char byte = 0;
    if (!Port.isOpen() || !Port.getChar(&byte))
        return -1;
    SinceUnanswered.invalidate();
    return std::int16_t(static_cast<unsigned char>(byte));
}

bool QtSerialLibrary::Open(const LineSettings &settings)
{
    const QString device = DeviceForPort(settings.port);
    if (device.isEmpty())
        return false;
    Port.setPortName(device);
    if (!Port.open(QIODevice::ReadWrite))
        return false;
    const bool applied = Port.setBaudRate(settings.baud) && Port.setDataBits(settings.dataBits)
        && Port.setParity(settings.parity) && Port.setStopBits(settings.stopBits)
        && Port.setFlowControl(QSerialPort::NoFlowControl)
        && LineSettingsTook(Port.handle(), settings);
    if (!applied) {
        Port.close();
        return false;
    }
    DropInput();
    return true;
}

void QtSerialLibrary::Close()
{
    Port.close();
    Settings.reset();
    Lost = false;
    SinceUnanswered.invalidate();
}

void QtSerialLibrary::ReleaseLostPort()
{
    // Closing releases the handle and the lock, so that another program, or
    // this one once the device is back, can open the port.
    Port.close();
    Lost = true;
    SinceUnanswered.invalidate();
}

void QtSerialLibrary::TryReopen()
{
    // A quick look first: opening takes a lock file, which costs more than a
    // failed open should.
    if (!DeviceMayBePresent(DeviceForPort(Settings->port)))
        return;
    if (Open(*Settings))
        Lost = false;
}

void QtSerialLibrary::WaitForQuiet()
{
    // Wait for the late answer or for QuietMilliseconds of silence; once
    // something has come, only for the line to settle.
    QElapsedTimer bound;
    bound.start();
    const QElapsedTimer *silentSince = &SinceUnanswered;
    int silence = QuietMilliseconds;
    QElapsedTimer sinceLastByte;
    for (;;) {
        DropInput();
        const int quietLeft = MillisecondsLeft(silence, *silentSince);
        const int boundLeft = MillisecondsLeft(QuietBoundMilliseconds, bound);
        if (quietLeft <= 0 || boundLeft <= 0)
            break;
        Port.clearError();
        if (Port.waitForReadyRead(std::min(quietLeft, boundLeft))) {
            if (Port.bytesAvailable() == 0) {
                ReleaseLostPort();
                return;
            }
            sinceLastByte.start();
            silentSince = &sinceLastByte;
            silence = SettleMilliseconds;
        } else if (Port.error() != QSerialPort::TimeoutError
                   && Port.error() != QSerialPort::NoError) {
            ReleaseLostPort();
            return;
        }
    }
    SinceUnanswered.invalidate();
}

void QtSerialLibrary::DropInput()
{
    // clear() drops what the driver holds; readAll() what Qt already buffered.
    Port.clear(QSerialPort::Input);
    Port.readAll();
}
