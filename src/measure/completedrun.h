#pragma once

// A run that took all its readings, as one value: whoever keeps or shows runs
// (the clipboard, the command line's records, the recorder, the trend) is
// handed this and formats it itself.

#include "history/trend.h"
#include "measure/measurement.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The time of day; the window reads the system's, tests hand in their own.
using WallClock = std::function<QDateTime()>;
WallClock SystemClock();

// How the 24 table readings spread about their mean.
struct RunSpread
{
    std::int16_t min = 0;
    std::int16_t max = 0;
    double sd = 0; // sample standard deviation (n - 1), in reading units
};

struct CompletedRun
{
    QDateTime end;                                   // when the run ended
    QString port;                                    // "COM4" or "COM3"
    QString device;                                  // the device behind it, e.g. "/dev/ttyS3"
    std::array<std::int16_t, TableCells> readings{}; // Label1 .. Label24's
    float average = 0;                               // the run's Average, as the readout shows it
    RunSpread spread;
};

RunSpread SpreadOf(const std::array<std::int16_t, TableCells> &readings);

// The run that `view` has just completed, ended at `end`, on the port and
// device its library has open.
CompletedRun CompletedRunOf(const MeasurementContext &view, const QDateTime &end);

// `run` as the trend keeps it, in volts, ended at `monotonicEnd` on the
// monotonic clock.
TrendPoint TrendPointOf(const CompletedRun &run, qint64 monotonicEnd);
