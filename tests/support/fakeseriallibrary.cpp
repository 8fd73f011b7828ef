/*
 * Scripted serial library: every call is logged as text in Calls. OPENCOM opens unless its
 * settings are in Failing, DELAY moves the private clock Now, READBYTE hands out the queued
 * Readings and then Repeat, and Status reports a problem whenever OpenPort differs from the last
 * settings opened.
 */
#include "support/fakeseriallibrary.h"

std::int16_t FakeSerialLibrary::OPENCOM(const char *settings)
{
    const QString text = QString::fromLatin1(settings);
    Calls << QStringLiteral("OPENCOM ") + text;
    LastSettings = text;
    // A refused open leaves OpenPort empty, which makes OPENCOM return 0.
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
    // With SlowDelays 2, SlowMilliseconds 300 and ExchangeMilliseconds 1, three DELAYs move Now by
    // 300, 300, then 1.
    if (SlowDelays > 0) {
        --SlowDelays;
        Now += SlowMilliseconds;
    } else {
        Now += ExchangeMilliseconds;
    }
}

std::int16_t FakeSerialLibrary::READBYTE()
{
    Calls << QStringLiteral("READBYTE");
    ++Exchanges;
    // OnRead runs before the reading is taken, so it can add to Readings for this very exchange.
    if (OnRead)
        OnRead(Exchanges);
    if (Readings.empty())
        return Repeat;
    const std::int16_t reading = Readings.front();
    Readings.pop_front();
    return reading;
}

LinkStatus FakeSerialLibrary::Status() const
{
    // This is true after a refused OPENCOM, and also after CLOSECOM, which clears OpenPort.
    const bool failed = !LastSettings.isEmpty() && OpenPort != LastSettings;
    // The device path takes the first four characters: "COM4:38400,N,8,2" gives "/dev/fake-COM4".
    return {LastSettings,
            QStringLiteral("/dev/fake-") + LastSettings.left(4),
            failed ? FailingBecause : LinkProblem::None,
            {},
            {}};
}
