#include "simdevice_client.h"

#include <QDeadlineTimer>
#include <QtGlobal>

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
    Up = Process.waitForStarted(5000) && WaitFor(QStringLiteral("pty "), 1) >= 1;
}

SimDevice::~SimDevice()
{
    Process.kill();
    Process.waitForFinished(5000);
}

void SimDevice::MapPort(const QString &port) const
{
    for (const char *name : {"COM4", "COM3"})
        if (port.isEmpty() || port == QLatin1String(name))
            qputenv((QByteArray("VANTREL_") + name).constData(), Link.toLocal8Bit());
}

QStringList SimDevice::Lines()
{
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
        Process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<int> SimDevice::Answers()
{
    QList<int> values;
    for (const QString &line : Lines())
        if (line.startsWith(QLatin1String("answer ")))
            values << line.section(QLatin1Char(' '), 1, 1).toInt();
    return values;
}

QStringList SimDevice::RequestSettings()
{
    QStringList settings;
    for (const QString &line : Lines())
        if (line.startsWith(QLatin1String("request ")))
            settings << line.section(QLatin1Char(' '), 1, 1);
    return settings;
}

QList<qint64> SimDevice::AnswerMicroseconds()
{
    QList<qint64> micros;
    for (const QString &line : Lines())
        if (line.startsWith(QLatin1String("answer ")))
            micros << line.section(QLatin1Char(' '), 2, 2).toLongLong();
    return micros;
}

void SimDevice::Forget()
{
    Lines();
    Seen.clear();
}

QMap<int, int> SimDevice::AnswersByRequest()
{
    QMap<int, int> answers;
    for (const QString &line : Lines())
        if (line.startsWith(QLatin1String("answer ")))
            answers.insert(line.section(QLatin1Char(' '), 3, 3).toInt(),
                           line.section(QLatin1Char(' '), 1, 1).toInt());
    return answers;
}

QMap<int, SimDevice::Exchange> SimDevice::ExchangesByRequest()
{
    QMap<int, Exchange> exchanges;
    for (const QString &line : Lines()) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("request") && f.size() >= 4)
            exchanges[f[2].toInt()].requestAt = f[3].toLongLong();
        if (f.value(0) == QLatin1String("answer") && f.size() >= 5) {
            Exchange &e = exchanges[f[3].toInt()];
            e.value = f[1].toInt();
            e.answerAt = f[4].toLongLong();
        }
    }
    return exchanges;
}

QString SimDevice::PtyPath()
{
    QString path;
    for (const QString &line : Lines())
        if (line.startsWith(QLatin1String("pty ")))
            path = line.mid(4);
    return path;
}
