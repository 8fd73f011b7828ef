#include "measure/volts.h"

#include <QLocale>

#include <cmath>

QString FormatVolts(double volts, const QLocale &locale)
{
    // A value that rounds to zero shows no minus sign.
    if (std::fabs(volts) < 0.0005)
        volts = 0;
    // No group separator: only a value of 1000 V or more would get one, and
    // only then is a copy of the locale worth its cost.
    if (std::fabs(volts) < 1000)
        return locale.toString(volts, 'f', 3);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(volts, 'f', 3);
}

double ReadingsToVolts(double readings)
{
    return readings * FullScaleVolts / FullScaleReading;
}

QString ToVolts(std::int16_t reading, const QLocale &locale)
{
    return FormatVolts(ReadingsToVolts(reading), locale);
}
