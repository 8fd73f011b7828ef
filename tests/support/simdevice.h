#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The simulated device, run as its own process on a fresh pseudo-terminal
// that a path in a temporary folder links to. Every line it prints is kept.
class SimDevice
{
public:
    // Starts the device with these extra arguments (see tools/simdevice.cpp)
    // and waits until its line is up; --log is always on.
    explicit SimDevice(const QStringList &arguments = {});
    ~SimDevice();

    bool IsUp() const { return Up; }

    // The path that links to the device end.
    QString LinkPath() const { return Link; }

    // Points COM4 and COM3 (or just `port`) at the device.
    void MapPort(const QString &port = {}) const;

    // Reads what the device printed so far.
    QStringList Lines();
    // Waits until the device has printed a line starting with `prefix`, at
    // most `timeoutMs`; returns the number of such lines then.
    int WaitFor(const QString &prefix, int count, int timeoutMs = 5000);

    // Values of the "answer" lines, and the settings of the "request" lines.
    QList<int> Answers();
    QStringList RequestSettings();

private:
    QTemporaryDir Folder;
    QString Link;
    QProcess Process;
    QStringList Seen;
    bool Up = false;
};
