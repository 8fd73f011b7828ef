/*
 * Turns a run's 24 table readings into one CompletedRun with their spread, names its port and
 * device from the library's status, and converts a run into a trend point in volts.
 */
#include "measure/completedrun.h"

#include "link/seriallibrary.h"
#include "measure/volts.h"

#include <algorithm>
#include <cmath>

RunSpread SpreadOf(const std::array<std::int16_t, TableCells> &readings)
{
    const auto [low, high] = std::minmax_element(readings.begin(), readings.end());
    double sum = 0;
    for (std::int16_t reading : readings)
        sum += reading;
    const double mean = sum / TableCells;
    double squares = 0;
    for (std::int16_t reading : readings)
        squares += (reading - mean) * (reading - mean);
    // The sample deviation divides by 23, so 24 equal readings give min equal to max and an sd of
    // 0.
    return {*low, *high, std::sqrt(squares / (TableCells - 1))};
}

CompletedRun CompletedRunOf(const MeasurementContext &view, const QDateTime &end)
{
    const LinkStatus link = view.Library.Status();
    const auto readings = TableReadings(view.Samples);
    // The port is the settings text before its first colon: "COM4:38400,N,8,2" gives "COM4", and
    // it is empty before any OPENCOM.
    return {end,          link.settings.section(QLatin1Char(':'), 0, 0),
            link.device,  readings,
            view.Average, SpreadOf(readings)};
}

WallClock SystemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

TrendPoint TrendPointOf(const CompletedRun &run, qint64 monotonicEnd)
{
    return {monotonicEnd,
            run.end.toMSecsSinceEpoch(),
            float(ReadingsToVolts(run.average)),
            float(ReadingsToVolts(run.spread.min)),
            float(ReadingsToVolts(run.spread.max)),
            float(ReadingsToVolts(run.spread.sd))};
}
