#pragma once

#include "link/seriallibrary.h"

#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>

// A serial library that records every call and answers from a script.
class FakeSerialLibrary final : public SerialLibrary
{
public:
    std::int16_t OPENCOM(const char *settings) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void SENDBYTE(std::int16_t value) override;
    void DELAY(double milliseconds) override;
    std::int16_t READBYTE() override;

    // Calls as "OPENCOM COM4:38400,N,8,2", "CLOSECOM", "TIMEINIT",
    // "SENDBYTE 1", "DELAY 200", "READBYTE".
    QStringList Calls;
    int CallCount(const QString &call) const { return int(Calls.count(call)); }

    // Settings texts whose OPENCOM returns 0; every other one opens.
    QSet<QString> Failing;
    // The settings text of the open port, empty when none is open.
    QString OpenPort;

    // Readings READBYTE returns in turn; once they run out, Repeat.
    std::deque<std::int16_t> Readings;
    std::int16_t Repeat = 128;
    // The first SlowDelays DELAY calls take SlowMilliseconds each.
    int SlowDelays = 0;
    int SlowMilliseconds = 0;
    // Runs inside every READBYTE, with the number of the exchange (from 1).
    std::function<void(int exchange)> OnRead;
    int Exchanges = 0;
};
