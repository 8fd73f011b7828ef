#include "link/qtseriallibrary.h"

#include "link/linesettings.h"
#include "link/platform.h"
#include "link/portnames.h"

#include <cmath>

namespace {

constexpr int WriteBoundMilliseconds = 100;

int ByteTimeMilliseconds(const LineSettings &s)
{
    const int bits = 1 + int(s.dataBits) + (s.parity == QSerialPort::NoParity ? 0 : 1)
        + (s.stopBits == QSerialPort::TwoStop ? 2 : 1);
    return int(std::ceil(1000.0 * bits / s.baud));
}

} // namespace

QtSerialLibrary::~QtSerialLibrary()
{
    Port.close();
}

std::int16_t QtSerialLibrary::OPENCOM(const char *settings)
{
    Port.close();
    const auto wanted = ParseSettings(settings ? settings : "");
    if (!wanted)
        return 0;
    const QString device = DeviceForPort(wanted->port);
    if (device.isEmpty())
        return 0;

    Port.setPortName(device);
    if (!Port.open(QIODevice::ReadWrite))
        return 0;
    const bool applied = Port.setBaudRate(wanted->baud) && Port.setDataBits(wanted->dataBits)
        && Port.setParity(wanted->parity) && Port.setStopBits(wanted->stopBits)
        && Port.setFlowControl(QSerialPort::NoFlowControl)
        && LineSettingsTook(Port.handle(), *wanted);
    if (!applied) {
        Port.close();
        return 0;
    }
    Port.clear();
    ByteMilliseconds = ByteTimeMilliseconds(*wanted);
    return 1;
}

void QtSerialLibrary::CLOSECOM()
{
    Port.close();
}

void QtSerialLibrary::TIMEINIT()
{
    ExchangeClock.start();
    if (!Port.isOpen())
        return;
    // clear() drops what the driver holds; readAll() what Qt already buffered.
    Port.clear(QSerialPort::Input);
    Port.readAll();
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
    if (!Port.waitForBytesWritten(WriteBoundMilliseconds + ByteMilliseconds)
        && Port.error() != QSerialPort::TimeoutError && Port.error() != QSerialPort::NoError)
        ReleaseLostPort();
}

void QtSerialLibrary::DELAY(double milliseconds)
{
    if (!ExchangeClock.isValid())
        ExchangeClock.start();
    while (Port.isOpen() && Port.bytesAvailable() == 0) {
        const double left = milliseconds - double(ExchangeClock.nsecsElapsed()) / 1e6;
        if (left <= 0)
            return;
        Port.clearError();
        if (Port.waitForReadyRead(int(std::ceil(left)))) {
            if (Port.bytesAvailable() == 0) // readable, yet nothing came: hung up
                ReleaseLostPort();
            continue;
        }
        const QSerialPort::SerialPortError error = Port.error();
        if (error == QSerialPort::TimeoutError)
            return;
        if (error != QSerialPort::NoError)
            ReleaseLostPort();
    }
}

std::int16_t QtSerialLibrary::READBYTE()
{
    char byte = 0;
    if (!Port.isOpen() || !Port.getChar(&byte))
        return -1;
    return std::int16_t(static_cast<unsigned char>(byte));
}

void QtSerialLibrary::ReleaseLostPort()
{
    Port.close();
}
