#include "link/portnames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtGlobal>

namespace {

struct PortsFile
{
    QList<QPair<QString, QString>> ports; // port, device; later lines win
    QStringList problems;
};

PortsFile ReadPortsFile(const QString &path)
{
    PortsFile read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return read; // absent: nothing to say
    static const QRegularExpression line(QStringLiteral("^(COM[1-9][0-9]*)\\s*=\\s*(\\S.*)$"));
    QTextStream in(&file);
    for (int number = 1; !in.atEnd(); ++number) {
        const QString text = in.readLine().trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            read.ports.append({match.captured(1), match.captured(2).trimmed()});
        else
            read.problems << QStringLiteral("%1, line %2: \"%3\" is not of the form "
                                            "COMn=DEVICE")
                                 .arg(path, QString::number(number), text);
    }
    return read;
}

} // namespace

QStringList PortsFiles()
{
#ifdef Q_OS_WIN
    return {};
#else
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return {config + QStringLiteral("/vantrel/ports.conf"),
            QStringLiteral("/etc/vantrel/ports.conf")};
#endif
}

QStringList PortsFileProblems()
{
    QStringList problems;
    for (const QString &path : PortsFiles())
        problems << ReadPortsFile(path).problems;
    return problems;
}

QString DeviceForPort(const QString &portName)
{
    const QString mapped = qEnvironmentVariable(qPrintable(QStringLiteral("VANTREL_") + portName));
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return portName;
#else
    for (const QString &path : PortsFiles()) {
        const PortsFile file = ReadPortsFile(path);
        for (auto port = file.ports.crbegin(); port != file.ports.crend(); ++port)
            if (port->first == portName)
                return port->second;
    }
    bool ok = false;
    const int number = portName.mid(3).toInt(&ok);
    if (!portName.startsWith(QLatin1String("COM")) || !ok || number < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}
