#pragma once

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The simulated device, run as its own process on a fresh pseudo-terminal
// that a path in a temporary folder links to. Every line it prints is kept.
class SimDevice
{
public:
    // Starts the device with these extra arguments (see tools/simdevice.cpp)
    // and waits until its line is up. With `log`, the device reports every
    // request and answer; the reports must then be read (Lines(), Forget())
    // at least every few runs, or the device stalls on its full pipe.
    explicit SimDevice(const QStringList &arguments = {}, bool log = true);
    ~SimDevice();

    bool IsUp() const { return Up; }

    // The path that links to the device end.
    QString LinkPath() const { return Link; }
    // The device end itself (/dev/pts/N), as last made.
    QString PtyPath();

    // Points COM4 and COM3 (or just `port`) at the device.
    void MapPort(const QString &port = {}) const;

    // Reads what the device printed so far.
    QStringList Lines();
    // Waits until the device has printed a line starting with `prefix`, at
    // most `timeoutMs`; returns the number of such lines then.
    int WaitFor(const QString &prefix, int count, int timeoutMs = 5000);

    // Of the lines seen: values of the "answer" lines, and the settings of the "request" lines.
    QList<int> Answers();
    QStringList RequestSettings();
    // One request and its answer, as the device saw them; times are
    // nanoseconds of the monotonic clock (std::chrono::steady_clock).
    struct Exchange
    {
        qint64 requestAt = 0;
        qint64 answerAt = -1;   // -1: never answered
        qint64 lastByteAt = -1; // when its last byte (a line end, say) left
        int value = -1;
    };
    QMap<int, Exchange> ExchangesByRequest();
    // Microseconds from each request's arrival to its answer's departure.
    QList<qint64> AnswerMicroseconds();

    // Drops the lines read so far, so the next reads see only what follows.
    void Forget();

private:
    // The fields of every report of one kind ("request", "answer", ...).
    QList<QStringList> Reports(const QString &kind);

    QTemporaryDir Folder;
    QString Link;
    QProcess Process;
    QStringList Seen;
    bool Up = false;
};
