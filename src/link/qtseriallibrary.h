#pragma once

#include "link/linesettings.h"
#include "link/seriallibrary.h"

#include <QSerialPort>

#include <chrono>
#include <optional>

// The serial library over Qt Serial Port. Every wait is in the operating
// system (poll() or WaitForMultipleObjects()), never a loop that spins.
//
// A device that goes away (adapter unplugged, line hung up) shows itself as a
// wait that fails, or as a port that was ready to read and gave nothing. The
// port is then released at once, so that another program can have it, and
// each later exchange first tries, quietly, to open it again as it was;
// CLOSECOM or another OPENCOM ends those tries.
//
// Readings are paired with their requests: an answer is framed by its
// learned length (see seriallibrary.h), and an exchange that got no answer,
// or a short one, is followed by a quiet time in which anything the device
// still sends is dropped.
//
// Opens, failures, losses, reopens and quiet waits are traced under the
// logging category "vantrel.link" (QT_LOGGING_RULES="vantrel.link.debug=true").
class QtSerialLibrary final : public SerialLibrary
{
public:
    // After an unanswered exchange the line must stay quiet this long, from
    // the end of that exchange's wait. An answer up to LateAnswerMilliseconds
    // after its request is dropped there, with room to spare for a loaded
    // machine; a later one cannot be told from the next request's answer.
    static constexpr int QuietMilliseconds = 105;
    static constexpr int LateAnswerMilliseconds = 250;
    // Once something came in that quiet time, the line need only settle.
    static constexpr int SettleMilliseconds = 10;
    // TIMEINIT's bound: however long the device keeps talking.
    static constexpr int QuietBoundMilliseconds = 300;
    // SENDBYTE's bound, beside the byte's own time on the line.
    static constexpr int WriteBoundMilliseconds = 100;

    QtSerialLibrary() = default;
    ~QtSerialLibrary() override;

    std::int16_t OPENCOM(const char *settings) override;
    void CLOSECOM() override;
    void TIMEINIT() override;
    void SENDBYTE(std::int16_t value) override;
    void DELAY(double milliseconds) override;
    std::int16_t READBYTE() override;
    LinkStatus Status() const override;

private:
    enum class State {
        Closed, // no port; Settings and Answer unused
        Open,   // Port open as Settings says
        Lost,   // Port closed after the device went away; Settings to reopen
    };

    // Opens `device` (what `settings.port` leads to, looked up by the caller:
    // the ports files are read once per attempt).
    bool Open(const LineSettings &settings, const QString &device);
    void Close();
    void ReleaseLostPort(const char *why);
    void TryReopen();
    void WaitForQuiet();
    // Drops what comes in until the line is quiet at `quietUntil`, each arrival
    // moving that `settle` on, but no later than `bound`. False when the
    // device went away meanwhile (the port is then released as lost).
    bool DropUntilQuiet(std::chrono::steady_clock::time_point quietUntil,
                        std::chrono::nanoseconds settle,
                        std::chrono::steady_clock::time_point bound, const char *whenLost);
    void LearnAgain(const char *why);
    // Takes in what the device has sent and drops it, with what the driver
    // holds. Returns how many bytes were dropped, or -1 when the device went
    // away (the port is then released as lost).
    qint64 DropInput(const char *whenLost);

    State Current = State::Closed;
    QSerialPort Port;
    LineSettings Settings;
    LinkStatus Last;
    std::chrono::steady_clock::time_point ExchangeStart;
    // Open only: when the last exchange ended without its whole answer, or
    // the answer's length is to be learned again, the moment from which the
    // line must stay quiet before the next request.
    std::optional<std::chrono::steady_clock::time_point> QuietFrom;
    // Open only: the reading of the exchange in progress, once it came.
    std::optional<unsigned char> Answer;
    // Open only: how many bytes the device's answers have, once learned.
    std::optional<qint64> AnswerLength;
    // Open only: whether the last exchange got its whole learned answer.
    bool Framed = false;
};
