#include "link/portnames.h"

#include <QtGlobal>

QString DeviceForPort(const QString &portName)
{
    const QString mapped = qEnvironmentVariable(qPrintable(QStringLiteral("VANTREL_") + portName));
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return portName;
#else
    bool ok = false;
    const int number = portName.mid(3).toInt(&ok);
    if (!portName.startsWith(QLatin1String("COM")) || !ok || number < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}
