#include "measure/volts.h"

#include <QLocale>

#include <cmath>

QString FormatVolts(double volts, const QLocale &locale)
{
    // A value that rounds to zero shows no minus sign.
    if (std::fabs(volts) < 0.0005)
        volts = 0;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(volts, 'f', 3);
}

QString ToVolts(std::int16_t reading, const QLocale &locale)
{
    return FormatVolts(reading * FullScaleVolts / FullScaleReading, locale);
}
