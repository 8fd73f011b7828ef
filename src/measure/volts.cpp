#include "measure/volts.h"

#include <QLocale>

#include <cmath>

QString FormatVolts(double volts)
{
    // A value that rounds to zero shows no minus sign.
    if (std::fabs(volts) < 0.0005)
        volts = 0;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(volts, 'f', 3);
}

QString ToVolts(std::int16_t reading)
{
    return FormatVolts(reading * FullScaleVolts / FullScaleReading);
}
