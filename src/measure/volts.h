#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// The device's full scale: a reading of 255 is 5.083 V.
inline constexpr double FullScaleVolts = 5.083;
inline constexpr double FullScaleReading = 255;

// Volts as the window shows them, by the pattern "##0.000": at least one
// integer digit, three decimals, the user's locale's decimal separator.
// `locale` gives the separator: the user's by default; QLocale::c() gives a
// point whatever the user's locale, for files and other programs.
QString FormatVolts(double volts, const QLocale &locale = QLocale());

// A value in reading units (a reading, a mean, a deviation) in volts.
double ReadingsToVolts(double readings);

// A reading in volts, as text.
QString ToVolts(std::int16_t reading, const QLocale &locale = QLocale());
