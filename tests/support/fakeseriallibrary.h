#pragma once

#include "link/seriallibrary.h"
#include "measure/monotonicclock.h"

#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>

// A serial library that records every call, answers from a script, and keeps
// a clock of its own that only its DELAY moves: logic tests read no wall clock.
class FakeSerialLibrary final : public SerialLibrary
{
public:
    std::int16_t OPENCOM(const char *settings) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void SENDBYTE(std::int16_t value) override;
    void DELAY(double milliseconds) override;
    std::int16_t READBYTE() override;
    LinkStatus Status() const override;

    // Calls as "OPENCOM COM4:38400,N,8,2", "CLOSECOM", "TIMEINIT",
    // "SENDBYTE 1", "DELAY 200", "READBYTE".
    QStringList Calls;
    int CallCount(const QString &call) const { return int(Calls.count(call)); }

    // Settings texts whose OPENCOM returns 0, and why; every other one opens.
    QSet<QString> Failing;
    LinkProblem FailingBecause = LinkProblem::NoDevice;
    // The settings text of the open port, empty when none is open.
    QString OpenPort;

    // Readings READBYTE returns in turn; once they run out, Repeat.
    std::deque<std::int16_t> Readings;
    std::int16_t Repeat = 128;
    // Each DELAY moves the clock by ExchangeMilliseconds; the first
    // SlowDelays of them by SlowMilliseconds instead.
    qint64 ExchangeMilliseconds = 1;
    int SlowDelays = 0;
    qint64 SlowMilliseconds = 0;
    // Runs inside every READBYTE, with the number of the exchange (from 1).
    std::function<void(int exchange)> OnRead;
    int Exchanges = 0;

    // The library's clock, in milliseconds.
    qint64 Now = 0;
    MonotonicClock Clock()
    {
        return [this] { return Now; };
    }

private:
    QString LastSettings;
};
