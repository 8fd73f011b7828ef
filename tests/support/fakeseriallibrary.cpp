#include "support/fakeseriallibrary.h"

#include <QThread>

std::int16_t FakeSerialLibrary::OPENCOM(const char *settings)
{
    const QString text = QString::fromLatin1(settings);
    Calls << QStringLiteral("OPENCOM ") + text;
    OpenPort = Failing.contains(text) ? QString() : text;
    return OpenPort.isEmpty() ? 0 : 1;
}

void FakeSerialLibrary::CLOSECOM()
{
    Calls << QStringLiteral("CLOSECOM");
    OpenPort.clear();
}

void FakeSerialLibrary::TIMEINIT()
{
    Calls << QStringLiteral("TIMEINIT");
}

void FakeSerialLibrary::SENDBYTE(std::int16_t value)
{
    Calls << QStringLiteral("SENDBYTE %1").arg(value);
}

void FakeSerialLibrary::DELAY(double milliseconds)
{
    Calls << QStringLiteral("DELAY %1").arg(milliseconds);
    if (SlowDelays > 0) {
        --SlowDelays;
        QThread::msleep(std::uint32_t(SlowMilliseconds));
    }
}

std::int16_t FakeSerialLibrary::READBYTE()
{
    Calls << QStringLiteral("READBYTE");
    ++Exchanges;
    if (OnRead)
        OnRead(Exchanges);
    if (Readings.empty())
        return Repeat;
    const std::int16_t reading = Readings.front();
    Readings.pop_front();
    return reading;
}
