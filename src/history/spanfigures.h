#pragma once

// The figures of a span of runs that a stability test asks for: how many
// runs, the mean of their means, how far those spread (SD), the lowest and
// highest mean, and the drift, the least-squares slope of the means over
// time. Summed in one pass, as differences from the running means, so that
// millions of runs near one value lose no precision to cancellation.

#include "history/trend.h"

#include <cstddef>

struct SpanFigures
{
    qint64 runs = 0;
    double mean = 0;
    double sd = 0; // of the means, over runs - 1; 0 for a single run
    double low = 0, high = 0;
    // Volts an hour; 0 while the span holds no two runs at different times.
    double driftPerHour = 0;
    qint64 firstWall = 0, lastWall = 0; // milliseconds since the epoch
};

// Sums of runs, added one at a time in time order.
class SpanSums
{
public:
    void Add(const TrendPoint &run);
    SpanFigures Figures() const;

private:
    qint64 Count = 0;
    qint64 Origin = 0;      // the first run's monotonic time: times are hours from it
    double MeanTime = 0;    // hours
    double MeanVolts = 0;
    double TimeSquares = 0; // sums of squared differences from the means, and
    double VoltSquares = 0; // of their products
    double Products = 0;
    double Low = 0, High = 0;
    qint64 FirstWall = 0, LastWall = 0;
};

// The figures of kept runs [first, end) of `trend`.
SpanFigures FiguresOf(const TrendHistory &trend, std::size_t first, std::size_t end);
