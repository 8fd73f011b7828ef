/*
 * Runs the simulated device as a child process linked from a temporary folder and gathers its
 * standard output lines into Seen. Lines() takes in whatever complete lines have arrived, without
 * blocking, and appends them. Every query (Answers, RequestSettings, ExchangesByRequest, PtyPath)
 * parses all of Seen again through Reports, so it covers everything since construction or the last
 * Forget().
 */
#include "simdevice_client.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <algorithm>

SimDevice::SimDevice(const QStringList &arguments, bool log)
    : Link(Folder.filePath(QStringLiteral("device")))
{
    Process.setProgram(QStringLiteral(VANTREL_SIMDEVICE));
    QStringList all{QStringLiteral("--link"), Link};
    if (log)
        all << QStringLiteral("--log");
    Process.setArguments(all + arguments);
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start();
    // Up needs both a start within five seconds and the first "pty " line, which the device prints
    // only once the link exists.
    Up = Process.waitForStarted(5000) && WaitFor(QStringLiteral("pty "), 1) >= 1;
}

SimDevice::~SimDevice()
{
    Process.kill();
    Process.waitForFinished(5000);
}

void SimDevice::MapPort(const QString &port) const
{
    // An empty port sets both VANTREL_COM4 and VANTREL_COM3 to the link path.
    for (const char *name : {"COM4", "COM3"})
        if (port.isEmpty() || port == QLatin1String(name))
            qputenv((QByteArray("VANTREL_") + name).constData(), Link.toLocal8Bit());
}

QStringList SimDevice::Lines()
{
    // A partial line with no newline stays buffered, and the loop ends once no new data arrives
    // within 0 ms.
    while (Process.canReadLine() || Process.waitForReadyRead(0)) {
        if (!Process.canReadLine())
            continue;
        Seen << QString::fromLocal8Bit(Process.readLine()).trimmed();
    }
    return Seen;
}

int SimDevice::WaitFor(const QString &prefix, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int found = 0;
        for (const QString &line : Lines())
            found += line.startsWith(prefix) ? 1 : 0;
        if (found >= count || deadline.hasExpired())
            return found;
        // remainingTime() is -1 for a deadline that never expires, and qMax turns that into 1 ms
        // waits rather than an endless wait.
        Process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<QStringList> SimDevice::Reports(const QString &kind)
{
    QList<QStringList> reports;
    for (const QString &line : Lines()) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.first() == kind)
            reports << fields;
    }
    return reports;
}

QList<int> SimDevice::Answers()
{
    QList<int> values;
    for (const QStringList &answer : Reports(QStringLiteral("answer")))
        values << answer.value(1).toInt();
    return values;
}

QStringList SimDevice::RequestSettings()
{
    QStringList settings;
    for (const QStringList &request : Reports(QStringLiteral("request")))
        settings << request.value(1);
    return settings;
}

QList<qint64> SimDevice::AnswerMicroseconds()
{
    QList<qint64> micros;
    for (const QStringList &answer : Reports(QStringLiteral("answer")))
        micros << answer.value(2).toLongLong();
    return micros;
}

QMap<int, SimDevice::Exchange> SimDevice::ExchangesByRequest()
{
    QMap<int, Exchange> exchanges;
    for (const QStringList &request : Reports(QStringLiteral("request")))
        exchanges[request.value(2).toInt()].requestAt = request.value(3).toLongLong();
    for (const QStringList &answer : Reports(QStringLiteral("answer"))) {
        // An answer whose request line was dropped by Forget() still gets an entry, with requestAt
        // left at 0.
        Exchange &e = exchanges[answer.value(3).toInt()];
        e.value = answer.value(1).toInt();
        e.answerAt = answer.value(4).toLongLong();
        e.lastByteAt = std::max(e.lastByteAt, e.answerAt);
    }
    for (const QStringList &suffix : Reports(QStringLiteral("suffix"))) {
        Exchange &e = exchanges[suffix.value(1).toInt()];
        e.lastByteAt = std::max(e.lastByteAt, suffix.value(2).toLongLong());
    }
    return exchanges;
}

QString SimDevice::PtyPath()
{
    const QList<QStringList> made = Reports(QStringLiteral("pty"));
    // The last "pty" line wins, because the device makes a new pseudo-terminal after each return.
    return made.isEmpty() ? QString() : made.last().value(1);
}

void SimDevice::Forget()
{
    // Draining first discards output that is already waiting, so later reads cannot pick it up.
    Lines();
    Seen.clear();
}
