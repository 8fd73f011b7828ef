#pragma once

#include "link/seriallibrary.h"

#include <QList>

#include <chrono>
#include <functional>

// Passes every call on to a real library and records, for each exchange,
// when its request went out, when its reading was taken and what it was.
class RecordingLibrary final : public SerialLibrary
{
public:
    struct Exchange
    {
        qint64 sentAt = 0; // nanoseconds of the monotonic clock
        qint64 readAt = 0;
        int reading = -1;
    };

    explicit RecordingLibrary(SerialLibrary &real)
        : Real(real)
    {}

    std::int16_t OPENCOM(const char *settings) override { return Real.OPENCOM(settings); }
    void CLOSECOM() override { Real.CLOSECOM(); }
    void TIMEINIT() override { Real.TIMEINIT(); }
    void SENDBYTE(std::int16_t value) override
    {
        Current.sentAt = Now();
        Real.SENDBYTE(value);
    }
    void DELAY(double milliseconds) override { Real.DELAY(milliseconds); }
    LinkStatus Status() const override { return Real.Status(); }
    std::int16_t READBYTE() override
    {
        const std::int16_t reading = Real.READBYTE();
        Current.readAt = Now();
        Current.reading = reading;
        Exchanges << Current;
        if (OnRead)
            OnRead(int(Exchanges.size()));
        return reading;
    }

    static qint64 Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    QList<Exchange> Exchanges;
    std::function<void(int exchange)> OnRead;

private:
    SerialLibrary &Real;
    Exchange Current;
};
